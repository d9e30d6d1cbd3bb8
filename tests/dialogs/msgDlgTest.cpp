/*
 * Tests the message box TfMsgDlg and its wrappers MsgBox, MsgInfo and MsgError: label, bar and
 * button layout, painting of the picture and focus, the results of each way of answering, and
 * placement on screen. RunBox installs a MsgDlgTestHook that runs when a box is shown. It records
 * the box into Seen and runs the answer. If the box is still open, it fails the test and closes
 * the box, then checks that exactly one box appeared. Layout and paint tests build boxes directly
 * and read the geometry the constructor set, showing a window only where focus painting needs it.
 */
#include "dialogs/About.h"
#include "dialogs/uMsgDlg.h"
#include "resources/resources.h"
#include "support/testSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Captions for a two-button question. With default 2, the second button takes the focus.
const QStringList kYesNo { u"Удалить"_s, u"Отмена"_s };

// What a shown box looked like, captured from inside its modal loop.
struct Seen {
    QString title;
    QString labelText;
    int image = -1;
    QStringList captions;
    // 1-based, so 0 can mean that no button has the focus.
    int focused = 0; // number of the focused button, 0 for none
    QSize outerSize;
    QSize clientSize;
    QPoint centre;
};

// Runs `show` with a hook that records the box and then answers it with `answer`.
Seen RunBox(const std::function<void(TfMsgDlg &)> &answer, const std::function<void()> &show)
{
    Seen seen;
    int calls = 0;
    MsgDlgTestHook hook([&](TfMsgDlg &dlg) {
        ++calls;
        seen.title = dlg.title();
        seen.labelText = dlg.messageLabel()->text();
        seen.image = dlg.imageIndex();
        for (QPushButton *button : dlg.buttons())
            seen.captions.append(button->text());
        // indexOf gives -1 when the focus is outside the buttons, and the +1 turns that into 0.
        seen.focused = int(dlg.buttons().indexOf(QApplication::focusWidget())) + 1;
        seen.outerSize = dlg.frameGeometry().size();
        seen.clientSize = dlg.size();
        seen.centre = dlg.frameGeometry().center();
        answer(dlg);
        // A box the answer failed to close would otherwise hang the test run.
        if (dlg.isVisible()) {
            ADD_FAILURE() << "the box is still open";
            // -99 is a result no case expects, so a box left open shows as a failure instead of a
            // hang.
            dlg.done(-99);
        }
    });
    show();
    // Exactly one call: a box that never appeared, or a second box, fails here.
    EXPECT_EQ(calls, 1);
    return seen;
}

// Client width of a box whose outer width is 400, frame included.
int ClientWidth(const TfMsgDlg &dlg)
{
    // Frame margins are known only once a native window exists. Without one, the frame counts as
    // zero: margins of 1 and 1 give 398, no window gives 400.
    const QMargins frame = dlg.windowHandle() ? dlg.windowHandle()->frameMargins() : QMargins();
    return 400 - frame.left() - frame.right();
}

QList<QRect> ButtonRects(const TfMsgDlg &dlg)
{
    QList<QRect> rects;
    for (QPushButton *button : dlg.buttons())
        rects.append(button->geometry());
    return rects;
}

// The style state a button is painted with the first time it is painted.
class FirstPaint : public QObject {
public:
    // Qt removes an event filter when its object is destroyed, so a FirstPaint on the stack needs
    // no explicit removal.
    explicit FirstPaint(QPushButton *button) { button->installEventFilter(this); }
    std::optional<QStyle::State> state;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only the first paint event is recorded; later ones leave state as it was.
        if (event->type() == QEvent::Paint && !state) {
            QStyleOptionButton option;
            // initFrom copies the widget's state flags, including focus, at the moment of the
            // paint.
            option.initFrom(static_cast<QWidget *>(watched));
            state = option.state;
        }
        // Returning false lets the button paint as usual.
        return false;
    }
};

} // namespace

TEST(MsgDlgPaint, FocusedButtonIsDrawnFocusedInTheFirstFrame)
{
    // The delete question, where "Отмена" has the focus and Enter presses
    // it, and a dialog whose button has the first focus.
    TfMsgDlg question(u"Удалить запись?!"_s, u"Удалить запись о стаже ?!"_s, 7, kYesNo, 2);
    TfAbout about;
    const struct {
        const char *name;
        QDialog *window;
        QPushButton *focused;
        // True when the button is not default, so focus shows on screen only through its focus
        // frame.
        bool byFrameOnly; // a default button looks focused anyway
    } cases[] = {
        { "delete question", &question, question.buttons().at(1), true },
        { "about window", &about, about.donateButton(), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FirstPaint painted(c.focused);
        c.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window));
        QTRY_VERIFY(painted.state.has_value());
        EXPECT_TRUE(*painted.state & QStyle::State_HasFocus);
        EXPECT_TRUE(*painted.state & QStyle::State_KeyboardFocusChange) << "the style hides the focus frame";

        // The about button is expected to be default, and the question's button not.
        EXPECT_EQ(c.focused->isDefault(), !c.byFrameOnly);
        if (c.byFrameOnly) {
            // What that state changes on screen: the focus frame.
            const QImage shown = c.focused->grab().toImage();
            // Without the keyboard-focus-change attribute the style hides the frame, so the
            // grabbed image must change.
            c.window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            EXPECT_NE(c.focused->grab().toImage(), shown);
        }
        // Hidden so the next case starts with its own window exposed.
        c.window->hide();
    }
}

TEST(MsgDlgLayout, LabelBarAndButtonsStandWhereTheWindowPlacesThem)
{
    TfMsgDlg dlg(u"Заголовок"_s, u"Удалить запись?"_s, 7, kYesNo, 2);
    // The label begins to the right of the 32-pixel picture, which is painted at 16,16 (see the
    // paint test).
    EXPECT_EQ(dlg.messageLabel()->pos(), QPoint(64, 16));
    // Tahoma, whatever the desktop's message font: the layout fits its metrics.
    EXPECT_EQ(QFontInfo(dlg.messageLabel()->font()).family(), u"Tahoma"_s);
    EXPECT_EQ(dlg.font(), dlg.messageLabel()->font());
    // Measured while the window was still 440 wide; it is narrowed afterwards.
    EXPECT_EQ(dlg.messageLabel()->width(), 360);
    const int width = ClientWidth(dlg);
    // A short message keeps the client height at 114.
    EXPECT_EQ(dlg.size(), QSize(width, 114));
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()); // fixed frame

    // The bar is 41 high and fills the bottom: y = 114 - 41 = 73.
    EXPECT_EQ(dlg.buttonBar()->geometry(), QRect(0, 114 - 41, width, 41));
    const QList<QRect> rects = ButtonRects(dlg);
    ASSERT_EQ(rects.size(), 2);
    // Buttons are right-aligned, with a right margin of 10, width 75 and a gap of 3. For a client
    // width of 398 they start at 235 and 313.
    EXPECT_EQ(rects[0], QRect(width - 10 - 75 - 3 - 75, 8, 75, 25));
    EXPECT_EQ(rects[1], QRect(width - 10 - 75, 8, 75, 25));
    EXPECT_EQ(dlg.buttons()[0]->text(), u"Удалить"_s);
    for (QPushButton *button : dlg.buttons()) {
        EXPECT_EQ(button->parentWidget(), dlg.buttonBar());
        EXPECT_FALSE(button->isDefault());
        // Neither default nor autoDefault, so QPushButton's own default handling takes no part in
        // answering Enter.
        EXPECT_FALSE(button->autoDefault());
    }
}

TEST(MsgDlgLayout, WideCaptionsWidenTheirButtonAndPushTheRowLeft)
{
    const QString wide = u"Удалить вместе со всеми периодами стажа"_s;
    TfMsgDlg dlg(u"T"_s, u"M"_s, 7, { u"Да"_s, wide, u"Нет"_s }, 1);
    // A button's width is its caption's advance plus 20, but never below 75.
    const int wideWidth = QFontMetrics(dlg.font()).horizontalAdvance(wide) + 20;
    ASSERT_GT(wideWidth, 75);
    const QList<QRect> rects = ButtonRects(dlg);
    ASSERT_EQ(rects.size(), 3);
    EXPECT_EQ(rects[2].width(), 75);
    EXPECT_EQ(rects[1].width(), wideWidth);
    EXPECT_EQ(rects[0].width(), 75);
    // right() is inclusive, hence the +1: the last button ends 10 pixels before the client's right
    // edge.
    EXPECT_EQ(rects[2].right() + 1, ClientWidth(dlg) - 10);
    // Each button is 3 pixels left of the one after it.
    EXPECT_EQ(rects[1].right() + 1 + 3, rects[2].left());
    EXPECT_EQ(rects[0].right() + 1 + 3, rects[1].left());

    // A row wider than the window runs off its left edge, neither wrapped nor shrunk.
    const QStringList many(4, wide);
    TfMsgDlg crowded(u"T"_s, u"M"_s, 7, many, 1);
    const QList<QRect> crowdedRects = ButtonRects(crowded);
    ASSERT_EQ(crowdedRects.size(), many.size());
    // The row is laid from the right, so overflow goes past x = 0.
    EXPECT_LT(crowdedRects[0].left(), 0);
    for (const QRect &rect : crowdedRects) {
        EXPECT_EQ(rect.width(), wideWidth);
        EXPECT_EQ(rect.top(), 8);
    }
}

TEST(MsgDlgLayout, ClientHeightGrowsOnlyForTallMessages)
{
    struct Case {
        QString message;
        int lines;
    };
    // Three lines of Tahoma 8 pt may or may not need more than 114; five always do.
    const Case cases[] = {
        { u"Одна строка"_s, 1 },
        { u"Первая строка\rвторая строка"_s, 2 },
        { u"Первая строка\r\nвторая строка"_s, 2 },
        { u"Дата приёма\rне может быть позже\rдаты увольнения!"_s, 3 },
        { u"1\r\n2\n3\r4\r5"_s, 5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        TfMsgDlg dlg(u"T"_s, c.message, 2, { u"Закрыть"_s }, 1);
        const QLabel *label = dlg.messageLabel();
        // \r, \r\n and \n each become one line break. "1\r\n2\n3\r4\r5" has four breaks, giving
        // five lines.
        EXPECT_EQ(label->text().count(u'\n'), c.lines - 1);
        EXPECT_FALSE(label->text().contains(u'\r'));
        EXPECT_GE(label->height(), c.lines * QFontMetrics(label->font()).lineSpacing());
        // The height is the larger of 114 and 16 (top) + label + 25 + 40. A label 26 high gives
        // 107, so 114 stands.
        EXPECT_EQ(dlg.height(), std::max(114, 16 + label->height() + 25 + 40));
        if (c.lines <= 2) {
            EXPECT_EQ(dlg.height(), 114);
        }
        if (c.lines >= 5) {
            EXPECT_GT(dlg.height(), 114);
        }
        // However tall the box grows, the bar stays flush with its bottom.
        EXPECT_EQ(dlg.buttonBar()->geometry().bottom() + 1, dlg.height());
    }
}

TEST(MsgDlgLayout, TabOrderRunsLeftToRight)
{
    TfMsgDlg dlg(u"T"_s, u"M"_s, 7, { u"Один"_s, u"Два"_s, u"Три"_s }, 1);
    const QList<QPushButton *> buttons = dlg.buttons();
    ASSERT_EQ(buttons.size(), 3);
    for (int i = 0; i + 1 < buttons.size(); ++i) {
        QWidget *next = buttons[i]->nextInFocusChain();
        // Skips widgets that take no focus, such as the label and the bar, to reach the next
        // button.
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next, buttons[i + 1]);
    }
}

TEST(MsgDlgPaint, PictureAtSixteenOnTheHighlightedTextColourAboveAButtonFaceBar)
{
    // Includes indexes outside the picture list. The expected image is built from MsgPicture for
    // the same index, so both sides agree whatever it returns.
    for (int icon : { 0, 5, 7, -1, 8 }) {
        SCOPED_TRACE(icon);
        TfMsgDlg dlg(u"T"_s, u"M"_s, qint16(icon), { u"Закрыть"_s }, 1);
        // RGB32 drops alpha, so the grab and the expected image compare as plain colours.
        const QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor background = dlg.palette().color(QPalette::HighlightedText);
        // The box uses the application's HighlightedText colour unchanged.
        EXPECT_EQ(background, QApplication::palette().color(QPalette::HighlightedText));

        QImage expected(32, 32, QImage::Format_RGB32);
        expected.fill(background);
        QPainter(&expected).drawPixmap(0, 0, resources::MsgPicture(icon)); // null draws nothing
        // The 32x32 picture at 16,16, drawn over the background colour.
        EXPECT_EQ(shot.copy(16, 16, 32, 32), expected);
        EXPECT_EQ(shot.pixelColor(4, 4), background);
        // A pixel near the bottom edge lies on the bar, painted in the Button colour.
        EXPECT_EQ(shot.pixelColor(2, dlg.height() - 2), QApplication::palette().color(QPalette::Button));
    }
}

TEST(MsgBoxAnswers, ResultFollowsTheWayTheBoxWasClosed)
{
    using Act = std::function<void(TfMsgDlg &)>;
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) -> Act {
        return [=](TfMsgDlg &) { QTest::keyClick(QApplication::focusWidget(), k, mods); };
    };
    const auto click = [](int number) -> Act {
        return [=](TfMsgDlg &dlg) { QTest::mouseClick(dlg.buttons()[number - 1], Qt::LeftButton); };
    };
    struct Case {
        const char *name;
        qint16 defaultButton;
        Act act;
        int focused;
        // The 1-based number of the button pressed, or -1 when the box is dismissed without a
        // button.
        int result;
    };
    const Case cases[] = {
        { "Enter presses the default button", 2, key(Qt::Key_Return), 2, 2 },
        { "keypad Enter", 2, key(Qt::Key_Enter), 2, 2 },
        { "Space presses the focused button", 2, key(Qt::Key_Space), 2, 2 },
        { "default 0 focuses the leftmost", 0, key(Qt::Key_Return), 1, 1 },
        { "default past the end focuses the leftmost", 9, key(Qt::Key_Space), 1, 1 },
        { "click", 2, click(1), 2, 1 },
        { "Tab then Enter", 1,
            [](TfMsgDlg &) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            },
            1, 2 },
        { "Esc", 2, key(Qt::Key_Escape), 2, -1 },
        { "Shift+Esc", 2, key(Qt::Key_Escape, Qt::ShiftModifier), 2, -1 },
        { "Ctrl+Alt+Esc", 1, key(Qt::Key_Escape, Qt::ControlModifier | Qt::AltModifier), 1, -1 },
        { "close box", 1, [](TfMsgDlg &dlg) { dlg.close(); }, 1, -1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int result = 0;
        const Seen seen
            = RunBox(c.act, [&] { result = MsgBox(u"Вопрос"_s, u"Удалить?"_s, 7, kYesNo, c.defaultButton); });
        EXPECT_EQ(seen.focused, c.focused);
        EXPECT_EQ(result, c.result);
    }
}

TEST(MsgBoxAnswers, EscClosesOnReleaseNotOnPress)
{
    bool openAfterPress = false;
    int result = 0;
    RunBox(
        [&](TfMsgDlg &dlg) {
            // A press alone must leave the box open; closing happens on the release.
            QTest::keyPress(QApplication::focusWidget(), Qt::Key_Escape);
            openAfterPress = dlg.isVisible();
            // The release is sent only if the box survived the press.
            if (openAfterPress)
                QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Escape);
        },
        [&] { result = MsgBox(u"T"_s, u"M"_s, 7, kYesNo, 1); });
    EXPECT_TRUE(openAfterPress);
    EXPECT_EQ(result, -1);
}

TEST(MsgBoxAnswers, NoticesReturnZeroHoweverClosed)
{
    const auto esc = [](TfMsgDlg &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); };
    int result = -5;
    // An empty caption list gives a single "Закрыть" button. Default 3 is past the end, so the
    // focus goes to it, and even Esc returns 0.
    Seen seen = RunBox(esc, [&] { result = MsgBox(u"Внимание"_s, u"Нет периодов"_s, 2, {}, 3); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen.captions, QStringList { u"Закрыть"_s });
    EXPECT_EQ(seen.focused, 1);
    EXPECT_EQ(seen.image, 2);

    const auto enter = [](TfMsgDlg &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    result = -5;
    seen = RunBox(enter, [&] { result = MsgInfo(u"Внимание"_s, u"Готово"_s, 3); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen.title, u"Внимание"_s);
    EXPECT_EQ(seen.image, 3);
}

TEST(MsgBoxAnswers, MsgErrorFillsInTitleAndTextOnlyWhenEmpty)
{
    const auto enter = [](TfMsgDlg &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    // Called without arguments, MsgError fills in its own title and text, uses picture 0, an outer
    // width of 400 and a client height of 114.
    Seen seen = RunBox(enter, [] { MsgError(); });
    EXPECT_EQ(seen.title, u"Внимание ошибка!"_s);
    EXPECT_EQ(seen.labelText,
        u"При выполнение последней операции произошла ошибка!\nОперация не была выполнена!"_s);
    EXPECT_EQ(seen.image, 0);
    EXPECT_EQ(seen.captions, QStringList { u"Закрыть"_s });
    EXPECT_EQ(seen.focused, 1);
    EXPECT_EQ(seen.outerSize.width(), 400);
    EXPECT_EQ(seen.clientSize.height(), 114);

    seen = RunBox(enter, [] { MsgError(u"Ошибка ввода"_s, u"Не указана фамилия!"_s); });
    EXPECT_EQ(seen.title, u"Ошибка ввода"_s);
    EXPECT_EQ(seen.labelText, u"Не указана фамилия!"_s);
}

TEST(MsgBoxPlacement, CentredOverTheMainWindowElseOnTheScreen)
{
    const auto enter = [](TfMsgDlg &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    // availableGeometry leaves out space reserved by the desktop, such as task bars.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Seen seen = RunBox(enter, [] { MsgInfo(u"T"_s, u"M"_s, 2); });
    // Within 1 pixel, since halving an odd size rounds.
    EXPECT_LE((seen.centre - screen.center()).manhattanLength(), 1);

    QMainWindow main;
    main.setGeometry(50, 60, 700, 500);
    // Once a main window is shown, the box centres over its frame rather than over the screen.
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    seen = RunBox(enter, [] { MsgInfo(u"T"_s, u"M"_s, 2); });
    EXPECT_LE((seen.centre - main.frameGeometry().center()).manhattanLength(), 1);
}
