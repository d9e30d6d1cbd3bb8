#pragma once

#include "store/staffReport.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace store {

class Settings;

// A number of years of a kind of service that means something: sick pay
// rises, an addition to the pay is due.
struct ServiceThreshold {
    qint32 years = 0;
    Kind kind = Kind::STS;
    QString meaning; // "пособие по болезни 60 % → 80 %", "надбавка 10 %"
    bool builtIn = false; // the program's own, which the clerk cannot remove
    friend bool operator==(const ServiceThreshold &, const ServiceThreshold &) = default;
};

// The sick-pay steps of the insurance service: 5 and 8 years.
std::vector<ServiceThreshold> BuiltInThresholds();

// What the clerk set for the coming thresholds, kept in the settings file.
struct EventSettings {
    static constexpr qint32 kDefaultDays = 30;
    static constexpr qint32 kMaxDays = 3660;
    qint32 days = kDefaultDays; // how far ahead to look
    std::vector<ServiceThreshold> own; // the clerk's thresholds

    // The built-in thresholds, then the clerk's.
    std::vector<ServiceThreshold> thresholds() const;

    // Keys "events.days" and "events.threshold.<n>" = "<years>;<tst|sts|nst>;<meaning>";
    // a damaged value is skipped (the default days for the days).
    static EventSettings From(const Settings &settings);
    // Replaces those keys; every other key stays.
    void writeTo(Settings &settings) const;
};

// One employee reaching one threshold.
struct ComingEvent {
    qint32 day = 0;
    qint32 empId = 0;
    int order = 0; // position in the employee list
    QString name;
    ServiceThreshold threshold;
};

// The days the events are looked for in: from `today` to `today + days`, both inclusive.
struct EventWindow {
    qint32 from = 0;
    qint32 to = 0;
    static EventWindow Ahead(qint32 today, qint32 days) { return { today, today + days }; }
};

// Every threshold some employee's marked periods reach on a day of the
// window, earliest first (then in the employee list's order, then in the
// thresholds' order), found as the staff report finds the day a kind
// reaches N years. Nothing when progress stopped it. Neither table moves or
// tells its views anything.
std::optional<std::vector<ComingEvent>> ComingEvents(Table &emp, Table &exp, EventWindow window,
    std::span<const ServiceThreshold> thresholds, const ReportProgress &progress = {});

} // namespace store
