#include "platform/csv.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(CsvTest, BytesAreUtf8WithMarkSemicolonsAndCrLf)
{
    const QByteArray bytes = platform::CsvBytes({
        { u"№"_s, u"Ф. И. О."_s, u"На дату"_s },
        { u"1"_s, u"Ёлкин"_s, u"01.03.2005"_s },
        { u"2"_s, u"a;b"_s, u"он сказал \"да\""_s },
        { u"3"_s, u"две\nстроки"_s, u"конец\r"_s },
        { u""_s, u""_s, u""_s },
    });
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") + u"№;Ф. И. О.;На дату\r\n"_s.toUtf8()
        + u"1;Ёлкин;01.03.2005\r\n"_s.toUtf8() + u"2;\"a;b\";\"он сказал \"\"да\"\"\"\r\n"_s.toUtf8()
        + u"3;\"две\nстроки\";\"конец\r\"\r\n"_s.toUtf8() + ";;\r\n";
    EXPECT_EQ(bytes, expected);
    // Ё is two UTF-8 bytes, not a code-page byte.
    EXPECT_TRUE(bytes.contains("\xD0\x81"));
    EXPECT_EQ(platform::CsvBytes({}), QByteArray("\xEF\xBB\xBF"));
}

} // namespace
