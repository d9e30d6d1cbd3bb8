// Ctrl+K: the copies the closes made, how the chosen one differs, and its
// data brought back as one step that Ctrl+Z takes back.

#include "mainWindowFixture.h"

#include "dialogs/Restore.h"
#include "store/startup.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;
using namespace apptest;

namespace {

// Fixture whose helpers let each test write data files through earlier runs before the window
// starts, and read back the employee list as it stands.
class RestoreCopyCommand : public MainWindowTest {
protected:
    // One earlier run of the program on the data folder.
    void EarlierRun(const std::function<void(store::Tdm &)> &change)
    {
        store::Tdm earlier;
        ASSERT_TRUE(store::StartStore(earlier, fDir->path()).ok());
        change(earlier);
        // Closing matters: the test's own comments place the copy at a run's close, so the next
        // run's close can copy only what this close wrote.
        ASSERT_TRUE(earlier.CloseDB());
    }

    // An empty cell reads as an empty string, so the list always has one entry per column and its
    // size checks the column count.
    static QStringList Row(const QTableWidget *table, int row)
    {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(row, c) ? table->item(row, c)->text() : QString());
        return cells;
    }

    // Every employee's name with its periods' places, in the list's order.
    QStringList Tables() const
    {
        // Walks the employee cursor from first to eof and, for each employee, the period cursor,
        // so it leaves both cursors moved; the later checks compare only lists.
        QStringList lines;
        for (dm->Emp.first(); !dm->Emp.eof(); dm->Emp.next()) {
            QString line = dm->Emp.fieldByName(u"FIO").asString() + u':';
            for (dm->Exp.first(); !dm->Exp.eof(); dm->Exp.next())
                line += u' ' + dm->Exp.fieldByName(u"PLACE").asString();
            lines << line;
        }
        return lines;
    }
};

TEST_F(RestoreCopyCommand, EnterBringsTheChosenCopyBackAndCtrlZTakesItBack)
{
    EarlierRun([](store::Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s, u"Пётр"_s, u"Сергеевич"_s);
        AddPeriod(dm, Factory(true));
        AddPeriod(dm, School(true));
        AddEmployee(dm, u"Петров"_s);
    });
    // The close of this run copies the pair above.
    EarlierRun([](store::Tdm &dm) {
        ASSERT_TRUE(dm.Emp.locate(u"LNAME", u"Петров"_s));
        dm.EmpDel();
        ASSERT_TRUE(dm.Emp.locate(u"LNAME", u"Иванов"_s));
        // Deletes the first period in list order; `before` shows that Школа is left, so the Завод
        // period was deleted.
        dm.Exp.first();
        dm.Exp.del();
        AddEmployee(dm, u"Сидоров"_s);
    });
    Start();
    const QStringList before = Tables();
    // Of the four first-run rows, Петров and the Завод period are gone and Сидоров is new; the
    // name shows in its short form.
    ASSERT_EQ(before, (QStringList { u"Иванов П. С.: Школа"_s, u"Сидоров:"_s }));

    Focus(window->grdEmp);
    QStringList copy;
    QString changesLine;
    QStringList changes;
    // Set up before the Ctrl+K press, which opens the dialog and returns only after Enter closes
    // it.
    formtest::WhenShown<TfRestore>([&](TfRestore &form) {
        // The test expects one row, the copy made at the second run's close, holding the first
        // run's data.
        ASSERT_EQ(form.grdCopies->rowCount(), 1);
        copy = Row(form.grdCopies, 0);
        changesLine = form.lblChanges->text();
        for (int r = 0; r < form.grdChanges->rowCount(); ++r)
            changes << Row(form.grdChanges, r).join(u" | "_s);
        QTest::keyClick(form.grdCopies, Qt::Key_Return);
    });
    Press(Qt::Key_K, Qt::ControlModifier);

    // Date, time, employees, periods.
    ASSERT_EQ(copy.size(), 4);
    // The date and time columns are skipped. There are 2 employees (Иванов, Петров) and 2 periods
    // (Завод, Школа) from the first run.
    EXPECT_EQ(copy.mid(2), (QStringList { u"2"_s, u"2"_s }));
    // 3 counts the union of both sides: Иванов and Петров from the copy, plus Сидоров who exists
    // only now.
    EXPECT_EQ(changesLine, u"Отличия от текущих данных (работников: 3):"_s);
    EXPECT_EQ(changes,
        (QStringList { u"Иванов Пётр Сергеевич | изменится периодов: 1"_s,
            u"Петров | вернётся (периодов: 0)"_s, u"Сидоров | будет удалён (периодов: 0)"_s }));
    // The copy replaces the data: Сидоров leaves, Петров returns and Иванов gets Завод back.
    EXPECT_EQ(Tables(), (QStringList { u"Иванов П. С.: Завод Школа"_s, u"Петров:"_s }));
    // The whole restore is one undo step under this name.
    EXPECT_EQ(window->acUndo->hint(), u"Отменить: восстановление из копии"_s);

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Tables(), before);
}

TEST_F(RestoreCopyCommand, ACopyLikeTheDataOffersNothingAndEscapeChangesNothing)
{
    EarlierRun([](store::Tdm &dm) { AddEmployee(dm, u"Иванов"_s); });
    // New versions, the same data: the close writes, and copies the pair above.
    EarlierRun([](store::Tdm &dm) {
        // Петров is added and then deleted as the current employee, so this close writes files
        // equal in content to the first run's.
        AddEmployee(dm, u"Петров"_s);
        dm.EmpDel();
    });
    Start();
    const QStringList before = Tables();
    // Each key is tried from a fresh opening; neither key may change data or leave an undo step.
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Escape }) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Esc");
        Focus(window->grdEmp);
        QString changesLine;
        bool restoreEnabled = true;
        formtest::WhenShown<TfRestore>([&](TfRestore &form) {
            changesLine = form.lblChanges->text();
            restoreEnabled = form.btnRestore->isEnabled();
            QTest::keyClick(form.grdCopies, key);
            // Enter does not close the dialog while restore is disabled; rejecting it ends the
            // modal loop so Press returns.
            if (form.isVisible())
                form.reject();
        });
        Press(Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(changesLine, u"Данные совпадают с копией."_s);
        EXPECT_FALSE(restoreEnabled);
        EXPECT_EQ(Tables(), before);
        EXPECT_FALSE(window->acUndo->enabled());
    }
}

} // namespace
