#include "store/packetWriter.h"
#include "store/packetFormat.h"
#include "store/rowStore.h"
#include "store/storeError.h"

#include "core/calendar.h"
#include "platform/durableFile.h"
#include "platform/largePages.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;

namespace store {

namespace {

// Every piece written through a raw pointer has this much room behind it,
// so that short pieces are copied as fixed blocks of kBlock bytes and an
// escaped byte as one of eight.
constexpr qsizetype kBlock = 32;
constexpr qsizetype kSlack = 64;

// What a streamed file is made in: pieces of this size, and buffers for
// this many of them (the one being made, the one being written, and one
// waiting between the two).
constexpr qsizetype kPiece = qsizetype(1) << 20;
constexpr size_t kPieceBuffers = 3;

// Thrown through the making of a streamed file when a write has failed:
// making the rest would be for nothing.
struct WriteStopped { };

// Hands the pieces of a file from the thread that makes them to one that
// writes them. The buffers go round, so that no piece is copied and the
// memory stays that of a few pieces whatever the file's size. Without a
// thread of its own (a small file, or none to be had) each piece is
// written as it is handed.
class PieceWriter {
public:
    PieceWriter(platform::DurableFileWriter &file, const PieceObserver &seen, bool ownThread)
        : m_file(file)
        , m_seen(seen)
        , m_spare(kPieceBuffers - 1)
    {
        if (!ownThread)
            return;
        try {
            m_thread = std::jthread([this] { run(); });
        } catch (const std::system_error &) {
        }
    }
    // Also on the way out of a failed making: what is queued is dropped
    // and the thread ends before the file can be discarded.
    ~PieceWriter()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
            m_queued.clear();
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    PieceWriter(const PieceWriter &) = delete;
    PieceWriter &operator=(const PieceWriter &) = delete;

    // Takes buffer's first size bytes as the next piece and gives buffer
    // one to fill next. Throws WriteStopped once a write has failed.
    void hand(QByteArray &buffer, qsizetype size)
    {
        if (!m_thread.joinable()) {
            if (m_failure.failed() || (m_failure = write(QByteArrayView(buffer.constData(), size))).failed())
                throw WriteStopped();
            return;
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_spare.empty() || m_failure.failed(); });
        if (m_failure.failed())
            throw WriteStopped();
        m_queued.emplace_back(std::move(buffer), size);
        buffer = std::move(m_spare.back());
        m_spare.pop_back();
        lock.unlock();
        m_changed.notify_all();
    }

    // Waits until every piece handed is written; the first failure.
    platform::FileError finish()
    {
        if (m_thread.joinable()) {
            {
                const std::lock_guard lock(m_mutex);
                m_closed = true;
            }
            m_changed.notify_all();
            m_thread.join();
        }
        return m_failure;
    }

private:
    platform::FileError write(QByteArrayView piece)
    {
        if (m_seen)
            m_seen(piece);
        return m_file.write(piece);
    }
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return !m_queued.empty() || m_closed; });
            if (m_queued.empty())
                return;
            auto [buffer, size] = std::move(m_queued.front());
            m_queued.pop_front();
            if (!m_failure.failed()) {
                lock.unlock();
                platform::FileError e = write(QByteArrayView(buffer.constData(), size));
                lock.lock();
                m_failure = std::move(e);
            }
            m_spare.push_back(std::move(buffer));
            m_changed.notify_all();
        }
    }

    platform::DurableFileWriter &m_file;
    const PieceObserver &m_seen;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<QByteArray, qsizetype>> m_queued;
    std::vector<QByteArray> m_spare;
    bool m_closed = false; // no more pieces come
    platform::FileError m_failure;
    std::jthread m_thread; // last: started once the rest is there
};

// The file's bytes, written through a pointer into a buffer sized up front:
// a save appends millions of short pieces, each a copy here and no more.
class Out {
public:
    explicit Out(qsizetype expected)
    {
        m_buf.resize(std::max<qsizetype>(expected, 256) + kSlack);
        m_p = m_buf.data();
        m_end = m_p + m_buf.size();
        adviseLargePages();
    }
    // Bytes that go to `pieces` whenever a piece is full, instead of
    // staying in one buffer; finish() hands the last one.
    explicit Out(PieceWriter &pieces)
        : m_pieces(&pieces)
    {
        m_buf.resize(kPiece + kSlack);
        m_p = m_buf.data();
        m_end = m_p + m_buf.size();
    }
    bool streamed() const { return m_pieces != nullptr; }
    void finish()
    {
        if (m_pieces && m_p != m_buf.data())
            m_pieces->hand(m_buf, m_p - m_buf.data());
        m_p = m_buf.data();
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
    // Writing through a pointer: at(n) gives the write position with room
    // for n bytes and kSlack more; the writer moves it on by what it wrote
    // and hands it back through ensure() or done().
    Q_ALWAYS_INLINE char *at(qsizetype n) { return ensure(m_p, n); }
    Q_ALWAYS_INLINE char *ensure(char *p, qsizetype n)
    {
        if (m_end - p < n + kSlack) {
            m_p = p;
            grow(n + kSlack);
            p = m_p;
        }
        return p;
    }
    Q_ALWAYS_INLINE void done(char *p) { m_p = p; }
    QByteArrayView view() const { return QByteArrayView(m_buf.data(), m_p - m_buf.data()); }
    QByteArray take()
    {
        m_buf.truncate(m_p - m_buf.data());
        return std::move(m_buf);
    }

private:
    Q_NEVER_INLINE void grow(qsizetype n)
    {
        if (m_pieces) {
            nextPiece(n);
            return;
        }
        const qsizetype used = m_p - m_buf.data();
        m_buf.resize(std::max(2 * m_buf.size(), used + n + 4096));
        m_p = m_buf.data() + used;
        m_end = m_buf.data() + m_buf.size();
        adviseLargePages();
    }
    // The full piece goes out, and the next is made in a buffer with room
    // for n bytes (a value longer than a piece makes a longer one).
    void nextPiece(qsizetype n)
    {
        finish();
        const qsizetype room = std::max(kPiece, n) + kSlack;
        if (m_buf.size() < room)
            m_buf.resize(room);
        m_p = m_buf.data();
        m_end = m_p + m_buf.size();
    }
    // A large file's buffer is touched page by page; in large pages that is
    // a few hundred faults fewer per megabyte.
    void adviseLargePages() { platform::AdviseLargePages(m_buf.data(), size_t(m_buf.size())); }
    QByteArray m_buf;
    char *m_p = nullptr;
    char *m_end = nullptr;
    PieceWriter *m_pieces = nullptr;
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

// What each byte becomes in an attribute value: itself, or its
// replacement; eight bytes each, so that one fixed copy writes either.
struct Escaped {
    char text[8];
    qsizetype size;
};
constexpr qsizetype kMaxEscaped = 6; // "&quot;", "&#013;", ...

const std::array<Escaped, 256> &EscapeTable()
{
    static const std::array<Escaped, 256> table = [] {
        std::array<Escaped, 256> t {};
        for (int c = 0; c < 256; ++c) {
            if (const char *r = Replacement(char(c))) {
                t[size_t(c)].size = qsizetype(std::strlen(r));
                std::memcpy(t[size_t(c)].text, r, size_t(t[size_t(c)].size));
            } else {
                t[size_t(c)] = { { char(c) }, 1 };
            }
        }
        return t;
    }();
    return table;
}

// Room for kMaxEscaped bytes per byte of the value and kSlack more.
Q_ALWAYS_INLINE char *WriteEscaped(char *p, QByteArrayView value, const std::array<Escaped, 256> &table)
{
    for (const char c : value) {
        const Escaped &e = table[quint8(c)];
        std::memcpy(p, e.text, sizeof e.text);
        p += e.size;
    }
    return p;
}

void AppendEscaped(Out &out, QByteArrayView value)
{
    char *p = out.at(kMaxEscaped * value.size());
    out.done(WriteEscaped(p, value, EscapeTable()));
}

void AppendAttribute(Out &out, QByteArrayView name, QByteArrayView value)
{
    out.append(' ');
    out.append(name);
    out.append("=\"");
    AppendEscaped(out, value);
    out.append('"');
}

constexpr char kDigitPairs[]
    = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";

Q_ALWAYS_INLINE char *WritePair(char *p, std::uint32_t v)
{
    std::memcpy(p, kDigitPairs + 2 * v, 2);
    return p + 2;
}

// Room for 20 bytes and kSlack more. Numbers below 10^8, the usual ones,
// two digits at a time.
Q_ALWAYS_INLINE char *WriteInteger(char *p, qint64 value)
{
    if (value < 0 || value >= 100000000)
        return std::to_chars(p, p + 20, value).ptr;
    std::uint32_t v = std::uint32_t(value);
    const int digits = v < 10 ? 1
        : v < 100             ? 2
        : v < 1000            ? 3
        : v < 10000           ? 4
        : v < 100000          ? 5
        : v < 1000000         ? 6
        : v < 10000000        ? 7
                              : 8;
    char *const end = p + digits;
    char *q = end;
    while (v >= 100) {
        q -= 2;
        WritePair(q, v % 100);
        v /= 100;
    }
    if (v >= 10)
        WritePair(q - 2, v);
    else
        q[-1] = char('0' + v);
    return end;
}

void AppendInteger(Out &out, qint64 value)
{
    out.done(WriteInteger(out.at(20), value));
}

[[noreturn]] void ThrowDateBeyondEightDigits(qint32 day, const PacketColumn &column)
{
    throw StoreError(
        u"Column '%1': day %2 has no eight-digit date"_s.arg(QLatin1StringView(column.attrName)).arg(day));
}

// Room for 8 bytes and kSlack more.
Q_ALWAYS_INLINE char *WriteDate(char *p, qint32 day, const PacketColumn &column)
{
    if (day < core::FirstFourDigitDay || day > core::LastFourDigitDay)
        ThrowDateBeyondEightDigits(day, column);
    const core::Ymd date = core::DecodeFourDigitDay(day);
    p = WritePair(p, std::uint32_t(date.year) / 100);
    p = WritePair(p, std::uint32_t(date.year) % 100);
    p = WritePair(p, std::uint32_t(date.month));
    return WritePair(p, std::uint32_t(date.day));
}

void AppendDate(Out &out, qint32 day, const PacketColumn &column)
{
    out.done(WriteDate(out.at(8), day, column));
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
        // Digits and spaces only: nothing in the log needs replacing.
        out.append(' ').append(kChangeLogParam).append("=\"");
        char *q = out.at(0);
        bool first = true;
        for (const ChangeLogEntry &e : p.changeLog) {
            q = out.ensure(q, 3 * 11);
            *q = ' ';
            q += first ? 0 : 1;
            first = false;
            q = WriteInteger(q, e.row);
            *q++ = ' ';
            q = WriteInteger(q, e.replaced);
            *q++ = ' ';
            q = WriteInteger(q, e.kind);
        }
        out.done(q);
        out.append('"');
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

// A short piece of markup kept with kBlock readable bytes behind its start,
// so that it is copied as one fixed block.
class Piece {
public:
    explicit Piece(QByteArrayView text = {})
        : m_size(text.size())
    {
        m_bytes.reserve(m_size + kBlock);
        m_bytes.append(text.data(), m_size);
        m_bytes.append(QByteArray(kBlock, '\0'));
    }
    qsizetype size() const { return m_size; }
    // Room for size() bytes and kSlack more.
    Q_ALWAYS_INLINE char *copyTo(char *to) const
    {
        if (m_size <= kBlock)
            std::memcpy(to, m_bytes.constData(), kBlock);
        else
            std::memcpy(to, m_bytes.constData(), size_t(m_size));
        return to + m_size;
    }

private:
    QByteArray m_bytes;
    qsizetype m_size;
};

// What the writer needs of a column for each of its values, made once.
struct ColumnPlan {
    const PacketColumn *column;
    RowStore::Tag tag; // the only kind of value the column may hold
    Piece open; // ` NAME="`
    Piece isTrue, isFalse; // ` NAME="TRUE"`, ` NAME="FALSE"`: booleans only
};

std::vector<ColumnPlan> PlanColumns(std::span<const PacketColumn> columns)
{
    std::vector<ColumnPlan> plan;
    for (const PacketColumn &c : columns) {
        RowStore::Tag tag = RowStore::Bytes;
        switch (c.kind()) {
        case ColumnKind::Integer:
            tag = RowStore::Integer;
            break;
        case ColumnKind::Boolean:
            tag = RowStore::Boolean;
            break;
        case ColumnKind::Date:
            tag = RowStore::Date;
            break;
        case ColumnKind::Text:
        case ColumnKind::Raw:
            break;
        }
        const QByteArray open = ' ' + c.attrName + "=\"";
        plan.push_back({ &c, tag, Piece(open), Piece(open + "TRUE\""), Piece(open + "FALSE\"") });
    }
    return plan;
}

[[noreturn]] void ThrowValueMismatch(const PacketColumn &column)
{
    throw StoreError(u"Column '%1': value does not match its type '%2'"_s.arg(
        QLatin1StringView(column.attrName), QLatin1StringView(column.typeToken)));
}

// Rows [from, to) of a table's own storage, written straight from its cells.
void AppendStoredRows(Out &out, const RowStore &rows, size_t from, size_t to,
    const std::vector<ColumnPlan> &plan, bool withHistory)
{
    const std::array<Escaped, 256> &escape = EscapeTable();
    const size_t columns = plan.size();
    char *p = out.at(0);
    for (size_t r = from; r < to; ++r) {
        const quint8 state = rows.state(r);
        // Without a log only the visible rows, as unchanged ones.
        if (!withHistory && (state & (RowSuperseded | RowDeleted | RowUnused)) != 0)
            continue;
        if (rows.columns() != columns)
            throw StoreError(u"A row has %1 values for %2 columns"_s.arg(rows.columns()).arg(columns));
        p = out.ensure(p, 32);
        std::memcpy(p, "<ROW", 4);
        p += 4;
        if (withHistory && state != 0) {
            std::memcpy(p, " RowState=\"", 11);
            p = WriteInteger(p + 11, state);
            *p++ = '"';
        }
        for (size_t c = 0; c < columns; ++c) {
            const RowStore::Tag tag = rows.tag(r, c);
            if (tag == RowStore::Null)
                continue;
            const ColumnPlan &k = plan[c];
            if (tag != k.tag)
                ThrowValueMismatch(*k.column);
            switch (tag) {
            case RowStore::Boolean: {
                const Piece &whole = rows.cell(r, c) ? k.isTrue : k.isFalse;
                p = whole.copyTo(out.ensure(p, whole.size()));
                continue;
            }
            case RowStore::Integer:
                p = WriteInteger(k.open.copyTo(out.ensure(p, k.open.size() + 21)), rows.cell(r, c));
                break;
            case RowStore::Date:
                p = WriteDate(
                    k.open.copyTo(out.ensure(p, k.open.size() + 9)), qint32(rows.cell(r, c)), *k.column);
                break;
            default: {
                const QByteArrayView text = rows.bytes(r, c);
                p = k.open.copyTo(out.ensure(p, k.open.size() + kMaxEscaped * text.size() + 1));
                p = WriteEscaped(p, text, escape);
                break;
            }
            }
            *p++ = '"';
        }
        std::memcpy(p, "/>", 2);
        p += 2;
    }
    out.done(p);
}

// Below this many row versions a second thread costs more than it saves.
constexpr size_t kRowsForTwoThreads = 20000;

// The rows of a table's own storage, the second half made on a second
// thread. The caller waits for both halves, and the table is changed only
// on its own thread, so the rows cannot change while they are read. An
// error of the first half is the one a single pass would have met first.
void AppendStoredRows(Out &out, const RowStore &rows, std::span<const PacketColumn> columns, bool withHistory)
{
    const std::vector<ColumnPlan> plan = PlanColumns(columns);
    const size_t n = rows.size();
    // A streamed file's second thread writes it instead.
    if (out.streamed() || n < kRowsForTwoThreads || std::thread::hardware_concurrency() < 2) {
        AppendStoredRows(out, rows, 0, n, plan, withHistory);
        return;
    }
    const size_t half = n / 2;
    Out second(qsizetype(n - half) * (16 + 24 * qsizetype(columns.size())));
    std::exception_ptr secondError;
    {
        std::jthread worker;
        try {
            worker = std::jthread([&] {
                try {
                    AppendStoredRows(second, rows, half, n, plan, withHistory);
                } catch (...) {
                    secondError = std::current_exception();
                }
            });
        } catch (const std::system_error &) {
            AppendStoredRows(out, rows, 0, n, plan, withHistory); // no thread to be had
            return;
        }
        AppendStoredRows(out, rows, 0, half, plan, withHistory);
    } // joined here, also when the first half failed
    if (secondError)
        std::rethrow_exception(secondError);
    out.append(second.view());
}

// Rows are written at about this many bytes and 24 per column.
qsizetype ExpectedSize(const PacketView &packet)
{
    return 512 + 12 * qsizetype(packet.changeLog.size())
        + qsizetype(packet.rowCount()) * (16 + 24 * qsizetype(packet.columns.size()));
}

void AppendPacket(Out &out, const PacketView &packet)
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

    out.append("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    for (const PacketColumn &c : packet.columns)
        AppendField(out, c);
    out.append("</FIELDS>");
    AppendParams(out, packet);
    out.append("</METADATA><ROWDATA>");
    if (packet.store) {
        AppendStoredRows(out, *packet.store, packet.columns, withHistory);
    } else {
        for (const PacketRow &row : packet.rows) {
            if (withHistory || row.visible())
                AppendRow(out, row, packet.columns, kinds, prefixes, withHistory);
        }
    }
    out.append("</ROWDATA></DATAPACKET>");
}

} // namespace

QByteArray WritePacket(const PacketView &packet)
{
    Out out(ExpectedSize(packet));
    AppendPacket(out, packet);
    return out.take();
}

platform::FileError StreamPacket(
    const PacketView &packet, platform::DurableFileWriter &file, const PieceObserver &seen)
{
    // A file of a piece or two is written sooner than a thread is started.
    const bool ownThread = ExpectedSize(packet) > 2 * kPiece && std::thread::hardware_concurrency() >= 2;
    try {
        PieceWriter pieces(file, seen, ownThread);
        try {
            Out out(pieces);
            AppendPacket(out, packet);
            out.finish();
        } catch (const WriteStopped &) {
        }
        if (platform::FileError e = pieces.finish(); e.failed())
            return e; // the file discarded itself
    } catch (...) {
        file.discard();
        throw;
    }
    return {};
}

void WritePacketFile(const QString &path, const PacketView &packet)
{
    // The new content goes to a temporary file beside the old one, which
    // is replaced only once everything is on the disk.
    platform::DurableFileWriter file;
    platform::FileError e = file.open(path);
    if (!e.failed())
        e = StreamPacket(packet, file);
    if (!e.failed())
        e = file.complete();
    if (!e.failed())
        e = file.replace();
    if (e.failed())
        throw StoreError(u"Cannot write file '%1': %2"_s.arg(QDir::toNativeSeparators(path), e.reason));
}

} // namespace store
