/*
 * Gives the widget tests file access, folder snapshots, an independent calendar and a pinned
 * clock. TakeSnapshot reads every entry under a root into a map keyed by relative path, so two
 * snapshots are equal only when no entry appeared, vanished or changed its bytes or time. Day
 * computes day numbers with its own arithmetic. FixedToday pins the platform clock until it is
 * destroyed.
 */
#include "support/testSupport.h"

#include "platform/clock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace testsupport {

QString DataDir()
{
    return QStringLiteral(TARVIK_TEST_DATA_DIR);
}

QByteArray ReadFixture(const QString &name)
{
    QFile f(DataDir() + u'/' + name);
    if (!f.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE marks the test failed but lets it go on, so the caller gets an empty array
        // instead of an abort.
        ADD_FAILURE() << "fixture missing: " << name.toStdString();
        return {};
    }
    return f.readAll();
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Snapshot TakeSnapshot(const QString &root)
{
    Snapshot s;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString rel = QDir(root).relativeFilePath(info.filePath());
        // Folders get a fixed marker and a null time, so only their presence is compared, not
        // their timestamps.
        s.insert(rel,
            { info.isFile() ? ReadFile(info.filePath()) : QByteArray("<dir>"),
                info.isFile() ? info.lastModified() : QDateTime() });
    }
    return s;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // In a void helper, a failing ASSERT returns from WriteFile only; the calling test keeps
    // running after the recorded failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

std::int32_t Day(int year, int month, int day)
{
    static constexpr int kDaysIn[] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > kDaysIn[month - 1] || (month == 2 && day == 29 && !leap))
        throw std::invalid_argument("no such date: " + std::to_string(year) + '-' + std::to_string(month)
            + '-' + std::to_string(day));
    // Days from 01.03.0000 in a year that begins in March, so that the leap
    // day comes last; 400-year eras repeat exactly.
    const int y = month <= 2 ? year - 1 : year;
    // Floors the era for negative years: y = -1 gives (-400)/400 = -1, where plain division would
    // give 0.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    // Example for 01.01.1970: y = 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080; 4 *
    // 146097 + 135080 = 719468, so the result is 25569.
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 days from 01.03.0000 to 01.01.1970, 25569 from 30.12.1899 to it.
    return era * 146097 + dayOfEra - 719468 + 25569;
}

FixedToday::FixedToday(QDate today)
{
    const double day = platform::DayFromDate(today);
    platform::SetClockForTesting([day] { return day + 0.625; });
}

FixedToday::~FixedToday()
{
    platform::SetClockForTesting({});
}

} // namespace testsupport
