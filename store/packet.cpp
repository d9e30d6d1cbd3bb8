/*
 * Answers questions about column type tokens (how values are held, the standard spelling, the
 * integer range and the type name for messages) by looking each token up in one table, and answers
 * two packet-level questions: whether a column is the auto-increment identifier and which locale a
 * carried LCID parameter gives. An unknown token yields Raw, no spelling, the range (0, 0) and
 * "Unknown".
 */
#include "store/packet.h"

namespace store {

namespace {

// Every column type token the format knows: its standard spelling, how its
// values are held, the type name error messages give for it and, for
// integers, the values the column can hold.
struct TypeToken {
    const char *token;
    ColumnKind kind;
    const char *typeName;
    // Only integer rows set these; every other row keeps the (0, 0) defaults.
    qint64 low = 0;
    qint64 high = 0;
};

// Token spellings here differ even ignoring case, so a lookup finds at most one entry and the
// order of rows does not change any result.
constexpr TypeToken kTypeTokens[] = {
    { "i1", ColumnKind::Integer, "Shortint", INT8_MIN, INT8_MAX },
    { "i2", ColumnKind::Integer, "Smallint", INT16_MIN, INT16_MAX },
    { "i4", ColumnKind::Integer, "Integer", INT32_MIN, INT32_MAX },
    { "i8", ColumnKind::Integer, "Largeint", INT64_MIN, INT64_MAX },
    { "ui1", ColumnKind::Integer, "Byte", 0, UINT8_MAX },
    { "ui2", ColumnKind::Integer, "Word", 0, UINT16_MAX },
    { "ui4", ColumnKind::Integer, "LongWord", 0, UINT32_MAX },
    // Integers are held as signed 64-bit numbers: the rest of the range
    // could not be written back as it was read.
    { "ui8", ColumnKind::Integer, "Largeint", 0, INT64_MAX },
    { "r4", ColumnKind::Raw, "Single" },
    { "r8", ColumnKind::Raw, "Float" },
    { "r10", ColumnKind::Raw, "Extended" },
    { "fixed", ColumnKind::Raw, "BCD" },
    { "fixedFMT", ColumnKind::Raw, "FMTBcd" },
    { "date", ColumnKind::Date, "Date" },
    { "time", ColumnKind::Raw, "Time" },
    { "dateTime", ColumnKind::Raw, "DateTime" },
    { "SQLdateTime", ColumnKind::Raw, "TimeStamp" },
    { "SQLdateTimeOffset", ColumnKind::Raw, "TimeStampOffset" },
    { "boolean", ColumnKind::Boolean, "Boolean" },
    { "string", ColumnKind::Text, "String" },
    { "string.uni", ColumnKind::Text, "WideString" },
    { "bin.hex", ColumnKind::Raw, "Blob" },
    { "nested", ColumnKind::Raw, "DataSet" },
    { "IntArray", ColumnKind::Raw, "Array" },
    { "UIntArray", ColumnKind::Raw, "Array" },
    { "struct", ColumnKind::Raw, "ADT" },
    // Older spellings, read as the standard ones.
    { "int", ColumnKind::Integer, "Integer", INT32_MIN, INT32_MAX },
    { "uint", ColumnKind::Integer, "LongWord", 0, UINT32_MAX },
};

// Scans the table front to back, comparing ignoring case, so "I4" finds "i4". The pointer returned
// points into the static table and stays valid; nullptr means the token is unknown.
const TypeToken *FindTypeToken(QByteArrayView token)
{
    for (const TypeToken &t : kTypeTokens) {
        if (token.compare(QByteArrayView(t.token), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

} // namespace

ColumnKind KindOfTypeToken(QByteArrayView token)
{
    const TypeToken *t = FindTypeToken(token);
    return t ? t->kind : ColumnKind::Raw;
}

// The table's own spelling is returned, not the caller's: "I4" gives "i4", and "INT" finds the
// older "int" entry and gives "i4".
std::optional<QByteArray> CanonicalTypeToken(QByteArrayView token)
{
    const TypeToken *t = FindTypeToken(token);
    if (!t)
        return std::nullopt;
    if (QByteArrayView(t->token) == "int")
        return QByteArray("i4");
    if (QByteArrayView(t->token) == "uint")
        return QByteArray("ui4");
    return QByteArray(t->token);
}

// For example, "ui2" gives (0, 65535), while "r8" gives (0, 0) just as an unknown token does.
std::pair<qint64, qint64> IntegerRangeOfToken(QByteArrayView token)
{
    const TypeToken *t = FindTypeToken(token);
    if (!t || t->kind != ColumnKind::Integer)
        return { 0, 0 };
    return { t->low, t->high };
}

QString TypeNameOfToken(QByteArrayView token)
{
    const TypeToken *t = FindTypeToken(token);
    return t ? QString::fromLatin1(t->typeName) : QStringLiteral("Unknown");
}

// Both tests must hold, so an "Autoinc" subtype on a text or raw column does not make it the
// identifier.
bool PacketColumn::isAutoInc() const
{
    return subType.compare("Autoinc", Qt::CaseInsensitive) == 0 && kind() == ColumnKind::Integer;
}

// The first LCID parameter (name ignoring case) whose trimmed value parses as an unsigned decimal
// wins. One that fails to parse is skipped, so a later one can still answer: " 1033 " gives 1033.
std::optional<quint32> Packet::lcid() const
{
    for (const PacketParam &p : params) {
        if (p.name.compare("LCID", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const quint32 v = p.value.trimmed().toUInt(&ok);
            if (ok)
                return v;
        }
    }
    return std::nullopt;
}

} // namespace store
