// From the start of the program to its first painted window, with no data
// and with a store of 100,000 period row versions as years of edits leave
// them, each start in a process of its own on Qt's offscreen platform; the
// starts alternate, and the ratio of the medians is printed. Then the same
// store with a journal of 10,000 commands a killed run left, against the
// store without it.

#include "store/startup.h"
#include "app/Main.h"
#include "benchData.h"
#include "platform/systemCalls.h"
#include "resources/fonts.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Notes the first paint of any widget of the window.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The child: starts the program's window on dir and writes one byte to fd
// once it has painted.
int RunChild(const QString &dir, int fd)
{
    int argc = 1;
    char name[] = "tarvik";
    char *argv[] = { name, nullptr };
    // As the program's entry does: the files are read from the first moment.
    std::shared_ptr<store::Tdm::Prefetch> prefetch = store::Tdm::StartPrefetch(store::DataDirPath(dir));
    QApplication app(argc, argv);
    resources::RegisterFonts();
    store::Tdm dm;
    dm.AdoptPrefetch(std::move(prefetch));
    TfMain window(dm, dir);
    FirstPaint paint;
    app.installEventFilter(&paint);
    window.show();
    while (!paint.painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const char done = 1;
    (void)::write(fd, &done, 1);
    ::_exit(0); // the close and its writes are not part of the start
}

// Milliseconds from starting a fresh process (this program again, loading
// every library as the program does) to its first painted window; a
// negative figure when it did not paint.
double StartToPaint(const char *self, const QString &dir)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        const QByteArray path = QFile::encodeName(dir);
        ::execl(self, self, "--child", path.constData(), fd.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char done = 0;
    const bool painted = ::read(fds[0], &done, 1) == 1;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return painted ? ms : -1;
}

// Lets a run of commands journal without waiting for the disk: only the
// journal's content matters to the start that replays it.
class NoWaitForTheDisk : public platform::SystemCalls {
public:
    int fdatasync(int) override { return 0; }
    int fsync(int) override { return 0; }
};

// Runs `commands` commands on the store in dir in a process that is then
// killed, as a crash leaves it: every third marks or clears a period, the
// others add an employee; each is a record of the journal.
void LeaveJournal(const QString &dir, int commands)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        NoWaitForTheDisk calls;
        platform::SetSystemCallsForTesting(&calls);
        store::Tdm dm;
        if (!store::StartStore(dm, dir).ok())
            ::_exit(1);
        dm.Emp.first();
        for (int i = 0; i < commands; ++i) {
            if (i % 3 == 0) {
                dm.Emp.next();
                if (dm.Emp.eof())
                    dm.Emp.first();
                if (dm.Exp.recordCount() > 0) {
                    dm.Exp.edit();
                    store::Field &chk = dm.Exp.fieldByName(u"CHK");
                    chk.setAsBoolean(!chk.asBoolean());
                    dm.Exp.post();
                    continue;
                }
            }
            dm.Emp.insert();
            dm.Emp.fieldByName(u"LName").setAsString(u"Новосельцева%1"_s.arg(i));
            dm.Emp.fieldByName(u"FName").setAsString(u"Людмила"_s);
            dm.Emp.post();
        }
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
}

// The files of a folder's BASE, to put back before each start.
std::vector<std::pair<QString, QByteArray>> FilesOf(const QString &dir)
{
    std::vector<std::pair<QString, QByteArray>> files;
    for (const QFileInfo &info : QDir(dir + u"/BASE"_s).entryInfoList(QDir::Files)) {
        QFile f(info.filePath());
        if (info.fileName() != u"Tarvik.lock"_s && f.open(QIODevice::ReadOnly))
            files.emplace_back(info.filePath(), f.readAll());
    }
    return files;
}

void PutBack(const std::vector<std::pair<QString, QByteArray>> &files)
{
    for (const auto &[path, bytes] : files) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return RunChild(QFile::decodeName(argv[2]), atoi(argv[3]));
    QTemporaryDir empty;
    QTemporaryDir full;
    WriteStore(full.path(), 100000);
    // Alternated, so that both see the same load of a shared machine.
    constexpr int kRuns = 11;
    std::vector<double> none, data, ratios;
    for (int run = 0; run < kRuns; ++run) {
        none.push_back(StartToPaint(argv[0], empty.path()));
        data.push_back(StartToPaint(argv[0], full.path()));
        ratios.push_back(data.back() / none.back());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf(
        "start to first paint, no data:                %8.1f ms (median of %d)\n", Median(none), kRuns);
    std::printf("start to first paint, 100,000 period versions: %8.1f ms\n", Median(data));
    std::printf("with data / without = %.2f (median of the alternated pairs %.2f, from %.2f to %.2f)\n",
        Median(data) / Median(none), Median(ratios), ratios.front(), ratios.back());

    // The same store, with and without a journal of 10,000 commands; the
    // folders are put back as they were before each start.
    QTemporaryDir journaled;
    WriteStore(journaled.path(), 100000);
    const auto before = FilesOf(journaled.path());
    LeaveJournal(journaled.path(), 10000);
    const auto after = FilesOf(journaled.path());
    qint64 journalBytes = 0;
    for (const auto &[path, bytes] : after) {
        if (path.endsWith(store::Tdm::JournalFileName()))
            journalBytes = bytes.size();
    }
    std::vector<double> plain, withJournal;
    ratios.clear();
    for (int run = 0; run < kRuns; ++run) {
        PutBack(before);
        QFile::remove(journaled.path() + u"/BASE/"_s + store::Tdm::JournalFileName());
        plain.push_back(StartToPaint(argv[0], journaled.path()));
        PutBack(after);
        withJournal.push_back(StartToPaint(argv[0], journaled.path()));
        ratios.push_back(withJournal.back() / plain.back());
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("start to first paint, 100,000 versions, no journal: %8.1f ms (median of %d)\n",
        Median(plain), kRuns);
    std::printf("the same with a journal of 10,000 commands (%lld KB): %8.1f ms\n",
        static_cast<long long>(journalBytes / 1024), Median(withJournal));
    std::printf("with journal / without = %.2f (median of the alternated pairs %.2f, from %.2f to %.2f)\n",
        Median(withJournal) / Median(plain), Median(ratios), ratios.front(), ratios.back());
    return 0;
}
