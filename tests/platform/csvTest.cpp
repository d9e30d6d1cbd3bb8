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

// A cell that a spreadsheet would run as a formula or a link is written as
// text; the same characters further on change nothing.
TEST(CsvTest, WouldBeFormulasAreWrittenAsText)
{
    const struct {
        QString cell;
        QByteArray bytes; // the row as the file holds it, without its CRLF
    } cases[] = {
        { u"=1+1"_s, "'=1+1" },
        { u"=HYPERLINK(\"http://x.example/?q=\";\"Нажми\")"_s,
            u"\"'=HYPERLINK(\"\"http://x.example/?q=\"\";\"\"Нажми\"\")\""_s.toUtf8() },
        { u"+79001234567"_s, "'+79001234567" },
        { u"-2+3"_s, "'-2+3" },
        { u"@SUM(A1:A9)"_s, "'@SUM(A1:A9)" },
        { u"\tИванов"_s, u"'Иванов"_s.toUtf8() }, // the tab itself is a control character
        { u"\r=1"_s, "\"'\r=1\"" },
        { u"\x01=1+1"_s, "'=1+1" }, // a control character before the formula
        // Later in the cell, or with a blank before: unchanged.
        { u"1=1"_s, "1=1" },
        { u"Петров-Водкин"_s, u"Петров-Водкин"_s.toUtf8() },
        { u"a+b@c"_s, "a+b@c" },
        { u" =1"_s, " =1" },
        { u"'=1"_s, "'=1" },
        { u""_s, "" },
        // Control characters go, line breaks stay.
        { u"Ива\0нов\x1b\x7f"_s, u"Иванов\x7f"_s.toUtf8() },
        { u"a\tb\vc\fd"_s, "abcd" },
        { u"две\r\nстроки"_s, u"\"две\r\nстроки\""_s.toUtf8() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        EXPECT_EQ(platform::CsvBytes({ { c.cell } }), "\xEF\xBB\xBF" + c.bytes + "\r\n");
    }
    // Each cell of a row on its own.
    EXPECT_EQ(platform::CsvBytes({ { u"1"_s, u"-1"_s, u"=A1"_s } }),
        "\xEF\xBB\xBF"
        "1;'-1;'=A1\r\n");
}

} // namespace
