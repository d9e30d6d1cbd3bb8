// The journal of committed changes: a process killed after any command, or
// at any point of the start or the close, loses nothing, and the files it
// leaves come out byte for byte as after an orderly close.

#include "store/journal.h"
#include "app/storeMessages.h"
#include "platform/durableFile.h"
#include "store/backups.h"
#include "store/packetReader.h"
#include "store/startup.h"
#include "store/storeError.h"
#include "store/uDM.h"

#include "storeCommands.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using store::Tdm;
using namespace testsupport;

namespace {

// The two data files of a folder; failures show their sizes, not their bytes.
struct Files {
    QByteArray emp;
    QByteArray exp;
    bool operator==(const Files &) const = default;
};

void PrintTo(const Files &f, std::ostream *os)
{
    *os << "{Employees.xml " << f.emp.size() << " bytes, Experience_v2.xml " << f.exp.size() << " bytes}";
}

#ifdef Q_OS_UNIX

// Runs body on a data module in a forked child that is then killed with
// SIGKILL (unless body's own hook kills it first); the module is never
// destroyed, as in a real kill. True when the child died of SIGKILL.
bool RunAndKill(const std::function<void(Tdm &)> &body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        body(*new Tdm);
        ::raise(SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class Journal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        const QString dir = folder(u"seed"_s);
        ASSERT_NO_FATAL_FAILURE(SeedForCommands(dir));
        seedEmp = ReadFile(base(dir) + u"Employees.xml"_s);
        seedExp = ReadFile(base(dir) + u"Experience_v2.xml"_s);
    }

    // A new program folder whose BASE holds the seed files.
    QString fresh(const QString &name)
    {
        const QString dir = folder(name);
        WriteFile(base(dir) + u"Employees.xml"_s, seedEmp);
        WriteFile(base(dir) + u"Experience_v2.xml"_s, seedExp);
        return dir;
    }
    QString folder(const QString &name)
    {
        const QString dir = tmp.path() + u"/"_s + name;
        QDir().mkpath(dir + u"/BASE"_s);
        return dir;
    }
    static QString base(const QString &dir) { return dir + u"/BASE/"_s; }
    static Files files(const QString &dir)
    {
        return { ReadFile(base(dir) + u"Employees.xml"_s), ReadFile(base(dir) + u"Experience_v2.xml"_s) };
    }
    static bool journalExists(const QString &dir)
    {
        return QFileInfo::exists(base(dir) + Tdm::JournalFileName());
    }

    // The files an orderly run of the commands leaves.
    Files reference(const QString &name, const std::vector<const Command *> &commands)
    {
        const QString dir = fresh(name);
        Tdm dm;
        EXPECT_TRUE(store::StartStore(dm, dir).ok());
        for (const Command *c : commands)
            c->run(dm);
        EXPECT_TRUE(dm.CloseDB());
        return files(dir);
    }

    // Starts the program on dir and closes it in order; what the start told.
    QStringList startAndClose(const QString &dir)
    {
        Tdm dm;
        const store::StartupResult start = store::StartStore(dm, dir);
        EXPECT_TRUE(start.ok()) << StoreMessage(start).toStdString();
        QStringList notices;
        for (const store::StartNotice &notice : dm.StartNotices())
            notices.append(StoreMessage(notice));
        EXPECT_TRUE(dm.CloseDB()) << StoreMessage(dm.closeFailure()).toStdString();
        return notices;
    }

    QTemporaryDir tmp;
    QByteArray seedEmp;
    QByteArray seedExp;
};

class JournalAfterCommand : public Journal, public ::testing::WithParamInterface<Command> { };

TEST_P(JournalAfterCommand, KilledRightAfterItTheChangeIsThereAndTheFilesMatchAnOrderlyRun)
{
    const Command &command = GetParam();
    const auto expected = reference(u"orderly"_s, { &command });
    ASSERT_NE(expected, (Files { seedEmp, seedExp })) << "the command changed nothing";

    const QString dir = fresh(u"killed"_s);
    ASSERT_TRUE(RunAndKill([&](Tdm &dm) {
        if (store::StartStore(dm, dir).ok())
            command.run(dm);
    }));
    // The kill left the old files and the journal.
    EXPECT_EQ(files(dir), (Files { seedEmp, seedExp }));
    ASSERT_TRUE(journalExists(dir));

    EXPECT_TRUE(startAndClose(dir).isEmpty());
    EXPECT_FALSE(journalExists(dir));
    EXPECT_EQ(files(dir), expected);
    // Nothing further to do for the run after it.
    EXPECT_TRUE(startAndClose(dir).isEmpty());
    EXPECT_EQ(files(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, JournalAfterCommand, ::testing::ValuesIn(kCommands),
    [](const auto &info) { return std::string(info.param.name); });

// Where the close of the run that made the changes, or the run after it
// that replays the journal, can be cut short.
struct KillPoint {
    const char *name;
    const char *point; // nothing: the replaying run is killed once it has started
    bool duringReplay; // else during the close of the run that made the changes
};

class JournalKilledAt : public Journal, public ::testing::WithParamInterface<KillPoint> { };

TEST_P(JournalKilledAt, TheNextStartFinishesTheWork)
{
    const KillPoint kill = GetParam();
    const std::vector<const Command *> commands = { &kCommands[0], &kCommands[1], &kCommands[5] };
    const auto expected = reference(u"orderly"_s, commands);

    const QString dir = fresh(u"killed"_s);
    const auto killAtPoint = [&](Tdm &dm) {
        dm.setFaultHookForTesting([&](const char *p) {
            if (kill.point && qstrcmp(p, kill.point) == 0)
                ::raise(SIGKILL);
        });
    };
    ASSERT_TRUE(RunAndKill([&](Tdm &dm) {
        if (!kill.duringReplay)
            killAtPoint(dm);
        if (store::StartStore(dm, dir).ok()) {
            for (const Command *c : commands)
                c->run(dm);
            if (!kill.duringReplay)
                dm.CloseDB();
        }
    }));
    if (kill.duringReplay) {
        // The start keeps the journal; its close writes the files.
        ASSERT_TRUE(RunAndKill([&](Tdm &dm) {
            killAtPoint(dm);
            if (store::StartStore(dm, dir).ok() && kill.point)
                dm.CloseDB();
        }));
    }
    EXPECT_TRUE(startAndClose(dir).isEmpty());
    EXPECT_FALSE(journalExists(dir));
    EXPECT_EQ(files(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(Points, JournalKilledAt,
    ::testing::Values(KillPoint { "CloseCheckpoint", "close-checkpoint", false },
        KillPoint { "CloseBetweenWrites", "between-writes", false },
        KillPoint { "CloseBeforeJournalRemoved", "before-journal-removed", false },
        KillPoint { "ReplayedRunStarted", nullptr, true },
        KillPoint { "ReplayedRunCloseCheckpoint", "close-checkpoint", true },
        KillPoint { "ReplayedRunBetweenWrites", "between-writes", true },
        KillPoint { "ReplayedRunBeforeJournalRemoved", "before-journal-removed", true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Journal, TornLastRecordIsIgnoredAndTheCommandsBeforeItKept)
{
    const auto expected = reference(u"orderly"_s, { &kCommands[0] });
    const QString dir = fresh(u"killed"_s);
    ASSERT_TRUE(RunAndKill([&](Tdm &dm) {
        if (store::StartStore(dm, dir).ok()) {
            kCommands[0].run(dm);
            kCommands[3].run(dm);
        }
    }));
    const QString journal = base(dir) + Tdm::JournalFileName();
    const QByteArray whole = ReadFile(journal);
    // Cut anywhere inside the last record: its length, checksum or payload.
    for (int cut : { 1, 5, 9, 40 }) {
        WriteFile(journal, whole.left(whole.size() - cut));
        WriteFile(base(dir) + u"Employees.xml"_s, seedEmp);
        WriteFile(base(dir) + u"Experience_v2.xml"_s, seedExp);
        EXPECT_TRUE(startAndClose(dir).isEmpty());
        EXPECT_EQ(files(dir), expected) << "cut " << cut;
    }
}

TEST_F(Journal, JournalOfOtherFilesIsSetAsideAndNeverApplied)
{
    const QString dir = fresh(u"killed"_s);
    ASSERT_TRUE(RunAndKill([&](Tdm &dm) {
        if (store::StartStore(dm, dir).ok())
            kCommands[0].run(dm);
    }));
    // Someone put other files in place meanwhile.
    const QByteArray other = ReadFile(testsupport::DataDir() + u"/packet_emp_insert.xml"_s);
    ASSERT_FALSE(other.isEmpty());
    WriteFile(base(dir) + u"Employees.xml"_s, other);

    const QStringList notices = startAndClose(dir);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(u"не применён"_s)) << notices[0].toStdString();
    EXPECT_FALSE(journalExists(dir));
    const QStringList aside = QDir(base(dir)).entryList({ Tdm::JournalFileName() + u".not-applied-*"_s });
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(notices[0].contains(aside[0]));
    EXPECT_EQ(files(dir), (Files { other, seedExp }));
}

TEST_F(Journal, UnreadableJournalIsSetAsideAndReported)
{
    const QString dir = fresh(u"damaged"_s);
    WriteFile(base(dir) + Tdm::JournalFileName(), "not a journal at all");
    const QStringList notices = startAndClose(dir);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(u"повреждён"_s));
    EXPECT_EQ(QDir(base(dir)).entryList({ Tdm::JournalFileName() + u".unreadable-*"_s }).size(), 1);
    EXPECT_EQ(files(dir), (Files { seedEmp, seedExp }));
}

// Where each record of a journal starts, from the frames' lengths.
std::vector<qsizetype> RecordOffsets(const QByteArray &journal)
{
    std::vector<qsizetype> offsets;
    for (qsizetype pos = store::JournalHeader().size(); pos + 8 <= journal.size();) {
        offsets.push_back(pos);
        pos += 8 + qsizetype(qFromLittleEndian<quint32>(journal.constData() + pos));
    }
    return offsets;
}

// Six commands, each a record after the first checkpoint.
const std::vector<const Command *> kSixCommands
    = { &kCommands[0], &kCommands[1], &kCommands[2], &kCommands[3], &kCommands[4], &kCommands[6] };

TEST_F(Journal, DamageInTheMiddleKeepsTheJournalAsideAndTellsHowManyChangesAreLost)
{
    std::vector<Files> expected; // after the first k commands
    for (size_t k = 0; k < kSixCommands.size(); ++k)
        expected.push_back(
            reference(u"orderly%1"_s.arg(k), { kSixCommands.begin(), kSixCommands.begin() + k }));
    const QString dir = fresh(u"killed"_s);
    ASSERT_TRUE(RunAndKill([&](Tdm &dm) {
        if (store::StartStore(dm, dir).ok()) {
            for (const Command *c : kSixCommands)
                c->run(dm);
        }
    }));
    const QString journal = base(dir) + Tdm::JournalFileName();
    const QByteArray whole = ReadFile(journal);
    const std::vector<qsizetype> offsets = RecordOffsets(whole);
    ASSERT_EQ(offsets.size(), 7u); // the checkpoint and six changes
    const char *lostText[] = { "6 изменений", "5 изменений", "4 изменения", "3 изменения", "2 изменения" };

    // A byte of its length, of its checksum, of its contents; the last
    // record is left out: damage there cannot be told from a torn tail.
    for (size_t k = 0; k < 5; ++k) {
        for (qsizetype at : { 0, 5, 20 }) {
            SCOPED_TRACE(testing::Message() << "record " << k + 1 << " byte " << at);
            QByteArray damaged = whole;
            damaged[offsets[k + 1] + at] = char(damaged[offsets[k + 1] + at] ^ 0x40);
            for (const QString &old : QDir(base(dir)).entryList({ Tdm::JournalFileName() + u".*"_s }))
                QFile::remove(base(dir) + old);
            WriteFile(journal, damaged);
            WriteFile(base(dir) + u"Employees.xml"_s, seedEmp);
            WriteFile(base(dir) + u"Experience_v2.xml"_s, seedExp);

            const QStringList notices = startAndClose(dir);
            EXPECT_EQ(files(dir), expected[k]);
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices[0].contains(u"повреждён"_s)) << notices[0].toStdString();
            EXPECT_TRUE(notices[0].contains(QString::fromUtf8(lostText[k]))) << notices[0].toStdString();
            const QStringList aside = QDir(base(dir)).entryList({ Tdm::JournalFileName() + u".damaged-*"_s });
            ASSERT_EQ(aside.size(), 1);
            EXPECT_TRUE(notices[0].contains(aside[0]));
            EXPECT_EQ(ReadFile(base(dir) + aside[0]), damaged);
            EXPECT_FALSE(journalExists(dir));
        }
    }
}

TEST_F(Journal, StartKilledWhileRestoringFromADamagedJournalFinishesTheWorkNextTime)
{
    // Two changes of each file before the damage, so the restored ones are
    // joined per file; the fifth is damaged, the sixth follows it.
    const std::vector<const Command *> commands
        = { &kCommands[0], &kCommands[3], &kCommands[1], &kCommands[6], &kCommands[2], &kCommands[4] };
    const auto expected = reference(u"orderly"_s, { commands.begin(), commands.begin() + 4 });
    const QString dir = fresh(u"killed"_s);
    ASSERT_TRUE(RunAndKill([&](Tdm &dm) {
        if (store::StartStore(dm, dir).ok()) {
            for (const Command *c : commands)
                c->run(dm);
        }
    }));
    const QString journal = base(dir) + Tdm::JournalFileName();
    QByteArray damaged = ReadFile(journal);
    const std::vector<qsizetype> offsets = RecordOffsets(damaged);
    ASSERT_EQ(offsets.size(), 7u);
    damaged[offsets[6] - 3] = char(damaged[offsets[6] - 3] ^ 1); // inside the fifth change
    WriteFile(journal, damaged);
    // Killed after the employee file took the restored changes.
    ASSERT_TRUE(RunAndKill([&](Tdm &dm) {
        dm.setFaultHookForTesting([](const char *p) {
            if (qstrcmp(p, "between-writes") == 0)
                ::raise(SIGKILL);
        });
        store::StartStore(dm, dir);
    }));
    EXPECT_NE(files(dir), expected);
    EXPECT_TRUE(startAndClose(dir).isEmpty());
    EXPECT_EQ(files(dir), expected);
    EXPECT_EQ(QDir(base(dir)).entryList({ Tdm::JournalFileName() + u".damaged-*"_s }).size(), 1);
}

TEST_F(Journal, JournalCutShortAsItWasCreatedIsRemovedWithoutAWord)
{
    store::JournalRecord start;
    start.kind = store::JournalRecord::Checkpoint;
    const QByteArray checkpoint = store::EncodeJournalRecord(start);
    const QByteArray header = store::JournalHeader();
    for (const QByteArray &cut : { QByteArray(), header.left(3), header, header + checkpoint.left(11),
             header + QByteArray(40, '\0') }) {
        SCOPED_TRACE(cut.size());
        const QString dir = fresh(u"cut%1"_s.arg(cut.size()));
        WriteFile(base(dir) + Tdm::JournalFileName(), cut);
        EXPECT_TRUE(startAndClose(dir).isEmpty());
        EXPECT_EQ(QDir(base(dir)).entryList({ Tdm::JournalFileName() + u"*"_s }), QStringList());
        EXPECT_EQ(files(dir), (Files { seedEmp, seedExp }));
    }
}

TEST_F(Journal, NewJournalAppearsOnlyWholeAndLeftoversOfItsMakingAreRemoved)
{
    const QString dir = fresh(u"run"_s);
    // A temporary file of a journal being made when the power went.
    WriteFile(base(dir) + Tdm::JournalFileName() + u".tarvik-Xy12Zw"_s, store::JournalHeader().left(5));
    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, dir).ok());
    EXPECT_EQ(QDir(base(dir)).entryList({ Tdm::JournalFileName() + u"*"_s }), QStringList());
    kCommands[0].run(dm);
    const store::JournalContents journal = store::ReadJournal(ReadFile(base(dir) + Tdm::JournalFileName()));
    EXPECT_TRUE(journal.readable);
    EXPECT_FALSE(journal.tornTail);
    ASSERT_EQ(journal.records.size(), 2u);
    EXPECT_EQ(journal.records[1].kind, store::JournalRecord::Change);
    ASSERT_TRUE(dm.CloseDB());
}

// A journal that no start can read: the data open as they are, it is set
// aside, and the clerk is told which file and why.
struct BadJournal {
    const char *name;
    std::function<void(const QString &path)> make;
    const char *told;
};

const BadJournal kBadJournals[] = {
    { "Directory", [](const QString &path) { QDir().mkpath(path + u"/inside"_s); }, "не обычный файл" },
    { "Fifo", [](const QString &path) { ::mkfifo(QFile::encodeName(path).constData(), 0644); },
        "не обычный файл" },
    { "OutOfProportion",
        [](const QString &path) {
            // One change of bare rows: 2 MB of values that would each take a
            // variant in memory.
            store::JournalRecord change;
            store::TableDelta d;
            d.rows.assign(4, store::PacketRow { 4, std::vector<store::PacketValue>(500000) });
            change.changes.emplace_back(store::JournalEmp, d);
            store::JournalRecord start;
            start.kind = store::JournalRecord::Checkpoint;
            WriteFile(path,
                store::JournalHeader() + store::EncodeJournalRecord(start)
                    + store::EncodeJournalRecord(change));
        },
        "слишком велик" },
};

class UnreadableJournal : public Journal, public ::testing::WithParamInterface<BadJournal> { };

TEST_P(UnreadableJournal, IsSetAsideAndTheDataOpen)
{
    const QString dir = fresh(u"bad"_s);
    GetParam().make(base(dir) + Tdm::JournalFileName());
    const QStringList notices = startAndClose(dir);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QString::fromUtf8(GetParam().told))) << notices[0].toStdString();
    const QStringList aside = QDir(base(dir)).entryList(
        { Tdm::JournalFileName() + u".unreadable-*"_s }, QDir::AllEntries | QDir::System | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(notices[0].contains(aside[0]));
    EXPECT_FALSE(journalExists(dir));
    EXPECT_EQ(files(dir), (Files { seedEmp, seedExp }));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableJournal, ::testing::ValuesIn(kBadJournals),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Journal, JournalThatCannotBeSetAsideIsLeftUntouchedByTheWholeRun)
{
    const QString dir = fresh(u"stuck"_s);
    const QString journal = base(dir) + Tdm::JournalFileName();
    WriteFile(journal, "not a journal at all");
    // Every name it could be set aside under in the next seconds is taken
    // by a folder that is not empty, so the rename fails.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 30; ++s) {
        QDir().mkpath(journal + u".unreadable-"_s + now.addSecs(s).toString(u"yyyyMMdd-HHmmss"_s) + u"/x"_s);
    }
    const QStringList before = QDir(base(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    {
        Tdm dm;
        ASSERT_TRUE(store::StartStore(dm, dir).ok());
        ASSERT_EQ(dm.StartNotices().size(), 1u);
        const QString notice = StoreMessage(dm.StartNotices()[0]);
        EXPECT_TRUE(notice.contains(u"Убрать его в сторону не удалось"_s)) << notice.toStdString();
        QStringList told;
        dm.setOnJournalFailure([&](const store::JournalFailure &f) { told.append(StoreMessage(f)); });
        kCommands[0].run(dm);
        EXPECT_EQ(told.size(), 1);
        EXPECT_TRUE(dm.JournalState().has_value());
        EXPECT_TRUE(dm.CloseDB());
    }
    EXPECT_EQ(ReadFile(journal), "not a journal at all");
    // Nothing beside it but the copy the close made of the files it replaced.
    EXPECT_EQ(QDir(base(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        before + QStringList { store::CopiesFolderName() });
    EXPECT_EQ(store::ReadPacketFile(base(dir) + u"Employees.xml"_s).rows.size(), 3u);
}

TEST_F(Journal, FirstRunKilledKeepsItsEmployeesAndTheLegacyCarryOverHappensOnce)
{
    const QString dir = folder(u"first"_s);
    // An older period file to carry over, for the employee added in the run.
    QByteArray legacy = seedExp;
    WriteFile(base(dir) + u"Experience.xml"_s, legacy);
    ASSERT_TRUE(RunAndKill([&](Tdm &dm) {
        if (store::StartStore(dm, dir).ok())
            AddEmployee(dm, u"Первая"_s, u"Анна"_s, u"Сергеевна"_s);
    }));
    EXPECT_FALSE(QFileInfo::exists(base(dir) + u"Employees.xml"_s));
    EXPECT_TRUE(startAndClose(dir).isEmpty());
    const store::Packet emp = store::ReadPacketFile(base(dir) + u"Employees.xml"_s);
    ASSERT_EQ(emp.rows.size(), 1u);
    // The two carried periods, not four.
    EXPECT_EQ(store::ReadPacketFile(base(dir) + u"Experience_v2.xml"_s).rows.size(), 2u);
}

TEST_F(Journal, EachChangeIsOnDiskWithoutTheDataFilesBeingWritten)
{
    const QString dir = fresh(u"run"_s);
    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, dir).ok());
    EXPECT_FALSE(journalExists(dir));
    qint64 last = 0;
    // Deleting Петров comes last: the others act on him.
    for (int i : { 0, 1, 2, 3, 4, 6, 7, 8, 5 }) {
        const Command &c = kCommands[i];
        c.run(dm);
        const qint64 size = QFileInfo(base(dir) + Tdm::JournalFileName()).size();
        EXPECT_GT(size, last) << c.name;
        last = size;
        EXPECT_EQ(files(dir), (Files { seedEmp, seedExp })) << c.name;
    }
    ASSERT_TRUE(dm.CloseDB());
    EXPECT_FALSE(journalExists(dir));
}

TEST_F(Journal, WhileTheJournalFailsEveryChangeIsToldAndTheyAreJournaledOnceItWorksAgain)
{
    const QString dir = fresh(u"run"_s);
    {
        Tdm dm;
        QStringList told;
        int states = 0;
        dm.setOnJournalFailure([&](const store::JournalFailure &f) { told.append(StoreMessage(f)); });
        dm.setOnJournalState([&] { ++states; });
        ASSERT_TRUE(store::StartStore(dm, dir).ok());
        platform::SetWriteFaultForTesting(Tdm::JournalFileName(), ENOSPC);
        AddEmployee(dm, u"Первый"_s, u"Анна"_s, u"Сергеевна"_s);
        AddEmployee(dm, u"Второй"_s, u"Анна"_s, u"Сергеевна"_s);
        ASSERT_EQ(told.size(), 2);
        EXPECT_TRUE(told[0].contains(u"нет свободного места"_s)) << told[0].toStdString();
        EXPECT_TRUE(told[1].contains(u"2 изменения"_s)) << told[1].toStdString();
        const QString state = JournalStateLine(dm.JournalState());
        EXPECT_TRUE(state.contains(u"2 изменения"_s)) << state.toStdString();
        // Trying again while the disk is still full tells nothing new.
        EXPECT_FALSE(dm.RetryJournal());
        EXPECT_EQ(told.size(), 2);
        platform::SetWriteFaultForTesting(QString(), 0);
        // Space is back: the pending changes reach the disk without a new command.
        const int statesBefore = states;
        EXPECT_TRUE(dm.RetryJournal());
        EXPECT_FALSE(dm.JournalState().has_value());
        EXPECT_GT(states, statesBefore);
        const store::JournalContents journal
            = store::ReadJournal(ReadFile(base(dir) + Tdm::JournalFileName()));
        ASSERT_TRUE(journal.readable);
        EXPECT_FALSE(journal.tornTail);
        std::vector<size_t> added;
        for (const store::JournalRecord &r : journal.records) {
            for (const auto &[table, delta] : r.changes)
                added.push_back(delta.rows.size());
        }
        EXPECT_EQ(added, (std::vector<size_t> { 2 }));
        AddEmployee(dm, u"Третий"_s, u"Анна"_s, u"Сергеевна"_s);
        EXPECT_EQ(told.size(), 2);
        ASSERT_TRUE(dm.CloseDB());
    }
    EXPECT_EQ(store::ReadPacketFile(base(dir) + u"Employees.xml"_s).rows.size(), 5u);
}

// The employee file and the period file as a damaged pair: Иванов (1) with a
// period, and a period pointing at employee 7, who was never saved.
TEST_F(Journal, NewEmployeeNeverInheritsPeriodsOfAnIdentifierTheEmployeeFileLacks)
{
    const QString dir = folder(u"pair"_s);
    WriteFile(base(dir) + u"Employees.xml"_s, testsupport::ReadFixture(u"packet_emp_insert.xml"_s));
    QByteArray periods = testsupport::ReadFixture(u"packet_exp_open.xml"_s);
    periods.replace(
        "</ROWDATA>", R"(<ROW RowState="4" ID="2" Emp_ID="7" PLACE="x" DATEBEG="20100101"/></ROWDATA>)");
    periods.replace(R"(CHANGE_LOG="1 0 4" AUTOINCVALUE="2")", R"(CHANGE_LOG="1 0 4 2 0 4" AUTOINCVALUE="3")");
    WriteFile(base(dir) + u"Experience_v2.xml"_s, periods);

    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, dir).ok());
    for (int i = 0; i < 7; ++i)
        AddEmployee(dm, u"Новый%1"_s.arg(i), u"Анна"_s, u"Сергеевна"_s);
    for (dm.Emp.first(); !dm.Emp.eof(); dm.Emp.next()) {
        if (dm.Emp.fieldByName(u"ID").asInteger() != 1) {
            EXPECT_EQ(dm.Exp.recordCount(), 0) << dm.Emp.fieldByName(u"ID").asInteger();
        }
    }
    EXPECT_TRUE(dm.Emp.locate(u"ID", 8));
    EXPECT_TRUE(dm.CloseDB());
}

TEST_F(Journal, IdentifierBeyondThirtyTwoBitsFailsTheStartAndTheLastOneIsRefusedCleanly)
{
    for (const char *bad : { R"(Emp_ID="2147483648")", R"(Emp_ID="-2147483649")",
             R"(Emp_ID="9223372036854775808")", R"(Emp_ID="18446744073709551621")" }) {
        const QString dir = folder(u"range"_s);
        QByteArray periods = testsupport::ReadFixture(u"packet_exp_open.xml"_s);
        periods.replace(R"(Emp_ID="1")", bad);
        WriteFile(base(dir) + u"Experience_v2.xml"_s, periods);
        Tdm dm;
        const store::StartupResult start = store::StartStore(dm, dir);
        EXPECT_FALSE(start.ok()) << bad;
        EXPECT_TRUE(StoreMessage(start).startsWith(u"Ошибка открытия БД"_s));
        EXPECT_EQ(ReadFile(base(dir) + u"Experience_v2.xml"_s), periods);
    }

    const QString dir = folder(u"last"_s);
    QByteArray employees = testsupport::ReadFixture(u"packet_emp_insert.xml"_s);
    employees.replace(R"(AUTOINCVALUE="2")", R"(AUTOINCVALUE="2147483647")");
    WriteFile(base(dir) + u"Employees.xml"_s, employees);
    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, dir).ok());
    AddEmployee(dm, u"Последний"_s, u"Анна"_s, u"Сергеевна"_s);
    EXPECT_EQ(dm.Emp.fieldByName(u"ID").asInteger(), 2147483647);
    dm.Emp.insert();
    dm.Emp.fieldByName(u"LName").setAsString(u"Лишний"_s);
    try {
        dm.Emp.post();
        ADD_FAILURE() << "an identifier past 2147483647 was given";
    } catch (const store::StoreError &e) {
        EXPECT_TRUE(e.message().contains(u"исчерпаны"_s));
    }
    dm.Emp.cancel();
    EXPECT_EQ(dm.Emp.recordCount(), 2);
    ASSERT_TRUE(dm.CloseDB());
    EXPECT_EQ(store::ReadPacketFile(base(dir) + u"Employees.xml"_s).rows.size(), 2u);
}

TEST_F(Journal, ReplacedFileKeepsItsOwnerAndModeAndNoTemporaryFileStays)
{
    const QString dir = fresh(u"owner"_s);
    const QByteArray path = QFile::encodeName(base(dir) + u"Employees.xml"_s);
    ASSERT_EQ(::chmod(path.constData(), 0640), 0);
    // Giving the file away needs root; as anybody else the owner stays ours.
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 4321 : ::geteuid();
    const gid_t group = root ? 4322 : ::getegid();
    if (root) {
        ASSERT_EQ(::chown(path.constData(), owner, group), 0);
    }
    // Leftovers of an interrupted save; a clerk's own copy is not one.
    for (const char *name : { "Employees.xml.tarvik-Ab12Cd", "Employees.xml.k3x9q0", "Employees.xml.backup" })
        WriteFile(base(dir) + QString::fromLatin1(name), "partial");

    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, dir).ok());
    EXPECT_EQ(QDir(base(dir)).entryList({ u"Employees.xml.*"_s }), QStringList { u"Employees.xml.backup"_s });
    AddEmployee(dm, u"Новикова"_s, u"Анна"_s, u"Сергеевна"_s);
    ASSERT_TRUE(dm.CloseDB());
    struct stat st { };
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(QDir(base(dir)).entryList({ u"Employees.xml.*"_s }), QStringList { u"Employees.xml.backup"_s });
}

TEST_F(Journal, DataFileThatIsNotARegularFileFailsTheStartWithoutHanging)
{
    const QString dir = fresh(u"fifo"_s);
    const QString path = base(dir) + u"Experience_v2.xml"_s;
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    Tdm dm;
    const store::StartupResult start = store::StartStore(dm, dir);
    EXPECT_FALSE(start.ok());
    EXPECT_TRUE(StoreMessage(start).startsWith(u"Ошибка открытия БД"_s));
    EXPECT_FALSE(QFileInfo(path).isFile());
}

#endif // Q_OS_UNIX

TEST(JournalRecord, EveryKindOfValueSurvivesTheRoundTripAndDamageIsCaught)
{
    store::JournalRecord checkpoint;
    checkpoint.kind = store::JournalRecord::Checkpoint;
    checkpoint.stamps = { store::FileStamp::Of("abc"), store::FileStamp::Missing() };
    store::JournalRecord change;
    store::TableDelta d;
    d.baseRows = 2;
    d.baseLog = 3;
    d.states = { { 1, 5 }, { 2, 6 } };
    d.rows.push_back(store::PacketRow {
        12, { qint64(-7), true, store::PacketDate { 38000 }, QByteArray("\0\"&\xff", 4), {} } });
    d.log = { { 3, 1, 8 } };
    d.counter = 2147483647;
    change.changes.emplace_back(store::JournalExp, d);

    const QByteArray bytes = store::JournalHeader() + store::EncodeJournalRecord(checkpoint)
        + store::EncodeJournalRecord(change);
    const store::JournalContents read = store::ReadJournal(bytes);
    ASSERT_TRUE(read.readable);
    EXPECT_FALSE(read.tornTail);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[0].stamps, checkpoint.stamps);
    ASSERT_EQ(read.records[1].changes.size(), 1u);
    const store::TableDelta &back = read.records[1].changes[0].second;
    EXPECT_EQ(back.states, d.states);
    EXPECT_EQ(back.rows, d.rows);
    EXPECT_EQ(back.log, d.log);
    EXPECT_EQ(back.counter, d.counter);

    // A flipped byte anywhere in the last record drops it, not the first:
    // in its checksum or contents it reads as a torn tail; a length that
    // ends it early leaves bytes behind it, which is damage.
    const qsizetype second = bytes.size() - store::EncodeJournalRecord(change).size();
    for (qsizetype i = second; i < bytes.size(); i += 7) {
        QByteArray damaged = bytes;
        damaged[i] = char(damaged[i] ^ 0x40);
        const store::JournalContents r = store::ReadJournal(damaged);
        EXPECT_TRUE(r.readable);
        EXPECT_EQ(r.records.size(), 1u) << "byte " << i;
        EXPECT_EQ(r.validSize, second);
        if (i >= second + 4)
            EXPECT_TRUE(r.tornTail && !r.damaged()) << "byte " << i;
        else
            EXPECT_TRUE(r.tornTail || r.damaged()) << "byte " << i;
    }
    // A damaged header leaves the records after it readable.
    EXPECT_TRUE(store::ReadJournal(bytes.mid(1)).damaged());
}

TEST(JournalRecord, DeltaThatDoesNotContinueThePacketIsRefused)
{
    store::Packet p;
    p.columns.resize(1);
    p.rows.resize(2, store::PacketRow { 0, { store::PacketValue {} } });
    store::TableDelta d;
    d.baseRows = 3;
    EXPECT_THROW(store::ApplyDelta(p, d), store::StoreError);
    d.baseRows = 2;
    d.states = { { 3, 1 } };
    EXPECT_THROW(store::ApplyDelta(p, d), store::StoreError);
    d.states = { { 2, 1 } };
    d.rows.push_back(store::PacketRow { 8, {} });
    EXPECT_THROW(store::ApplyDelta(p, d), store::StoreError);
    d.rows = { store::PacketRow { 8, { qint64(1) } } };
    d.log = { { 3, 2, 8 } };
    store::ApplyDelta(p, d);
    EXPECT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[1].state, 1);
    EXPECT_EQ(p.changeLog.size(), 1u);
}

// The close stamps a file piece by piece as it goes to the disk; the start
// stamps the whole file it reads. They must agree, wherever the pieces end.
TEST(FileStamp, MadeInPiecesEqualsTheStampOfTheWhole)
{
    QByteArray bytes(1000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131 + 7) % 251);
    struct Case {
        const char *name;
        qsizetype length;
        std::vector<qsizetype> pieces; // lengths, the last one takes the rest
    };
    const Case cases[] = {
        { "empty", 0, {} },
        { "shorter than a block", 31, { 5, 0, 7 } },
        { "whole blocks in one piece", 640, {} },
        { "pieces across blocks", 1000, { 1, 31, 32, 33, 63, 64, 100 } },
        { "a byte at a time", 70, std::vector<qsizetype>(69, 1) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArrayView all(bytes.constData(), c.length);
        store::FileStamper stamper;
        qsizetype at = 0;
        for (const qsizetype n : c.pieces) {
            stamper.add(all.sliced(at, n));
            at += n;
        }
        stamper.add(all.sliced(at));
        EXPECT_EQ(stamper.stamp(), store::FileStamp::Of(all));
        EXPECT_EQ(stamper.stamp().size, c.length);
    }
    // And it still tells contents apart.
    EXPECT_NE(store::FileStamp::Of(QByteArrayView(bytes).first(999)), store::FileStamp::Of(bytes));
}

} // namespace
