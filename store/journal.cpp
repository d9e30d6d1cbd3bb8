/*
 * Encodes and decodes the journal. A journal is a fixed header followed by frames, each holding a
 * little-endian length, a checksum and a payload. The payload is either a checkpoint of data-file
 * stamps or a change holding one delta per table. Writer and Reader handle the byte layout.
 * ReadJournal walks the frames, skips over damage by trying every later offset for a whole frame,
 * and caps the memory and checksum work a file can cause. FileStamper computes the size-and-hash
 * stamps a checkpoint records, and MergeDelta and ApplyDelta combine deltas and replay them onto a
 * table's packet, whether its rows are plain or packed.
 */
#include "store/journal.h"

#include "store/storeError.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace store {

namespace {

// JournalHeader writes this at the start of a journal, and ReadJournal compares a file's start
// with it.
constexpr char kMagic[8] = { 'T', 'R', 'V', 'K', 'J', 'N', 'L', '1' };
// A record larger than this is damage, not data: no command changes that much.
constexpr quint32 kMaxRecord = 1u << 30;
// What the allocator adds to each block, counted against the budget.
constexpr quint64 kAllocationOverhead = 32;

// One byte written before each value says which alternative follows. These numbers are part of the
// file format.
enum ValueTag : quint8 { TagNull = 0, TagInteger = 1, TagBoolean = 2, TagDate = 3, TagBytes = 4 };

quint32 Crc32(QByteArrayView bytes)
{
    // The lookup table is built once, on the first call, and every later call shares it. Each byte
    // then costs one lookup instead of eight bit steps.
    static const auto table = [] {
        std::array<quint32, 256> t {};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : bytes)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

class Writer {
public:
    QByteArray out;
    // Every number is written little-endian, whatever the host's byte order, so a journal reads
    // the same on any machine.
    template <typename T> void put(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        out.append(b, sizeof(T));
    }
    // A byte string is written as a 32-bit length followed by the bytes, with no terminator.
    void bytes(QByteArrayView b)
    {
        put<quint32>(quint32(b.size()));
        out.append(b);
    }
    // The monostate case falls to the last branch and is written as the tag alone.
    void value(const PacketValue &v)
    {
        if (const auto *i = std::get_if<qint64>(&v)) {
            put<quint8>(TagInteger);
            put<qint64>(*i);
        } else if (const auto *b = std::get_if<bool>(&v)) {
            put<quint8>(TagBoolean);
            put<quint8>(*b ? 1 : 0);
        } else if (const auto *d = std::get_if<PacketDate>(&v)) {
            put<quint8>(TagDate);
            put<qint32>(d->day);
        } else if (const auto *t = std::get_if<QByteArray>(&v)) {
            put<quint8>(TagBytes);
            bytes(*t);
        } else {
            put<quint8>(TagNull);
        }
    }
};

// Thrown when decoding would take more memory than the journal may.
struct OverBudget { };

// Reads what Writer wrote; any read past the end throws. Every allocation
// the decoded record makes is charged to the budget before it is made.
class Reader {
public:
    Reader(QByteArrayView in, quint64 &budget)
        : m_in(in)
        , m_budget(budget)
    {
    }
    // The budget is held by reference and shared across every record of one read, so it shrinks as
    // the whole journal decodes, not per record.
    void charge(quint64 bytes)
    {
        if (bytes > m_budget)
            throw OverBudget {};
        m_budget -= bytes;
    }
    template <typename T> T get()
    {
        need(sizeof(T));
        const T v = qFromLittleEndian<T>(m_in.data() + m_pos);
        m_pos += sizeof(T);
        return v;
    }
    QByteArray bytes()
    {
        const quint32 n = get<quint32>();
        // The length is checked against the bytes left before anything is allocated. An empty
        // string is not charged.
        need(n);
        if (n > 0)
            charge(quint64(n) + kAllocationOverhead);
        QByteArray b(m_in.data() + m_pos, qsizetype(n));
        m_pos += n;
        return b;
    }
    // A count of items of at least minSize bytes each that must still fit.
    quint32 count(qsizetype minSize)
    {
        const quint32 n = get<quint32>();
        // Checking that n items of minSize still fit stops a damaged count from reserving huge
        // vectors. With minSize 5 and n of 1,000,000, at least 5,000,000 bytes must remain.
        need(qsizetype(n) * minSize);
        return n;
    }
    // A count as above, with room for that many items charged and reserved.
    template <typename Items> quint32 sized(Items &items, qsizetype minSize)
    {
        const quint32 n = count(minSize);
        if (n > 0) {
            // The charge covers the reserved capacity of n elements plus one allocation's
            // overhead.
            charge(quint64(n) * sizeof(typename Items::value_type) + kAllocationOverhead);
            items.reserve(n);
        }
        return n;
    }
    PacketValue value()
    {
        switch (get<quint8>()) {
        case TagNull:
            return {};
        case TagInteger:
            return get<qint64>();
        case TagBoolean: {
            // Written as 0 or 1; anything else would not write back the same.
            const quint8 b = get<quint8>();
            if (b > 1)
                throw StoreError(u"boolean out of range"_s);
            return b != 0;
        }
        case TagDate:
            return PacketDate { get<qint32>() };
        case TagBytes:
            return bytes();
        default:
            throw StoreError(u"unknown value tag"_s);
        }
    }
    // A record must be consumed exactly, and ParsePayload uses this to reject leftovers.
    bool atEnd() const { return m_pos == m_in.size(); }

private:
    void need(qsizetype n) const
    {
        // Both a negative size and one beyond the remaining bytes are treated as damage.
        if (n < 0 || m_in.size() - m_pos < n)
            throw StoreError(u"record ends early"_s);
    }
    QByteArrayView m_in;
    qsizetype m_pos = 0;
    quint64 &m_budget;
};

// The layout starts with a kind byte. A checkpoint then holds a size and hash for each stamp. A
// change holds a one-byte table count and, for each table, its index, its base row and log counts,
// the states as row and state pairs, the appended rows with their values, the log entries as three
// 32-bit numbers, and the counter.
QByteArray Payload(const JournalRecord &record)
{
    Writer w;
    w.put<quint8>(record.kind);
    if (record.kind == JournalRecord::Checkpoint) {
        for (const FileStamp &s : record.stamps) {
            w.put<qint64>(s.size);
            w.put<quint64>(s.hash);
        }
        return w.out;
    }
    // The table count is a single byte, which ParsePayload checks against kJournalTables.
    w.put<quint8>(quint8(record.changes.size()));
    for (const auto &[table, d] : record.changes) {
        w.put<quint8>(table);
        w.put<quint32>(d.baseRows);
        w.put<quint32>(d.baseLog);
        w.put<quint32>(quint32(d.states.size()));
        for (const auto &[row, state] : d.states) {
            w.put<quint32>(row);
            w.put<quint8>(state);
        }
        w.put<quint32>(quint32(d.rows.size()));
        for (const PacketRow &r : d.rows) {
            w.put<quint8>(r.state);
            w.put<quint32>(quint32(r.values.size()));
            for (const PacketValue &v : r.values)
                w.value(v);
        }
        w.put<quint32>(quint32(d.log.size()));
        for (const ChangeLogEntry &e : d.log) {
            w.put<quint32>(e.row);
            w.put<quint32>(e.replaced);
            w.put<quint32>(e.kind);
        }
        w.put<qint64>(d.counter);
    }
    return w.out;
}

JournalRecord ParsePayload(QByteArrayView payload, quint64 &budget)
{
    Reader r(payload, budget);
    JournalRecord record;
    const quint8 kind = r.get<quint8>();
    if (kind == JournalRecord::Checkpoint) {
        record.kind = JournalRecord::Checkpoint;
        for (FileStamp &s : record.stamps) {
            s.size = r.get<qint64>();
            s.hash = r.get<quint64>();
        }
    } else if (kind == JournalRecord::Change) {
        record.kind = JournalRecord::Change;
        const quint8 tables = r.get<quint8>();
        // No command journals a change of nothing.
        if (tables == 0 || tables > kJournalTables)
            throw StoreError(u"wrong number of tables"_s);
        // Room for the table list is charged before it is reserved, like every other allocation in
        // decoding.
        r.charge(sizeof(record.changes[0]) * tables + kAllocationOverhead);
        record.changes.reserve(tables);
        for (quint8 t = 0; t < tables; ++t) {
            const quint8 table = r.get<quint8>();
            if (table >= kJournalTables)
                throw StoreError(u"unknown table"_s);
            TableDelta d;
            d.baseRows = r.get<quint32>();
            d.baseLog = r.get<quint32>();
            // The minimum sizes follow the layout. A state entry is a 4-byte row plus a 1-byte
            // state. A row is at least its state byte and 4-byte value count. A value is at least
            // its tag. A log entry is three 32-bit numbers.
            for (quint32 n = r.sized(d.states, 5); n > 0; --n) {
                const quint32 row = r.get<quint32>();
                d.states.emplace_back(row, r.get<quint8>());
            }
            for (quint32 n = r.sized(d.rows, 5); n > 0; --n) {
                PacketRow row;
                row.state = r.get<quint8>();
                for (quint32 v = r.sized(row.values, 1); v > 0; --v)
                    row.values.push_back(r.value());
                d.rows.push_back(std::move(row));
            }
            for (quint32 n = r.sized(d.log, 12); n > 0; --n) {
                ChangeLogEntry e;
                e.row = r.get<quint32>();
                e.replaced = r.get<quint32>();
                e.kind = r.get<quint32>();
                d.log.push_back(e);
            }
            d.counter = r.get<qint64>();
            record.changes.emplace_back(JournalTable(table), std::move(d));
        }
    } else {
        throw StoreError(u"unknown record kind"_s);
    }
    // Trailing bytes mark the record as damaged, so a payload is accepted only when it decodes to
    // exactly what Payload would write.
    if (!r.atEnd())
        throw StoreError(u"record has trailing bytes"_s);
    return record;
}

// A whole record framed at pos: its length, checksum and contents hold.
struct Frame {
    qsizetype end = 0; // where the frame claims to end, maybe past the bytes
    std::optional<JournalRecord> record; // when whole
};

// What reading may still spend: memory for the records, and bytes to
// checksum (a search for whole records after damage checks each offset;
// held to a multiple of the file, a hostile file cannot make the start crawl).
struct Budget {
    quint64 memory = 0;
    qint64 checksummed = 0;
};

Frame FrameAt(QByteArrayView bytes, qsizetype pos, Budget &budget)
{
    Frame f;
    // Fewer than 8 bytes cannot hold a header. The end is set past any file, so callers treat this
    // frame as running off the end.
    if (bytes.size() - pos < 8) {
        f.end = std::numeric_limits<qsizetype>::max();
        return f;
    }
    const quint32 length = qFromLittleEndian<quint32>(bytes.data() + pos);
    const quint32 crc = qFromLittleEndian<quint32>(bytes.data() + pos + 4);
    f.end = pos + 8 + qsizetype(length);
    // A zero length, an oversized length or one running past the bytes yields no record, while end
    // still reports where the frame claimed to end.
    if (length == 0 || length > kMaxRecord || f.end > bytes.size())
        return f;
    const QByteArrayView payload = bytes.sliced(pos + 8, length);
    // The kind byte first: a search for the next record then computes few checksums.
    if (quint8(payload[0]) != JournalRecord::Checkpoint && quint8(payload[0]) != JournalRecord::Change)
        return f;
    // Once the checksum allowance is used up, frames count as not whole, so a long search after
    // damage stops finding records instead of scanning without limit.
    if (budget.checksummed < qint64(length))
        return f;
    budget.checksummed -= length;
    if (Crc32(payload) != crc)
        return f;
    // Decoding errors only make the frame not whole. OverBudget is not caught here, and it ends
    // the whole read in ReadJournal.
    try {
        f.record = ParsePayload(payload, budget.memory);
    } catch (const StoreError &) {
    }
    return f;
}

} // namespace

size_t JournalContents::damageBetween(size_t from, size_t to) const
{
    // damagedBefore holds record indices where damage came before that record. This counts the
    // marks after from, up to and including to. With marks {0, 3}, damageBetween(0, 3) is 1.
    return size_t(std::count_if(
        damagedBefore.begin(), damagedBefore.end(), [&](size_t d) { return d > from && d <= to; }));
}

quint64 JournalMemoryBound(qint64 journalSize)
{
    // The bound is ten times the file plus 16 MiB, so a 4 MiB journal may use up to 56 MiB. A
    // negative size counts as 0.
    return 10 * quint64(std::max<qint64>(journalSize, 0)) + (16u << 20);
}

namespace {

// Four independent lanes of multiply-and-rotate keep the stamp near memory
// speed; it tells contents apart, it is no defence against forgery.
constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ull;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4Full;

quint64 StampRound(quint64 acc, quint64 in)
{
    // Each round adds the input times one constant, rotates left by 31 bits and multiplies by the
    // other constant.
    acc += in * kPrime2;
    acc = (acc << 31) | (acc >> 33);
    return acc * kPrime1;
}

} // namespace

// Each of the four lanes starts from its own seed.
FileStamper::FileStamper()
    : m_lanes { kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1 }
{
}

// Consumes exactly 32 bytes, taking eight little-endian bytes for each lane in turn.
void FileStamper::block(const char *p)
{
    for (quint64 &lane : m_lanes) {
        lane = StampRound(lane, qFromLittleEndian<quint64>(p));
        p += 8;
    }
}

void FileStamper::add(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    // The size counts every byte added, including those still waiting in the carry buffer.
    m_size += left;
    // A block begun by the last piece is finished first.
    if (m_carried > 0) {
        // Example: after a 40-byte piece, one block is done and 8 bytes are carried. A following
        // 30-byte piece takes 24 bytes to finish that block and carries the remaining 6.
        const qsizetype take = std::min<qsizetype>(32 - m_carried, left);
        std::memcpy(m_carry + m_carried, p, size_t(take));
        m_carried += take;
        p += take;
        left -= take;
        if (m_carried < 32)
            return;
        block(m_carry);
        m_carried = 0;
    }
    for (; left >= 32; left -= 32, p += 32)
        block(p);
    // Fewer than 32 bytes remain here. They wait for the next piece or for stamp.
    std::memcpy(m_carry, p, size_t(left));
    m_carried = left;
}

FileStamp FileStamper::stamp() const
{
    const quint64 *l = m_lanes;
    // The four lanes are rotated by different amounts and summed into one value.
    quint64 h = ((l[0] << 1) | (l[0] >> 63)) + ((l[1] << 7) | (l[1] >> 57)) + ((l[2] << 12) | (l[2] >> 52))
        + ((l[3] << 18) | (l[3] >> 46));
    // Bytes short of a full block are folded in one at a time. Because of the carry buffer, the
    // result does not depend on how the input was split into pieces.
    for (qsizetype i = 0; i < m_carried; ++i)
        h = StampRound(h, quint8(m_carry[i]));
    // Mixes in the total size, then shifts and multiplies to spread the state over the result.
    // stamp leaves the stamper unchanged, so more bytes can still be added afterwards.
    h ^= quint64(m_size);
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    return { m_size, h };
}

FileStamp FileStamp::Of(QByteArrayView bytes)
{
    FileStamper stamper;
    stamper.add(bytes);
    return stamper.stamp();
}

QByteArray JournalHeader()
{
    return QByteArray(kMagic, sizeof kMagic);
}

QByteArray EncodeJournalRecord(const JournalRecord &record)
{
    const QByteArray payload = Payload(record);
    Writer w;
    // A frame is the payload's length, the checksum of the payload alone, and then the payload, so
    // a reader can check a record before decoding it.
    w.put<quint32>(quint32(payload.size()));
    w.put<quint32>(Crc32(payload));
    w.out.append(payload);
    return w.out;
}

JournalContents ReadJournal(QByteArrayView bytes)
{
    JournalContents c;
    // The memory allowed is the bound minus the file's own size, and checksumming may cover 64
    // times the file plus 64 MiB. For a 1 MiB file, that is 25 MiB of memory and 128 MiB of
    // checksummed bytes.
    Budget budget { JournalMemoryBound(bytes.size()) - quint64(bytes.size()),
        64 * bytes.size() + (64 << 20) };
    const auto magic = QByteArrayView(kMagic, sizeof kMagic);
    qsizetype pos = sizeof kMagic;
    if (!bytes.startsWith(magic)) {
        // Created, but cut short before its header was whole.
        if (magic.startsWith(bytes)) {
            c.holdsNothing = true;
            c.tornTail = !bytes.isEmpty();
            return c;
        }
        // A file with any other start is damaged from the first byte. Damage is marked before
        // record 0, and the scan starts at offset 0.
        c.damagedBefore.push_back(0);
        pos = 0;
    }
    // validSize tracks the end of the last record read before any damage, starting right after the
    // header.
    c.validSize = pos;
    const auto isZeros = [&](qsizetype from) {
        return std::all_of(bytes.begin() + from, bytes.end(), [](char b) { return b == 0; });
    };
    try {
        while (pos < bytes.size()) {
            Frame f = FrameAt(bytes, pos, budget);
            if (f.record) {
                c.records.push_back(std::move(*f.record));
                pos = f.end;
                // Once damage has been found, later records are still collected but no longer
                // extend validSize.
                if (!c.damaged())
                    c.validSize = pos;
                continue;
            }
            // A frame that fails: look for the next whole one after it.
            qsizetype next = -1;
            // Each later offset is tried as a frame start. A frame needs its 8-byte header plus at
            // least one payload byte, hence the condition q + 8 < size.
            for (qsizetype q = pos + 1; q + 8 < bytes.size(); ++q) {
                Frame g = FrameAt(bytes, q, budget);
                if (g.record) {
                    next = q;
                    break;
                }
            }
            // The failed frame counts as damage only if a whole frame follows, or if it claims to
            // end inside the file and the bytes from it onward are not all zero. A frame cut off
            // by the end of the file, or a zero-filled tail, is a torn tail and ends the read
            // without marking damage.
            const bool moreFollows = next >= 0 || (f.end < bytes.size() && !isZeros(pos));
            if (!moreFollows)
                break; // a torn tail
            // The mark is the number of records read before the damage, which is what
            // damageBetween counts.
            c.damagedBefore.push_back(c.records.size());
            if (next < 0)
                break;
            pos = next;
        }
    } catch (const OverBudget &) {
        // When the budget runs out, nothing that was read is kept and its memory is released. The
        // journal is reported only as too large.
        c.records.clear();
        c.records.shrink_to_fit();
        c.damagedBefore.clear();
        c.tooLarge = true;
        return c;
    }
    // A torn tail counts only in an undamaged journal: bytes after the last whole record that no
    // later record follows.
    c.tornTail = !c.damaged() && c.validSize < bytes.size();
    c.holdsNothing = c.records.empty() && !c.damaged();
    // Without its first checkpoint nothing says which files it extends.
    c.readable = !c.records.empty() && c.records.front().kind == JournalRecord::Checkpoint;
    return c;
}

void MergeDelta(TableDelta &earlier, const TableDelta &later)
{
    // A state set on a row the earlier delta appends goes into that row.
    for (const auto &[row, state] : later.states) {
        // Rows are numbered from 1, and the earlier delta's appended rows start at baseRows+1.
        // With baseRows 10 and two appended rows, a state for row 12 goes into rows[1].
        if (row > earlier.baseRows && row - earlier.baseRows <= earlier.rows.size()) {
            earlier.rows[row - earlier.baseRows - 1].state = state;
            continue;
        }
        // For any other row, the later state replaces the earlier entry for that row, or is added
        // if there is none.
        const auto same = std::find_if(earlier.states.begin(), earlier.states.end(),
            [row = row](const auto &s) { return s.first == row; });
        if (same != earlier.states.end())
            same->second = state;
        else
            earlier.states.emplace_back(row, state);
    }
    // Rows and log entries are appended after the earlier ones, and the later counter wins, as
    // replaying the two deltas in order would leave it.
    earlier.rows.insert(earlier.rows.end(), later.rows.begin(), later.rows.end());
    earlier.log.insert(earlier.log.end(), later.log.begin(), later.log.end());
    earlier.counter = later.counter;
}

namespace {

// The checks and steps of a delta, for rows kept in a packet or packed.
template <typename Rows> void Apply(Packet &packet, Rows &rows, const TableDelta &d)
{
    // A delta applies only to a table that is exactly where the delta was taken: the same row
    // count and the same change-log length.
    if (rows.count() != d.baseRows || packet.changeLog.size() != d.baseLog)
        throw StoreError(u"the journal does not continue this table"_s);
    for (const auto &[row, state] : d.states) {
        // State rows are 1-based and must lie among the rows that existed before the delta, since
        // the rows it appends carry their own state.
        if (row == 0 || row > d.baseRows)
            throw StoreError(u"the journal names a row the table does not have"_s);
        rows.setState(row - 1, state);
    }
    for (const PacketRow &r : d.rows) {
        if (r.values.size() != packet.columns.size())
            throw StoreError(u"the journal's row does not fit the table's columns"_s);
        rows.append(r);
    }
    const auto total = quint64(rows.count());
    for (const ChangeLogEntry &e : d.log) {
        // Log entries may name any row that exists after the appends. replaced may be 0, but not
        // past the new total.
        if (e.row == 0 || e.row > total || e.replaced > total)
            throw StoreError(u"the journal's change log names a row the table does not have"_s);
        packet.changeLog.push_back(e);
    }
    // The auto-increment counter is taken over only when the table has such a column.
    if (std::any_of(packet.columns.begin(), packet.columns.end(),
            [](const PacketColumn &c) { return c.isAutoInc(); }))
        packet.autoIncValue = d.counter;
}

// These adapters give Apply the same count, setState and append calls, whether the rows are plain
// or kept in a RowStore.
struct PacketRows {
    std::vector<PacketRow> &rows;
    size_t count() const { return rows.size(); }
    void setState(size_t i, quint8 s) { rows[i].state = s; }
    void append(const PacketRow &r) { rows.push_back(r); }
};

struct PackedRows {
    RowStore &rows;
    size_t count() const { return rows.size(); }
    void setState(size_t i, quint8 s) { rows.setState(i, s); }
    // A packed append takes the state and the values as separate arguments.
    void append(const PacketRow &r) { rows.append(r.state, r.values); }
};

} // namespace

void ApplyDelta(Packet &packet, const TableDelta &delta)
{
    PacketRows rows { packet.rows };
    Apply(packet, rows, delta);
}

void ApplyDelta(Packet &packet, RowStore &packed, const TableDelta &delta)
{
    PackedRows rows { packed };
    Apply(packet, rows, delta);
}

} // namespace store
