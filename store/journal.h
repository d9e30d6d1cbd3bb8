#pragma once

// The journal of committed changes. Tables only ever grow: a change appends
// row versions and change-log entries, sets state bits of older versions and
// moves the counter. A journal record holds exactly that for each table a
// command touched, so replaying the records onto the packet a data file
// holds gives back the tables of the last completed command, bit for bit.
//
// A journal file is a header followed by records, each framed by its length
// and a checksum; a torn last record is ignored. Checkpoint records say
// which content each data file has (or is about to have) at that point, so
// that a start can tell, per file, from which point on the records are still
// missing from it.

#include "store/packet.h"
#include "store/rowStore.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace store {

// The tables a journal covers, in the order their files are written.
enum JournalTable : quint8 { JournalEmp = 0, JournalExp = 1 };
constexpr size_t kJournalTables = 2;

// Identifies a data file's content: its size (-1: no file) and a hash.
struct FileStamp {
    qint64 size = -1;
    quint64 hash = 0;
    static FileStamp Missing() { return {}; }
    static FileStamp Of(QByteArrayView bytes);
    bool operator==(const FileStamp &) const = default;
};

// A FileStamp made piece by piece as the bytes go to the disk: the same
// stamp as FileStamp::Of of all of them at once.
class FileStamper {
public:
    FileStamper();
    void add(QByteArrayView bytes);
    FileStamp stamp() const;

private:
    void block(const char *p);
    quint64 m_lanes[4];
    char m_carry[32] {};
    qsizetype m_carried = 0; // bytes in m_carry, short of a block
    qint64 m_size = 0;
};

// What one table gained since an earlier point.
struct TableDelta {
    quint32 baseRows = 0; // stored row versions at the earlier point
    quint32 baseLog = 0; // change-log entries at the earlier point
    std::vector<std::pair<quint32, quint8>> states; // row number (up to baseRows), its new state
    std::vector<PacketRow> rows; // appended row versions
    std::vector<ChangeLogEntry> log; // appended change-log entries
    qint64 counter = 1; // the counter afterwards
    bool empty() const { return states.empty() && rows.empty() && log.empty(); }
};

struct JournalRecord {
    enum Kind : quint8 { Checkpoint = 1, Change = 2 };
    Kind kind = Change;
    std::array<FileStamp, kJournalTables> stamps; // Checkpoint
    std::vector<std::pair<JournalTable, TableDelta>> changes; // Change
};

// The header every journal file starts with.
QByteArray JournalHeader();
// One record, framed for appending.
QByteArray EncodeJournalRecord(const JournalRecord &record);

// What a journal file holds. Records are framed by length and checksum; a
// frame that fails either check is a torn tail when nothing whole follows it
// (a crash cut the last append short, or the disk left zeros where its data
// did not arrive), and damage when more follows: the records after damage
// may be whole, but they continue a record that is lost.
struct JournalContents {
    bool readable = false; // the header and the first checkpoint are whole
    std::vector<JournalRecord> records; // every whole record, in file order
    // The first record after each damaged stretch: records[i] for i in
    // damagedBefore follows a stretch that could not be read.
    std::vector<size_t> damagedBefore;
    qint64 validSize = 0; // bytes up to the end of the last whole record before any damage
    bool tornTail = false; // bytes after the last whole record were dropped
    bool damaged() const { return !damagedBefore.empty(); }
    // Nothing whole at all: a journal cut short as it was being created,
    // which cannot hold a change.
    bool holdsNothing = false;
    // Decoding the records would take memory out of proportion to the file.
    bool tooLarge = false;
    // How many damaged stretches lie between records[from] and records[to].
    size_t damageBetween(size_t from, size_t to) const;
};
// The memory the records of a journal may take, as for the data files: ten
// times its bytes, plus a few megabytes for small journals.
quint64 JournalMemoryBound(qint64 journalSize);
JournalContents ReadJournal(QByteArrayView bytes);

// Applies a delta to the packet of the same table; throws StoreError when
// the delta does not continue this packet.
void ApplyDelta(Packet &packet, const TableDelta &delta);
// The same for a packet whose rows are packed apart.
void ApplyDelta(Packet &packet, RowStore &rows, const TableDelta &delta);

// One delta that does what `later` does after `earlier` (which it extends).
void MergeDelta(TableDelta &earlier, const TableDelta &later);

} // namespace store
