/*
 * Checks the work-record certificate command. It must sit in the main command list right after the
 * unselect-all command, hold Ctrl+P alone and have a toolbar button just after Calculate. The
 * tests run it by keys, button, menu and from the summary pane. Each time the preview must show
 * the organisation, the employee and the date, and offer a file name, while the cursors, data and
 * summary stay as they were. Without an employee or without periods, the command must warn with
 * Calculate's texts. TakePreview must be called before each run so that its handler catches the
 * preview the run opens.
 */
#include "mainWindowFixture.h"

#include "dialogs/Preview.h"
#include "store/settings.h"

#include <QMenu>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace apptest;

namespace {

// The certificate's preview as the command opened it.
struct Opened {
    // Stays false if no preview appeared during the run.
    bool shown = false;
    QString firstLines;
    QString fileName;
};

// Takes the next preview's document and closes it with Esc.
void TakePreview(Opened &opened)
{
    formtest::WhenShown<TfPreview>([&opened](TfPreview &preview) {
        opened.shown = true;
        opened.firstLines = preview.document().toPlainText().section(u'\n', 0, 3);
        opened.fileName = preview.suggestedFileName();
        // Closing it with Esc ends the preview's modal loop, so the run returns.
        QTest::keyClick(&preview, Qt::Key_Escape);
    });
}

} // namespace

TEST_F(MainWindowTest, SpravkaFollowsTheOriginalCommandsWithCtrlPAndAButtonAfterCalculate)
{
    Start();
    const widgets::CommandList &list = *window->alMain;
    // Right after the original commands (the later additions follow it).
    int unselectAll = 0;
    // If the command is missing, the index ends at count() and the assertion below fails before
    // at() is used out of range.
    while (unselectAll < list.count() && &list.at(unselectAll) != window->acUnSelAll)
        ++unselectAll;
    ASSERT_LT(unselectAll + 1, list.count());
    ASSERT_EQ(&list.at(unselectAll + 1), window->acSpravka);
    EXPECT_EQ(window->acSpravka->caption(), u"Справка о стаже"_s);
    EXPECT_EQ(window->acSpravka->hint(), u"Справка о стаже"_s);
    EXPECT_EQ(window->acSpravka->shortCut(), 16464); // Ctrl+P
    EXPECT_EQ(window->acSpravka->imageIndex(), 11);
    // No other command may match the same key code, so Ctrl+P has one meaning.
    for (int i = 0; i < list.count(); ++i) {
        if (&list.at(i) != window->acSpravka) {
            EXPECT_FALSE(list.at(i).matches(16464)) << list.at(i).name().toStdString();
        }
    }

    // Left to right: Calculate, the certificate, the staff report, then Find.
    QList<QToolButton *> buttons = window->tbMain->findChildren<QToolButton *>();
    // findChildren gives no on-screen order, so the buttons are sorted by x to read them left to
    // right.
    std::sort(buttons.begin(), buttons.end(),
        [](QToolButton *a, QToolButton *b) { return a->geometry().x() < b->geometry().x(); });
    QStringList order;
    for (QToolButton *b : buttons) {
        if (!b->objectName().isEmpty())
            order << b->objectName();
    }
    // Keeps only the names between btnDel and btnSel. For "… btnDel btnCalc btnSpravka btnStaff
    // btnFind btnSel …" it yields the four names compared here.
    EXPECT_EQ(order.join(u' ').section(u"btnDel "_s, 1, 1).section(u" btnSel"_s, 0, 0),
        u"btnCalc btnSpravka btnStaff btnFind"_s);
    EXPECT_FALSE(window->tbMain->findChild<QToolButton *>(u"btnSpravka"_s)->icon().isNull());
}

TEST_F(MainWindowTest, SpravkaFromKeysButtonAndMenuForTheCurrentEmployeeOnToday)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s, u"Пётр"_s, u"Ильич"_s);
        AddPeriod(dm, Factory(true));
        // This period has no end date.
        AddPeriod(dm, { u"Школа"_s, Day(1996, 1, 1), {}, true, true, true, false });
    });
    // The organisation entered earlier, in the data folder.
    testsupport::WriteFile(DataDir() + store::Settings::FileName(), "organisation.name=ООО «Ромашка»\n");
    // Taken before any run, to prove the command does not redraw the summary for another date.
    const QString summary = window->meExp->toPlainText();
    std::vector<Way> ways = WaysToRun(Qt::Key_P, window->grdExp, u"btnSpravka"_s, u"miSpravka"_s);
    // The summary-pane way goes in at index 2, among the ways WaysToRun returns.
    ways.insert(ways.begin() + 2,
        { u"Ctrl+P in the summary pane"_s,
            [&] {
                Reactivate();
                // A click in the viewport gives the summary pane focus, so Ctrl+P is pressed from
                // there.
                QTest::mouseClick(window->meExp->viewport(), Qt::LeftButton);
            },
            [&] { Press(Qt::Key_P, Qt::ControlModifier); } });
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name.toStdString());
        // Stands on the last period, so that any move of the period cursor would show in expRow.
        dm->Exp.last();
        way.focus();
        const int empRow = dm->Emp.recNo();
        const int expRow = dm->Exp.recNo();
        const store::Packet emp = dm->Emp.toPacket();
        const store::Packet exp = dm->Exp.toPacket();
        Opened opened;
        TakePreview(opened);
        way.run();
        EXPECT_TRUE(opened.shown);
        // The organisation line comes from the settings file written into the data folder above.
        EXPECT_EQ(opened.firstLines,
            u"ООО «Ромашка»\nСправка о стаже работника\nИванов Пётр Ильич\nпо состоянию на 01.03.2005"_s);
        EXPECT_EQ(opened.fileName, u"Справка_Иванов_01.03.2005.pdf"_s);
        // Nothing moved or changed; the summary still shows today.
        EXPECT_EQ(dm->Emp.recNo(), empRow);
        EXPECT_EQ(dm->Exp.recNo(), expRow);
        EXPECT_TRUE(dm->Emp.toPacket() == emp);
        EXPECT_TRUE(dm->Exp.toPacket() == exp);
        EXPECT_EQ(window->meExp->toPlainText(), summary);
    }
}

TEST_F(MainWindowTest, SpravkaWarnsLikeCalculateWithoutEmployeeOrPeriods)
{
    const struct {
        const char *name;
        bool employee;
        QString notice;
    } cases[] = {
        { "no employee", false, u"Укажите или введите работника для расчёта стажа!"_s },
        { "no periods", true, u"По выбраному работнику нет данных для расчёта стажа!"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh data for each case: an empty store, or one employee with no periods.
        Restart([&](store::Tdm &dm) {
            if (c.employee)
                AddEmployee(dm, u"Иванов"_s);
        });
        formtest::MessageLog log;
        // Run directly: the command is disabled without an employee.
        window->acSpravkaExecute();
        // Exactly one message box per case, with this title.
        EXPECT_EQ(log.titles, QStringList { u" Внимание ! "_s });
        EXPECT_EQ(log.messages, QStringList { c.notice });
    }
}
