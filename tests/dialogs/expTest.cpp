/*
 * Tests the staff-record period dialog TfExp through its add, edit and copy factories, and through
 * instances built directly. Each factory runs the dialog modally, so a WhenShown callback
 * registered beforehand acts inside it: it reads the fields, types or clicks, then closes the
 * dialog. The fixture fixes today's date and opens a store with the Exp table. Tests add employees
 * and periods, then open a factory against that table. Read captures what was shown into Shown,
 * which is compared field by field; other tests cover tab order, the checks made on closing, and
 * how SaveToDS writes back to the table.
 */
#include "dialogs/Exp.h"
#include "platform/clock.h"
#include "support/formDriver.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"
#include "widgets/datePicker.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace Qt::StringLiterals;
using formtest::MessageLog;
using formtest::TypeText;
using formtest::WhenShown;
using testsupport::Day;

namespace {

// The fixture returns this as today, so it is the expected default date whenever no earlier
// dismissal applies, and the date an open end shows.
const QDate kToday(2024, 5, 20);
// MessageLog compares whole strings, so this must match the dialog's text exactly, including its
// \r\n breaks and spelling.
const QString kDateRange = u"Не верный диапазон дат в периоде!\r\n"
                           u"Дата уволнения не может быть раньше или равна,\r\n"
                           u"дате принятия на работу!"_s;
const QString kBlankPlace = u"Укажите наименование место работы!"_s;

// What the dialog showed when it opened.
struct Shown {
    QString caption;
    QString place;
    QDate begin;
    QDate end;
    // The dismissal picker's check box; cleared means the period has no end date.
    bool endTicked = false;
    // The three flag check boxes, in the order Read fills them and the Shown literals list them.
    bool tst = false, sts = false, nst = false;
    // Defaulted equality compares every field, so one EXPECT_EQ checks the whole opening state.
    bool operator==(const Shown &) const = default;
};

// gtest finds PrintTo by argument-dependent lookup in this namespace and uses it to print a Shown
// on failure.
void PrintTo(const Shown &s, std::ostream *os)
{
    *os << s.caption.toStdString() << " | " << s.place.toStdString() << " | "
        << s.begin.toString(Qt::ISODate).toStdString() << " - " << s.end.toString(Qt::ISODate).toStdString()
        << (s.endTicked ? " ticked" : " cleared") << " | TST " << s.tst << " STS " << s.sts << " NST "
        << s.nst;
}

const QString kAddCaption = u"Добавление записи о стаже работника"_s;
const QString kEditCaption = u"Редактирование записи о стаже работника"_s;
const QString kCopyCaption = u"Добавление записи о стаже работника копированием"_s;

Shown Read(const TfExp &form)
{
    // Aggregate initialisation is positional, so this order must follow the field order of Shown.
    return { form.windowTitle(), form.edtPlace->text(), form.dtpDATEBEG->date(), form.dtpDATEEND->date(),
        form.dtpDATEEND->checked(), form.cbTST->isChecked(), form.cbSTS->isChecked(),
        form.cbNST->isChecked() };
}

// Opens a factory, records what it showed and cancels it.
Shown Open(TfExp *(*factory)(store::Table *), store::Table *table)
{
    Shown shown;
    // Registered before the factory runs, because the factory returns only once the dialog has
    // closed.
    WhenShown<TfExp>([&](TfExp &form) {
        shown = Read(form);
        // Escape in the place field cancels; Open checks this through the mrCancel result.
        QTest::keyClick(form.edtPlace, Qt::Key_Escape);
    });
    // The caller owns the closed dialog the factory returns; unique_ptr deletes it here.
    std::unique_ptr<TfExp> dlg(factory(table));
    EXPECT_EQ(dlg->modalResult(), TModalForm::mrCancel);
    return shown;
}

// What a view of the table is told.
struct ViewLog : store::TableObserver {
    // Counts the table's current-row notifications and its resets while the observer is attached.
    int moves = 0;
    int resets = 0;
    void currentChanged(store::Table &) override { ++moves; }
    void reset(store::Table &) override { ++resets; }
};

class ExpDialog : public ::testing::Test {
protected:
    // Members initialise in declaration order, so today is fixed before the store opens, and exp
    // binds to a store that already exists.
    testsupport::FixedToday today { kToday };
    testsupport::OpenStore store;
    store::Table &exp = store.dm.Exp;
};

} // namespace

TEST_F(ExpDialog, AddWithoutPeriodsShowsTheDefaultsAtItsOuterSize)
{
    store.addEmployee(u"Иванов"_s);
    QSize outer;
    QWidget *focused = nullptr;
    int cancelRightGap = -1;
    Shown shown;
    WhenShown<TfExp>([&](TfExp &form) {
        shown = Read(form);
        outer = form.frameGeometry().size();
        focused = form.focusWidget();
        // right() is inclusive, hence the extra 1: in a client area 470 wide, a button whose
        // right() is 461 leaves a gap of 470 - 461 - 1 = 8.
        cancelRightGap = form.width() - form.btnCancel->geometry().right() - 1;
        form.btnCancel->click();
    });
    std::unique_ptr<TfExp> dlg(AddExpDlg(&exp));
    // With no periods: both dates today, dismissal cleared, the first two flags ticked and the
    // third clear.
    EXPECT_EQ(shown, (Shown { kAddCaption, QString(), kToday, kToday, false, true, true, false }));
    // frameGeometry includes the window frame, so this is the outer size, not the client size.
    EXPECT_EQ(outer, QSize(485, 276));
    EXPECT_EQ(focused, dlg->edtPlace);
    EXPECT_EQ(cancelRightGap, 8);
}

TEST_F(ExpDialog, TabRunsThroughPlaceDatesFlagsThenButtons)
{
    TfExp dlg;
    dlg.Clear(); // dismissal cleared: its check box takes the focus, not the date
    EXPECT_EQ(formtest::TabChain(dlg.edtPlace),
        (QList<QWidget *> { dlg.edtPlace, dlg.dtpDATEBEG->dateEdit(), dlg.dtpDATEEND->checkBox(), dlg.cbTST,
            dlg.cbSTS, dlg.cbNST, dlg.btnOk, dlg.btnCancel }));
}

TEST_F(ExpDialog, AddProposesTheDayAfterTheLatestDismissal)
{
    // Another employee's later dismissal must not count.
    store.addEmployee(u"Яковлев"_s);
    // This period ends on 2021-06-30. Counting it would propose 2021-07-01.
    store.addPeriod({ u"Чужое"_s, Day(2018, 1, 1), Day(2021, 6, 30), true, true, true });
    store.addEmployee(u"Андреев"_s);
    store.addPeriod({ u"Завод"_s, Day(2010, 1, 1), Day(2015, 8, 31), true, true, true });
    const qint32 current
        = store.addPeriod({ u"Фабрика"_s, Day(2016, 1, 1), Day(2017, 3, 15), true, true, true });
    // The open period has no dismissal date and is passed over. The latest closed end stays
    // 2017-03-15, so the proposal is 2017-03-16.
    store.addPeriod({ u"Контора"_s, Day(2019, 1, 1), {}, true, true, true });
    // The test positions on a known record so it can check afterwards that the dialog's scan put
    // the cursor back.
    ASSERT_TRUE(exp.locate(u"ID", current));
    const int currentRow = exp.recNo();
    ViewLog view;
    // Attached only for the dialog's run, so the counts cover just its walk over the periods.
    exp.addObserver(&view);

    EXPECT_EQ(Open(AddExpDlg, &exp).begin, QDate(2017, 3, 16));
    exp.removeObserver(&view);
    // The views did not follow the walk: one refresh at its end, and the
    // same period current as before.
    EXPECT_EQ(view.moves, 0);
    EXPECT_EQ(view.resets, 1);
    EXPECT_EQ(exp.fieldByName(u"ID").asInteger(), current);
    EXPECT_EQ(exp.recNo(), currentRow);
    // The scan must leave controls re-enabled and the table browsing, or bound views would stay
    // frozen.
    EXPECT_FALSE(exp.controlsDisabled());
    EXPECT_EQ(exp.state(), store::Table::State::Browse);
}

TEST_F(ExpDialog, OnlyOpenPeriodsProposeToday)
{
    store.addEmployee(u"Андреев"_s);
    store.addPeriod({ u"Завод"_s, Day(2010, 1, 1), {}, true, true, true });
    store.addPeriod({ u"Фабрика"_s, Day(2016, 1, 1), {}, true, true, true });
    TfExp dlg;
    // With only open periods, and with no table at all, the maximum is today. Both sides are
    // compared as whole days.
    EXPECT_EQ(platform::WholeDay(dlg.getMaxDate(&exp)), platform::DayFromDate(kToday));
    EXPECT_EQ(platform::WholeDay(dlg.getMaxDate(nullptr)), platform::DayFromDate(kToday));
}

TEST_F(ExpDialog, CopyTakesPlaceAndFlagsButNotTheDates)
{
    store.addEmployee(u"Андреев"_s);
    store.addPeriod({ u"Завод"_s, Day(2010, 1, 1), Day(2012, 4, 30), true, false, true });
    // The copy takes the place and flags of the current period. Its start is the day after that
    // period's end (2012-04-30 becomes 2012-05-01), and its end is today, cleared.
    EXPECT_EQ(Open(CopyExpDlg, &exp),
        (Shown { kCopyCaption, u"Завод"_s, QDate(2012, 5, 1), kToday, false, true, false, true }));

    store.addEmployee(u"Борисов"_s); // no periods
    // For an employee with no periods, copy falls back to the same defaults as add.
    EXPECT_EQ(Open(CopyExpDlg, &exp),
        (Shown { kCopyCaption, QString(), kToday, kToday, false, true, true, false }));
}

TEST_F(ExpDialog, EditShowsTheRowWithAnOpenEndAsTodayCleared)
{
    store.addEmployee(u"Андреев"_s);
    // Only two flags are given, so the third takes addPeriod's default; the dialog shows it
    // cleared.
    store.addPeriod({ u"Завод"_s, Day(2010, 1, 1), Day(2012, 4, 30), false, true });
    EXPECT_EQ(Open(EditExpDlg, &exp),
        (Shown {
            kEditCaption, u"Завод"_s, QDate(2010, 1, 1), QDate(2012, 4, 30), true, false, true, false }));

    store.addEmployee(u"Борисов"_s);
    store.addPeriod({ u"Фабрика"_s, Day(2016, 1, 1), {}, true, true, true });
    // An open end is shown as today with the check box cleared.
    EXPECT_EQ(Open(EditExpDlg, &exp),
        (Shown { kEditCaption, u"Фабрика"_s, QDate(2016, 1, 1), kToday, false, true, true, true }));

    // An empty hiring date reads as day 0.
    store.addEmployee(u"Васильев"_s);
    store.addPeriod({ u"Артель"_s, {}, Day(1950, 1, 1), true, true, true });
    EXPECT_EQ(Open(EditExpDlg, &exp),
        (Shown {
            kEditCaption, u"Артель"_s, QDate(1899, 12, 30), QDate(1950, 1, 1), true, true, true, true }));
}

TEST_F(ExpDialog, SavingAnOpenPeriodKeepsItsEndEmpty)
{
    store.addEmployee(u"Андреев"_s);
    store.addPeriod({ u"Завод"_s, Day(2016, 1, 1), {}, true, true, true, false });
    WhenShown<TfExp>([](TfExp &form) {
        form.edtPlace->clear();
        TypeText(form.edtPlace, u" Новый завод\t"_s);
        QTest::keyClick(form.edtPlace, Qt::Key_Return);
    });
    std::unique_ptr<TfExp> dlg(EditExpDlg(&exp));
    ASSERT_EQ(dlg->modalResult(), TModalForm::mrOk);

    exp.edit();
    ASSERT_TRUE(dlg->SaveToDS(&exp));
    exp.post();
    EXPECT_EQ(exp.fieldByName(u"PLACE").asString(), u"Новый завод"_s);
    EXPECT_TRUE(exp.fieldByName(u"DATEEND").isNull());
    EXPECT_EQ(exp.fieldByName(u"DATEBEG").asDateTime(), Day(2016, 1, 1));
    // The mark is the list's business, not the dialog's.
    EXPECT_FALSE(exp.fieldByName(u"CHK").asBoolean());
}

TEST_F(ExpDialog, SaveToDsWritesByNameAndLeavesIdsAndMarkAlone)
{
    store.addEmployee(u"Андреев"_s);
    const qint32 employee = store.dm.Emp.fieldByName(u"ID").asInteger();
    TfExp dlg;
    dlg.Clear();
    dlg.setPlace(u"  Депо "_s);
    dlg.setDateBeg(Day(2001, 2, 3) + 0.75);
    dlg.setDateEnd(Day(2004, 5, 6));
    dlg.setSTS(false);
    dlg.setNST(true);
    dlg.setTST(false);

    // A null table yields false rather than a crash.
    EXPECT_FALSE(dlg.SaveToDS(nullptr));
    exp.insert();
    ASSERT_TRUE(dlg.SaveToDS(&exp));
    exp.post();
    EXPECT_EQ(exp.fieldByName(u"PLACE").asString(), u"Депо"_s);
    EXPECT_EQ(exp.fieldByName(u"DATEBEG").asDateTime(), Day(2001, 2, 3));
    EXPECT_EQ(exp.fieldByName(u"DATEEND").asDateTime(), Day(2004, 5, 6));
    EXPECT_FALSE(exp.fieldByName(u"STS").asBoolean());
    EXPECT_TRUE(exp.fieldByName(u"NST").asBoolean());
    EXPECT_FALSE(exp.fieldByName(u"TST").asBoolean());
    // The dialog never writes CHK, so after insert it stays null.
    EXPECT_TRUE(exp.fieldByName(u"CHK").isNull());
    // The employee link and ID come from the table, not from the dialog. EMP_ID matches the
    // current employee's ID.
    EXPECT_EQ(exp.fieldByName(u"EMP_ID").asInteger(), employee);
    EXPECT_FALSE(exp.fieldByName(u"ID").isNull());
    // In browsing state the table refuses the write and nothing is raised.
    EXPECT_FALSE(dlg.SaveToDS(&exp));
}

TEST_F(ExpDialog, ClosingChecksTheDateRangeFirstThenThePlace)
{
    const QDate begin(2020, 3, 10);
    const struct {
        const char *name;
        QString place;
        QDate end; // invalid: the dismissal stays cleared
        QStringList messages;
    } cases[] = {
        { "end on the hiring day", u"Завод"_s, begin, { kDateRange } },
        { "end before the hiring day", u"Завод"_s, begin.addDays(-1), { kDateRange } },
        { "bad range and blank place", u" \t"_s, begin, { kDateRange } },
        { "end the day after", u"Завод"_s, begin.addDays(1), {} },
        { "no end, any hiring day", u"Завод"_s, QDate(), {} },
        { "blank place", u"   "_s, begin.addDays(1), { kBlankPlace } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MessageLog log;
        bool openAfterOk = false;
        WhenShown<TfExp>([&](TfExp &form) {
            form.setPlace(c.place);
            form.setDateBeg(platform::DayFromDate(begin));
            if (c.end.isValid())
                form.setDateEnd(platform::DayFromDate(c.end));
            else
                form.setDateEnd(platform::DayFromDate(begin.addYears(-1))); // shown, but not ticked
            form.setIsDateEnd(c.end.isValid());
            QTest::keyClick(form.edtPlace, Qt::Key_Return);
            // Whether the dialog is still visible after Return tells whether OK was refused.
            openAfterOk = form.isVisible();
            if (openAfterOk) {
                // A refused close leaves modalResult at mrNone and the typed text as it was.
                // Cancel then ends the loop.
                EXPECT_EQ(form.modalResult(), TModalForm::mrNone);
                EXPECT_EQ(form.edtPlace->text(), c.place);
                form.btnCancel->click();
            }
        });
        std::unique_ptr<TfExp> dlg(AddExpDlg(&exp));
        EXPECT_EQ(log.messages, c.messages);
        EXPECT_EQ(openAfterOk, !c.messages.isEmpty());
        EXPECT_EQ(dlg->modalResult(), c.messages.isEmpty() ? TModalForm::mrOk : TModalForm::mrCancel);
    }
}

TEST_F(ExpDialog, TickingTheDismissalByClickEnablesTheRangeCheck)
{
    MessageLog log;
    WhenShown<TfExp>([](TfExp &form) {
        TypeText(form.edtPlace, u"Завод"_s);
        // Clear leaves both dates on today: ticked, they make an empty range.
        QTest::mouseClick(form.dtpDATEEND->checkBox(), Qt::LeftButton);
        form.btnOk->click();
        QTest::mouseClick(form.dtpDATEEND->checkBox(), Qt::LeftButton);
        form.btnOk->click();
    });
    std::unique_ptr<TfExp> dlg(AddExpDlg(&exp));
    EXPECT_EQ(log.messages, QStringList { kDateRange });
    EXPECT_EQ(dlg->modalResult(), TModalForm::mrOk);
    // The dialog closed with the dismissal cleared, after the second click.
    EXPECT_FALSE(dlg->isDateEnd());
}

TEST_F(ExpDialog, CancelWithInvalidInputClosesWithoutMessages)
{
    MessageLog log;
    WhenShown<TfExp>([](TfExp &form) {
        // Invalid input, yet close() produces no message and gives mrCancel: the checks run only
        // on OK.
        form.setDateEnd(form.DateBeg()); // bad range, blank place
        form.close();
    });
    std::unique_ptr<TfExp> dlg(AddExpDlg(&exp));
    EXPECT_TRUE(log.messages.isEmpty());
    EXPECT_EQ(dlg->modalResult(), TModalForm::mrCancel);
}
