/*
 * Exercises the date picker through real keys and clicks. It covers which changes raise the
 * changed signal, the check box, day-number conversion, the drop-down calendar and the typing
 * rules of the date field. DatePickerTest shows a lone picker on 15.03.2017. TypedDateTest places
 * the picker between two line edits, so Tab runs before, picker, after. It also pins the platform
 * clock to kToday so two-digit years and untyped date parts come out the same on every run. Its
 * key and type helpers send to whichever widget has the focus, so each check also follows where
 * the focus went.
 */
#include "widgets/datePicker.h"
#include "widgets/typedDateEdit.h"

#include "platform/clock.h"
#include "platform/locale.h"
#include "support/testSupport.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using widgets::TDateTimePicker;

namespace {

class DatePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picker.setDate(QDate(2017, 3, 15));
        picker.show();
        QApplication::setActiveWindow(&picker);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
        picker.setFocus();
    }

    TDateTimePicker picker;
    // Members are built in declaration order, so the picker exists before the spies connect to it;
    // the spies are already listening while SetUp sets the date, and the zero counts below show
    // that call is silent.
    QSignalSpy changed { &picker, &TDateTimePicker::changed };
    QSignalSpy closeUp { &picker, &TDateTimePicker::closeUp };
};

TEST_F(DatePickerTest, ProgramChangesAreSilentUserChangesAreReported)
{
    picker.setDate(QDate(2020, 1, 1));
    picker.setDateTime(1000.75);
    picker.setShowCheckbox(true);
    picker.setChecked(false);
    picker.setChecked(true);
    // Every call above comes from the program, the check box toggles included, so not one changed
    // signal is expected.
    EXPECT_EQ(changed.count(), 0);

    picker.setDate(QDate(2017, 3, 15));
    QDateEdit *edit = picker.dateEdit();
    edit->setFocus();
    edit->setCurrentSection(QDateTimeEdit::DaySection);
    // Up steps the current section, the day, by one: 15 becomes 16.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(picker.date(), QDate(2017, 3, 16));
    EXPECT_EQ(changed.count(), 1);

    edit->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(edit, QStringLiteral("20"));
    EXPECT_EQ(picker.date(), QDate(2017, 3, 20));
    // At least two, since each typed digit may report its own change.
    EXPECT_GE(changed.count(), 2);

    const int before = changed.count();
    QTest::mouseClick(picker.checkBox(), Qt::LeftButton);
    EXPECT_FALSE(picker.checked());
    // A click on the box is a user change and reports exactly once.
    EXPECT_EQ(changed.count(), before + 1);
}

TEST_F(DatePickerTest, CheckBoxDecidesWhetherThereIsADate)
{
    EXPECT_TRUE(picker.checked()) << "without a check box there always is a date";
    picker.setChecked(false);
    // Without a visible box the unchecking is ignored.
    EXPECT_TRUE(picker.checked());
    EXPECT_TRUE(picker.dateEdit()->isEnabled());

    picker.setShowCheckbox(true);
    // Once the box shows, it reads unchecked and the date field is disabled.
    EXPECT_FALSE(picker.checked());
    EXPECT_FALSE(picker.dateEdit()->isEnabled());
    // The date stays readable while there is none.
    EXPECT_EQ(picker.date(), QDate(2017, 3, 15));

    picker.setChecked(true);
    EXPECT_TRUE(picker.checked());
    EXPECT_TRUE(picker.dateEdit()->isEnabled());
}

TEST_F(DatePickerTest, DaysConvertBothWaysOverTheWholeRange)
{
    // The cases are day 0, a day carrying almost a whole day of time, and 2958465, paired here
    // with 31.12.9999.
    const struct {
        double dateTime;
        QDate date;
    } cases[] = {
        { 0.0, QDate(1899, 12, 30) },
        { 42809.99, QDate(2017, 3, 15) },
        { 2958465.0, QDate(9999, 12, 31) },
    };
    for (const auto &c : cases) {
        picker.setDateTime(c.dateTime);
        EXPECT_EQ(picker.date(), c.date) << c.dateTime;
        // The fraction in 42809.99 is not kept as given; dateTime() reads back what
        // platform::WholeDay makes of the value.
        EXPECT_EQ(picker.dateTime(), platform::WholeDay(c.dateTime)) << c.dateTime;
    }
}

TEST_F(DatePickerTest, PickingInTheCalendarChangesTheDateAndClosesUp)
{
    QDateEdit *edit = picker.dateEdit();
    edit->setFocus();
    // A click on the drop-down arrow at the right end opens the calendar.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
    QCalendarWidget *calendar = edit->calendarWidget();
    ASSERT_TRUE(calendar->window()->isVisible());
    EXPECT_EQ(closeUp.count(), 0);

    // The calendar's focus widget takes the keys when it has one; otherwise the calendar itself
    // does.
    QWidget *days = calendar->focusWidget() ? calendar->focusWidget() : calendar;
    QTest::keyClick(days, Qt::Key_Right);
    // Moving in the open calendar changes the picker's date at once and reports it, before any
    // close.
    EXPECT_EQ(picker.date(), QDate(2017, 3, 16));
    EXPECT_EQ(changed.count(), 1);

    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_FALSE(calendar->window()->isVisible());
    // Return closes the popup and emits closeUp once, keeping the day moved to.
    EXPECT_EQ(closeUp.count(), 1);
    EXPECT_EQ(picker.date(), QDate(2017, 3, 16));
}

TEST_F(DatePickerTest, CalendarKeysOpenTheMonthCalendarInTheDatesLanguage)
{
    QDateEdit *edit = picker.dateEdit();
    QCalendarWidget *calendar = edit->calendarWidget();
    // With LANG=C the dates are Russian, and so must the month names be.
    EXPECT_EQ(calendar->locale(), platform::UserLocale());
    EXPECT_EQ(calendar->firstDayOfWeek(), platform::UserLocale().firstDayOfWeek());
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        { "F4", Qt::Key_F4, Qt::NoModifier },
        { "Alt+Down", Qt::Key_Down, Qt::AltModifier },
        { "Alt+Up", Qt::Key_Up, Qt::AltModifier },
    };
    for (const auto &k : keys) {
        // SCOPED_TRACE names the key in every failure reported inside this iteration.
        SCOPED_TRACE(k.name);
        picker.setDate(QDate(2017, 3, 15));
        edit->setFocus();
        QTest::keyClick(edit, k.key, k.modifiers);
        ASSERT_TRUE(calendar->window()->isVisible());
        // Opening must leave the selection on the picker's date; if a section were stepped on the
        // way, it would show up here.
        EXPECT_EQ(calendar->selectedDate(), QDate(2017, 3, 15)) << "the year must not step";
        QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Escape);
        EXPECT_FALSE(calendar->window()->isVisible());
        // Escape closes without taking anything, so the date is still the one set before the key.
        EXPECT_EQ(picker.date(), QDate(2017, 3, 15));
    }
}

TEST_F(DatePickerTest, AltUpAndAltDownCloseTheOpenCalendarOnTheDayMovedTo)
{
    QDateEdit *edit = picker.dateEdit();
    QCalendarWidget *calendar = edit->calendarWidget();
    for (const Qt::Key key : { Qt::Key_Up, Qt::Key_Down }) {
        picker.setDate(QDate(2017, 3, 15));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F4);
        ASSERT_TRUE(calendar->window()->isVisible());
        QWidget *days = calendar->focusWidget() ? calendar->focusWidget() : calendar;
        QTest::keyClick(days, Qt::Key_Right);
        const int closedBefore = closeUp.count();
        // Inside the open calendar plain Up and Down move by a week; with Alt they close it on the
        // day already moved to, the 16th.
        QTest::keyClick(days, key, Qt::AltModifier);
        EXPECT_FALSE(calendar->window()->isVisible());
        EXPECT_EQ(closeUp.count(), closedBefore + 1);
        EXPECT_EQ(picker.date(), QDate(2017, 3, 16)) << "no week may be stepped";
    }
}

TEST_F(DatePickerTest, DateFillsThePickersHeight)
{
    picker.setShowCheckbox(true);
    picker.resize(125, 24);
    QApplication::processEvents();
    // The date field takes the full 24 pixels even with the check box beside it.
    EXPECT_EQ(picker.dateEdit()->height(), 24);
}

} // namespace

namespace {

// Fixed today for the typed-date tests: month 12 and year 2026 fill the parts the cases leave
// untyped.
const QDate kToday(2026, 12, 10);

// A small form as the dialogs build it: an edit field, the picker, another
// edit field; the focus arrives in the picker by Tab and leaves it by Tab.
class TypedDateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pins today at kToday plus half a day; TearDown restores the real clock so other tests
        // are unaffected.
        platform::SetClockForTesting([] { return double(platform::DayFromDate(kToday)) + 0.5; });
        window.resize(300, 100);
        before = new QLineEdit(&window);
        before->setGeometry(4, 4, 200, 24);
        picker = new TDateTimePicker(&window);
        picker->setGeometry(4, 34, 160, 24);
        after = new QLineEdit(&window);
        after->setGeometry(4, 64, 200, 24);
        picker->setDate(kToday);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus();
    }
    void TearDown() override { platform::SetClockForTesting({}); }

    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    static void type(const char *keys)
    {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(keys));
    }
    // Tab from the field before the picker.
    void tabIn(QDate start = kToday)
    {
        picker->setDate(start);
        before->setFocus();
        // Tab from the line edit before lands in the picker's date field with the day section
        // selected.
        key(Qt::Key_Tab);
    }
    QString shown() const { return picker->dateEdit()->text(); }
    // The selected text of the edit's inner line edit shows which section is current.
    QString selected() const { return picker->dateEdit()->findChild<QLineEdit *>()->selectedText(); }

    QWidget window;
    QLineEdit *before = nullptr;
    TDateTimePicker *picker = nullptr;
    QLineEdit *after = nullptr;
};

TEST_F(TypedDateTest, TypedDigitsFillDayMonthAndYearAndShowAsTyped)
{
    // Separators may be '.', ',', '/', '-' or a space, or absent when two-digit parts fill their
    // sections; while typing the field shows what was typed, and after Tab it shows dd.MM.yyyy.
    const struct {
        const char *keys;
        const char *shownWhileTyping;
        QDate date;
    } cases[] = {
        { "01.03.1990", "01.03.1990", QDate(1990, 3, 1) },
        { "01031990", "01.03.1990", QDate(1990, 3, 1) },
        { "1.3.1990", "01.03.1990", QDate(1990, 3, 1) },
        { "1,3/1990", "01.03.1990", QDate(1990, 3, 1) },
        { "1-3 1990", "01.03.1990", QDate(1990, 3, 1) },
        // No two-digit day begins with 4, no month with 2: one digit does.
        { "4.7.2001", "04.07.2001", QDate(2001, 7, 4) },
        { "472001", "04.07.2001", QDate(2001, 7, 4) },
        { "15.08.95", "15.08.95", QDate(1995, 8, 15) },
        { "31.12.25", "31.12.25", QDate(2025, 12, 31) },
        { "15.08.7", "15.08.7", QDate(2007, 8, 15) },
        // Only the day: the rest stays.
        { "25", "25.12.2026", QDate(2026, 12, 25) },
        { "2", "2.12.2026", QDate(2026, 12, 2) },
    };
    for (const auto &c : cases) {
        tabIn();
        ASSERT_EQ(QApplication::focusWidget(), picker->dateEdit()) << c.keys;
        type(c.keys);
        // A short year such as 95 stays as typed until the field is left; after Tab it reads 1995.
        EXPECT_EQ(shown(), QString::fromLatin1(c.shownWhileTyping)) << c.keys;
        key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after) << c.keys;
        EXPECT_EQ(picker->date(), c.date) << c.keys;
        // Example: typing only '2' keeps month and year at 12.2026, shown as 2.12.2026 while
        // typing and 02.12.2026 after Tab.
        EXPECT_EQ(shown(), c.date.toString(u"dd.MM.yyyy")) << c.keys;
    }
}

TEST_F(TypedDateTest, TwoDigitYearsLieWithinEightyYearsBackAndNineteenAhead)
{
    // For 2026 the window is 1946 to 2045, so 46 is 1946 and 45 is 2045; for 2050 it is 1970 to
    // 2069, so 69 is 2069 and 70 is 1970.
    const struct {
        int thisYear;
        const char *year;
        int fullYear;
    } cases[] = {
        { 2026, "46", 1946 },
        { 2026, "45", 2045 },
        { 2026, "00", 2000 },
        { 2026, "99", 1999 },
        { 2050, "69", 2069 },
        { 2050, "70", 1970 },
    };
    for (const auto &c : cases) {
        const QDate today(c.thisYear, 6, 1);
        // Each case sets its own clock with no time of day; TearDown resets it after the loop.
        platform::SetClockForTesting([today] { return double(platform::DayFromDate(today)); });
        tabIn(QDate(2010, 5, 20));
        // End selects the year section, so only the year of 20.05.2010 is typed over.
        key(Qt::Key_End);
        type(c.year);
        key(Qt::Key_Tab);
        EXPECT_EQ(picker->date(), QDate(c.fullYear, 5, 20)) << c.thisYear << " " << c.year;
    }
}

TEST_F(TypedDateTest, ValueStaysARealDayInsideTheRange)
{
    // Example: from 31.01.2026, '.04' keeps day 31, month 4 is typed, and the missing 31 April
    // becomes 30.04.2026; 1800 ends at 30.12.1899, day 0.
    const struct {
        QDate start;
        const char *keys;
        QDate date;
    } cases[] = {
        // Day 0, month 13 and year 0 name nothing: the value keeps its own.
        { kToday, "00.13.0000", kToday },
        { kToday, "00", kToday },
        // A day the month lacks becomes its last day.
        { kToday, "31.02.2023", QDate(2023, 2, 28) },
        { kToday, "30.02.2024", QDate(2024, 2, 29) },
        { QDate(2026, 1, 31), ".04", QDate(2026, 4, 30) },
        // Years the picker cannot hold end at its first day.
        { kToday, "01.01.1800", QDate(1899, 12, 30) },
    };
    for (const auto &c : cases) {
        tabIn(c.start);
        type(c.keys);
        key(Qt::Key_Tab);
        EXPECT_EQ(picker->date(), c.date) << c.keys;
        // The text after Tab always matches the stored date, so a shortened day is visible too.
        EXPECT_EQ(shown(), c.date.toString(u"dd.MM.yyyy")) << c.keys;
    }
}

TEST_F(TypedDateTest, DayTypedBeyondTheMonthIsToldAtOnceAndComesBackWithALongerMonth)
{
    auto *edit = static_cast<widgets::TypedDateEdit *>(picker->dateEdit());
    edit->setToolTip(u"Дата"_s);
    tabIn();
    type("31.02.2024");
    EXPECT_EQ(picker->date(), QDate(2024, 2, 29));
    // The field says what it did, until the value is what was typed.
    EXPECT_TRUE(edit->correction().contains(u"31.02.2024"_s)) << edit->correction().toStdString();
    EXPECT_TRUE(edit->correction().contains(u"29.02.2024"_s)) << edit->correction().toStdString();
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), edit->correction());
    EXPECT_EQ(edit->toolTip(), edit->correction());
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    type("03");
    // The typed 31 is kept: with month 03 the day comes back as 31, the correction is cleared and
    // the old tooltip is restored.
    EXPECT_EQ(picker->date(), QDate(2024, 3, 31));
    EXPECT_TRUE(edit->correction().isEmpty());
    EXPECT_EQ(edit->toolTip(), u"Дата"_s);
    // April has no 31st either; a day set by the program is no correction.
    key(Qt::Key_Left);
    // Left brought the selection back from the year to the month, so 04 replaces 03.
    type("04");
    EXPECT_EQ(picker->date(), QDate(2024, 4, 30));
    EXPECT_FALSE(edit->correction().isEmpty());
    picker->setDate(QDate(2024, 4, 1));
    EXPECT_TRUE(edit->correction().isEmpty());
}

TEST_F(TypedDateTest, ArrowsMoveBetweenAndStepTheSections)
{
    tabIn();
    // Tabbing in selects the day, the 10 of 10.12.2026.
    EXPECT_EQ(picker->dateEdit()->currentSection(), QDateTimeEdit::DaySection);
    EXPECT_EQ(selected(), u"10");

    key(Qt::Key_Right);
    EXPECT_EQ(selected(), u"12");
    key(Qt::Key_Down);
    // Down steps the selected month back: 12 becomes 11.
    EXPECT_EQ(picker->date(), QDate(2026, 11, 10));
    key(Qt::Key_Left);
    EXPECT_EQ(selected(), u"10");
    key(Qt::Key_Up);
    EXPECT_EQ(picker->date(), QDate(2026, 11, 11));
    key(Qt::Key_End);
    EXPECT_EQ(selected(), u"2026");
    key(Qt::Key_Right); // stays on the last section
    EXPECT_EQ(selected(), u"2026");

    // Stepping a half-typed section steps what was typed.
    key(Qt::Key_Home);
    type("2");
    key(Qt::Key_Up);
    // The typed 2 is stepped up to 3, not the stored 10 up to 11.
    EXPECT_EQ(picker->date(), QDate(2026, 11, 3));
}

TEST_F(TypedDateTest, BackspaceAndEscapeTakeBackTypedDigits)
{
    tabIn();
    type("1");
    // Backspace removes the half-typed 1, so 25 starts the day afresh.
    key(Qt::Key_Backspace);
    type("25");
    EXPECT_EQ(picker->date(), QDate(2026, 12, 25));

    type("1");
    EXPECT_EQ(shown(), u"25.1.2026");
    key(Qt::Key_Escape);
    // Escape restores the month stored before typing and keeps the committed day 25.
    EXPECT_EQ(shown(), u"25.12.2026");
    key(Qt::Key_Tab);
    EXPECT_EQ(picker->date(), QDate(2026, 12, 25));
}

TEST_F(TypedDateTest, EachTypedChangeIsReportedOnce)
{
    QSignalSpy changed(picker, &TDateTimePicker::changed);
    tabIn();
    EXPECT_EQ(changed.count(), 0) << "setting the date is not a change by the user";
    type("01.03.1990");
    EXPECT_EQ(changed.count(), 3) << "day, month and year";
    key(Qt::Key_Home);
    type("01.03.1990");
    key(Qt::Key_Tab);
    EXPECT_EQ(changed.count(), 3) << "the same day again changes nothing";
}

TEST_F(TypedDateTest, WindowShortcutsAndEnterSeeTheHalfTypedYear)
{
    // The calculation window recalculates on Ctrl+R with the focus still in
    // the picker; a dialog takes Enter for its default button.
    QList<QDate> seen;
    auto *calc = new QAction(&window);
    calc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    window.addAction(calc);
    QObject::connect(calc, &QAction::triggered, [&] { seen.append(picker->date()); });

    tabIn();
    type("15.08.95");
    key(Qt::Key_R, Qt::ControlModifier);
    // The shortcut sees 15.08.1995 while the year section stays selected for further typing.
    EXPECT_EQ(selected(), u"1995");
    key(Qt::Key_Home);
    type("17.09.96");
    key(Qt::Key_Return);
    // Enter commits 17.09.1996 but does not trigger the Ctrl+R action, so seen holds one date.
    EXPECT_EQ(seen, QList<QDate> { QDate(1995, 8, 15) });
    EXPECT_EQ(picker->date(), QDate(1996, 9, 17));
}

TEST_F(TypedDateTest, TickedCheckBoxLeadsIntoTheDate)
{
    picker->setShowCheckbox(true);
    picker->setChecked(false);
    QSignalSpy changed(picker, &TDateTimePicker::changed);
    tabIn();
    // With the box unticked, Tab lands on the box and the date field is disabled.
    EXPECT_EQ(QApplication::focusWidget(), picker->checkBox());
    EXPECT_FALSE(picker->dateEdit()->isEnabled());

    key(Qt::Key_Space);
    EXPECT_TRUE(picker->checked());
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), picker->dateEdit());
    // Tab from the ticked box enters the date with the day selected.
    EXPECT_EQ(selected(), u"10");
    type("01.03.1990");
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(picker->date(), QDate(1990, 3, 1));
    EXPECT_EQ(changed.count(), 4) << "the tick, then day, month and year";
}

TEST_F(TypedDateTest, SpaceTicksTheBoxThenDigitsGoIntoTheDate)
{
    picker->setShowCheckbox(true);
    picker->setChecked(false);
    tabIn();
    ASSERT_EQ(QApplication::focusWidget(), picker->checkBox());
    key(Qt::Key_Space);
    ASSERT_TRUE(picker->checked());
    type("01.03.1990");
    // Digits typed on the ticked box move the focus into the date field and fill it.
    EXPECT_EQ(QApplication::focusWidget(), picker->dateEdit());
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(picker->date(), QDate(1990, 3, 1));
}

TEST_F(TypedDateTest, SpaceInTheDateClearsTheBoxOnlyWhereThereIsOne)
{
    picker->setShowCheckbox(true);
    picker->setChecked(true);
    tabIn(QDate(2001, 2, 3));
    ASSERT_EQ(QApplication::focusWidget(), picker->dateEdit());
    key(Qt::Key_Space);
    // Space in the date field unticks the box and moves the focus onto it; a second Space ticks it
    // again and leaves the date untouched.
    EXPECT_FALSE(picker->checked());
    EXPECT_EQ(QApplication::focusWidget(), picker->checkBox()) << "the focus stays in the picker";
    key(Qt::Key_Space);
    EXPECT_TRUE(picker->checked());
    EXPECT_EQ(picker->date(), QDate(2001, 2, 3));

    // Without a box Space still ends a section: "1 3 1990".
    picker->setShowCheckbox(false);
    tabIn();
    type("1 3 1990");
    key(Qt::Key_Tab);
    EXPECT_EQ(picker->date(), QDate(1990, 3, 1));
}

} // namespace
