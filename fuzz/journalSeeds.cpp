// Writes journals as the program writes them into the folder named on the
// command line, one file each, for fuzz_journal to start from: a header
// with its first checkpoint, changes of either table and of both at once
// with every kind of value, a later checkpoint, a torn last record and a
// damaged checksum. Each file starts with the byte fuzz_journal reads
// first (0: checksums set right by the target, 1: taken as they are).
#include "store/journal.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <initializer_list>

using namespace store;

namespace {

JournalRecord Checkpoint(qint64 employees, qint64 periods)
{
    JournalRecord r;
    r.kind = JournalRecord::Checkpoint;
    r.stamps
        = { FileStamp { employees, quint64(employees) * 31 }, FileStamp { periods, quint64(periods) * 17 } };
    return r;
}

JournalRecord Change(std::initializer_list<std::pair<JournalTable, TableDelta>> changes)
{
    JournalRecord r;
    r.kind = JournalRecord::Change;
    r.changes.assign(changes.begin(), changes.end());
    return r;
}

// A delta onto a table of `base` rows and as many change-log entries.
TableDelta Delta(quint32 base, std::vector<std::pair<quint32, quint8>> states, std::vector<PacketRow> rows,
    std::vector<ChangeLogEntry> log)
{
    TableDelta d;
    d.baseRows = base;
    d.baseLog = base;
    d.states = std::move(states);
    d.rows = std::move(rows);
    d.log = std::move(log);
    d.counter = 3;
    return d;
}

// A new employee (row 3 after the two of the target's employee table).
TableDelta NewEmployee()
{
    return Delta(2, {},
        { { RowInserted, { qint64(2), QByteArray("Anna"), QByteArray("Petrova"), PacketValue() } } },
        { { 3, 0, 4 } });
}

// The period of the target's period table edited and a second one added.
TableDelta EditedPeriods()
{
    return Delta(1, { { 1, quint8(RowInserted | RowSuperseded) } },
        { { RowInserted | RowModified,
              { qint64(1), qint64(1), QByteArray("Place &<>\"'\\"), PacketDate { 38412 },
                  PacketDate { 40000 }, true, false, true, true } },
            { RowInserted,
                { qint64(2), qint64(2147483647), QByteArray(), PacketDate { -1 }, PacketValue(), false, false,
                    false, PacketValue() } } },
        { { 2, 1, 8 }, { 3, 0, 4 } });
}

// The employee deleted.
TableDelta DeletedEmployee()
{
    return Delta(3, { { 3, quint8(RowInserted | RowDeleted) } }, {}, { { 3, 0, 2 } });
}

QByteArray Journal(std::initializer_list<JournalRecord> records)
{
    QByteArray bytes = JournalHeader();
    for (const JournalRecord &r : records)
        bytes += EncodeJournalRecord(r);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir))
        return 1;
    const QByteArray full = Journal({ Checkpoint(500, 900), Change({ { JournalEmp, NewEmployee() } }),
        Change({ { JournalExp, EditedPeriods() }, { JournalEmp, DeletedEmployee() } }), Checkpoint(510, 1200),
        Change({}) });
    QByteArray damaged = full;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x40);
    const std::pair<const char *, QByteArray> seeds[] = {
        { "header", '\0' + JournalHeader() },
        { "checkpoint", '\0' + Journal({ Checkpoint(-1, -1) }) },
        { "employee", '\0' + Journal({ Checkpoint(500, 900), Change({ { JournalEmp, NewEmployee() } }) }) },
        { "periods", '\0' + Journal({ Checkpoint(500, 900), Change({ { JournalExp, EditedPeriods() } }) }) },
        { "full", '\0' + full },
        { "torn", '\0' + full.chopped(5) },
        { "damaged", '\1' + damaged },
    };
    for (const auto &[name, bytes] : seeds) {
        QFile f(dir + u'/' + QString::fromLatin1(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}
