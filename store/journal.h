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

struct JournalContents {
    bool readable = false; // the header and the first checkpoint are whole
    std::vector<JournalRecord> records;
    qint64 validSize = 0; // bytes up to the end of the last whole record
    bool tornTail = false; // bytes after it were dropped
};
JournalContents ReadJournal(QByteArrayView bytes);

// Applies a delta to the packet of the same table; throws StoreError when
// the delta does not continue this packet.
void ApplyDelta(Packet &packet, const TableDelta &delta);
// The same for a packet whose rows are packed apart.
void ApplyDelta(Packet &packet, RowStore &rows, const TableDelta &delta);

} // namespace store
