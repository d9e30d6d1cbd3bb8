// Peak memory of opening the store against the size of its files: a store of
// 100,000 period row versions, and a crafted period file of empty rows. Each
// opening runs in a child process of its own, whose peak resident size less
// the one it started with is what the opening cost.

#include "benchData.h"
#include "store/startup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long PeakKb()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Opening {
    qint64 peak = -1; // growth of the peak resident size, bytes
    bool ok = false; // the store opened
    double ms = 0; // how long the opening took
};

// What opening the store in dir costs a child process.
Opening OpeningPeak(const QString &dir)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const long before = PeakKb();
        store::Tdm dm;
        Opening o;
        QElapsedTimer timer;
        timer.start();
        o.ok = store::StartStore(dm, dir).ok();
        o.ms = double(timer.nsecsElapsed()) / 1e6;
        o.peak = qint64(PeakKb() - before) * 1024;
        (void)::write(fds[1], &o, sizeof o);
        ::_exit(0);
    }
    ::close(fds[1]);
    Opening o;
    if (::read(fds[0], &o, sizeof o) != sizeof o)
        o = {};
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return o;
}

qint64 FilesSize(const QString &dir)
{
    return QFileInfo(dir + u"/BASE/Employees.xml"_s).size()
        + QFileInfo(dir + u"/BASE/Experience_v2.xml"_s).size();
}

Opening Report(const char *what, const QString &dir)
{
    const qint64 size = FilesSize(dir);
    // The best time of three openings, as this machine's timings wander;
    // the largest of their peaks.
    Opening o = OpeningPeak(dir);
    for (int run = 1; run < 3; ++run) {
        const Opening again = OpeningPeak(dir);
        o.ms = std::min(o.ms, again.ms);
        o.peak = std::max(o.peak, again.peak);
        o.ok = o.ok && again.ok;
    }
    std::printf("%-40s %8.1f MB of files, %s in %7.1f ms, peak %8.1f MB, peak/size %.2f\n", what,
        double(size) / 1e6, o.ok ? "opened" : "refused", o.ms, double(o.peak) / 1e6,
        double(o.peak) / double(size));
    return o;
}

} // namespace

// Makes the data in a child, so that this process stays small and the
// children that measure start from a small size too.
void WriteStoreApart(const QString &dir, int periods)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        WriteStore(dir, periods);
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double ms[2] = {};
    for (int i : { 0, 1 }) {
        QTemporaryDir real;
        WriteStoreApart(real.path(), i == 0 ? 100000 : 1000000);
        ms[i] = Report(
            i == 0 ? "store of 100,000 period row versions" : "store of 1,000,000 period row versions",
            real.path())
                    .ms;
    }
    std::printf("opening 1,000,000 / 100,000 versions = %.2f\n", ms[1] / ms[0]);
    {
        // A period file of the right columns and 2 million bare rows.
        QTemporaryDir crafted;
        WriteStoreApart(crafted.path(), 10);
        QFile f(crafted.path() + u"/BASE/Experience_v2.xml"_s);
        f.open(QIODevice::ReadOnly);
        QByteArray bytes = f.readAll();
        f.close();
        QByteArray rows;
        for (int i = 0; i < 2000000; ++i)
            rows += "<ROW/>";
        bytes.replace("<ROWDATA>", "<ROWDATA>" + rows);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        Report("crafted period file of empty rows", crafted.path());
    }
    return 0;
}
