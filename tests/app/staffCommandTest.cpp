/*
 * Checks the staff report command. It must follow the certificate command in the main list, hold
 * Ctrl+L alone, have a toolbar button between btnSpravka and btnFind, and stay disabled until
 * there is an employee. Run each way, it must list every employee by name while leaving the main
 * window's cursors, the data, the journal file's bytes and the summary pane as they were.
 * FileBytes lets an absent journal compare equal to an absent journal.
 */
#include "mainWindowFixture.h"

#include "dialogs/StaffReport.h"

#include <QFile>
#include <QMenu>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace apptest;

namespace {

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    // A missing or unopenable file gives "(none)", so a journal that appears or vanishes during
    // the run changes the compared bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

} // namespace

TEST_F(MainWindowTest, StaffReportFollowsTheSpravkaWithCtrlLAButtonAndAMenuItem)
{
    Start();
    const widgets::CommandList &list = *window->alMain;
    int spravka = 0;
    // If acSpravka is not found, the loop stops at count() and the next assertion fails before
    // at() is read.
    while (spravka < list.count() && &list.at(spravka) != window->acSpravka)
        ++spravka;
    ASSERT_LT(spravka + 1, list.count());
    ASSERT_EQ(&list.at(spravka + 1), window->acStaff);
    EXPECT_EQ(window->acStaff->caption(), u"Стаж всех работников"_s);
    EXPECT_EQ(window->acStaff->shortCut(), 16460); // Ctrl+L
    EXPECT_EQ(window->acStaff->imageIndex(), 12);
    // Every other command must reject Ctrl+L, so the key reaches only this command.
    for (int i = 0; i < list.count(); ++i) {
        if (&list.at(i) != window->acStaff) {
            EXPECT_FALSE(list.at(i).matches(16460)) << list.at(i).name().toStdString();
        }
    }
    const QToolButton *button = window->tbMain->findChild<QToolButton *>(u"btnStaff"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->icon().isNull());
    // Between the certificate and Find.
    EXPECT_GT(button->x(), window->tbMain->findChild<QToolButton *>(u"btnSpravka"_s)->x());
    EXPECT_LT(button->x(), window->tbMain->findChild<QToolButton *>(u"btnFind"_s)->x());
    // Nobody to list yet.
    EXPECT_FALSE(window->acStaff->enabled());

    AddEmployee(*dm, u"Иванов"_s);
    // AddEmployee goes straight to the store, so the actions' enabled state is refreshed by hand
    // before it is checked.
    window->prUpdateActions();
    EXPECT_TRUE(window->acStaff->enabled());
}

TEST_F(MainWindowTest, StaffReportLeavesTheMainWindowAndTheDataAsTheyWere)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Петров"_s, u"Пётр"_s);
        AddPeriod(dm, Factory(true));
        AddEmployee(dm, u"Иванов"_s, u"Иван"_s);
        AddPeriod(dm, { u"Школа"_s, Day(1996, 1, 1), {}, true, true, true });
        AddPeriod(dm, { u"Цех"_s, Day(1993, 1, 1), Day(1995, 1, 1), true });
        AddEmployee(dm, u"Сидоров"_s); // no period
    });
    // The clerk stands on Иванов's second period.
    ASSERT_TRUE(dm->Emp.locate(u"LName", u"Иванов"_s));
    dm->Exp.last();
    // Draws the summary for Иванов's current period, so a redraw by the report would change the
    // text below.
    window->prOutItog();
    const QString summary = window->meExp->toPlainText();
    ASSERT_TRUE(summary.contains(u"Иванов"_s));
    for (const Way &way : WaysToRun(Qt::Key_L, window->grdEmp, u"btnStaff"_s, u"miStaff"_s)) {
        SCOPED_TRACE(way.name.toStdString());
        way.focus();
        const int empRow = dm->Emp.recNo();
        const int expRow = dm->Exp.recNo();
        // Records the current period's content as well as its row number.
        const QString place = dm->Exp.fieldByName(u"PLACE").asString();
        const store::Packet emp = dm->Emp.toPacket();
        const store::Packet exp = dm->Exp.toPacket();
        // Compares the journal file's bytes, so any write the report makes to the journal shows.
        const QByteArray journal = FileBytes(DataDir() + store::Tdm::JournalFileName());
        QStringList names;
        bool shown = false;
        formtest::WhenShown<TfStaff>([&](TfStaff &staff) {
            shown = true;
            // The count starts once the window is up.
            EXPECT_TRUE(QTest::qWaitFor([&] { return staff.fModel->rowCount() == 3; }));
            // mid(1) skips the table's first row before the names are read.
            for (const QStringList &row : staff.shownTable().mid(1))
                names << row.value(TfStaff::colName);
            QTest::keyClick(&staff, Qt::Key_Escape);
        });
        way.run();
        EXPECT_TRUE(shown);
        // Петров was entered first, yet the list gives Иванов, Петров, Сидоров. Сидоров, with no
        // period, is still listed.
        EXPECT_EQ(names, QStringList({ u"Иванов Иван"_s, u"Петров Пётр"_s, u"Сидоров"_s }));
        EXPECT_EQ(dm->Emp.recNo(), empRow);
        EXPECT_EQ(dm->Exp.recNo(), expRow);
        EXPECT_EQ(dm->Exp.fieldByName(u"PLACE").asString(), place);
        EXPECT_TRUE(dm->Emp.toPacket() == emp);
        EXPECT_TRUE(dm->Exp.toPacket() == exp);
        EXPECT_EQ(FileBytes(DataDir() + store::Tdm::JournalFileName()), journal);
        EXPECT_EQ(window->meExp->toPlainText(), summary);
    }
}
