/*
 * Tests ReadPacket, which turns the bytes of a DATAPACKET file into a Packet of columns, rows,
 * change log and counter. Given a RowStore, it packs the rows into that store and returns the
 * rest. Files come from fixtures or are built inline with FiveColumns and OneValue. The checks
 * cover how each column type parses its values, that code-page text survives byte for byte, that
 * out-of-range numbers throw StoreError, that error messages name a reason and a byte position,
 * that bytes after the packet are ignored, and that rows are bounded by the size of the file.
 */
#include "packetSamples.h"

#include "store/packetReader.h"
#include "store/packetWriter.h"
#include "store/rowStore.h"
#include "store/storeError.h"

#include "support/testSupport.h"

#include <gtest/gtest.h>

using namespace packetsamples;
using namespace store;
using namespace Qt::StringLiterals;

namespace {

// The fixture name is plain ASCII, so a Latin-1 conversion is enough; the file's bytes go to
// ReadPacket unchanged.
Packet ReadFixture(const char *name)
{
    return ReadPacket(testsupport::ReadFixture(QString::fromLatin1(name)));
}

// A file of columns I (i4), B (boolean), D (date), T (string), R (r8)
// with these rows.
QByteArray FiveColumns(const QByteArray &rows)
{
    // The value tests index columns by position, so this order must hold: 0 is I, 1 is B, 2 is D,
    // 3 is T and 4 is R.
    return "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"I\" fieldtype=\"i4\"/>"
           "<FIELD attrname=\"B\" fieldtype=\"boolean\"/><FIELD attrname=\"D\" fieldtype=\"date\"/>"
           "<FIELD attrname=\"T\" fieldtype=\"string\" WIDTH=\"20\"/><FIELD attrname=\"R\" "
           "fieldtype=\"r8\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
        + rows + "</ROWDATA></DATAPACKET>";
}

// One row with `attribute` as its only value.
Packet OneValue(const QByteArray &attribute)
{
    // Attributes the row leaves out come back null, which lets every value case expect null in the
    // other four columns.
    return ReadPacket(FiveColumns("<ROW " + attribute + "/>"));
}

} // namespace

// The plain file and the one with a byte order mark must give the same row and counter, so the
// mark is skipped before the text is converted.
TEST(PacketReader, ReadsUtf8FilesIntoTheCodePage)
{
    for (const char *fixture : { "packet_utf8.xml", "packet_utf8_bom.xml" }) {
        SCOPED_TRACE(fixture);
        const Packet p = ReadFixture(fixture);
        ASSERT_EQ(p.rows.size(), 1u);
        EXPECT_EQ(p.rows[0], Employee(0, 1, u"Пётр", u"Иванов", u"Сергеевич \\"));
        EXPECT_EQ(p.autoIncValue, 2);
    }
}

// The declaration names UTF-8, yet the same row as from the real UTF-8 files is expected, so the
// declaration alone does not decide how the bytes are read.
TEST(PacketReader, FileThatOnlyClaimsUtf8IsReadAsCodePageBytes)
{
    const Packet p = ReadFixture("packet_utf8_false.xml");
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0], Employee(0, 1, u"Пётр", u"Иванов", u"Сергеевич \\"));
}

// Each byte from 0x80 through 0xFF must come through unchanged, none replaced or dropped by a
// decoder.
TEST(PacketReader, KeepsEveryHighByteOfCodePageText)
{
    QByteArray all;
    for (int b = 0x80; b <= 0xFF; ++b)
        all.append(char(b));
    // R is an r8 column, yet the non-numeric bytes C0 FF are kept as a byte array: such columns
    // hold their text raw and are not parsed as numbers.
    const Packet p = OneValue("T=\"" + all + "\" R=\"\xC0\xFF\"");
    EXPECT_EQ(p.rows[0].values[3], PacketValue(all));
    EXPECT_EQ(p.rows[0].values[4], PacketValue(QByteArray("\xC0\xFF")));
}

// Attribute names in rows are matched with their exact case, so a value spelled with another case
// is not found and its column stays null.
TEST(PacketReader, RowAttributesInAnotherLetterCaseAreNull)
{
    const Packet p = ReadFixture("packet_case.xml");
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].values[0], PacketValue(qint64(1)));
    EXPECT_TRUE(IsNull(p.rows[0].values[1]));
    EXPECT_TRUE(IsNull(p.rows[0].values[2]));
    EXPECT_EQ(p.rows[0].values[3], Text(u"С"));
}

TEST(PacketReader, ReadsValuesByTheirColumnType)
{
    const PacketValue null;
    struct Case {
        QByteArray attribute;
        int column;
        PacketValue expected;
    };
    // Worked cases: " 5x" gives 5, because the leading space is skipped and reading stops at the
    // first non-digit, while "x5" and "-" have no digit and give null. Any non-empty boolean other
    // than "TRUE" or "t" is false. A date needs exactly eight digits forming a real day, so
    // 20040229 passes and 20050231, year 0000 and month 13 give null. Character references are
    // decoded in decimal and hex, malformed ones stay literal, and a raw CR LF is kept as written.
    const Case cases[] = {
        { R"(I="12")", 0, qint64(12) },
        { R"(I="-7")", 0, qint64(-7) },
        { R"(I=" 5x")", 0, qint64(5) },
        { R"(I="x5")", 0, null },
        { R"(I="-")", 0, null },
        { R"(I="")", 0, null },
        { R"(B="TRUE")", 1, true },
        { R"(B="t")", 1, true },
        { R"(B="FALSE")", 1, false },
        { R"(B="yes")", 1, false },
        { R"(B="")", 1, null },
        { R"(D="20050301")", 2, DateValue(2005, 3, 1) },
        { R"(D="20040229")", 2, DateValue(2004, 2, 29) },
        { R"(D="00010101")", 2, DateValue(1, 1, 1) },
        { R"(D="20051301")", 2, null },
        { R"(D="20050132")", 2, null },
        { R"(D="20050231")", 2, null },
        { R"(D="20050001")", 2, null },
        { R"(D="20050100")", 2, null },
        { R"(D="00000101")", 2, null },
        { R"(D="2005031")", 2, null },
        { R"(D="2005-03-01")", 2, null },
        { R"(T="a&#092;b&#x41;&#65;")", 3, QByteArray("a\\bAA") },
        { R"(T="&lt;&gt;&amp;&apos;&quot;&#013;&#010;&#009;")", 3, QByteArray("<>&'\"\r\n\t") },
        { R"(T="&#1071;")", 3, Text(u"Я") },
        { "T=\"a&#b &x; &#;\"", 3, QByteArray("a&#b &x; &#;") },
        { "T=\"raw\r\nline\"", 3, QByteArray("raw\r\nline") },
        { R"(R="1.5&amp;")", 4, QByteArray("1.5&") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attribute.toStdString());
        const Packet p = OneValue(c.attribute);
        ASSERT_EQ(p.rows.size(), 1u);
        // Every other column is checked as well, so a value stored in the wrong slot fails.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(p.rows[0].values[i], i == c.column ? c.expected : null) << "column " << i;
    }
}

// A number its column cannot hold is damage, however many digits it has:
// the load fails rather than take it as null or as what is left after a
// wrap-around. A letter first still means null.
TEST(PacketReader, IntegersBeyondTheirColumnFailTheLoad)
{
    // An empty optional marks a case that must throw instead of producing a value.
    const std::optional<qint64> fails;
    struct Case {
        const char *type;
        QByteArray value;
        std::optional<qint64> expected;
    };
    // Forty nines are beyond any 64-bit value, so a reader that wrapped around while accumulating
    // digits would be caught.
    const QByteArray forty(40, '9');
    // Leading zeros never count toward overflow. 18446744073709551621 is 2^64 + 5 and would wrap
    // to 5 in 64 bits, so it must fail. "2147483648x" fails even though a letter follows, because
    // the digits before the letter already overflow. "int" and "uint" are held to i4 and ui4
    // ranges, "-0" is a valid ui4 value of 0, and ui8 stops at INT64_MAX because values are stored
    // as qint64.
    const Case cases[] = {
        { "i4", "2147483647", INT32_MAX },
        { "i4", "-2147483648", INT32_MIN },
        { "i4", "0000000000000000000001", 1 },
        { "i4", "-0000000000000000000000000002147483648", INT32_MIN },
        { "i4", "2147483648", fails },
        { "i4", "-2147483649", fails },
        { "i4", "9223372036854775807", fails },
        { "i4", "9223372036854775808", fails },
        { "i4", "18446744073709551621", fails },
        { "i4", "-18446744073709551621", fails },
        { "i4", "2147483648x", fails },
        { "int", "2147483648", fails },
        { "i4", forty, fails },
        { "i4", "-" + forty, fails },
        { "i8", "9223372036854775807", INT64_MAX },
        { "i8", "-9223372036854775808", INT64_MIN },
        { "i8", "9223372036854775808", fails },
        { "i8", "-9223372036854775809", fails },
        { "i8", "18446744073709551621", fails },
        { "i8", forty, fails },
        { "i1", "-128", -128 },
        { "i1", "128", fails },
        { "i2", "32767", 32767 },
        { "i2", "-32769", fails },
        { "ui1", "255", 255 },
        { "ui1", "256", fails },
        { "ui2", "65536", fails },
        { "ui4", "4294967295", 4294967295 },
        { "ui4", "-0", 0 },
        { "ui4", "4294967296", fails },
        { "ui4", "-1", fails },
        { "uint", "-1", fails },
        { "ui8", "9223372036854775807", INT64_MAX },
        { "ui8", "9223372036854775808", fails },
        { "ui8", "18446744073709551621", fails },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value.toStdString());
        const QByteArray file = R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="N" fieldtype=")"
            + QByteArray(c.type) + R"("/></FIELDS></METADATA><ROWDATA><ROW N=")" + c.value
            + R"("/></ROWDATA></DATAPACKET>)";
        // Each failing file is also loaded into a store, so the packing path must apply the same
        // range check.
        if (!c.expected) {
            EXPECT_THROW(ReadPacket(file), StoreError);
            RowStore store;
            EXPECT_THROW(ReadPacket(file, &store), StoreError);
            continue;
        }
        const Packet p = ReadPacket(file);
        ASSERT_EQ(p.rows.size(), 1u);
        EXPECT_EQ(p.rows[0].values[0], PacketValue(*c.expected));
        RowStore store;
        ReadPacket(file, &store);
        // The value packed into the store must equal the one in the plain packet.
        EXPECT_EQ(store.packetRow(0).values[0], PacketValue(*c.expected));
    }
}

// The change log, the counter, the row state and the column widths refuse
// numbers beyond their range the same way.
TEST(PacketReader, NumbersOfTheTableBeyondTheirRangeFailTheLoad)
{
    const QByteArray head = R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="N" fieldtype="i4")";
    const QByteArray rows = R"(<ROWDATA><ROW RowState="4" N="1"/></ROWDATA></DATAPACKET>)";
    // The lambda varies three things: WIDTH is spliced into the FIELD tag, the PARAMS attributes
    // are inserted, and RowState is set by replacing the quoted "4". That string appears only in
    // RowState, since N holds "1".
    const auto file = [&](const QByteArray &width, const QByteArray &params, const QByteArray &state) {
        return head + width + "/></FIELDS><PARAMS " + params + "/></METADATA>"
            + QByteArray(rows).replace(R"("4")", '"' + state + '"');
    };
    // Leading zeros and a plus sign are accepted in WIDTH, CHANGE_LOG, RowState and AUTOINCVALUE
    // alike, and the counter reaches INT64_MAX exactly.
    EXPECT_EQ(
        ReadPacket(
            file(R"( WIDTH="00000000000000000000000000004")",
                R"(CHANGE_LOG="0000000000000000000001 0 4" AUTOINCVALUE="+0000000000000000000000000009223372036854775807")",
                "0000000000000000000004"))
            .autoIncValue,
        INT64_MAX);
    // 4294967297 is 2^32 + 1 and would wrap to 1 as a 32-bit change log number.
    // 18446744073709551620 is 2^64 + 4 and would wrap to the valid state 4. Both must fail rather
    // than be taken as those values.
    const QByteArray bad[] = {
        file(R"( WIDTH="2147483648")", "", "4"),
        file(R"( WIDTH="18446744073709551621")", "", "4"),
        file("", R"(CHANGE_LOG="4294967297 0 4")", "4"),
        file("", R"(CHANGE_LOG="18446744073709551617 0 4")", "4"),
        file("", R"(AUTOINCVALUE="9223372036854775808")", "4"),
        file("", R"(AUTOINCVALUE="18446744073709551621")", "4"),
        file("", R"(AUTOINCVALUE="-9223372036854775809")", "4"),
        file("", "", "18446744073709551620"),
    };
    for (const QByteArray &f : bad) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_THROW(ReadPacket(f), StoreError);
    }
}

// Rows packed straight into a store hold what a packet holds, whatever
// the order of the attributes, their repetition or the way the state is written.
TEST(PacketReader, RowsPackedIntoAStoreHoldWhatThePacketHolds)
{
    const PacketValue null;
    const QByteArray file
        = FiveColumns(R"(<ROW RowState="4" I="1" B="TRUE" D="20050301" T="a" R="x"/>)"
                      R"(<ROW R="y" T="b&amp;c" D="20050302" B="FALSE" I="2" RowState=" 12 "/>)"
                      R"(<ROW I="3" T="first" I="4" T="second" RowState="&#52;"/>)"
                      R"(<ROW RowState="04" T="&#1071;"/>)"
                      "<ROW/>");
    // For a repeated attribute, the first occurrence is kept (I 3, T "first"). A row without
    // RowState gets state 0 and all nulls.
    const PacketRow expected[] = {
        { 4, { qint64(1), true, DateValue(2005, 3, 1), QByteArray("a"), QByteArray("x") } },
        { 12, { qint64(2), false, DateValue(2005, 3, 2), QByteArray("b&c"), QByteArray("y") } },
        { 4, { qint64(3), null, null, QByteArray("first"), null } },
        { 4, { null, null, null, Text(u"Я"), null } },
        { 0, { null, null, null, null, null } },
    };
    RowStore store;
    // Packing into a store leaves the returned packet with no rows; the rows live only in the
    // store.
    EXPECT_TRUE(ReadPacket(file, &store).rows.empty());
    const Packet plain = ReadPacket(file);
    ASSERT_EQ(store.size(), std::size(expected));
    ASSERT_EQ(plain.rows.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store.packetRow(i), expected[i]);
        EXPECT_EQ(plain.rows[i], expected[i]);
    }
}

TEST(PacketReader, ReadsColumnDefinitionsAndTypeTokensInAnyCase)
{
    // The first field names its column with tagname instead of attrname. Type tokens and flags are
    // read in any letter case, so "INT" normalizes to "i4".
    const Packet p = ReadPacket(
        R"(<DATAPACKET><METADATA><FIELDS><FIELD tagname="A" fieldtype="INT" ReadOnly="x" readonly="TRUE"/>)"
        R"(<FIELD attrname="B" fieldtype="uint" SUBTYPE="Money" DECIMALS="4" WIDTH="8" required="true" hidden="true" linkfield="true" CALCULATED="1"/>)"
        R"(<FIELD fieldname="C c" attrname="C_c" fieldtype="DATETIME"/><FIELD attrname="D" fieldtype="String.Uni" WIDTH="10"/>)"
        R"(</FIELDS><PARAMS/></METADATA><ROWDATA/></DATAPACKET>)");
    ASSERT_EQ(p.columns.size(), 4u);
    EXPECT_EQ(p.columns[0].attrName, "A");
    EXPECT_EQ(p.columns[0].typeToken, "i4");
    EXPECT_TRUE(p.columns[0].readOnly);
    const PacketColumn &b = p.columns[1];
    EXPECT_EQ(b.typeToken, "ui4");
    EXPECT_EQ(b.subType, "Money");
    EXPECT_EQ(b.decimals, 4);
    EXPECT_EQ(b.width, 8);
    EXPECT_TRUE(b.required && b.hidden && b.linkField && b.calculated);
    EXPECT_EQ(p.columns[2].fieldName, "C c");
    // DATETIME becomes "dateTime", and its kind is Raw, so its values are kept as text and not
    // read as dates.
    EXPECT_EQ(p.columns[2].typeToken, "dateTime");
    EXPECT_EQ(p.columns[2].kind(), ColumnKind::Raw);
    EXPECT_EQ(p.columns[3].typeToken, "string.uni");
    EXPECT_EQ(p.columns[3].kind(), ColumnKind::Text);
}

TEST(PacketReader, AcceptsTheLooserLayouts)
{
    const Packet bare = ReadFixture("packet_bare.xml");
    EXPECT_EQ(bare.columns.size(), 4u);
    ASSERT_EQ(bare.rows.size(), 1u);
    EXPECT_EQ(bare.rows[0].values[0], PacketValue(qint64(7)));
    EXPECT_EQ(bare.rows[0].values[2], PacketValue(QByteArray("X")));

    // A file without field definitions still yields rows, but they carry no values; only the row
    // state is read.
    const Packet rowsOnly = ReadFixture("packet_rows_only.xml");
    EXPECT_TRUE(rowsOnly.columns.empty());
    ASSERT_EQ(rowsOnly.rows.size(), 2u);
    EXPECT_EQ(rowsOnly.rows[0], (PacketRow { RowInserted, {} }));
    EXPECT_EQ(rowsOnly.rows[1], PacketRow {});
}

// Our files always carry the counter; without one, numbering goes on
// above every identifier ever stored, superseded versions included.
TEST(PacketReader, CounterWithoutAutoIncValueStartsAboveLargestIdentifier)
{
    const Packet p = ReadFixture("packet_no_autoinc.xml");
    EXPECT_EQ(p.autoIncValue, 10);
    // The change log is read as triples of numbers, in file order.
    EXPECT_EQ(p.changeLog, (std::vector<ChangeLogEntry> { { 1, 0, 4 }, { 2, 1, 8 } }));

    Packet empty = ReadFixture("packet_emp_new.xml");
    EXPECT_EQ(empty.autoIncValue, 1);
    // The written file has its counter attribute stripped, so that reading it back shows an empty
    // table starting its numbering at 1.
    const QByteArray noCounter = WritePacket(empty).replace(R"( AUTOINCVALUE="1")", "");
    EXPECT_EQ(ReadPacket(noCounter).autoIncValue, 1);
}

TEST(PacketReader, RejectsBrokenFilesWithTheReason)
{
    struct Case {
        const char *fixture;
        QString reason;
    };
    const Case cases[] = {
        { "packet_bad_empty.xml", u"no markup"_s },
        { "packet_bad_text_first.xml", u"must begin with '<'"_s },
        { "packet_bad_decl_zero.xml", u"zero byte"_s },
        { "packet_bad_decl_open.xml", u"declaration is not closed"_s },
        { "packet_bad_truncated.xml", u"the value of 'MName' is not closed"_s },
        { "packet_bad_mismatch.xml", u"the end tag 'DATAPACKET' does not match"_s },
        { "packet_bad_doctype.xml", u"document type"_s },
        { "packet_bad_no_metadata.xml", u"METADATA expected"_s },
        { "packet_bad_no_fields.xml", u"must begin with FIELDS"_s },
        { "packet_bad_no_rowdata.xml", u"ROWDATA must follow METADATA"_s },
        { "packet_bad_text_in_rowdata.xml", u"text where markup belongs"_s },
        { "packet_bad_row_element.xml", u"'RECORD' instead of ROW"_s },
        { "packet_bad_field_element.xml", u"'COLUMN' instead of FIELD"_s },
        { "packet_bad_type.xml", u"unknown type 'varchar'"_s },
        { "packet_bad_no_type.xml", u"no fieldtype"_s },
        { "packet_bad_no_name.xml", u"without attrname"_s },
        { "packet_bad_bad_name.xml", u"'M Name' cannot serve as an attribute name"_s },
        { "packet_bad_dup_field.xml", u"'LName' is defined twice"_s },
        { "packet_bad_width.xml", u"WIDTH 'wide'"_s },
        { "packet_bad_rowstate.xml", u"RowState 'new'"_s },
        { "packet_bad_rowstate_range.xml", u"RowState '300'"_s },
        { "packet_bad_changelog.xml", u"numbers in threes"_s },
        { "packet_bad_changelog_row.xml", u"5 1 8 refers to a row beyond"_s },
        { "packet_bad_autoinc.xml", u"AUTOINCVALUE 'two'"_s },
        { "packet_bad_attribute.xml", u"the value of 'LName' is not closed"_s },
        { "packet_bad_zero_in_value.xml", u"a zero byte in the value of 'LName'"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        const QByteArray bytes = testsupport::ReadFixture(QString::fromLatin1(c.fixture));
        // A missing fixture would give null bytes and fail with an unrelated reason, so it is
        // stopped here.
        ASSERT_FALSE(bytes.isNull());
        try {
            ReadPacket(bytes);
            ADD_FAILURE() << "accepted";
        } catch (const StoreError &e) {
            EXPECT_TRUE(e.message().contains(c.reason)) << e.message().toStdString();
            // Every message must also carry a byte position, not only the reason.
            EXPECT_TRUE(e.message().contains(u"byte "_s)) << e.message().toStdString();
        }
    }
}

// What an editor or a copy tool leaves after the packet is not read; what
// is damaged before its end still fails.
TEST(PacketReader, BytesAfterThePacketAreNotRead)
{
    // The tails include a stray letter, a lone lead byte, partial markup, zero bytes and even a
    // whole second packet. Reading stops at the closing DATAPACKET tag, so none of them is looked
    // at.
    const QByteArray tails[] = {
        "x",
        "\xd0",
        "\xa0",
        "\r\n",
        "<",
        "</DATAPACKET>",
        "<DATAPA",
        "<ROW ID=\"9",
        "<!-- unclosed",
        QByteArray("\0\0\0", 3),
        "<DATAPACKET><METADATA><FIELDS/></METADATA><ROWDATA><ROW ID=\"9\"/></ROWDATA></DATAPACKET>",
    };
    for (const char *fixture : { "packet_emp_edit.xml", "packet_utf8.xml", "packet_bare.xml" }) {
        const QByteArray file = testsupport::ReadFixture(QString::fromLatin1(fixture));
        const Packet whole = ReadPacket(file);
        ASSERT_FALSE(whole.rows.empty());
        for (const QByteArray &tail : tails) {
            SCOPED_TRACE(std::string(fixture) + " + " + tail.toStdString());
            // Both the plain read and the store read must match the result for the file without a
            // tail.
            EXPECT_EQ(ReadPacket(file + tail), whole);
            RowStore store;
            ReadPacket(file + tail, &store);
            ASSERT_EQ(store.size(), whole.rows.size());
            for (size_t i = 0; i < store.size(); ++i)
                EXPECT_EQ(store.packetRow(i), whole.rows[i]);
        }
    }

    const QByteArray file = testsupport::ReadFixture(u"packet_emp_edit.xml"_s);
    const qsizetype end = file.lastIndexOf("</DATAPACKET>");
    const qsizetype rowsEnd = file.lastIndexOf("</ROWDATA>");
    // The damage sits before the closing tag: text before it, a lead byte inside ROWDATA, a
    // misspelled end tag, no end tag at all, and an unclosed ROW. All of these must still fail.
    const QByteArray damaged[] = {
        file.left(end) + "x" + file.mid(end),
        file.left(rowsEnd) + "\xd0" + file.mid(rowsEnd),
        file.left(end) + "</DATAPACKE" + "x",
        file.left(end),
        file.left(rowsEnd) + "<ROW" + file.mid(rowsEnd),
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        EXPECT_THROW(ReadPacket(bytes), StoreError);
    }
}

// Each row keeps a slot per column: empty rows under very many columns
// would otherwise cost memory far beyond the size of the file.
TEST(PacketReader, RejectsRowsOutOfProportionToTheFile)
{
    QByteArray file = "<DATAPACKET><METADATA><FIELDS>";
    for (int i = 0; i < 2000; ++i)
        file += "<FIELD attrname=\"C" + QByteArray::number(i) + "\" fieldtype=\"i4\"/>";
    file += "</FIELDS></METADATA><ROWDATA>";
    for (int i = 0; i < 2000; ++i)
        file += "<ROW/>";
    file += "</ROWDATA></DATAPACKET>";
    // With 2000 columns, 2000 six-byte empty rows would need 4,000,000 value slots from about
    // 12,000 bytes of rows, so the load is refused.
    EXPECT_THROW(ReadPacket(file), StoreError);
}

// The bound on rows must never refuse what the program itself writes, even
// a file of nothing but the shortest period rows it can write.
TEST(PacketReader, ShortestRowsOfTheProgramAreNeverOutOfProportion)
{
    const QByteArray empty = testsupport::ReadFixture(u"packet_exp_open.xml"_s);
    // Adding 9, the length of "<ROWDATA>", puts the cut just after that tag, so the generated rows
    // are spliced in between it and the closing ROWDATA tag.
    const qsizetype rowdata = empty.indexOf("<ROWDATA>") + 9;
    QByteArray file = empty.left(rowdata);
    const int rows = 300000;
    for (int i = 1; i <= rows; ++i)
        file += R"(<ROW ID=")" + QByteArray::number(i) + R"(" Emp_ID="1" PLACE="" DATEBEG="20000101"/>)";
    file += empty.mid(empty.indexOf("</ROWDATA>"));
    // All 300,000 rows must load. Each row carries four attributes, so the bytes per row keep it
    // inside the bound.
    EXPECT_EQ(ReadPacket(file).rows.size(), size_t(rows));

    // Bare rows of the same file size are refused.
    QByteArray bare = empty.left(rowdata);
    // Six-byte empty rows are added until the file matches the size of the real one, which means
    // many times more rows for the same bytes, and the bound must refuse them.
    while (bare.size() < file.size())
        bare += "<ROW/>";
    bare += empty.mid(empty.indexOf("</ROWDATA>"));
    EXPECT_THROW(ReadPacket(bare), StoreError);
}
