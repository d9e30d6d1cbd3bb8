/*
 * Checks the platform helpers. Windows-1251 conversion must round-trip Cyrillic and every non-zero
 * byte, and turn characters outside the code page into '?'. UTF-8 validation must reject malformed
 * sequences. Russian collation must be case sensitive. Locale lookup by LCID, the short date
 * format and the day-number clock are checked too, including a clock that tests can override.
 */
#include "platform/clock.h"
#include "platform/codePage.h"
#include "platform/locale.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, CyrillicRoundTripsThroughWindows1251)
{
    const QString text = QStringLiteral("Иванов Пётр ЁЖ ёж №«»–");
    const QByteArray bytes = platform::ToAnsi(text);
    // Every character here, Ё, № and the quotes included, is one byte in the code page, so the
    // byte count equals the character count.
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC8); // И
    EXPECT_EQ(platform::FromAnsi(bytes), text);
}

TEST(CodePage, EveryByteRoundTrips)
{
    QByteArray all;
    // Byte 0 is left out, since the text also passes through a null-terminated form. Bytes 1 to
    // 255 must survive decoding and encoding unchanged.
    for (int b = 1; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(platform::ToAnsi(platform::FromAnsi(all)), all);
}

TEST(CodePage, UnrepresentableCharactersBecomeQuestionMarks)
{
    // The character outside the Basic Multilingual Plane is two UTF-16 units, yet it becomes a
    // single '?', as the CJK character does.
    EXPECT_EQ(platform::ToAnsi(QStringLiteral("a\u4E2Db\U0001F600c")), QByteArray("a?b?c"));
}

TEST(CodePage, Utf8Validation)
{
    EXPECT_TRUE(platform::IsWellFormedUtf8("plain"));
    EXPECT_TRUE(platform::IsWellFormedUtf8(QStringLiteral("Пётр").toUtf8()));
    EXPECT_FALSE(platform::IsWellFormedUtf8("\xCF\xE5\xF2\xF0")); // cp1251 bytes
    EXPECT_FALSE(platform::IsWellFormedUtf8("\xC0\xAF")); // overlong
    EXPECT_FALSE(platform::IsWellFormedUtf8("\xED\xA0\x80")); // surrogate
    EXPECT_FALSE(platform::IsWellFormedUtf8("\xE2\x82")); // cut short
    // Converting valid UTF-8 straight to the code page matches decoding it first and then
    // encoding.
    EXPECT_EQ(
        platform::Utf8ToAnsi(QStringLiteral("Ёлка").toUtf8()), platform::ToAnsi(QStringLiteral("Ёлка")));
}

TEST(Locale, CollationIsCaseSensitiveAndAlphabetical)
{
    const platform::Collation ru(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_LT(ru.compare(u"Абрамов", u"Яковлев"), 0);
    EXPECT_LT(ru.compare(u"Ёлкин", u"Жуков"), 0);
    // Collation is case sensitive, so a name that differs only by its first letter's case does not
    // compare as equal.
    EXPECT_NE(ru.compare(u"Петров", u"петров"), 0);
    EXPECT_EQ(ru.compare(u"Петров", u"Петров"), 0);
    // Sort keys order the same way as compare(), so names sorted by key keep alphabetical order.
    EXPECT_LT(ru.sortKey(QStringLiteral("Абрамов")).compare(ru.sortKey(QStringLiteral("Яковлев"))), 0);
}

TEST(Locale, ShortDateHasFourDigitYearAndLcidPicksLocale)
{
    EXPECT_TRUE(platform::ShortDateFormat().contains(QStringLiteral("yyyy")));
    EXPECT_EQ(platform::LocaleFromLcid(1049).language(), QLocale::Russian);
    EXPECT_EQ(platform::LocaleFromLcid(1033).language(), QLocale::English);
}

TEST(Clock, DayNumbersAndOverride)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2 and day -1 is the day before 1899-12-30.
    EXPECT_EQ(platform::DayFromDate(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(platform::DayFromDate(QDate(1900, 1, 1)), 2);
    EXPECT_EQ(platform::DateFromDay(-1), QDate(1899, 12, 29));
    EXPECT_EQ(platform::DayFromDate(QDate(2005, 3, 1)), 38412);
    EXPECT_EQ(platform::WholeDay(38412.75), 38412);
    // The fraction is the time of day: 18:00 is 0.75 of a day, added to day 38412 for 2005-03-01.
    EXPECT_DOUBLE_EQ(platform::DateTimeFromQDateTime(QDateTime(QDate(2005, 3, 1), QTime(18, 0))), 38412.75);

    // The override clock returns 38412.5, noon of day 38412, and Today() drops the half. Passing
    // an empty function restores the system date.
    platform::SetClockForTesting([] { return 38412.5; });
    EXPECT_EQ(platform::Today(), 38412);
    platform::SetClockForTesting({});
    EXPECT_EQ(platform::Today(), platform::DayFromDate(QDate::currentDate()));
    // The whole day drops the time toward zero, also before day 0.
    EXPECT_EQ(platform::WholeDay(-0.5), 0);
    // WholeDay cuts toward zero, not downward: -0.5 gives 0 and -1.5 gives -1.
    EXPECT_EQ(platform::WholeDay(-1.5), -1);
}

} // namespace
