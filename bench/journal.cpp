// What it costs to make one change durable: the journal append of a period
// marked or unmarked, on a store of 1,000 and of 100,000 period row
// versions. It should not depend on the size of the data files; the bare
// append-and-flush of the same number of bytes is shown beside it.

#include "store/journal.h"
#include "benchData.h"
#include "platform/durableFile.h"
#include "store/packetReader.h"
#include "store/startup.h"
#include "store/uDM.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include "ratioReporter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

void BM_DurableChange(benchmark::State &state)
{
    Folder folder(int(state.range(0)));
    store::Tdm dm;
    if (!store::StartStore(dm, folder.dir.path()).ok()) {
        state.SkipWithError("the store did not open");
        return;
    }
    dm.Emp.first();
    bool mark = true;
    for (auto _ : state) {
        dm.Exp.edit();
        dm.Exp.fieldByName(u"CHK").setAsBoolean(mark);
        dm.Exp.post(); // returns once the journal record is on the disk
        mark = !mark;
    }
    state.counters["periods"] = double(state.range(0));
    dm.CloseDB();
}
BENCHMARK(BM_DurableChange)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same kind of append (about one record's bytes) and its flush alone.
void BM_AppendAndFlushOnly(benchmark::State &state)
{
    QTemporaryDir dir;
    platform::DurableAppendFile file;
    file.open(dir.path() + u"/append"_s, 0);
    const QByteArray record(120, 'x');
    for (auto _ : state)
        file.append(record);
}
BENCHMARK(BM_AppendAndFlushOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The period table of 100,000 row versions after one change, open as the
// program has it.
struct ChangedStore {
    Folder folder { 100000 };
    QString target = folder.dir.path() + u"/BASE/Experience_v2.xml"_s;
    store::Tdm dm;
    bool ok = false;
    ChangedStore()
    {
        if (!store::StartStore(dm, folder.dir.path()).ok())
            return;
        dm.Emp.first();
        dm.Exp.edit();
        dm.Exp.fieldByName(u"CHK").setAsBoolean(true);
        dm.Exp.post();
        ok = true;
    }
    ~ChangedStore() { dm.CloseDB(); }
    bool usable(benchmark::State &state) const
    {
        if (!ok)
            state.SkipWithError("the store did not open");
        return ok;
    }
};

// Saving the period table after one change at 100,000 row versions: the
// bytes made from the table and streamed durably into the file, each piece
// written while the next is made and hashed on its way (the close's stamp
// of the file costs as much), against writing the same bytes, flushing and
// renaming them and nothing else.
void BM_SaveAfterOneChange(benchmark::State &state)
{
    ChangedStore s;
    if (!s.usable(state))
        return;
    quint64 stamps = 0;
    const store::PieceObserver stamp
        = [&](QByteArrayView piece) { stamps += store::FileStamp::Of(piece).hash; };
    qint64 bytes = 0;
    for (auto _ : state) {
        platform::DurableFileWriter file;
        platform::FileError e = file.open(s.target);
        if (!e.failed())
            e = s.dm.Exp.writeTo(file, stamp);
        if (!e.failed())
            e = file.complete();
        if (!e.failed())
            e = file.replace();
        if (e.failed())
            state.SkipWithError("write failed");
        bytes = file.size();
    }
    benchmark::DoNotOptimize(stamps);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SaveAfterOneChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same save as the whole file made first, stamped and then written.
void BM_SaveWholeAfterOneChange(benchmark::State &state)
{
    ChangedStore s;
    if (!s.usable(state))
        return;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray file = s.dm.Exp.toBytes();
        benchmark::DoNotOptimize(store::FileStamp::Of(file));
        if (platform::WriteFileDurably(s.target, file).failed())
            state.SkipWithError("write failed");
        bytes = file.size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SaveWholeAfterOneChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of that save apart: making the bytes, and putting them in
// place durably.
void BM_SaveBytesOnly(benchmark::State &state)
{
    ChangedStore s;
    if (!s.usable(state))
        return;
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = s.dm.Exp.toBytes().size();
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SaveBytesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// A period file of 100,000 row versions and its bytes, to write again.
struct PeriodFile {
    Folder folder { 100000 };
    QString target = folder.dir.path() + u"/BASE/Experience_v2.xml"_s;
    QByteArray bytes;
    PeriodFile()
    {
        QFile source(target);
        source.open(QIODevice::ReadOnly);
        bytes = source.readAll();
    }
};

void BM_DurableWriteOnly(benchmark::State &state)
{
    const PeriodFile f;
    const QString &target = f.target;
    const QByteArray &bytes = f.bytes;
    for (auto _ : state) {
        if (platform::WriteFileDurably(target, bytes).failed())
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DurableWriteOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteSyncRename(benchmark::State &state)
{
    const PeriodFile f;
    const QString &target = f.target;
    const QByteArray &bytes = f.bytes;
    const QByteArray temp = QFile::encodeName(target + u".plain"_s);
    const QByteArray final = QFile::encodeName(target);
    for (auto _ : state) {
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fdatasync(fd) != 0)
            state.SkipWithError("write failed");
        ::close(fd);
        ::rename(temp.constData(), final.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_PlainWriteSyncRename)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunAndPrintRatios(argc, argv,
        { { "BM_DurableChange/1000", "BM_DurableChange/100000" },
            { "BM_AppendAndFlushOnly", "BM_DurableChange/100000" },
            { "BM_PlainWriteSyncRename", "BM_SaveAfterOneChange" },
            { "BM_PlainWriteSyncRename", "BM_SaveWholeAfterOneChange" },
            { "BM_PlainWriteSyncRename", "BM_DurableWriteOnly" } });
}
