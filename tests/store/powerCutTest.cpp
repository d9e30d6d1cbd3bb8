// Power cuts at every point where the journal, the start or the close waits
// for the disk. A disk model (support/powerCut.h) watches a real run and
// knows at each flush what is surely on the disk and what may or may not be;
// the real store is then started on every state the folder may be left in.
// It must show every command that had returned, the one under way either
// whole or not at all, and the two data files from the same moment.

#include "support/powerCut.h"
#include "app/storeMessages.h"
#include "store/startup.h"
#include "store/uDM.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

#include "storeCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX

using namespace Qt::StringLiterals;
using store::Tdm;
using namespace testsupport;

namespace {

const QString kEmployees = u"Employees.xml"_s;
const QString kPeriods = u"Experience_v2.xml"_s;

// The states tried at one point at most; beyond that a seeded sample.
constexpr size_t kStatesPerPoint = 256;
// Failing states shown before a test stops: the rest say the same.
constexpr int kFailuresShown = 3;

// One command of each kind, each one journal record, run one after another;
// the last changes both tables at once.
const std::vector<const Command *> kRun = [] {
    std::vector<const Command *> run;
    for (const char *name : { "AddEmployee", "AddPeriod", "EditEmployee", "SelectAll", "DeletePeriod",
             "DeleteEmployeeWithPeriods" }) {
        const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
            [name](const Command &c) { return qstrcmp(c.name, name) == 0; });
        run.push_back(&*it);
    }
    return run;
}();
const int kCount = int(kRun.size());

// What the store holds after the first k commands: its tables, and the two
// files an orderly close leaves.
struct Outcome {
    QByteArray empTable;
    QByteArray expTable;
    QByteArray empFile;
    QByteArray expFile;
};

// A folder's files for a failure message: names and sizes.
std::string Listing(const std::map<QString, QByteArray> &files)
{
    QStringList out;
    for (const auto &[name, bytes] : files)
        out.append(u"%1 (%2 bytes)"_s.arg(name).arg(bytes.size()));
    return out.join(u", "_s).toStdString();
}

// What the start told, for a failure message.
std::string Notices(const Tdm &dm)
{
    QStringList out;
    for (const store::StartNotice &notice : dm.StartNotices())
        out.append(StoreMessage(notice));
    return out.join(u" / "_s).toStdString();
}

// Once the work that made the last point has returned, all of it is on the disk.
void ExpectAllFlushed(const PowerCutDisk::Point &last)
{
    const CrashState flushed = PowerCutDisk::Flushed(last);
    const CrashState everything = PowerCutDisk::Everything(last);
    EXPECT_TRUE(flushed.files == everything.files)
        << "flushed: " << Listing(flushed.files) << "; written: " << Listing(everything.files) << "; "
        << everything.how.toStdString();
}

class PowerCut : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        const QString dir = folder(u"seed"_s);
        ASSERT_NO_FATAL_FAILURE(SeedForCommands(dir));
        seed = { ReadFile(base(dir) + kEmployees), ReadFile(base(dir) + kPeriods) };
        for (int k = 0; k <= kCount; ++k) {
            const QString orderly = fresh(u"orderly-%1"_s.arg(k));
            Tdm dm;
            ASSERT_TRUE(store::StartStore(dm, orderly).ok());
            for (int i = 0; i < k; ++i)
                kRun[size_t(i)]->run(dm);
            Outcome o { dm.Emp.toBytes(), dm.Exp.toBytes(), {}, {} };
            ASSERT_TRUE(dm.CloseDB());
            o.empFile = ReadFile(base(orderly) + kEmployees);
            o.expFile = ReadFile(base(orderly) + kPeriods);
            outcomes.push_back(o);
        }
    }

    QString folder(const QString &name)
    {
        const QString dir = tmp.path() + u'/' + name;
        EXPECT_TRUE(QDir().mkpath(dir + u"/BASE"_s));
        return dir;
    }
    static QString base(const QString &dir) { return dir + u"/BASE/"_s; }
    // A program folder whose BASE holds the seed files.
    QString fresh(const QString &name)
    {
        const QString dir = folder(name);
        WriteFile(base(dir) + kEmployees, seed.first);
        WriteFile(base(dir) + kPeriods, seed.second);
        return dir;
    }

    // Runs the commands and the close on dir under the disk model: its
    // points, marked with how many commands had returned.
    std::vector<PowerCutDisk::Point> recordCommandsAndClose(const QString &dir)
    {
        PowerCutDisk disk(base(dir));
        Tdm dm;
        EXPECT_TRUE(store::StartStore(dm, dir).ok());
        for (int i = 0; i < kCount; ++i) {
            kRun[size_t(i)]->run(dm);
            disk.setMark(i + 1);
        }
        EXPECT_TRUE(dm.CloseDB()) << StoreMessage(dm.closeFailure()).toStdString();
        disk.addPoint(u"after the close"_s);
        return disk.points();
    }

    // The model must have followed what the run really did to the folder.
    void expectModelMatches(const PowerCutDisk::Point &last, const QString &dir)
    {
        std::map<QString, QByteArray> real;
        for (const QFileInfo &info : QDir(base(dir)).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (info.fileName() != u"Tarvik.lock"_s)
                real[info.fileName()] = ReadFile(info.filePath());
        }
        const CrashState modelled = PowerCutDisk::Everything(last);
        EXPECT_TRUE(modelled.files == real) << "the disk model lost track of the folder: it has "
                                            << Listing(modelled.files) << ", the folder " << Listing(real);
    }

    // Every state of every point recovers to what was committed there: at
    // least the commands counted by the point's mark, at most one more.
    void expectEveryStateRecovers(const std::vector<PowerCutDisk::Point> &points)
    {
        int failures = 0;
        size_t tried = 0;
        for (const PowerCutDisk::Point &point : points) {
            for (const CrashState &state : PowerCutDisk::StatesAt(point, kStatesPerPoint)) {
                ++tried;
                if (!recovers(state, point.mark) && ++failures == kFailuresShown) {
                    ADD_FAILURE() << "stopped after " << kFailuresShown << " failing states";
                    return;
                }
            }
        }
        EXPECT_GT(tried, points.size());
    }

    // Starts the store on the state and closes it; false, with a failure
    // that tells the state, when something committed is lost or the files
    // do not belong together.
    bool recovers(const CrashState &state, int returned)
    {
        const QString dir = folder(u"cut-%1"_s.arg(++cuts));
        state.materialise(base(dir));
        const std::string how = state.how.toStdString();
        Tdm dm;
        const store::StartupResult start = store::StartStore(dm, dir);
        if (!start.ok()) {
            ADD_FAILURE() << "the start failed on " << how << ": " << dm.lastError().toStdString();
            return false;
        }
        const Outcome shown { dm.Emp.toBytes(), dm.Exp.toBytes(), ReadFile(base(dir) + kEmployees),
            ReadFile(base(dir) + kPeriods) };
        const bool closed = dm.CloseDB();
        const QByteArray empClosed = ReadFile(base(dir) + kEmployees);
        const QByteArray expClosed = ReadFile(base(dir) + kPeriods);
        const bool journalLeft = QFileInfo::exists(base(dir) + Tdm::JournalFileName());

        const int until = std::min(returned + 1, kCount);
        std::optional<int> found;
        for (int k = returned; k <= until && !found; ++k) {
            const Outcome &o = outcomes[size_t(k)];
            // The files may still be the older pair: the journal the start
            // keeps holds the rest, and the close below must write them.
            if (shown.empTable == o.empTable && shown.expTable == o.expTable)
                found = k;
        }
        if (!found) {
            ADD_FAILURE() << returned << " commands had returned; after the start on " << how
                          << " the store shows " << whichPrefixes(shown)
                          << "; start notices: " << Notices(dm);
            return false;
        }
        const Outcome &o = outcomes[size_t(*found)];
        if (!closed || journalLeft || empClosed != o.empFile || expClosed != o.expFile) {
            ADD_FAILURE() << "the close after the start on " << how << " did not leave the files of "
                          << *found
                          << " commands and no journal: " << StoreMessage(dm.closeFailure()).toStdString();
            return false;
        }
        QDir(dir).removeRecursively();
        return true;
    }

    // For a failure message: after how many commands each table and file is
    // as shown.
    std::string whichPrefixes(const Outcome &shown) const
    {
        const auto which = [this](const QByteArray &bytes, QByteArray Outcome::*part) {
            QStringList ks;
            for (int k = 0; k <= kCount; ++k) {
                if (outcomes[size_t(k)].*part == bytes)
                    ks.append(QString::number(k));
            }
            return ks.isEmpty() ? u"no number of"_s : ks.join(u" or "_s);
        };
        return u"the employees as after %1 commands, the periods as after %2, Employees.xml as after %3, "
               u"Experience_v2.xml as after %4"_s
                   .arg(which(shown.empTable, &Outcome::empTable), which(shown.expTable, &Outcome::expTable),
                       which(shown.empFile, &Outcome::empFile), which(shown.expFile, &Outcome::expFile))
                   .toStdString();
    }

    QTemporaryDir tmp;
    std::pair<QByteArray, QByteArray> seed;
    std::vector<Outcome> outcomes; // by the number of commands run
    int cuts = 0;
};

TEST_F(PowerCut, EveryCommandAndTheCloseKeepWhatHasReturnedAndTheFilesTogether)
{
    const QString dir = fresh(u"run"_s);
    // An interrupted save of an earlier run, which the start removes.
    WriteFile(base(dir) + kEmployees + u".tarvik-Ab12Cd"_s, seed.first.left(100));
    const std::vector<PowerCutDisk::Point> points = recordCommandsAndClose(dir);
    ASSERT_FALSE(points.empty());
    expectModelMatches(points.back(), dir);
    // Each command, and the close, waits for the disk.
    for (int mark = 0; mark <= kCount; ++mark) {
        EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](const auto &p) { return p.mark == mark; }))
            << "nothing was flushed after " << mark << " commands had returned";
    }
    ExpectAllFlushed(points.back());
    expectEveryStateRecovers(points);
}

// The start after a power cut replays the journal, and its close writes
// both files; either can itself be cut short anywhere.
TEST_F(PowerCut, TheStartThatReplaysTheJournalKeepsEverythingAndTheFilesTogether)
{
    const std::vector<PowerCutDisk::Point> run = recordCommandsAndClose(fresh(u"first"_s));
    const auto closing = std::find_if(run.begin(), run.end(), [](const auto &p) { return p.mark == kCount; });
    ASSERT_NE(closing, run.end());
    // The power went as the close began: the old files and the whole journal.
    const QString dir = folder(u"second"_s);
    PowerCutDisk::Flushed(*closing).materialise(base(dir));
    ASSERT_TRUE(QFileInfo::exists(base(dir) + Tdm::JournalFileName()));
    ASSERT_EQ(ReadFile(base(dir) + kEmployees), seed.first);

    std::vector<PowerCutDisk::Point> points;
    {
        PowerCutDisk disk(base(dir));
        disk.setMark(kCount);
        Tdm dm;
        ASSERT_TRUE(store::StartStore(dm, dir).ok());
        EXPECT_TRUE(dm.StartNotices().empty()) << Notices(dm);
        EXPECT_TRUE(dm.CloseDB());
        disk.addPoint(u"after the close"_s);
        points = disk.points();
    }
    expectModelMatches(points.back(), dir);
    EXPECT_FALSE(QFileInfo::exists(base(dir) + Tdm::JournalFileName()));
    ExpectAllFlushed(points.back());
    expectEveryStateRecovers(points);
}

} // namespace

#endif
