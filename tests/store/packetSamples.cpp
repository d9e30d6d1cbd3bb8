/*
 * Builds the column layouts and cell values that the packet tests share. Column fills a
 * PacketColumn from a name, a type token and an optional width, and Identifier makes the read-only
 * autoincrement ID column that heads both layouts. Text turns a string into code-page bytes
 * through platform::ToAnsi, DateValue wraps a day from testsupport::Day, and Employee pairs a row
 * state with its cells.
 */
#include "packetSamples.h"

#include "platform/codePage.h"
#include "support/testSupport.h"

namespace packetsamples {

using store::PacketColumn;

namespace {

PacketColumn Column(const char *name, const char *type, std::optional<qint32> width = std::nullopt)
{
    PacketColumn c;
    c.attrName = name;
    c.typeToken = type;
    c.width = width;
    return c;
}

PacketColumn Identifier()
{
    PacketColumn c = Column("ID", "i4");
    c.readOnly = true;
    c.subType = "Autoinc";
    return c;
}

} // namespace

std::vector<PacketColumn> EmployeeColumns()
{
    return { Identifier(), Column("FName", "string", 50), Column("LName", "string", 50),
        Column("MName", "string", 50) };
}

std::vector<PacketColumn> PeriodColumns()
{
    return { Identifier(), Column("Emp_ID", "i4"), Column("PLACE", "string", 100), Column("DATEBEG", "date"),
        Column("DATEEND", "date"), Column("TST", "boolean"), Column("NST", "boolean"),
        Column("STS", "boolean"), Column("CHK", "boolean") };
}

QByteArray Cp(QStringView text)
{
    return platform::ToAnsi(text);
}

store::PacketValue Text(QStringView text)
{
    return Cp(text);
}

store::PacketValue DateValue(int year, int month, int day)
{
    return store::PacketDate { testsupport::Day(year, month, day) };
}

// Cells must follow EmployeeColumns order, ID, FName, LName, MName, since the row carries no names
// of its own.
store::PacketRow Employee(quint8 state, qint64 id, QStringView first, QStringView last, QStringView middle)
{
    return { state, { id, Text(first), Text(last), Text(middle) } };
}

} // namespace packetsamples
