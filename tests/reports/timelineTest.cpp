/*
 * Tests the career timeline. MakeTimeline turns period rows and a reference day into bars per kind
 * and per period, the runs that count towards service, the gaps between runs, the overlaps inside
 * a kind, and a span of whole years for the axis. TimelineLayout maps those days onto a rectangle
 * with one row per kind. TimelineBarAt finds the bar under a point, and DrawTimeline paints the
 * whole, compared here with a stored picture. GapText and TimelinePeriodText give the texts for
 * breaks and period tips.
 */
#include "reports/timeline.h"
#include "reports/paper.h"
#include "support/testSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using reports::TimelineBar;
using reports::TimelineSpan;
using store::Kind;
using testsupport::Day;

namespace {

// A period row at "Завод" with the given dates and kind flags; the last flag, marked for counting,
// defaults to true.
store::PeriodRow Period(std::optional<qint32> begin, std::optional<qint32> end, bool tst, bool sts = false,
    bool nst = false, bool chk = true)
{
    return { 0, u"Завод"_s, begin, end, tst, sts, nst, chk };
}

// Each span as kind number and dates, so a failing expectation shows readable spans.
std::string Dump(const std::vector<TimelineSpan> &spans)
{
    std::string out;
    for (const TimelineSpan &s : spans)
        out += std::to_string(int(s.kind)) + ":" + reports::DateText(s.first).toStdString() + "-"
            + reports::DateText(s.last).toStdString() + " ";
    return out;
}

// 01.03.2005: the reference day for every timeline here.
const qint32 kRef = Day(2005, 3, 1);

// Which bars, runs, gaps and overlaps a career gives, day by day.
TEST(Timeline, GeometryOfCareers)
{
    // Each case lists the periods, then the bars, runs, gaps and overlaps expected, then the
    // axis's first and last day.
    const struct {
        const char *what;
        std::vector<store::PeriodRow> periods;
        std::vector<TimelineBar> bars;
        std::vector<TimelineSpan> runs, gaps, overlaps;
        qint32 first, last; // the axis
    } cases[] = {
        { "one period in all three kinds", { Period(Day(2000, 1, 1), Day(2002, 12, 31), true, true, true) },
            { { 0, Kind::TST, Day(2000, 1, 1), Day(2002, 12, 31), true, false },
                { 0, Kind::STS, Day(2000, 1, 1), Day(2002, 12, 31), true, false },
                { 0, Kind::NST, Day(2000, 1, 1), Day(2002, 12, 31), true, false } },
            { { Kind::TST, Day(2000, 1, 1), Day(2002, 12, 31) },
                { Kind::STS, Day(2000, 1, 1), Day(2002, 12, 31) },
                { Kind::NST, Day(2000, 1, 1), Day(2002, 12, 31) } },
            {}, {}, Day(2000, 1, 1), Day(2005, 12, 31) },
        { "touching periods join without a gap",
            { Period(Day(2000, 1, 1), Day(2001, 6, 30), true),
                Period(Day(2001, 7, 1), Day(2002, 12, 31), true) },
            { { 0, Kind::TST, Day(2000, 1, 1), Day(2001, 6, 30), true, false },
                { 1, Kind::TST, Day(2001, 7, 1), Day(2002, 12, 31), true, false } },
            { { Kind::TST, Day(2000, 1, 1), Day(2002, 12, 31) } }, {}, {}, Day(2000, 1, 1),
            Day(2005, 12, 31) },
        { "a one-day gap",
            { Period(Day(2000, 1, 1), Day(2001, 6, 30), true),
                Period(Day(2001, 7, 2), Day(2002, 12, 31), true) },
            { { 0, Kind::TST, Day(2000, 1, 1), Day(2001, 6, 30), true, false },
                { 1, Kind::TST, Day(2001, 7, 2), Day(2002, 12, 31), true, false } },
            { { Kind::TST, Day(2000, 1, 1), Day(2001, 6, 30) },
                { Kind::TST, Day(2001, 7, 2), Day(2002, 12, 31) } },
            { { Kind::TST, Day(2001, 7, 1), Day(2001, 7, 1) } }, {}, Day(2000, 1, 1), Day(2005, 12, 31) },
        { "a nested period is shaded where it overlaps, in its own kind only",
            { Period(Day(2000, 1, 1), Day(2004, 12, 31), true, true),
                Period(Day(2001, 3, 1), Day(2001, 5, 31), true) },
            { { 0, Kind::TST, Day(2000, 1, 1), Day(2004, 12, 31), true, false },
                { 1, Kind::TST, Day(2001, 3, 1), Day(2001, 5, 31), true, false },
                { 0, Kind::STS, Day(2000, 1, 1), Day(2004, 12, 31), true, false } },
            { { Kind::TST, Day(2000, 1, 1), Day(2004, 12, 31) },
                { Kind::STS, Day(2000, 1, 1), Day(2004, 12, 31) } },
            {}, { { Kind::TST, Day(2001, 3, 1), Day(2001, 5, 31) } }, Day(2000, 1, 1), Day(2005, 12, 31) },
        { "an open period runs to the reference day; a later end is cut in the runs only",
            { Period(Day(2003, 6, 15), std::nullopt, false, true),
                Period(Day(2004, 1, 1), Day(2006, 12, 31), false, false, true) },
            { { 0, Kind::STS, Day(2003, 6, 15), kRef, true, true },
                { 1, Kind::NST, Day(2004, 1, 1), Day(2006, 12, 31), true, false } },
            { { Kind::STS, Day(2003, 6, 15), kRef }, { Kind::NST, Day(2004, 1, 1), kRef } }, {}, {},
            Day(2003, 1, 1), Day(2006, 12, 31) },
        { "unmarked periods are drawn, not counted, and overlap nothing",
            { Period(Day(2000, 1, 1), Day(2000, 12, 31), true),
                Period(Day(2000, 6, 1), Day(2001, 12, 31), true, false, false, false),
                Period(Day(2003, 1, 1), std::nullopt, true, false, false, false) },
            { { 0, Kind::TST, Day(2000, 1, 1), Day(2000, 12, 31), true, false },
                { 1, Kind::TST, Day(2000, 6, 1), Day(2001, 12, 31), false, false },
                { 2, Kind::TST, Day(2003, 1, 1), kRef, false, true } },
            { { Kind::TST, Day(2000, 1, 1), Day(2000, 12, 31) } }, {}, {}, Day(2000, 1, 1),
            Day(2005, 12, 31) },
        { "a career crossing 1900 is drawn, and the sum counts none of it",
            { Period(Day(1895, 6, 1), Day(1905, 12, 31), true),
                Period(Day(1906, 3, 1), Day(1910, 1, 1), true) },
            { { 0, Kind::TST, Day(1895, 6, 1), Day(1905, 12, 31), true, false },
                { 1, Kind::TST, Day(1906, 3, 1), Day(1910, 1, 1), true, false } },
            {}, {}, {}, Day(1895, 1, 1), Day(2005, 12, 31) },
        { "a single day alone counts nothing, a period without a begin date spoils its kind",
            { Period(Day(2001, 5, 5), Day(2001, 5, 5), true),
                Period(std::nullopt, Day(2001, 1, 1), false, true),
                Period(Day(2002, 1, 1), Day(2002, 12, 31), false, true) },
            { { 0, Kind::TST, Day(2001, 5, 5), Day(2001, 5, 5), true, false },
                { 1, Kind::STS, 0, Day(2001, 1, 1), true, false },
                { 2, Kind::STS, Day(2002, 1, 1), Day(2002, 12, 31), true, false } },
            {}, {}, {}, Day(1899, 1, 1), Day(2005, 12, 31) },
        { "overlaps and gaps within one row, a period before the reference day and one after it",
            { Period(Day(1990, 1, 1), Day(1995, 3, 31), true),
                Period(Day(1994, 1, 1), Day(1996, 6, 30), true),
                Period(Day(1996, 9, 15), Day(1999, 12, 31), true),
                Period(Day(2006, 1, 1), std::nullopt, true) },
            { { 0, Kind::TST, Day(1990, 1, 1), Day(1995, 3, 31), true, false },
                { 1, Kind::TST, Day(1994, 1, 1), Day(1996, 6, 30), true, false },
                { 2, Kind::TST, Day(1996, 9, 15), Day(1999, 12, 31), true, false },
                { 3, Kind::TST, Day(2006, 1, 1), Day(2006, 1, 1), true, true } },
            { { Kind::TST, Day(1990, 1, 1), Day(1996, 6, 30) },
                { Kind::TST, Day(1996, 9, 15), Day(1999, 12, 31) } },
            { { Kind::TST, Day(1996, 7, 1), Day(1996, 9, 14) } },
            { { Kind::TST, Day(1994, 1, 1), Day(1995, 3, 31) } }, Day(1990, 1, 1), Day(2006, 12, 31) },
    };
    // The axis runs from 1 January of the earliest year to 31 December of the latest year of the
    // reference day and the bars: 2005 in most cases, 2006 when a period reaches into it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the period rows and the reference day go in; everything checked below comes from
        // them.
        const reports::Timeline t = reports::MakeTimeline(c.periods, kRef);
        EXPECT_EQ(t.refDay, kRef);
        // A bar carries the period's index, kind, first and last day, whether it counts, and
        // whether it is open. An open period that begins after kRef, 01.01.2006, gets a one-day
        // bar on that day.
        EXPECT_EQ(t.bars, c.bars);
        // Periods of a kind that touch or overlap make one run; an end past kRef is cut at kRef in
        // the runs but not in the bars.
        EXPECT_EQ(t.runs, c.runs) << Dump(t.runs);
        // A gap is the days strictly between two runs: runs ending 30.06.2001 and starting
        // 02.07.2001 leave the single day 01.07.2001.
        EXPECT_EQ(t.gaps, c.gaps) << Dump(t.gaps);
        // Overlaps are the days two counted periods of the same kind share, as 01.01.1994 to
        // 31.03.1995 in the last case.
        EXPECT_EQ(t.overlaps, c.overlaps) << Dump(t.overlaps);
        // Compared as date text, so a failure names the dates.
        EXPECT_EQ(reports::DateText(t.first), reports::DateText(c.first));
        EXPECT_EQ(reports::DateText(t.last), reports::DateText(c.last));
    }
}

TEST(Timeline, GapsAreMeasuredAsTheSumMeasuresAPeriod)
{
    // Zero parts are left out and the units are abbreviated: 01.01.2001 to 10.01.2002 differ by 1
    // year 9 days, plus the one day gives "1 г. 10 дн.".
    const struct {
        qint32 first, last;
        QString text;
    } cases[] = {
        { Day(2001, 7, 1), Day(2001, 7, 1), u"перерыв 1 дн."_s },
        { Day(2001, 4, 1), Day(2001, 6, 14), u"перерыв 2 мес. 14 дн."_s },
        { Day(2001, 2, 1), Day(2001, 2, 28), u"перерыв 28 дн."_s },
        { Day(2001, 2, 1), Day(2001, 3, 30), u"перерыв 2 мес."_s },
        { Day(2001, 1, 1), Day(2002, 1, 31), u"перерыв 1 г. 1 мес. 1 дн."_s },
        { Day(2001, 1, 1), Day(2005, 12, 30), u"перерыв 5 л."_s },
        { Day(2001, 1, 1), Day(2002, 1, 10), u"перерыв 1 г. 10 дн."_s },
    };
    // As the sum counts a run: the calendar difference plus one day.
    for (const auto &c : cases)
        EXPECT_EQ(reports::GapText({ Kind::TST, c.first, c.last }), c.text);
}

TEST(Timeline, APeriodsTipSaysWhatItIs)
{
    // The tip has three lines: the place, the range of dates, and the marked kinds in order.
    EXPECT_EQ(reports::TimelinePeriodText(Period(Day(1997, 3, 1), Day(2002, 8, 15), true, true)),
        u"Завод\n01.03.1997 — 15.08.2002\nстаж: трудовой, страховой"_s);
    // An open period, with only the third kind marked and not marked for counting.
    store::PeriodRow open = Period(Day(2002, 9, 1), std::nullopt, false, false, true, false);
    // A place of spaces counts as blank and shows the placeholder; an open end reads "по настоящее
    // время", and an unmarked period gets a fourth line.
    open.place = u"  "_s;
    EXPECT_EQ(reports::TimelinePeriodText(open),
        u"(место работы не указано)\nс 01.09.2002 по настоящее время\nстаж: непрерывный\nне отмечен для расчёта"_s);
}

// Where the parts go: days map left to right within the plot, each kind has
// its row, and a point finds the innermost bar under it.
TEST(Timeline, LayoutPlacesDaysAndFindsTheBarUnderAPoint)
{
    const std::vector<store::PeriodRow> periods { Period(Day(2000, 1, 1), Day(2004, 12, 31), true, true),
        Period(Day(2001, 3, 1), Day(2001, 5, 31), true) };
    const reports::Timeline t = reports::MakeTimeline(periods, kRef);
    const QRectF area(10, 20, 760, 150);
    // The last argument is kept free to the plot's left, as the check below shows.
    const reports::TimelineLayout layout(t, area, 12, 60);
    const QRectF plot = layout.plot();
    EXPECT_TRUE(area.contains(plot));
    EXPECT_GE(plot.left(), area.left() + 60);
    // A day maps to the left edge of its own slot, so the day after the axis's last day lands
    // exactly on the plot's right edge.
    EXPECT_DOUBLE_EQ(layout.x(t.first), plot.left());
    EXPECT_DOUBLE_EQ(layout.x(t.last + 1), plot.right());
    // Six years over the plot: a year is a sixth of it.
    EXPECT_NEAR(layout.x(Day(2001, 1, 1)) - plot.left(), plot.width() * 366 / 2192, 1e-9);
    // From top to bottom the rows are trudovoy, strakhovoy, nepreryvny, all above the axis line.
    EXPECT_LT(layout.row(Kind::TST).bottom(), layout.row(Kind::STS).top() + 1e-9);
    EXPECT_LT(layout.row(Kind::STS).bottom(), layout.row(Kind::NST).top() + 1e-9);
    EXPECT_LE(layout.row(Kind::NST).bottom(), layout.axisY() + 1e-9);
    for (const store::Kind kind : store::kKinds) {
        const QRectF bar = layout.barRect(kind, Day(2000, 1, 1), Day(2000, 12, 31));
        const QRectF run = layout.runRect(kind, Day(2000, 1, 1), Day(2000, 12, 31));
        EXPECT_TRUE(layout.row(kind).contains(bar));
        EXPECT_TRUE(layout.row(kind).contains(run));
        // In every row the bars lie above the runs strip.
        EXPECT_LE(bar.bottom(), run.top());
    }
    // A day on a long axis is still wide enough to see and to point at.
    EXPECT_GE(layout.barRect(Kind::TST, Day(2001, 1, 1), Day(2001, 1, 1)).width(), 2);

    const qreal y = layout.barRect(Kind::TST, t.first, t.first).center().y();
    // The period index of the bar under a point half a unit into the given day, or -1 when there
    // is none.
    const auto at = [&](qint32 day, qreal atY) {
        const std::optional<size_t> bar
            = reports::TimelineBarAt(t, layout, QPointF(layout.x(day) + 0.5, atY));
        return bar ? int(t.bars[*bar].period) : -1;
    };
    EXPECT_EQ(at(Day(2000, 6, 1), y), 0);
    // Both periods cover 01.04.2001 in the top row; the shorter one inside wins.
    EXPECT_EQ(at(Day(2001, 4, 1), y), 1); // nested: the inner one
    // Only period 0 has the second kind, so its row finds period 0 in 2003.
    EXPECT_EQ(at(Day(2003, 1, 1), layout.barRect(Kind::STS, t.first, t.first).center().y()), 0);
    EXPECT_EQ(at(Day(2005, 6, 1), y), -1); // after every period
    // The runs strip is not a bar, so a point in it finds nothing.
    EXPECT_EQ(at(Day(2001, 4, 1), layout.runRect(Kind::TST, t.first, t.first).center().y()), -1);

    // Year labels are spaced to fit: one a year when there is room, fewer when not.
    const std::vector<qint32> yearly = layout.yearTicks(20);
    ASSERT_EQ(yearly.size(), 7u);
    EXPECT_EQ(yearly.front(), Day(2000, 1, 1));
    EXPECT_EQ(yearly.back(), Day(2006, 1, 1));
    // At 200 apart most years are skipped, and every pair of ticks kept is at least that far
    // apart.
    const std::vector<qint32> sparse = layout.yearTicks(200);
    EXPECT_LT(sparse.size(), 5u);
    for (size_t i = 1; i < sparse.size(); ++i)
        EXPECT_GE(layout.x(sparse[i]) - layout.x(sparse[i - 1]), 200);
}

QImage Render(const reports::Timeline &t)
{
    // A fixed size, with the font's pixel size set explicitly, so the drawing does not depend on
    // the screen.
    QImage image(640, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = reports::PaperFont(8);
    font.setPixelSize(11);
    painter.setFont(font);
    // The timeline fills the image but for 4 units on each side.
    reports::DrawTimeline(painter, t, QRectF(4, 4, 632, 142));
    return image;
}

// The drawing as a whole, next to the one it was checked by eye against:
// anti-aliasing and the font's hinting may differ a little, nothing more.
TEST(Timeline, DrawingMatchesTheReferencePicture)
{
    // Nested and overlapping periods in several kinds, an open period and one not marked for
    // counting, so each kind of mark is drawn.
    const std::vector<store::PeriodRow> periods { Period(Day(1996, 1, 1), Day(1999, 3, 31), true, true, true),
        Period(Day(1998, 1, 1), Day(1998, 12, 31), true, true, false),
        Period(Day(1999, 6, 15), std::nullopt, true, true, false),
        Period(Day(2001, 1, 1), Day(2002, 6, 30), false, true, false, false) };
    const QImage image = Render(reports::MakeTimeline(periods, kRef));
    const QString reference = QStringLiteral(TARVIK_TEST_DATA_DIR "/timeline.png");
    // With the variable set, this run writes the reference picture and skips the comparison.
    if (qEnvironmentVariableIsSet("TARVIK_WRITE_REFERENCE")) {
        ASSERT_TRUE(image.save(reference));
        GTEST_SKIP() << "TARVIK_WRITE_REFERENCE is set: the reference picture was written, not compared";
    }
    QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << reference.toStdString();
    // Converted so both images are read pixel by pixel in the same format.
    expected = expected.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), image.size());
    int differing = 0;
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor a = image.pixelColor(x, y);
            const QColor b = expected.pixelColor(x, y);
            // Counts pixels drawn on, whatever their colour.
            inked += a != QColor(Qt::white);
            // A pixel differs when any channel is off by more than 48 of 255.
            const int d = std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                std::abs(a.blue() - b.blue()) });
            differing += d > 48;
        }
    }
    // At least 1/20 of 640 × 150, that is 4800 pixels, must be drawn on, so a blank image cannot
    // pass.
    EXPECT_GT(inked, image.width() * image.height() / 20); // something was drawn
    // Under 1/100, that is 960 pixels, may differ.
    EXPECT_LT(differing, image.width() * image.height() / 100) << differing << " pixels differ";
}

} // namespace
