// Feeds arbitrary bytes to the journal reader. The first byte is not part
// of the journal: when its low bit is clear, every whole frame gets its
// right checksum first, so that what is mutated is the records themselves
// rather than bytes a checksum throws away. Whatever the reader accepts
// must encode back to the same bytes, record by record; reading it may
// cost only a bounded multiple of the input; and its changes, applied as the
// start applies them to small tables in either form of their rows, must
// give the same rows in both, and tables that load and write back alike.
#include "store/journal.h"
#include "store/packetReader.h"
#include "store/storeError.h"
#include "store/uDM.h"

#include <QtEndian>

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// While the reader runs, the heap may grow by no more than the bound the
// start relies on (ten times the journal, plus a few megabytes for small
// ones), and for small inputs by no more than the costliest record allows:
// a null value, one byte in a record, is a variant of 32 bytes in a row, and
// counts reserve exactly; anything costlier, such as room taken on the word
// of a count, shows.
size_t HeapAllowed(qsizetype journalSize)
{
    return size_t(
        std::min<quint64>(store::JournalMemoryBound(journalSize), 40 * quint64(journalSize) + 64 * 1024));
}

// The most the heap held since the last reset, seen at every allocation.
size_t g_peak = 0;

void NoteAllocation(const volatile void *, size_t)
{
    g_peak = std::max(g_peak, __sanitizer_get_current_allocated_bytes());
}

void NoteFree(const volatile void *) { }

const char kEmployees[]
    = R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>)"
      R"(<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/><FIELD attrname="FName" fieldtype="string" WIDTH="50"/>)"
      R"(<FIELD attrname="LName" fieldtype="string" WIDTH="50"/><FIELD attrname="MName" fieldtype="string" WIDTH="50"/>)"
      R"(</FIELDS><PARAMS CHANGE_LOG="1 0 4 2 1 8" AUTOINCVALUE="2"/></METADATA><ROWDATA>)"
      R"(<ROW RowState="5" ID="1" FName="A" LName="B" MName="C"/><ROW RowState="12" ID="1" FName="A" LName="D" MName="C"/>)"
      R"(</ROWDATA></DATAPACKET>)";

const char kPeriods[]
    = R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>)"
      R"(<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/><FIELD attrname="Emp_ID" fieldtype="i4"/>)"
      R"(<FIELD attrname="PLACE" fieldtype="string" WIDTH="100"/><FIELD attrname="DATEBEG" fieldtype="date"/>)"
      R"(<FIELD attrname="DATEEND" fieldtype="date"/><FIELD attrname="TST" fieldtype="boolean"/>)"
      R"(<FIELD attrname="NST" fieldtype="boolean"/><FIELD attrname="STS" fieldtype="boolean"/>)"
      R"(<FIELD attrname="CHK" fieldtype="boolean"/></FIELDS><PARAMS CHANGE_LOG="1 0 4" AUTOINCVALUE="2"/></METADATA>)"
      R"(<ROWDATA><ROW RowState="4" ID="1" Emp_ID="1" PLACE="P" DATEBEG="20050301" TST="TRUE" NST="FALSE" STS="TRUE" CHK="TRUE"/>)"
      R"(</ROWDATA></DATAPACKET>)";

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The same checksum as the journal's frames (CRC-32, reflected).
quint32 Checksum(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// Frames: a length, a checksum, the payload.
void SetChecksums(QByteArray &journal)
{
    qsizetype pos = store::JournalHeader().size();
    while (journal.size() - pos >= 8) {
        const quint32 length = qFromLittleEndian<quint32>(journal.constData() + pos);
        if (journal.size() - pos - 8 < qsizetype(length))
            break;
        qToLittleEndian(Checksum(QByteArrayView(journal).sliced(pos + 8, length)), journal.data() + pos + 4);
        pos += 8 + qsizetype(length);
    }
}

void CheckReencoding(const store::JournalContents &c, QByteArrayView journal)
{
    if (c.validSize < 0 || c.validSize > journal.size())
        Fail("the valid size lies outside the input");
    if (c.tornTail && c.damaged())
        Fail("a tail both torn and damaged");
    if (!c.damaged() && c.tornTail != (c.validSize < journal.size()))
        Fail("the torn tail disagrees with the valid size");
    if (c.holdsNothing && (!c.records.empty() || c.damaged()))
        Fail("a journal that holds nothing has records or damage");
    const QByteArray header = store::JournalHeader();
    const bool headed = journal.startsWith(header);
    if (!headed && !c.damaged() && !c.records.empty())
        Fail("records read from a journal without its header, and no damage told");
    // Records follow one another; after a damaged stretch the next one
    // stands further on, where the reader found it whole again.
    qsizetype pos = headed ? header.size() : 0;
    for (size_t i = 0; i < c.records.size(); ++i) {
        const QByteArray encoded = store::EncodeJournalRecord(c.records[i]);
        const bool afterDamage
            = std::find(c.damagedBefore.begin(), c.damagedBefore.end(), i) != c.damagedBefore.end();
        const qsizetype at = afterDamage ? journal.indexOf(encoded, pos) : pos;
        if (at < 0 || journal.size() - at < encoded.size() || journal.sliced(at, encoded.size()) != encoded) {
            std::fprintf(stderr, "record at byte %lld encodes to other bytes\n", static_cast<long long>(at));
            std::abort();
        }
        pos = at + encoded.size();
        if (!c.damaged() && pos > c.validSize)
            Fail("a record beyond the valid size");
    }
    if (!c.damaged() && pos != c.validSize && !c.records.empty())
        Fail("the valid size is not the end of the last record");
}

// One table's packet with its rows in a list, and the same with them packed.
struct Target {
    store::Packet plain;
    store::RowStore rows; // before `packed`, which is read into it
    store::Packet packed;
    bool broken = false; // a delta did not fit: the start would stop here

    explicit Target(const char *file)
        : plain(store::ReadPacket(QByteArrayView(file)))
        , packed(store::ReadPacket(QByteArrayView(file), &rows))
    {
    }

    void apply(const store::TableDelta &delta)
    {
        if (broken)
            return;
        bool plainFailed = false;
        bool packedFailed = false;
        try {
            store::ApplyDelta(plain, delta);
        } catch (const store::StoreError &) {
            plainFailed = true;
        }
        try {
            store::ApplyDelta(packed, rows, delta);
        } catch (const store::StoreError &) {
            packedFailed = true;
        }
        if (plainFailed != packedFailed)
            Fail("a delta fits one form of the rows and not the other");
        broken = plainFailed;
        if (broken)
            return;
        if (rows.size() != plain.rows.size() || packed.changeLog != plain.changeLog
            || packed.autoIncValue != plain.autoIncValue)
            Fail("the two forms of the table differ after a delta");
        for (size_t r = 0; r < rows.size(); ++r) {
            if (!(rows.packetRow(r) == plain.rows[r]))
                Fail("a row differs between the two forms after a delta");
        }
    }
};

// As the start opens and writes the replayed tables: either the load or
// the writing fails cleanly (a value no file can hold fails the start), or
// the table writes bytes that load back into the same bytes.
void LoadAndWriteBack(store::Table &table, Target &t)
{
    QByteArray bytes;
    try {
        table.loadPacked(std::move(t.packed), std::move(t.rows));
        bytes = table.toBytes();
    } catch (const store::StoreError &) {
        if (table.active())
            table.close();
        return;
    }
    table.loadFromPacket(store::ReadPacket(bytes));
    if (table.toBytes() != bytes) {
        std::fprintf(stderr, "table changed on the way through the file:\n%s\n", bytes.constData());
        std::abort();
    }
    table.close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray journal(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if ((data[0] & 1) == 0)
        SetChecksums(journal);

    const size_t before = __sanitizer_get_current_allocated_bytes();
    g_peak = before;
    const store::JournalContents contents = store::ReadJournal(journal);
    const size_t grown = g_peak - before;
    if (grown > HeapAllowed(journal.size())) {
        std::fprintf(stderr, "reading a journal of %lld bytes took %zu bytes more of the heap\n",
            static_cast<long long>(journal.size()), grown);
        std::abort();
    }
    CheckReencoding(contents, journal);

    std::array<Target, store::kJournalTables> targets { Target(kEmployees), Target(kPeriods) };
    for (const store::JournalRecord &record : contents.records) {
        for (const auto &[table, delta] : record.changes)
            targets[table].apply(delta);
    }
    static store::Tdm dm;
    LoadAndWriteBack(dm.Emp, targets[store::JournalEmp]);
    LoadAndWriteBack(dm.Exp, targets[store::JournalExp]);
    return 0;
}
