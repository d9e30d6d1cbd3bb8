/*
 * Works out the service thresholds an employee reaches within a window of days, and reads and
 * writes the clerk's own thresholds in the settings. EventSettings::From and writeTo are a pair
 * over the same keys, the value being "<years>;<kind code>;<meaning>" with the kind code found by
 * its position in kKindCodes. ComingEvents walks the employees through ForEachEmployee, builds
 * each kind's marked intervals at most once per employee, and runs the costly ReachDay search only
 * when two day sums show a threshold is crossed inside the window.
 */
#include "store/comingEvents.h"

#include "core/serviceReach.h"
#include "store/settings.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace store {

namespace {

const QString kDaysKey = u"events.days"_s;
const QString kThresholdPrefix = u"events.threshold."_s;
// Index i pairs with kKinds[i] when reading and with the kind's own number when writing.
const QString kKindCodes[] = { u"tst"_s, u"sts"_s, u"nst"_s };

// PercentText(4, 11) gives the share for a service of 4 years 11 months, the last day below a
// 5-year step.
QString PercentText(qint32 years, qint32 months)
{
    return QString::number(core::SickPayPercent({ years, months, 0 })) + u" %"_s;
}

} // namespace

std::vector<ServiceThreshold> BuiltInThresholds()
{
    std::vector<ServiceThreshold> thresholds;
    for (const qint32 years : core::SickPayYears) {
        // The share just below the step and from it on.
        thresholds.push_back({ years, Kind::STS,
            u"пособие по болезни "_s + PercentText(years - 1, 11) + u" → "_s + PercentText(years, 0), true });
    }
    return thresholds;
}

std::vector<ServiceThreshold> EventSettings::thresholds() const
{
    std::vector<ServiceThreshold> all = BuiltInThresholds();
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

EventSettings EventSettings::From(const Settings &settings)
{
    EventSettings events;
    bool ok = false;
    // A missing, non-numeric or out-of-range value, such as 4000, leaves the default of 30 days.
    const qint32 days = settings.value(kDaysKey).trimmed().toInt(&ok);
    if (ok && days >= 0 && days <= kMaxDays)
        events.days = days;
    QList<std::pair<int, ServiceThreshold>> numbered;
    for (const QString &key : settings.keys()) {
        if (!key.startsWith(kThresholdPrefix))
            continue;
        // The number only orders the thresholds: "events.threshold.10" sorts after
        // "events.threshold.2" because the numbers are compared, not the keys' text.
        const int number = QStringView(key).sliced(kThresholdPrefix.size()).toInt(&ok);
        if (!ok)
            continue;
        const QString value = settings.value(key);
        const QStringList fields = value.split(u';');
        // An emptied key splits into one field and is skipped, which is how writeTo's blanked keys
        // vanish.
        if (fields.size() < 3)
            continue;
        const qint32 years = fields[0].trimmed().toInt(&ok);
        const auto kind
            = std::find(std::begin(kKindCodes), std::end(kKindCodes), fields[1].trimmed().toLower());
        if (!ok || years < 1 || years > 99 || kind == std::end(kKindCodes))
            continue;
        // The meaning may hold semicolons of its own.
        const QString meaning = value.section(u';', 2).trimmed();
        numbered.append({ number, { years, kKinds[kind - std::begin(kKindCodes)], meaning, false } });
    }
    std::stable_sort(
        numbered.begin(), numbered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[number, threshold] : numbered)
        events.own.push_back(threshold);
    return events;
}

void EventSettings::writeTo(Settings &settings) const
{
    // Old keys are blanked rather than removed; with three saved before and two now, key 3 stays
    // empty and is skipped when read back.
    for (const QString &key : settings.keys()) {
        if (key.startsWith(kThresholdPrefix))
            settings.setValue(key, QString());
    }
    settings.setValue(kDaysKey, QString::number(days));
    int number = 0;
    for (const ServiceThreshold &t : own) {
        settings.setValue(kThresholdPrefix + QString::number(++number),
            QString::number(t.years) + u';' + kKindCodes[size_t(t.kind)] + u';' + t.meaning.trimmed());
    }
}

std::optional<std::vector<ComingEvent>> ComingEvents(Table &emp, Table &exp, EventWindow window,
    std::span<const ServiceThreshold> thresholds, const ReportProgress &progress)
{
    std::vector<ComingEvent> events;
    const bool done = ForEachEmployee(
        emp, exp, progress, [&](const StaffLine &who, std::span<const PeriodRow> rows) {
            if (rows.empty())
                return;
            // One slot per kind, filled on first use and shared by every threshold of that kind
            // for this employee.
            std::array<std::optional<std::vector<core::TRExp>>, std::size(kKinds)> marked;
            for (const ServiceThreshold &threshold : thresholds) {
                // The service only grows from day to day: a threshold is reached
                // within the window when it is by its last day and not the day
                // before its first. Two sums tell that for most employees, who
                // reach nothing; the day itself is looked for only for the rest.
                auto &intervals = marked[size_t(threshold.kind)];
                if (!intervals)
                    intervals = MarkedIntervals(rows, threshold.kind);
                try {
                    if (core::SumTotals(core::OnDay(*intervals, window.to)).years < threshold.years
                        || core::SumTotals(core::OnDay(*intervals, window.from - 1)).years >= threshold.years)
                        continue;
                } catch (const std::length_error &) {
                    // Beyond the four-digit years: the search below says nothing either.
                }
                // Reached only if the window's last day reaches the years and the day before the
                // window does not; a day outside the window is dropped.
                const std::optional<qint32> day = ReachDay(rows, threshold.kind, threshold.years);
                if (day && *day >= window.from && *day <= window.to)
                    events.push_back({ *day, who.empId, who.order, who.name, threshold });
            }
        });
    if (!done)
        return std::nullopt;
    // Equal days keep the walk's order: the list's, then the thresholds'.
    std::stable_sort(events.begin(), events.end(),
        [](const ComingEvent &a, const ComingEvent &b) { return a.day < b.day; });
    return events;
}

} // namespace store
