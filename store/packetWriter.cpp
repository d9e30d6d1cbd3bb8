#include "store/packetFormat.h"
#include "store/packetIo.h"
#include "store/rowStore.h"
#include "store/storeError.h"

#include "core/calendar.h"
#include "platform/durableFile.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

using namespace Qt::StringLiterals;

namespace store {

namespace {

// The file's bytes, written through a pointer into a buffer sized up front:
// a save appends millions of short pieces, each a copy here and no more.
class Out {
public:
    explicit Out(qsizetype expected)
    {
        m_buf.resize(std::max<qsizetype>(expected, 256));
        m_p = m_buf.data();
        m_end = m_p + m_buf.size();
    }
    Q_ALWAYS_INLINE Out &append(const char *s, qsizetype n)
    {
        if (n == 0) // an empty view may have no data pointer at all
            return *this;
        if (m_end - m_p < n)
            grow(n);
        std::memcpy(m_p, s, size_t(n));
        m_p += n;
        return *this;
    }
    Q_ALWAYS_INLINE Out &append(QByteArrayView v) { return append(v.data(), v.size()); }
    template <size_t N> Q_ALWAYS_INLINE Out &append(const char (&literal)[N])
    {
        return append(literal, qsizetype(N - 1));
    }
    Q_ALWAYS_INLINE Out &append(char c)
    {
        if (m_p == m_end)
            grow(1);
        *m_p++ = c;
        return *this;
    }
    bool isEmpty() const { return m_p == m_buf.data(); }
    QByteArray take()
    {
        m_buf.truncate(m_p - m_buf.data());
        return std::move(m_buf);
    }

private:
    Q_NEVER_INLINE void grow(qsizetype n)
    {
        const qsizetype used = m_p - m_buf.data();
        m_buf.resize(std::max(2 * m_buf.size(), used + n + 4096));
        m_p = m_buf.data() + used;
        m_end = m_buf.data() + m_buf.size();
    }
    QByteArray m_buf;
    char *m_p = nullptr;
    char *m_end = nullptr;
};

// Attribute values, with the replacements the reader undoes. A zero byte
// is written as a numeric reference: raw, it would end the file for any
// XML reader.
const char *Replacement(char c)
{
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    // Always a full "&amp;", also before byte 1: the short "&#" form that
    // used to stand for that pair could not be read back.
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '"':
        return "&quot;";
    case '\r':
        return "&#013;";
    case '\n':
        return "&#010;";
    case '\t':
        return "&#009;";
    case '\\':
        return "&#092;";
    case '\0':
        return "&#000;";
    default:
        return nullptr;
    }
}

void AppendEscaped(Out &out, QByteArrayView value)
{
    static const auto special = [] {
        std::array<bool, 256> t {};
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = Replacement(char(c)) != nullptr;
        return t;
    }();
    const char *run = value.data();
    const char *const end = run + value.size();
    for (const char *p = run; p != end; ++p) {
        if (special[quint8(*p)]) {
            out.append(run, p - run);
            const char *r = Replacement(*p);
            out.append(r, qsizetype(std::strlen(r)));
            run = p + 1;
        }
    }
    out.append(run, end - run);
}

void AppendAttribute(Out &out, QByteArrayView name, QByteArrayView value)
{
    out.append(' ');
    out.append(name);
    out.append("=\"");
    AppendEscaped(out, value);
    out.append('"');
}

void AppendDigits(char *to, int value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        to[i] = char('0' + value % 10);
}

void AppendDate(Out &out, qint32 day, const PacketColumn &column)
{
    if (day < core::FirstFourDigitDay || day > core::LastFourDigitDay)
        throw StoreError(
            u"Column '%1': day %2 has no eight-digit date"_s.arg(QLatin1StringView(column.attrName))
                .arg(day));
    const core::Ymd date = core::DecodeDay(day);
    char text[8];
    AppendDigits(text, date.year, 4);
    AppendDigits(text + 4, date.month, 2);
    AppendDigits(text + 6, date.day, 2);
    out.append(text, 8);
}

void AppendInteger(Out &out, qint64 value)
{
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end - text);
}

void AppendNumberAttribute(Out &out, QByteArrayView name, qint64 value)
{
    out.append(' ').append(name).append("=\"");
    AppendInteger(out, value);
    out.append('"');
}

// A column's value as the attribute of a row; nothing for null. The value
// must be of the column's kind, or the file would not read back the same.
void AppendValue(
    Out &out, const PacketValue &value, const PacketColumn &column, ColumnKind kind, QByteArrayView prefix)
{
    if (IsNull(value))
        return;
    out.append(prefix);
    bool matches = false;
    switch (kind) {
    case ColumnKind::Integer:
        if (const auto *i = std::get_if<qint64>(&value); (matches = i != nullptr))
            AppendInteger(out, *i);
        break;
    case ColumnKind::Boolean:
        if (const auto *b = std::get_if<bool>(&value); (matches = b != nullptr))
            out.append(*b ? "TRUE" : "FALSE");
        break;
    case ColumnKind::Date:
        if (const auto *d = std::get_if<PacketDate>(&value); (matches = d != nullptr))
            AppendDate(out, d->day, column);
        break;
    case ColumnKind::Text:
    case ColumnKind::Raw:
        if (const auto *t = std::get_if<QByteArray>(&value); (matches = t != nullptr))
            AppendEscaped(out, *t);
        break;
    }
    if (!matches)
        throw StoreError(u"Column '%1': value does not match its type '%2'"_s.arg(
            QLatin1StringView(column.attrName), QLatin1StringView(column.typeToken)));
    out.append('"');
}

void AppendField(Out &out, const PacketColumn &c)
{
    out.append("<FIELD");
    if (!c.fieldName.isEmpty())
        AppendAttribute(out, "fieldname", c.fieldName);
    AppendAttribute(out, "attrname", c.attrName);
    AppendAttribute(out, "fieldtype", c.typeToken);
    if (c.readOnly)
        AppendAttribute(out, "readonly", "true");
    if (c.required)
        AppendAttribute(out, "required", "true");
    if (c.hidden)
        AppendAttribute(out, "hidden", "true");
    if (c.linkField)
        AppendAttribute(out, "linkfield", "true");
    if (!c.subType.isEmpty())
        AppendAttribute(out, "SUBTYPE", c.subType);
    if (c.decimals)
        AppendNumberAttribute(out, "DECIMALS", *c.decimals);
    if (c.width)
        AppendNumberAttribute(out, "WIDTH", *c.width);
    if (c.calculated)
        AppendAttribute(out, "CALCULATED", "1");
    out.append("/>");
}

void AppendParams(Out &out, const PacketView &p)
{
    out.append("<PARAMS");
    if (!p.changeLog.empty()) {
        Out log(qsizetype(p.changeLog.size()) * 12);
        for (const ChangeLogEntry &e : p.changeLog) {
            if (!log.isEmpty())
                log.append(' ');
            AppendInteger(log, e.row);
            log.append(' ');
            AppendInteger(log, e.replaced);
            log.append(' ');
            AppendInteger(log, e.kind);
        }
        AppendAttribute(out, kChangeLogParam, log.take());
    }
    if (p.autoIncValue)
        AppendNumberAttribute(out, kAutoIncParam, *p.autoIncValue);
    for (const PacketParam &param : p.params)
        AppendAttribute(out, param.name, param.value);
    if (p.paramElements.empty()) {
        out.append("/>");
        return;
    }
    out.append('>');
    for (const PacketParamElement &e : p.paramElements) {
        out.append("<PARAM");
        AppendAttribute(out, "Name", e.name);
        AppendAttribute(out, "Value", e.value);
        AppendAttribute(out, "Type", e.type);
        if (e.roundtrip)
            AppendAttribute(out, "Roundtrip", "True");
        out.append("/>");
    }
    out.append("</PARAMS>");
}

void AppendRow(Out &out, const PacketRow &row, std::span<const PacketColumn> columns,
    const std::vector<ColumnKind> &kinds, const std::vector<QByteArray> &prefixes, bool withState)
{
    if (row.values.size() != columns.size())
        throw StoreError(u"A row has %1 values for %2 columns"_s.arg(row.values.size()).arg(columns.size()));
    out.append("<ROW");
    if (withState && row.state != 0)
        AppendNumberAttribute(out, kRowStateAttr, row.state);
    for (size_t i = 0; i < columns.size(); ++i)
        AppendValue(out, row.values[i], columns[i], kinds[i], prefixes[i]);
    out.append("/>");
}

// A row of a table's own storage, written straight from its cells.
void AppendStoredRow(Out &out, const RowStore &rows, size_t r, std::span<const PacketColumn> columns,
    const std::vector<ColumnKind> &kinds, const std::vector<QByteArray> &prefixes, bool withState)
{
    if (rows.columns() != columns.size())
        throw StoreError(u"A row has %1 values for %2 columns"_s.arg(rows.columns()).arg(columns.size()));
    out.append("<ROW");
    const quint8 state = rows.state(r);
    if (withState && state != 0)
        AppendNumberAttribute(out, kRowStateAttr, state);
    for (size_t c = 0; c < columns.size(); ++c) {
        const RowStore::Tag tag = rows.tag(r, c);
        if (tag == RowStore::Null)
            continue;
        bool matches = false;
        switch (kinds[c]) {
        case ColumnKind::Integer:
            matches = tag == RowStore::Integer;
            break;
        case ColumnKind::Boolean:
            matches = tag == RowStore::Boolean;
            break;
        case ColumnKind::Date:
            matches = tag == RowStore::Date;
            break;
        case ColumnKind::Text:
        case ColumnKind::Raw:
            matches = tag == RowStore::Bytes;
            break;
        }
        if (!matches)
            throw StoreError(u"Column '%1': value does not match its type '%2'"_s.arg(
                QLatin1StringView(columns[c].attrName), QLatin1StringView(columns[c].typeToken)));
        out.append(prefixes[c]);
        switch (tag) {
        case RowStore::Integer:
            AppendInteger(out, rows.cell(r, c));
            break;
        case RowStore::Boolean:
            out.append(rows.cell(r, c) ? QByteArrayView("TRUE") : QByteArrayView("FALSE"));
            break;
        case RowStore::Date:
            AppendDate(out, qint32(rows.cell(r, c)), columns[c]);
            break;
        default:
            AppendEscaped(out, rows.bytes(r, c));
            break;
        }
        out.append('"');
    }
    out.append("/>");
}

} // namespace

QByteArray WritePacket(const PacketView &packet)
{
    CheckPacket(packet);
    // Without a log only the visible rows are written, as unchanged rows;
    // with one, every version, so that the log's row numbers stay valid.
    const bool withHistory = !packet.changeLog.empty();
    std::vector<ColumnKind> kinds;
    std::vector<QByteArray> prefixes; // ` NAME="` of each column, made once
    for (const PacketColumn &c : packet.columns) {
        kinds.push_back(c.kind());
        prefixes.push_back(' ' + c.attrName + "=\"");
    }

    Out out(512 + qsizetype(packet.rows.size()) * (16 + 24 * qsizetype(packet.columns.size())));
    out.append("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    for (const PacketColumn &c : packet.columns)
        AppendField(out, c);
    out.append("</FIELDS>");
    AppendParams(out, packet);
    out.append("</METADATA><ROWDATA>");
    if (packet.store) {
        for (size_t r = 0; r < packet.store->size(); ++r) {
            const quint8 state = packet.store->state(r);
            if (withHistory || (state & (RowSuperseded | RowDeleted | RowUnused)) == 0)
                AppendStoredRow(out, *packet.store, r, packet.columns, kinds, prefixes, withHistory);
        }
    } else {
        for (const PacketRow &row : packet.rows) {
            if (withHistory || row.visible())
                AppendRow(out, row, packet.columns, kinds, prefixes, withHistory);
        }
    }
    out.append("</ROWDATA></DATAPACKET>");
    return out.take();
}

void WritePacketFile(const QString &path, const PacketView &packet)
{
    const QByteArray bytes = WritePacket(packet);
    // The new content goes to a temporary file beside the old one, which
    // is replaced only once everything is on the disk.
    if (const platform::FileError e = platform::WriteFileDurably(path, bytes); e.failed())
        throw StoreError(u"Cannot write file '%1': %2"_s.arg(QDir::toNativeSeparators(path), e.reason));
}

} // namespace store
