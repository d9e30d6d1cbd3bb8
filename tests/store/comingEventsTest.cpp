/*
 * Tests for ComingEvents, which lists the dates in a window on which employees reach service
 * thresholds (kind and years), earliest first, with both window edges included and the table
 * cursors put back afterwards. A progress callback that returns false makes the result an empty
 * optional. Further tests check the two built-in thresholds and EventSettings, which reads and
 * writes the window length and the clerk's own thresholds inside Settings. Other keys are left
 * alone, and damaged values fall back to defaults or are skipped.
 */
#include "platform/clock.h"
#include "store/settings.h"
#include "support/eventsFixture.h"
#include "tableFixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using eventsfixture::kToday;
using store::Kind;
using testsupport::Day;

namespace {

// One event reduced to text day, name, kind and years, so lists compare with `==` and a failure
// prints readably.
struct Seen {
    QString day;
    QString name;
    Kind kind;
    qint32 years;
    friend bool operator==(const Seen &, const Seen &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Seen &s)
    {
        return out << s.day.toStdString() << ' ' << s.name.toStdString() << ' ' << int(s.kind) << ' '
                   << s.years;
    }
};

// Each event's day is turned into a date and formatted as dd.MM.yyyy.
std::vector<Seen> SeenOf(const std::vector<store::ComingEvent> &events)
{
    std::vector<Seen> seen;
    for (const store::ComingEvent &e : events)
        seen.push_back({ platform::DateFromDay(e.day).toString(u"dd.MM.yyyy"_s), e.name, e.threshold.kind,
            e.threshold.years });
    return seen;
}

// Inside, on both edges and just outside the window; open, later ending and
// unmarked periods; one employee reaching two thresholds.
TEST(ComingEvents, EachThresholdReachedWithinTheWindowEarliestFirst)
{
    testsupport::OpenStore s;
    eventsfixture::AddStaff(s.dm);
    // The cursors are moved to a known employee and their rows recorded, so the test can check
    // that ComingEvents puts them back.
    s.dm.Emp.locate(u"LName", u"Ершов"_s);
    const int empRow = s.dm.Emp.recNo();
    const int expRow = s.dm.Exp.recNo();
    std::vector<store::ServiceThreshold> thresholds = store::BuiltInThresholds();
    thresholds.push_back(eventsfixture::Bonus());

    const auto events
        = store::ComingEvents(s.dm.Emp, s.dm.Exp, store::EventWindow::Ahead(kToday, 30), thresholds);
    ASSERT_TRUE(events.has_value());
    const std::vector<Seen> expected {
        { u"05.03.2005"_s, u"Аксёнов Пётр"_s, Kind::STS, 5 },
        { u"09.03.2005"_s, u"Громов"_s, Kind::STS, 5 },
        { u"10.03.2005"_s, u"Жаров Илья Ильич"_s, Kind::STS, 8 },
        { u"15.03.2005"_s, u"Жаров Илья Ильич"_s, Kind::TST, 3 },
        { u"04.04.2005"_s, u"Яковлев"_s, Kind::STS, 5 },
    };
    EXPECT_EQ(SeenOf(*events), expected);
    EXPECT_EQ(s.dm.Emp.recNo(), empRow);
    EXPECT_EQ(s.dm.Exp.recNo(), expRow);

    // The built-in thresholds alone, and a window of today only.
    EXPECT_EQ(SeenOf(*store::ComingEvents(
                  s.dm.Emp, s.dm.Exp, store::EventWindow::Ahead(kToday, 0), store::BuiltInThresholds())),
        std::vector<Seen>({ expected[0] }));
    // A window a day later: the first edge moves out, the day after the last comes in.
    const auto later
        = store::ComingEvents(s.dm.Emp, s.dm.Exp, store::EventWindow::Ahead(kToday + 1, 30), thresholds);
    ASSERT_TRUE(later.has_value());
    ASSERT_EQ(later->size(), 5u);
    EXPECT_EQ(SeenOf(*later).front().name, u"Громов"_s);
    EXPECT_EQ(SeenOf(*later).back(), (Seen { u"05.04.2005"_s, u"Борисов"_s, Kind::STS, 5 }));
}

TEST(ComingEvents, StoppedByProgressGivesNothing)
{
    testsupport::OpenStore s;
    eventsfixture::AddStaff(s.dm);
    const auto thresholds = store::BuiltInThresholds();
    // The callback refuses to go on at its first call. The result is then no list at all, not a
    // partial one.
    EXPECT_FALSE(store::ComingEvents(
        s.dm.Emp, s.dm.Exp, store::EventWindow::Ahead(kToday, 30), thresholds, [](int, int) {
            return false;
        }).has_value());
}

TEST(ComingEvents, TheBuiltInThresholdsAreTheSickPaySteps)
{
    const std::vector<store::ServiceThreshold> expected {
        { 5, Kind::STS, u"пособие по болезни 60 % → 80 %"_s, true },
        { 8, Kind::STS, u"пособие по болезни 80 % → 100 %"_s, true },
    };
    EXPECT_EQ(store::BuiltInThresholds(), expected);
}

// The days and the clerk's thresholds live beside the organisation's keys,
// which stay as they are; damaged values are skipped.
TEST(ComingEvents, SettingsKeepTheDaysAndTheClerksThresholds)
{
    store::Settings settings;
    // With nothing stored, the window is 30 days and there are no own thresholds.
    EXPECT_EQ(store::EventSettings::From(settings).days, 30);
    EXPECT_TRUE(store::EventSettings::From(settings).own.empty());

    ASSERT_TRUE(settings.fromBytes("organisation.name=ООО Ромашка\n"
                                   "events.threshold.7=3;tst;старое\n"
                                   "later.key=kept\n"
                                   "events.threshold.8=1;nst;\n"));
    store::EventSettings events;
    events.days = 45;
    // The second own threshold has a ';' in its text, checking that the separator survives a write
    // and a read.
    events.own = { eventsfixture::Bonus(), { 10, Kind::NST, u"надбавка; 30 %"_s, false } };
    events.writeTo(settings);
    const store::EventSettings back = store::EventSettings::From(settings);
    EXPECT_EQ(back.days, 45);
    EXPECT_EQ(back.own, events.own);
    EXPECT_EQ(settings.value(u"organisation.name"), u"ООО Ромашка"_s);
    EXPECT_EQ(settings.value(u"later.key"), u"kept"_s);
    // Writing the own thresholds replaced the old `events.threshold.*` keys, so key 7 is gone.
    EXPECT_EQ(settings.value(u"events.threshold.7"), QString());
    // The total is the two built-in thresholds plus the two own ones, with the built-in first.
    EXPECT_EQ(back.thresholds().size(), 4u);
    EXPECT_TRUE(back.thresholds().front().builtIn);

    // Bad days ("abc", -1, 99999) give 30, while 0 is accepted. A threshold is skipped for
    // non-numeric or zero years, an unknown kind, a missing text field or a non-numeric key.
    // Spaces around the kind are allowed.
    const struct {
        const char *bytes;
        qint32 days;
        size_t own;
    } damaged[] = {
        { "events.days=abc\nevents.threshold.1=x;tst;a\n", 30, 0 },
        { "events.days=-1\nevents.threshold.1=3;год;a\n", 30, 0 },
        { "events.days=0\nevents.threshold.1=0;tst;a\nevents.threshold.2=3;STS\n", 0, 0 },
        { "events.days=99999\nevents.threshold.x=3;tst;a\nevents.threshold.2=2; NST ;b\n", 30, 1 },
    };
    for (const auto &d : damaged) {
        SCOPED_TRACE(d.bytes);
        ASSERT_TRUE(settings.fromBytes(d.bytes));
        const store::EventSettings read = store::EventSettings::From(settings);
        EXPECT_EQ(read.days, d.days);
        EXPECT_EQ(read.own.size(), d.own);
    }
}

} // namespace
