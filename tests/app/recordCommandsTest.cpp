/*
 * Drives the main window with keys, the mouse and the tool strip to add, copy, edit, delete, mark,
 * undo, redo and restore records. Each test then checks the employee and period tables, their
 * version counts, the enabled state and hints of commands, and the summary lines. Message boxes
 * are answered by BoxAnswers through the message-dialog hook. Modal dialogs are filled in by
 * formtest::WhenShown callbacks, registered before the key that opens them. Versions counts a
 * table's packet rows, which keep earlier and deleted versions, so an unchanged count shows
 * nothing was written.
 */
#include "mainWindowFixture.h"

#include "dialogs/About.h"
#include "dialogs/Calc.h"
#include "dialogs/Emp.h"
#include "dialogs/Exp.h"
#include "dialogs/History.h"
#include "widgets/datePicker.h"
#include "widgets/findBar.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace apptest;

namespace {

// What a message box showed and how it was answered.
struct Box {
    // icon stays -1 unless a box was recorded. focused is empty when the box had no active button.
    QString title;
    QString message;
    int icon = -1;
    QStringList captions;
    QString focused;
};

// Answers every message box: with Enter on the focused button, or by
// clicking the button with the given caption.
class BoxAnswers {
public:
    // With no caption, Enter is pressed on the focused button, so the answer is whatever the box
    // focuses by default. With a caption, every button bearing it is clicked. If none matches,
    // nothing is clicked.
    explicit BoxAnswers(QString click = {})
        : fHook([this, click](TfMsgDlg &box) {
            // The box is recorded before it is answered, so shown gets one entry per box even when
            // no button matches.
            shown.push_back({ box.title(), box.message(), box.imageIndex(), box.captions(),
                box.activeButton() ? box.activeButton()->text() : QString() });
            if (click.isEmpty()) {
                QWidget *focused = box.focusWidget();
                // Falls back to the box itself when no widget inside it has focus.
                QTest::keyClick(focused ? focused : &box, Qt::Key_Return);
                return;
            }
            for (QPushButton *b : box.buttons()) {
                if (b->text() == click)
                    b->click();
            }
        })
    {
    }
    std::vector<Box> shown;

private:
    MsgDlgTestHook fHook;
};

// Collects PLACE from every period in record order, reading each record through withRecord.
QStringList Places(store::Table &exp)
{
    QStringList places;
    for (int i = 0; i < exp.recordCount(); ++i)
        exp.withRecord(i, [&] { places << exp.fieldByName(u"PLACE").asString(); });
    return places;
}

// Packet rows include earlier versions and deleted rows, so the count grows with every post and
// stays the same when nothing is written.
std::size_t Versions(store::Table &table)
{
    return table.toPacket().rows.size();
}

} // namespace

TEST_F(MainWindowTest, FirstPeriodIsAddedUnmarkedAndCountsOnceMarked)
{
    Start([](store::Tdm &dm) { AddEmployee(dm, u"Иванов"_s, u"Пётр"_s); });
    Focus(window->grdExp);
    // The callback fills in the place, the start date and the end date, then accepts with Return
    // in the place field.
    formtest::WhenShown<TfExp>([](TfExp &dlg) {
        EXPECT_EQ(dlg.windowTitle(), u"Добавление записи о стаже работника"_s);
        formtest::TypeText(dlg.edtPlace, u"Завод"_s);
        dlg.dtpDATEBEG->setDate(QDate(1990, 3, 1));
        // The end date is optional: it is checked first so that the date set next is taken.
        dlg.dtpDATEEND->setChecked(true);
        dlg.dtpDATEEND->setDate(QDate(1995, 8, 15));
        QTest::keyClick(dlg.edtPlace, Qt::Key_Return);
    });
    Press(Qt::Key_Insert);
    ASSERT_EQ(dm->Exp.recordCount(), 1);
    EXPECT_TRUE(dm->Exp.fieldByName(u"CHK").isNull());
    EXPECT_EQ(Summary().value(3), u"  Трудовой, общий стаж - 0 лет 0 месяцев 0 дней"_s);
    // The new period made Copy, Edit and Delete available at once.
    EXPECT_TRUE(window->acCopy->enabled());
    EXPECT_TRUE(window->acDel->enabled());

    // Space marks the current period, and only then does its span count in the total.
    Press(Qt::Key_Space);
    EXPECT_TRUE(dm->Exp.fieldByName(u"CHK").asBoolean());
    EXPECT_EQ(Summary().value(3), u"  Трудовой, общий стаж - 5 лет 5 месяцев 15 дней"_s);
    EXPECT_EQ(Summary().value(5), u"  Непрерывный стаж - 0 лет 0 месяцев 0 дней"_s);
}

TEST_F(MainWindowTest, AValueTheTableRefusesLeavesNoRowAndNoMessage)
{
    Start([](store::Tdm &dm) { AddEmployee(dm, u"Иванов"_s); });
    // The middle name is written last, after the first and last names.
    dm->Emp.fieldByName(u"MName").setReadOnly(true);
    Focus(window->grdEmp);
    BoxAnswers answers;
    formtest::WhenShown<TfEmp>([](TfEmp &dlg) {
        formtest::TypeText(dlg.edtLName, u"Петров"_s);
        QTest::keyClick(dlg.edtLName, Qt::Key_Return);
    });
    Press(Qt::Key_Insert);
    // No box, one employee, Browse state and still one version: the failed insert was cancelled,
    // not posted.
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_EQ(dm->Emp.recordCount(), 1);
    EXPECT_EQ(dm->Emp.state(), store::Table::State::Browse);
    EXPECT_EQ(Versions(dm->Emp), 1u);
    EXPECT_EQ(Summary().value(1), u"Иванов  "_s);
}

TEST_F(MainWindowTest, CancelledDialogsChangeNothingButStillRefresh)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s);
        AddPeriod(dm, Factory());
    });
    const std::size_t emp = Versions(dm->Emp);
    const std::size_t exp = Versions(dm->Exp);
    // The five steps cover adding and editing an employee, and adding, copying and editing a
    // period.
    struct Step {
        QWidget *grid;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Step steps[] = {
        { window->grdEmp, Qt::Key_Insert, Qt::NoModifier },
        { window->grdEmp, Qt::Key_Return, Qt::ControlModifier },
        { window->grdExp, Qt::Key_Insert, Qt::NoModifier },
        { window->grdExp, Qt::Key_Insert, Qt::ControlModifier },
        { window->grdExp, Qt::Key_Return, Qt::ControlModifier },
    };
    for (const Step &step : steps) {
        Focus(step.grid);
        // Text is put in the memo before each step, so the summary check afterwards shows the
        // window rewrote it even though the dialog was cancelled.
        window->meExp->setPlainText(u"typed by the user"_s);
        // Queued so that it runs from the event loop of the modal dialog that Press opens, and
        // then presses Esc in it. A failing ASSERT_NE here leaves only this lambda.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                QWidget *dlg = QApplication::activeModalWidget();
                ASSERT_NE(dlg, nullptr);
                QWidget *focused = dlg->focusWidget();
                QTest::keyClick(focused ? focused : dlg, Qt::Key_Escape);
                // If Esc did not close the dialog, the failure is recorded and the dialog is
                // closed, so Press can return.
                if (dlg->isVisible()) {
                    ADD_FAILURE() << "Esc left the dialog open";
                    dlg->close();
                }
            },
            Qt::QueuedConnection);
        Press(step.key, step.modifiers);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(Summary().value(0), u"Итоги по стажу на 01.03.2005"_s);
    }
    // Neither table gained a version over all five cancelled dialogs.
    EXPECT_EQ(Versions(dm->Emp), emp);
    EXPECT_EQ(Versions(dm->Exp), exp);
    EXPECT_EQ(dm->Emp.state(), store::Table::State::Browse);
    EXPECT_EQ(dm->Exp.state(), store::Table::State::Browse);
}

TEST_F(MainWindowTest, DeleteAsksAndRemovesWhatItSays)
{
    struct Case {
        const char *name;
        bool withPeriods;
        bool inPeriodGrid;
        QString answer; // empty: Enter on the focused button
        QString question;
        int employeesLeft;
        int periodsLeft; // of the first employee
    };
    const QString emp = u"Удалить запись о работнике ?!"_s;
    const QString empAndPeriods = u"Удалить запись о работнике и его стаже ?!"_s;
    const QString period = u"Удалить запись о стаже ?!"_s;
    // Each case starts with two employees, the second one current, and with two periods for it or
    // none. Deleting a period from two leaves 1. The Enter cases keep everything, because the box
    // focuses the cancel button.
    const Case cases[] = {
        { "employee without periods", false, false, u"Удалить"_s, emp, 1, 0 },
        { "employee with periods", true, false, u"Удалить"_s, empAndPeriods, 1, 0 },
        { "period", true, true, u"Удалить"_s, period, 2, 1 },
        { "Enter keeps the employee", true, false, {}, empAndPeriods, 2, 2 },
        { "Enter keeps the period", true, true, {}, period, 2, 2 },
        { "Cancel keeps the employee", false, false, u"Отмена"_s, emp, 2, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second employee added is current after setup, which the assertion below checks.
        Restart([&](store::Tdm &dm) {
            AddEmployee(dm, u"Яковлев"_s);
            AddEmployee(dm, u"Абрамов"_s);
            if (c.withPeriods) {
                AddPeriod(dm, Factory());
                AddPeriod(dm, School());
            }
        });
        ASSERT_EQ(dm->Emp.fieldByName(u"LName").asString(), u"Абрамов"_s);
        Focus(
            c.inPeriodGrid ? static_cast<QWidget *>(window->grdExp) : static_cast<QWidget *>(window->grdEmp));
        BoxAnswers answers(c.answer);
        Press(Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(answers.shown.size(), 1u);
        const Box &box = answers.shown.front();
        EXPECT_EQ(box.title, u"Удалить запись?!"_s);
        EXPECT_EQ(box.message, c.question);
        EXPECT_EQ(box.icon, 7);
        EXPECT_EQ(box.captions, (QStringList { u"Удалить"_s, u"Отмена"_s }));
        // The cancel button has focus by default, so Enter never deletes.
        EXPECT_EQ(box.focused, u"Отмена"_s);
        EXPECT_EQ(dm->Emp.recordCount(), c.employeesLeft);
        // The period count is checked only when both employees remain.
        if (c.employeesLeft == 2) {
            EXPECT_EQ(dm->Exp.recordCount(), c.periodsLeft);
        }
    }
}

TEST_F(MainWindowTest, DeletingTheLastEmployeeLeavesBothListsEmpty)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s);
        AddPeriod(dm, Factory(true));
    });
    Focus(window->grdEmp);
    BoxAnswers answers(u"Удалить"_s);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(dm->Emp.recordCount(), 0);
    EXPECT_EQ(dm->Exp.recordCount(), 0);
    EXPECT_EQ(window->grdEmp->model()->rowCount(), 0);
    EXPECT_EQ(window->grdExp->model()->rowCount(), 0);
    // With no employee left, the summary has only its heading line.
    EXPECT_EQ(Summary(), QStringList { u"Итоги по стажу на 01.03.2005"_s });
    // Only Add stays enabled. Delete, Edit and Calculate need a current employee.
    EXPECT_TRUE(window->acAdd->enabled());
    EXPECT_FALSE(window->acDel->enabled());
    EXPECT_FALSE(window->acEdit->enabled());
    EXPECT_FALSE(window->acCalc->enabled());
    // Deleted rows stay in the history with their state.
    const store::Packet exp = dm->Exp.toPacket();
    ASSERT_FALSE(exp.rows.empty());
    EXPECT_TRUE(exp.rows.back().state & store::RowDeleted);
}

TEST_F(MainWindowTest, SelectAllAndUnselectAllFromTheEmployeeGrid)
{
    Start([](store::Tdm &dm) {
        AddEachMark(dm);
        dm.Exp.first();
        dm.Exp.next();
    });
    dm->Exp.first();
    dm->Exp.next();
    ASSERT_EQ(dm->Exp.fieldByName(u"PLACE").asString(), u"Школа"_s);
    Focus(window->grdEmp);
    const std::size_t before = Versions(dm->Exp);

    // Ctrl+A from the employee grid marks all three periods and leaves the second one current.
    Press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(dm->Exp.fieldByName(u"PLACE").asString(), u"Школа"_s);
    EXPECT_EQ(window->grdExp->currentRow(), 1);
    EXPECT_EQ(Versions(dm->Exp), before + 2); // the marked one gets no new version
    for (int i = 0; i < 3; ++i)
        dm->Exp.withRecord(i, [&] { EXPECT_TRUE(dm->Exp.fieldByName(u"CHK").asBoolean()) << i; });
    // The summary now totals all three periods.
    EXPECT_EQ(Summary().value(3), u"  Трудовой, общий стаж - 7 лет 5 месяцев 17 дней"_s);

    Press(Qt::Key_A, Qt::AltModifier);
    // Unmark all writes a version for each of the three periods. With the two from marking all,
    // that is 2 + 3 = 5 new versions.
    EXPECT_EQ(Versions(dm->Exp), before + 5);
    for (int i = 0; i < 3; ++i)
        dm->Exp.withRecord(i, [&] { EXPECT_FALSE(dm->Exp.fieldByName(u"CHK").asBoolean()) << i; });
    EXPECT_EQ(dm->Exp.fieldByName(u"PLACE").asString(), u"Школа"_s);
    EXPECT_EQ(Summary().value(3), u"  Трудовой, общий стаж - 0 лет 0 месяцев 0 дней"_s);
}

TEST_F(MainWindowTest, SelectAllWithoutPeriodsDoesNothing)
{
    Start([](store::Tdm &dm) { AddEmployee(dm, u"Иванов"_s); });
    Focus(window->grdEmp);
    window->meExp->setPlainText(u"typed by the user"_s);
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_A, Qt::AltModifier);
    // The memo still holds the typed text, so neither command refreshed the summary, and no period
    // was written.
    EXPECT_EQ(window->meExp->toPlainText(), u"typed by the user"_s);
    EXPECT_EQ(Versions(dm->Exp), 0u);
}

TEST_F(MainWindowTest, CalculateWarnsWithoutEmployeeOrPeriodsAndOpensOtherwise)
{
    struct Case {
        const char *name;
        int employees;
        bool periods;
        QString notice; // empty: the calculation window opens
    };
    const Case cases[] = {
        { "no employee", 0, false, u"Укажите или введите работника для расчёта стажа!"_s },
        { "no periods", 1, false, u"По выбраному работнику нет данных для расчёта стажа!"_s },
        { "unmarked periods", 1, true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Restart([&](store::Tdm &dm) {
            if (c.employees)
                AddEmployee(dm, u"Иванов"_s);
            if (c.periods)
                AddPeriod(dm, Factory());
        });
        Focus(window->grdEmp);
        BoxAnswers answers;
        bool opened = false;
        if (c.notice.isEmpty()) {
            // Registered only for the case where the window should open, so the other cases see
            // just the warning box.
            formtest::WhenShown<TfCalc>([&](TfCalc &calc) {
                opened = true;
                EXPECT_EQ(calc.meExp->lines().value(0), u"Итоги по стажу на 01.03.2005"_s);
                QTest::keyClick(calc.focusWidget() ? calc.focusWidget() : &calc, Qt::Key_Escape);
            });
        }
        // The command runs from the tool strip whatever its enabled state here.
        window->acCalcExecute();
        if (c.notice.isEmpty()) {
            EXPECT_TRUE(opened);
            EXPECT_TRUE(answers.shown.empty());
        } else {
            ASSERT_EQ(answers.shown.size(), 1u);
            EXPECT_EQ(answers.shown[0].title, u" Внимание ! "_s);
            EXPECT_EQ(answers.shown[0].message, c.notice);
            EXPECT_EQ(answers.shown[0].icon, 2);
            EXPECT_EQ(answers.shown[0].captions, QStringList { u"Закрыть"_s });
        }
    }
}

TEST_F(MainWindowTest, CopyTakesPlaceAndFlagsAndAddsAnUnmarkedPeriod)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s);
        // A source period with an end date and flags, in the order its helper takes them.
        AddPeriod(dm, { u"Завод"_s, Day(1990, 3, 1), Day(1995, 8, 15), true, false, true });
    });
    Focus(window->grdExp);
    formtest::WhenShown<TfExp>([](TfExp &dlg) {
        EXPECT_EQ(dlg.windowTitle(), u"Добавление записи о стаже работника копированием"_s);
        EXPECT_EQ(dlg.Place(), u"Завод"_s);
        // The copy starts the day after the source period ends and has no end date.
        EXPECT_EQ(dlg.DateBeg(), apptest::Day(1995, 8, 16));
        EXPECT_FALSE(dlg.isDateEnd());
        QTest::keyClick(dlg.edtPlace, Qt::Key_Return);
    });
    Press(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(dm->Exp.recordCount(), 2);
    EXPECT_EQ(Places(dm->Exp), (QStringList { u"Завод"_s, u"Завод"_s }));
    dm->Exp.last();
    // The copy is unmarked and open-ended. Its TST, STS and NST flags match the source period's.
    EXPECT_TRUE(dm->Exp.fieldByName(u"CHK").isNull());
    EXPECT_TRUE(dm->Exp.fieldByName(u"DATEEND").isNull());
    EXPECT_TRUE(dm->Exp.fieldByName(u"TST").asBoolean());
    EXPECT_FALSE(dm->Exp.fieldByName(u"STS").asBoolean());
    EXPECT_TRUE(dm->Exp.fieldByName(u"NST").asBoolean());
}

TEST_F(MainWindowTest, DoubleClickOnATitleEditsTheCurrentEmployee)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Абрамов"_s);
        AddEmployee(dm, u"Иванов"_s, u"Пётр"_s);
        AddEmployee(dm, u"Яковлев"_s);
    });
    Focus(window->grdEmp);
    Press(Qt::Key_Down);
    ASSERT_EQ(dm->Emp.fieldByName(u"LName").asString(), u"Иванов"_s);
    formtest::WhenShown<TfEmp>([](TfEmp &dlg) {
        EXPECT_EQ(dlg.windowTitle(), u"Редактирование данных работника"_s);
        EXPECT_EQ(dlg.LName(), u"Иванов"_s);
        dlg.edtLName->selectAll();
        // Typed with spaces around the name. The stored value below is trimmed.
        formtest::TypeText(dlg.edtLName, u"  Иванова "_s);
        QTest::keyClick(dlg.edtLName, Qt::Key_Return);
    });
    QHeaderView *titles = window->grdEmp->horizontalHeader();
    // Double-clicks the first column title 10 pixels in from its left edge, near the top of the
    // header.
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, QPoint(titles->sectionPosition(0) + 10, 5));
    EXPECT_EQ(dm->Emp.fieldByName(u"LName").asString(), u"Иванова"_s);
    EXPECT_EQ(Summary().value(1), u"Иванова Пётр "_s);
    EXPECT_EQ(dm->Emp.recordCount(), 3);
    // The other two employees are still there under their own names.
    EXPECT_TRUE(dm->Emp.locate(u"LName", u"Абрамов"_s));
    EXPECT_TRUE(dm->Emp.locate(u"LName", u"Яковлев"_s));
}

TEST_F(MainWindowTest, F1ShowsTheHelpText)
{
    Start();
    int lines = 0;
    formtest::WhenShown<TfAbout>([&](TfAbout &about) {
        lines = about.findChild<QPlainTextEdit *>()->document()->blockCount();
        QTest::keyClick(about.focusWidget() ? about.focusWidget() : &about, Qt::Key_Escape);
    });
    // F1 opens the help window, and the callback counts its text blocks before closing it.
    Press(Qt::Key_F1);
    EXPECT_EQ(lines, 44);
}

// Ctrl+Z and Ctrl+Y: the last command of the run undone and redone, named in
// the hints, and typing undone where it is typed.
TEST_F(MainWindowTest, CtrlZBringsBackADeletedEmployeeWithPeriodsAndTheSummary)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Яковлев"_s, u"Пётр"_s);
        AddEmployee(dm, u"Абрамов"_s, u"Иван"_s, u"Сергеевич"_s);
        AddPeriod(dm, Factory(true));
        AddPeriod(dm, School(true));
    });
    // Setup changes made before the window started are not in the undo list.
    EXPECT_FALSE(window->acUndo->enabled());
    EXPECT_FALSE(window->acRedo->enabled());
    const QStringList summary = Summary();
    Focus(window->grdEmp);
    {
        BoxAnswers answers(u"Удалить"_s);
        Press(Qt::Key_Delete, Qt::ControlModifier);
    }
    ASSERT_EQ(dm->Emp.recordCount(), 1);
    ASSERT_TRUE(window->acUndo->enabled());
    // The hint names the action and the employee by last name and initials, and the tool strip's
    // tooltip shows the same text.
    EXPECT_EQ(window->acUndo->hint(), u"Отменить: удаление работника Абрамов И. С."_s);
    EXPECT_EQ(window->acUndo->action()->toolTip(), window->acUndo->hint());

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dm->Emp.recordCount(), 2);
    EXPECT_EQ(dm->Emp.fieldByName(u"LName").asString(), u"Абрамов"_s);
    EXPECT_EQ(dm->Exp.recordCount(), 2);
    // Undo brings back both periods, so the summary matches the one before the delete.
    EXPECT_EQ(Summary(), summary);
    // Only the last command can be undone: after one undo, Undo is disabled and its hint is bare.
    EXPECT_FALSE(window->acUndo->enabled());
    EXPECT_EQ(window->acUndo->hint(), u"Отменить"_s);
    ASSERT_TRUE(window->acRedo->enabled());
    EXPECT_EQ(window->acRedo->hint(), u"Повторить: удаление работника Абрамов И. С."_s);

    // Ctrl+Shift+Z redoes as Ctrl+Y does.
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dm->Emp.recordCount(), 1);
    // Undo, then Ctrl+Y redo, deletes the employee again and leaves the other one current.
    Press(Qt::Key_Z, Qt::ControlModifier);
    Press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(dm->Emp.recordCount(), 1);
    EXPECT_EQ(dm->Emp.fieldByName(u"LName").asString(), u"Яковлев"_s);
}

TEST_F(MainWindowTest, SpaceIsOneStepAndTheToolStripAndMenuFollowTheCommands)
{
    Start([](store::Tdm &dm) { AddEachMark(dm); });
    dm->Exp.first();
    Focus(window->grdExp);
    // Space unmarks the first period, which setup had marked. That single step becomes the undo
    // entry.
    Press(Qt::Key_Space);
    EXPECT_FALSE(dm->Exp.fieldByName(u"CHK").asBoolean());
    EXPECT_EQ(window->acUndo->hint(), u"Отменить: снятие отметки периода работы (Иванов)"_s);
    auto *button = window->tbMain->findChild<QToolButton *>(u"btnUndo"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(MenuItem(u"miUndo"_s)->isEnabled());
    EXPECT_FALSE(MenuItem(u"miRedo"_s)->isEnabled());
    // The tool strip button undoes the step, then disables itself, and the Redo menu item becomes
    // enabled.
    button->click();
    EXPECT_TRUE(dm->Exp.fieldByName(u"CHK").asBoolean());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(MenuItem(u"miRedo"_s)->isEnabled());
}

TEST_F(MainWindowTest, CtrlZInATextFieldUndoesTypingThere)
{
    Start([](store::Tdm &dm) { AddEachMark(dm); });
    Focus(window->grdExp);
    Press(Qt::Key_Space);
    const bool marked = dm->Exp.fieldByName(u"CHK").asBoolean();
    Focus(window->grdEmp);
    Press(Qt::Key_F, Qt::ControlModifier);
    QLineEdit *field = window->pnlFind->field();
    ASSERT_TRUE(field->hasFocus());
    field->clear();
    QTest::keyClicks(field, u"Iva"_s);
    // With focus in the find field, Ctrl+Z undoes the typing there, and the Space step stays
    // undoable.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(field->text(), u"Iva"_s);
    // The command was not undone.
    EXPECT_TRUE(window->acUndo->enabled());
    // Both tables are moved back to their first record so that the same period's mark is read.
    dm->Emp.first();
    dm->Exp.first();
    EXPECT_EQ(dm->Exp.fieldByName(u"CHK").asBoolean(), marked);

    // Nor in a dialog's field.
    Focus(window->grdEmp);
    QString typed;
    formtest::WhenShown<TfEmp>([&](TfEmp &dlg) {
        dlg.edtLName->setFocus();
        QTest::keyClicks(dlg.edtLName, u"Petrov"_s);
        // Ctrl+Z inside the dialog's field undoes typing there too. Esc then cancels the dialog
        // without adding anything.
        QTest::keyClick(dlg.edtLName, Qt::Key_Z, Qt::ControlModifier);
        typed = dlg.edtLName->text();
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    Press(Qt::Key_Insert);
    EXPECT_NE(typed, u"Petrov"_s);
    EXPECT_TRUE(window->acUndo->enabled());
    EXPECT_EQ(dm->Exp.fieldByName(u"CHK").asBoolean(), marked);
}

TEST_F(MainWindowTest, CtrlHBringsBackAnEarlierVersionOfAPeriodAsOneStep)
{
    // The edit after setup gives the first period a second version with a new place.
    Start([](store::Tdm &dm) {
        AddEachMark(dm);
        dm.Exp.first();
        dm.Exp.edit();
        dm.Exp.fieldByName(u"PLACE").setAsString(u"Завод № 1"_s);
        dm.Exp.post();
    });
    Focus(window->grdEmp);
    QStringList headings;
    formtest::WhenShown<TfHistory>([&](TfHistory &form) {
        for (int i = 0; i < form.tvHistory->topLevelItemCount(); ++i)
            headings << form.tvHistory->topLevelItem(i)->text(0);
        // The factory's first version, as it was added.
        QTreeWidgetItem *factory = form.tvHistory->topLevelItem(1);
        // The period has two versions: as it was added, and after the edit.
        ASSERT_EQ(factory->childCount(), 2);
        EXPECT_TRUE(factory->child(1)->text(1).contains(u"«Завод» → «Завод № 1»"_s))
            << factory->child(1)->text(1).toStdString();
        // The present version cannot be restored, so the button is disabled for it.
        form.tvHistory->setCurrentItem(factory->child(1));
        EXPECT_FALSE(form.btnRestore->isEnabled()) << "the present version";
        form.tvHistory->setCurrentItem(factory->child(0));
        ASSERT_TRUE(form.btnRestore->isEnabled());
        QTest::keyClick(&form, Qt::Key_V, Qt::AltModifier); // Alt+В on a Russian layout
        // If the Alt shortcut did not close the form, the button is clicked instead.
        if (form.isVisible())
            form.btnRestore->click();
    });
    Press(Qt::Key_H, Qt::ControlModifier);
    // The tree's first two headings are the employee and then the edited period, shown with its
    // current place.
    ASSERT_EQ(headings.size(), 4);
    EXPECT_TRUE(headings[0].startsWith(u"Работник: Иванов"_s));
    EXPECT_TRUE(headings[1].startsWith(u"Период: Завод № 1, 01.03.1990"_s)) << headings[1].toStdString();
    EXPECT_EQ(dm->Exp.fieldByName(u"PLACE").asString(), u"Завод"_s);
    // The restore is a single undo step, and undoing it puts back the edited place.
    EXPECT_EQ(window->acUndo->hint(), u"Отменить: возврат прежней версии (Иванов)"_s);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dm->Exp.fieldByName(u"PLACE").asString(), u"Завод № 1"_s);
}

TEST_F(MainWindowTest, CtrlUBringsBackADeletedEmployeeWithItsPeriods)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Яковлев"_s);
        AddEmployee(dm, u"Абрамов"_s, u"Иван"_s, u"Сергеевич"_s);
        AddPeriod(dm, Factory(true));
        AddPeriod(dm, School(true));
    });
    const QStringList summary = Summary();
    Focus(window->grdEmp);
    {
        BoxAnswers answers(u"Удалить"_s);
        Press(Qt::Key_Delete, Qt::ControlModifier);
    }
    Press(Qt::Key_Z, Qt::ControlModifier); // back once by undo
    {
        BoxAnswers answers(u"Удалить"_s);
        // Deleting a second time leaves the employee in the deleted list.
        Press(Qt::Key_Delete, Qt::ControlModifier);
    }
    ASSERT_EQ(dm->Emp.recordCount(), 1);
    Focus(window->grdEmp);
    QStringList first;
    // Reads the first row of the deleted list, then restores it with Return.
    formtest::WhenShown<TfDeleted>([&](TfDeleted &form) {
        for (int c = 0; c < form.grdDeleted->columnCount(); ++c)
            first << form.grdDeleted->item(0, c)->text();
        QTest::keyClick(form.grdDeleted, Qt::Key_Return);
    });
    Press(Qt::Key_U, Qt::ControlModifier);
    // The row shows the last name, first name, middle name, the count of 2 periods and an empty
    // last column.
    EXPECT_EQ(first, (QStringList { u"Абрамов"_s, u"Иван"_s, u"Сергеевич"_s, u"2"_s, QString() }));
    EXPECT_EQ(dm->Emp.recordCount(), 2);
    EXPECT_EQ(dm->Emp.fieldByName(u"LName").asString(), u"Абрамов"_s);
    EXPECT_EQ(dm->Exp.recordCount(), 2);
    EXPECT_EQ(Summary(), summary);
    EXPECT_EQ(window->acUndo->hint(), u"Отменить: возврат удалённого работника Абрамов И. С."_s);
    // The restore is one undo step: undoing it removes the employee again.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dm->Emp.recordCount(), 1);
}
