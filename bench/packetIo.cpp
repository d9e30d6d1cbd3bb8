// Data file speed: period files of 100,000 and 1,000,000 row versions as
// years of edits leave them, written, parsed, and for scale plainly read
// from disk.
#include "benchData.h"
#include "store/packetReader.h"
#include "store/packetWriter.h"

#include "platform/codePage.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "ratioReporter.h"

#include <benchmark/benchmark.h>

#include <map>

using namespace store;

namespace {

// The period file of about `versions` row versions as years of edits leave
// it, made once a size.
const Packet &Periods(int versions)
{
    // One packet per size, kept for the whole run, so the costly build happens once per size
    // however many benchmarks and repetitions use it; std::map never moves its nodes on insertion,
    // so the returned reference stays valid.
    static std::map<int, Packet> packets;
    auto it = packets.find(versions);
    if (it == packets.end()) {
        const auto layout = bench::Layout::Scattered;
        // Only the period part (exp) of the made store is kept; the same layout shapes both the
        // employees and the store.
        it = packets.emplace(versions, bench::MakeStore(bench::EmployeesFor(versions, layout), layout).exp)
                 .first;
    }
    return it->second;
}

const QByteArray &PeriodBytes(int versions)
{
    // The written form of that same packet, cached the same way: the input for the parsing
    // benchmark and the size every byte rate is measured against.
    static std::map<int, QByteArray> bytes;
    auto it = bytes.find(versions);
    if (it == bytes.end())
        it = bytes.emplace(versions, WritePacket(Periods(versions))).first;
    return it->second;
}

void BM_WritePacket(benchmark::State &state)
{
    const int versions = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(WritePacket(Periods(versions)));
    state.SetBytesProcessed(state.iterations() * PeriodBytes(versions).size());
}
BENCHMARK(BM_WritePacket)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadPacket(benchmark::State &state)
{
    const int versions = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPacket(PeriodBytes(versions)));
    state.SetBytesProcessed(state.iterations() * PeriodBytes(versions).size());
}
BENCHMARK(BM_ReadPacket)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_WriteAndReadPacketFile(benchmark::State &state)
{
    const int versions = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Experience_v2.xml"));
    for (auto _ : state) {
        // The file is rewritten and read back every iteration, going through the disk both ways.
        WritePacketFile(path, Periods(versions));
        benchmark::DoNotOptimize(ReadPacketFile(path));
    }
    // Twice the file's size, as each iteration both writes and reads it.
    state.SetBytesProcessed(state.iterations() * PeriodBytes(versions).size() * 2);
}
BENCHMARK(BM_WriteAndReadPacketFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The floor: the same bytes read into memory without parsing.
void BM_ReadFileBytes(benchmark::State &state)
{
    const int versions = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Experience_v2.xml"));
    {
        QFile f(path);
        // The sample is written once, before the timed loop; if it cannot be written the benchmark
        // is skipped rather than timing reads of a missing file.
        if (!f.open(QIODevice::WriteOnly) || f.write(PeriodBytes(versions)) != PeriodBytes(versions).size()) {
            state.SkipWithError("cannot write the sample file");
            return;
        }
    }
    for (auto _ : state) {
        // The file is opened anew each iteration and closed when f leaves scope.
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the sample file");
            return;
        }
        benchmark::DoNotOptimize(f.readAll());
    }
    state.SetBytesProcessed(state.iterations() * PeriodBytes(versions).size());
}
BENCHMARK(BM_ReadFileBytes)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // No pairs are given, so only the table of the nine interleaved runs is printed.
    return RunAndPrintRatios(argc, argv, {});
}
