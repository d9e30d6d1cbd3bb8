#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QSize>
#include <QString>

#include <cstdint>
#include <ostream>
#include <utility>

namespace testsupport {

// Folder of the fixtures in tests/data.
QString DataDir();
// Whole content of a fixture file in tests/data.
QByteArray ReadFixture(const QString &name);

// Whole content of a file; empty when it cannot be read.
QByteArray ReadFile(const QString &path);
// Replaces a file's content; the test fails when it cannot.
void WriteFile(const QString &path, const QByteArray &bytes);

// Every file and folder under root with its bytes and modification time.
// Equal snapshots mean nothing was written, created, replaced or removed.
using Snapshot = QMap<QString, std::pair<QByteArray, QDateTime>>;
Snapshot TakeSnapshot(const QString &root);

// The day number of a date (30.12.1899 is day 0) in the proleptic
// Gregorian calendar, any year. Worked out here by a formula of its own, so
// that the expected values do not come from the calendar code under test.
std::int32_t Day(int year, int month, int day);

// Fixes today for the fixture's lifetime.
class FixedToday {
public:
    // The clock shows a time of day too: only the day may matter.
    explicit FixedToday(QDate today);
    ~FixedToday();
    FixedToday(const FixedToday &) = delete;
    FixedToday &operator=(const FixedToday &) = delete;
};

} // namespace testsupport

// Readable texts and sizes in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QSize &size, std::ostream *os)
{
    *os << size.width() << "x" << size.height();
}
