/*
 * Tests the about-and-help window: its help text array, how loading fills the pane, the fixed size
 * and footer layout once shown, and how focus, Enter, Tab, Esc and the close button behave. The
 * fixture swaps the window's URL opener for a recorder in SetUp and puts the previous opener back
 * in TearDown, so pressing the support button adds to opened instead of starting a browser. Most
 * tests show the window through Show, which loads and shows it without a modal loop. The last test
 * runs ShowAbout itself and drives its modal loop through a queued call.
 */
#include "dialogs/About.h"
#include "support/testSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Copies exactly line.size() UTF-16 code units, so the array's lines need no terminator and a
// zero-length view gives an empty QString.
QString Line(std::u16string_view line)
{
    return QString::fromUtf16(line.data(), qsizetype(line.size()));
}

// Records the addresses the window asks to open instead of starting a browser.
class AboutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setUrlOpener returns the opener it replaces; keeping it lets TearDown restore it for
        // later tests. Returning true reports the open as done.
        previous = TfAbout::setUrlOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    void TearDown() override { TfAbout::setUrlOpener(std::move(previous)); }

    // Shows the window as ShowAbout does, without its modal loop.
    void Show(TfAbout &about)
    {
        // Load has to run before show so the pane is filled when the window appears. The wait
        // makes the window active, so the focus checks below see its real focus widget.
        about.Load();
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    }

    // Every address handed to the opener, in order; tests count presses by its size.
    QList<QUrl> opened;
    TfAbout::UrlOpener previous;
};

} // namespace

TEST(AboutHelpLines, TextKeepsItsTabsDashesAndSpacing)
{
    // The array's type fixes the count; the 44 lines the clerk sees are
    // counted where the pane is filled and where F1 opens the window.
    EXPECT_EQ(Line(HelpLines[0]), QString());
    // Index 43 is the last of the 44 lines.
    EXPECT_EQ(Line(HelpLines[43]), u"Приятного использования!"_s);
    struct Case {
        int number; // 1-based, as the lines are read on screen
        QString text;
    };
    const Case cases[] = {
        { 2, u"1. О программке."_s },
        { 3, u"    1.1\tПрограммка бесплатная."_s },
        { 7, u"        "_s },
        { 8,
            u"    1.5\tРазработчик имеет право без предупреждения и согласования, на своё личное усмотрение "_s },
        { 15,
            u"        то в таком случае они учитываются как один \u00abобщий, непрерывный\u00bb период по "
            u"\u00abкрайним\u00bb  датам."_s },
        { 22,
            u"              При этом целая часть полученного частного будет количеством полных месяцев,"_s },
        { 30, u"    3.1 Добавить запись \u2013 Ins"_s },
        { 31, u"    3.2 Удалить запись - Ctrl+Del"_s },
        { 38, u"    3.9 Закрыть окно, отменить ввод \u2013 Esc"_s },
        { 42, u"    3.13 Отменить выбор всех записей стажа - Alt+A"_s },
    };
    // The case number is 1-based, so it is lowered by one before indexing; for example, case 2
    // reads HelpLines[1].
    for (const Case &c : cases)
        EXPECT_EQ(Line(HelpLines[size_t(c.number - 1)]), c.text) << "line " << c.number;
}

TEST_F(AboutTest, LoadFillsThePaneWithExactlyTheHelpLines)
{
    TfAbout about;
    // This text must not survive Load.
    about.helpPane()->setPlainText(u"старый текст\nещё"_s);
    about.Load();
    about.Load(); // the pane is emptied first, so loading twice shows the text once
    // Splitting on newlines gives one entry per paragraph, so 44 entries and 44 blocks mean there
    // is no extra empty line at the end.
    const QStringList lines = about.helpPane()->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 44);
    EXPECT_EQ(about.helpPane()->document()->blockCount(), 44);
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], Line(HelpLines[size_t(i)])) << "line " << i + 1;
}

TEST_F(AboutTest, ShownAt950By700WithButtonsKeepingTheirRightEdges)
{
    TfAbout about;
    EXPECT_EQ(about.windowTitle(), u"О програмке, краткая помощь"_s);
    // Before Show the window has a 535 by 366 size; the 950 by 700 outer frame is only checked
    // after Show.
    EXPECT_EQ(about.size(), QSize(535, 366));
    Show(about);
    EXPECT_EQ(about.frameGeometry().size(), QSize(950, 700));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());

    const QRect footer = about.footer()->geometry();
    // The footer is a 41-pixel strip across the bottom, and the help pane fills everything above
    // it.
    EXPECT_EQ(footer, QRect(0, about.height() - 41, about.width(), 41));
    EXPECT_EQ(about.helpPane()->geometry(), QRect(0, 0, about.width(), footer.top()));
    const QRect close = about.closeButton()->geometry();
    const QRect donat = about.donateButton()->geometry();
    // Close sits 11 pixels in from the right edge and is 75 by 25. Donate is 187 wide with a
    // 6-pixel gap before Close, so its left edge is width - 11 - 75 - 6 - 187.
    EXPECT_EQ(close, QRect(about.width() - 11 - 75, 9, 75, 25));
    EXPECT_EQ(donat.size(), QSize(187, 25));
    EXPECT_EQ(donat.top(), 9);
    EXPECT_EQ(close.left() - (donat.right() + 1), 6);

    const QFont link = about.donateButton()->font();
    EXPECT_TRUE(link.bold());
    EXPECT_TRUE(link.underline());
    // Bold on screen too: heavier strokes than the same caption in regular.
    const auto ink = [](const QImage &image) {
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += 255 - qGray(image.pixel(x, y));
        return sum;
    };
    const qint64 bold = ink(about.donateButton()->grab().toImage());
    QFont regular = link;
    regular.setBold(false);
    about.donateButton()->setFont(regular);
    const qint64 plain = ink(about.donateButton()->grab().toImage());
    // The bold font is put back so the button is left as the window set it.
    about.donateButton()->setFont(link);
    // Bold must exceed regular by more than 5 percent: a plain sum of 10000 needs bold above
    // 10500.
    EXPECT_GT(bold, plain + plain / 20);
    EXPECT_EQ(
        about.donateButton()->palette().color(QPalette::ButtonText), about.palette().color(QPalette::Link));
    EXPECT_EQ(about.closeButton()->toolTip(), u"Закрыть"_s);
    EXPECT_EQ(about.donateButton()->toolTip(), u"Поддержать разработчика"_s);
}

TEST_F(AboutTest, EnterOnTheInitialFocusOpensTheSupportPageAndKeepsTheWindow)
{
    TfAbout about;
    Show(about);
    ASSERT_EQ(QApplication::focusWidget(), about.donateButton());
    // Donate has the focus when the window is shown, so Return activates it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], SupportPageUrl());
    EXPECT_TRUE(about.isVisible());

    // A mouse click must add a second request, and the window still stays open.
    QTest::mouseClick(about.donateButton(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(about.isVisible());
}

TEST(AboutSupportPage, IsTheShippedHelpPageBesideTheProgram)
{
    // The URL must be the file help/index.html in the program's own directory.
    const QUrl url = SupportPageUrl();
    ASSERT_TRUE(url.isLocalFile());
    EXPECT_EQ(
        QFileInfo(url.toLocalFile()).absolutePath(), QCoreApplication::applicationDirPath() + u"/help"_s);
    EXPECT_EQ(url.fileName(), u"index.html"_s);

    // The page the packaging installs there, in Russian, with the part the button opens.
    QFile page(testsupport::DataDir() + u"/../../docs/help/"_s + url.fileName());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains(u"<html lang=\"ru\">"_s));
    // Each part is searched for as an id attribute; the URL's fragment is one of them, so the
    // anchor the button opens must exist in the page.
    for (const QString &part : { url.fragment(), u"guide"_s, u"rules"_s, u"problem"_s })
        EXPECT_TRUE(html.contains(u"id=\""_s + part + u'"')) << part.toStdString();
}

TEST_F(AboutTest, TabOrderSkipsThePaneAndCloseComesFirst)
{
    TfAbout about;
    Show(about);
    // The pane takes no Tab focus, so Tab from donate goes to Close and then wraps back to donate.
    EXPECT_EQ(about.helpPane()->focusPolicy() & Qt::TabFocus, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), about.closeButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), about.donateButton());
    // Backtab returns to Close before Return is pressed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    // Enter on the focused "Закрыть" closes rather than opening the page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutTest, EscAndCloseButtonCloseWithCancel)
{
    // Each pass builds its own window, but opened is shared, so it must stay empty through both
    // passes.
    for (bool byEsc : { true, false }) {
        SCOPED_TRACE(byEsc ? "Esc" : "Закрыть");
        TfAbout about;
        Show(about);
        if (byEsc)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(about.closeButton(), Qt::LeftButton);
        EXPECT_FALSE(about.isVisible());
        // Both ways must leave the same result code, 2, and open nothing.
        EXPECT_EQ(about.result(), 2);
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(AboutTest, ShowAboutRunsTheFilledWindowModallyUntilClosed)
{
    int lines = 0;
    bool modal = false;
    // Queued before the modal loop starts, so it runs inside it.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            // Inside the loop, the active modal widget is the window ShowAbout created.
            auto *about = qobject_cast<TfAbout *>(QApplication::activeModalWidget());
            ASSERT_NE(about, nullptr);
            modal = about->isModal();
            lines = about->helpPane()->document()->blockCount();
            QTest::keyClick(about, Qt::Key_Escape);
        },
        Qt::QueuedConnection);
    // Returns only after the queued Esc closes the window.
    ShowAbout();
    EXPECT_TRUE(modal);
    EXPECT_EQ(lines, 44);
    // Once ShowAbout returns, no modal window remains.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
