// Start-up and shut-down of the store against real folders: what reaches
// the disk, when, and what a failure leaves behind.

#include "app/storeMessages.h"
#include "platform/codePage.h"
#include "platform/durableFile.h"
#include "store/packetReader.h"
#include "store/startup.h"
#include "store/uDM.h"
#include "support/childProcess.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using store::StartStore;
using store::Tdm;
using namespace testsupport;

namespace {

const QByteArray kEmptyEmployees
    = R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>)"
      R"(<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/>)"
      R"(<FIELD attrname="FName" fieldtype="string" WIDTH="50"/><FIELD attrname="LName" fieldtype="string" WIDTH="50"/>)"
      R"(<FIELD attrname="MName" fieldtype="string" WIDTH="50"/></FIELDS><PARAMS AUTOINCVALUE="1"/></METADATA>)"
      R"(<ROWDATA></ROWDATA></DATAPACKET>)";

const QByteArray kEmptyPeriods
    = R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>)"
      R"(<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/><FIELD attrname="Emp_ID" fieldtype="i4"/>)"
      R"(<FIELD attrname="PLACE" fieldtype="string" WIDTH="100"/><FIELD attrname="DATEBEG" fieldtype="date"/>)"
      R"(<FIELD attrname="DATEEND" fieldtype="date"/><FIELD attrname="TST" fieldtype="boolean"/>)"
      R"(<FIELD attrname="NST" fieldtype="boolean"/><FIELD attrname="STS" fieldtype="boolean"/>)"
      R"(<FIELD attrname="CHK" fieldtype="boolean"/></FIELDS><PARAMS AUTOINCVALUE="1"/></METADATA>)"
      R"(<ROWDATA></ROWDATA></DATAPACKET>)";

// A legacy period file as older versions left it: legacy identifiers out of
// order, a superseded and a deleted version, a marked period, a period
// without an owner, and the place column spelled in another letter case.
const QByteArray kLegacyPeriods
    = R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>)"
      R"(<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/><FIELD attrname="EMP_ID" fieldtype="i4"/>)"
      R"(<FIELD attrname="Place" fieldtype="string" WIDTH="100"/><FIELD attrname="DATEBEG" fieldtype="date"/>)"
      R"(<FIELD attrname="DATEEND" fieldtype="date"/><FIELD attrname="TST" fieldtype="boolean"/>)"
      R"(<FIELD attrname="NST" fieldtype="boolean"/><FIELD attrname="STS" fieldtype="boolean"/>)"
      R"(<FIELD attrname="CHK" fieldtype="boolean"/></FIELDS>)"
      R"(<PARAMS CHANGE_LOG="1 0 4 2 0 4 3 0 4 4 2 8 3 0 2 5 0 4" AUTOINCVALUE="10"/></METADATA><ROWDATA>)"
      R"(<ROW RowState="4" ID="7" EMP_ID="2" Place="Zavod" DATEBEG="20000101" DATEEND="20041231" TST="TRUE" NST="FALSE" STS="TRUE" CHK="TRUE"/>)"
      R"(<ROW RowState="5" ID="3" EMP_ID="1" Place="Old" DATEBEG="19900101" TST="TRUE"/>)"
      R"(<ROW RowState="6" ID="5" EMP_ID="1" Place="Gone" DATEBEG="19950101"/>)"
      R"(<ROW RowState="12" ID="3" EMP_ID="1" Place="School" DATEBEG="19900101" NST="TRUE"/>)"
      R"(<ROW RowState="4" ID="9" Place="Nobody" DATEBEG="20100101"/>)"
      R"(</ROWDATA></DATAPACKET>)";

const QString kFinal = u"\r\nРабота программы, будет завершена!"_s;

// Backdates the files so that a rewrite within the same second shows.
void Backdate(const QString &dir)
{
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files)) {
        QFile f(info.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
}

// One run of the program: the store set up on construction, the end of
// the program on destruction.
struct ProgramRun {
    Tdm dm;
    store::StartupResult start;
    explicit ProgramRun(const QString &exeDir)
        : start(StartStore(dm, exeDir))
    {
    }
};

void ToggleSelection(Tdm &dm)
{
    dm.Exp.edit();
    dm.Exp.fieldByName(u"CHK").setAsBoolean(!dm.Exp.fieldByName(u"CHK").asBoolean());
    dm.Exp.post();
}

int ColumnOf(const store::Packet &p, const char *attrName)
{
    for (size_t i = 0; i < p.columns.size(); ++i) {
        if (p.columns[i].attrName == attrName)
            return int(i);
    }
    ADD_FAILURE() << "no column " << attrName;
    return 0;
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        exeDir = tmp.path() + u"/app"_s;
        ASSERT_TRUE(QDir().mkpath(exeDir));
        base = exeDir + u"/BASE/"_s;
    }
    QString emp() const { return base + u"Employees.xml"_s; }
    QString exp() const { return base + u"Experience_v2.xml"_s; }
    QString legacy() const { return base + u"Experience.xml"_s; }

    // BASE with two employees, Иванов (ID 1) and Петров (ID 2), and a
    // period file; Петров has one period.
    void MakeStore()
    {
        ProgramRun run(exeDir);
        ASSERT_TRUE(run.start.ok()) << StoreMessage(run.start).toStdString();
        AddEmployee(run.dm, u"Иванов"_s, u"Иван"_s, u"Петрович"_s);
        AddEmployee(run.dm, u"Петров"_s, u"Иван"_s, u"Петрович"_s);
        ASSERT_TRUE(run.dm.Emp.locate(u"ID", 2));
        // Labour service only; the other kinds and the mark stay empty.
        AddPeriod(run.dm, { u"Завод"_s, Day(2001, 5, 1), {}, true, {}, {}, {} });
        ASSERT_TRUE(run.dm.CloseDB()) << StoreMessage(run.dm.closeFailure()).toStdString();
    }

    QTemporaryDir tmp;
    QString exeDir;
    QString base;
};

TEST_F(Lifecycle, FirstStartCreatesTheFolderAndWritesBothTablesEmptyAtClose)
{
    {
        ProgramRun run(exeDir);
        ASSERT_TRUE(run.start.ok()) << StoreMessage(run.start).toStdString();
        EXPECT_EQ(run.dm.Path(), base);
        EXPECT_TRUE(QFileInfo(base).isDir());
        EXPECT_EQ(run.dm.Emp.recordCount(), 0);
        EXPECT_EQ(run.dm.Exp.recordCount(), 0);
        EXPECT_FALSE(QFileInfo::exists(emp())) << "nothing is written while the program runs";
        EXPECT_TRUE(run.dm.CloseDB());
    }
    EXPECT_EQ(ReadFile(emp()), kEmptyEmployees);
    EXPECT_EQ(ReadFile(exp()), kEmptyPeriods);
    // No legacy file made, no lock file left behind.
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({ u"Employees.xml"_s, u"Experience_v2.xml"_s }));
}

// The files read early, while the window is built, stand only when they
// are still those files once the store holds its lock.
TEST_F(Lifecycle, FilesChangedAfterAnEarlyReadingAreReadAgainAtTheStart)
{
    MakeStore();
    const QByteArray employees = ReadFile(emp());
    const QByteArray renamed = QByteArray(employees).replace(
        platform::ToAnsi(u"Петров"_s), platform::ToAnsi(u"Петрук"_s)); // the same size
    ASSERT_NE(renamed, employees);
    struct Case {
        const char *name;
        std::function<void()> change;
        bool ok;
        QStringList surnames;
    };
    const Case cases[] = {
        { "unchanged", [] {}, true, { u"Иванов"_s, u"Петров"_s } },
        { "replaced by another file",
            [&] {
                WriteFile(emp() + u".new"_s, renamed);
                ASSERT_TRUE(QFile::remove(emp()));
                ASSERT_TRUE(QFile::rename(emp() + u".new"_s, emp()));
            },
            true, { u"Иванов"_s, u"Петрук"_s } },
        { "rewritten in place at the same size",
            [&] {
                QFile f(emp());
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_EQ(f.write(renamed), renamed.size());
                f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
            },
            true, { u"Иванов"_s, u"Петрук"_s } },
#ifdef Q_OS_UNIX
        // As `cp -p` over the file: the same size, the time of change kept
        // to the nanosecond.
        { "rewritten in place at the same size, its time of change set back",
            [&] {
                struct stat before { };
                ASSERT_EQ(::stat(QFile::encodeName(emp()).constData(), &before), 0);
                QFile f(emp());
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_EQ(f.write(renamed), renamed.size());
                f.close();
                const timespec times[2] = { before.st_atim, before.st_mtim };
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(emp()).constData(), times, 0), 0);
            },
            true, { u"Иванов"_s, u"Петрук"_s } },
#endif
        { "damaged", [&] { WriteFile(emp(), "<DATAPACKET"); }, false, {} },
        { "removed", [&] { ASSERT_TRUE(QFile::remove(emp())); }, true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(emp(), employees);
        Tdm dm;
        dm.AdoptPrefetch(Tdm::StartPrefetch(store::DataDirPath(exeDir)));
        QThread::msleep(100); // the small files are read by then
        c.change();
        const store::StartupResult start = StartStore(dm, exeDir);
        ASSERT_EQ(start.ok(), c.ok) << StoreMessage(start).toStdString();
        if (!c.ok) {
            EXPECT_TRUE(dm.lastError().contains(u"Employees.xml"_s)) << dm.lastError().toStdString();
            continue;
        }
        QStringList surnames;
        for (dm.Emp.first(); !dm.Emp.eof(); dm.Emp.next())
            surnames << dm.Emp.fieldByName(u"LName").asString();
        EXPECT_EQ(surnames, c.surnames);
        EXPECT_TRUE(dm.CloseDB()) << StoreMessage(dm.closeFailure()).toStdString();
    }
}

// A reading begun for another folder (the program's folder found otherwise
// before the application object existed) is not taken for this one.
TEST_F(Lifecycle, AnEarlyReadingOfAnotherFolderIsNotTaken)
{
    MakeStore();
    QTemporaryDir other;
    ASSERT_TRUE(QDir().mkpath(other.path() + u"/BASE"_s));
    WriteFile(other.path() + u"/BASE/Employees.xml"_s, kEmptyEmployees);
    Tdm dm;
    dm.AdoptPrefetch(Tdm::StartPrefetch(store::DataDirPath(other.path())));
    ASSERT_TRUE(StartStore(dm, exeDir).ok());
    EXPECT_EQ(dm.Emp.recordCount(), 2);
    EXPECT_TRUE(dm.CloseDB());
}

TEST_F(Lifecycle, LinkToAFolderServesAsTheDataFolder)
{
    const QString target = tmp.path() + u"/elsewhere"_s;
    ASSERT_TRUE(QDir().mkdir(target));
    ASSERT_TRUE(QFile::link(target, exeDir + u"/BASE"_s));
    {
        ProgramRun run(exeDir);
        ASSERT_TRUE(run.start.ok()) << StoreMessage(run.start).toStdString();
        EXPECT_TRUE(run.dm.CloseDB());
    }
    EXPECT_EQ(ReadFile(target + u"/Employees.xml"_s), kEmptyEmployees);
}

TEST_F(Lifecycle, LegacyPeriodsAreCarriedOverOnceWithFreshIdentifiers)
{
    MakeStore();
    ASSERT_TRUE(QFile::remove(exp()));
    WriteFile(legacy(), kLegacyPeriods);
    Backdate(base);
    const Snapshot before = TakeSnapshot(base);
    {
        ProgramRun run(exeDir);
        ASSERT_TRUE(run.start.ok()) << StoreMessage(run.start).toStdString();
        // The periods show under their owners.
        ASSERT_TRUE(run.dm.Emp.locate(u"ID", 2));
        ASSERT_EQ(run.dm.Exp.recordCount(), 1);
        EXPECT_EQ(run.dm.Exp.fieldByName(u"PLACE").asString(), u"Zavod"_s);
        EXPECT_TRUE(run.dm.Exp.fieldByName(u"CHK").isNull());
        ASSERT_TRUE(run.dm.Emp.locate(u"ID", 1));
        ASSERT_EQ(run.dm.Exp.recordCount(), 1);
        EXPECT_EQ(run.dm.Exp.fieldByName(u"PLACE").asString(), u"School"_s);
        EXPECT_TRUE(run.dm.CloseDB());
    }
    // The legacy file and the employees are left as they were.
    const Snapshot after = TakeSnapshot(base);
    EXPECT_EQ(after.value(u"Experience.xml"_s), before.value(u"Experience.xml"_s));
    EXPECT_EQ(after.value(u"Employees.xml"_s), before.value(u"Employees.xml"_s));

    // Visible legacy rows only, in legacy order, as ordinary insertions.
    const store::Packet p = store::ReadPacketFile(exp());
    using V = store::PacketValue;
    const V null;
    const std::vector<std::vector<V>> expected = {
        { V(qint64(1)), V(qint64(2)), V(QByteArray("Zavod")), V(store::PacketDate { Day(2000, 1, 1) }),
            V(store::PacketDate { Day(2004, 12, 31) }), V(true), V(false), V(true), null },
        { V(qint64(2)), V(qint64(1)), V(QByteArray("School")), V(store::PacketDate { Day(1990, 1, 1) }), null,
            null, V(true), null, null },
        // The legacy owner, even a missing one, replaces the current employee.
        { V(qint64(3)), null, V(QByteArray("Nobody")), V(store::PacketDate { Day(2010, 1, 1) }), null, null,
            null, null, null },
    };
    ASSERT_EQ(p.rows.size(), expected.size());
    const char *order[] = { "ID", "Emp_ID", "PLACE", "DATEBEG", "DATEEND", "TST", "NST", "STS", "CHK" };
    for (size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(p.rows[r].state, store::RowInserted) << "row " << r;
        for (size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(p.rows[r].values[ColumnOf(p, order[c])], expected[r][c])
                << "row " << r << " " << order[c];
    }
    EXPECT_EQ(p.changeLog, (std::vector<store::ChangeLogEntry> { { 1, 0, 4 }, { 2, 0, 4 }, { 3, 0, 4 } }));
    EXPECT_EQ(p.autoIncValue, 4);

    // From now on the legacy file is ignored.
    {
        ProgramRun run(exeDir);
        ASSERT_TRUE(run.start.ok());
        ASSERT_TRUE(run.dm.Emp.locate(u"ID", 2));
        EXPECT_EQ(run.dm.Exp.recordCount(), 1);
    }
    EXPECT_EQ(store::ReadPacketFile(exp()).rows.size(), 3u);
}

TEST_F(Lifecycle, RunWithoutChangesWritesNothingAndIgnoresTheLegacyFile)
{
    MakeStore();
    WriteFile(legacy(), kLegacyPeriods);
    Backdate(base);
    const Snapshot before = TakeSnapshot(base);
    {
        ProgramRun run(exeDir);
        ASSERT_TRUE(run.start.ok());
        int periods = 0;
        for (run.dm.Emp.first(); !run.dm.Emp.eof(); run.dm.Emp.next())
            periods += run.dm.Exp.recordCount();
        EXPECT_EQ(periods, 1) << "legacy periods must not be added to an existing period file";
        // An edit that changes nothing is no change.
        run.dm.Emp.edit();
        run.dm.Emp.fieldByName(u"LName").setAsString(run.dm.Emp.fieldByName(u"LName").asString());
        run.dm.Emp.post();
        EXPECT_TRUE(run.dm.CloseDB());
    }
    EXPECT_EQ(TakeSnapshot(base), before);
}

TEST_F(Lifecycle, SelectionToggleAddsOneRowVersionToThePeriodFileOnly)
{
    MakeStore();
    Backdate(base);
    const Snapshot before = TakeSnapshot(base);
    const store::Packet old = store::ReadPacketFile(exp());
    {
        ProgramRun run(exeDir);
        ASSERT_TRUE(run.start.ok());
        ASSERT_TRUE(run.dm.Emp.locate(u"ID", 2));
        ToggleSelection(run.dm);
        EXPECT_TRUE(run.dm.CloseDB());
    }
    EXPECT_EQ(TakeSnapshot(base).value(u"Employees.xml"_s), before.value(u"Employees.xml"_s));
    const store::Packet now = store::ReadPacketFile(exp());
    ASSERT_EQ(now.rows.size(), old.rows.size() + 1);
    EXPECT_EQ(now.rows.back().state, store::RowInserted | store::RowModified);
    EXPECT_EQ(now.rows.back().values[ColumnOf(now, "CHK")], store::PacketValue(true));
    ASSERT_EQ(now.changeLog.size(), old.changeLog.size() + 1);
    EXPECT_EQ(now.changeLog.back().kind, 8u);
}

TEST_F(Lifecycle, FailedStartShowsItsMessageAndWritesNothing)
{
    const QString cyrillicExe = tmp.path() + u"/Мои программы/Тарвик 2"_s;
    const QString fileAsExe = tmp.path() + u"/afile"_s;
    struct Case {
        const char *name;
        QString exeDir;
        QMap<QString, QByteArray> files; // in BASE
        QString message; // before the path
    };
    const Case cases[] = {
        { "empty employee file", exeDir, { { u"Employees.xml"_s, {} } }, u"Ошибка открытия БД"_s },
        { "empty employee file, path with Cyrillic and blanks", cyrillicExe, { { u"Employees.xml"_s, {} } },
            u"Ошибка открытия БД"_s },
        // A damaged period file must not cost a fresh employee file either.
        { "damaged period file", exeDir, { { u"Experience_v2.xml"_s, "<DATAPACKET" } },
            u"Ошибка открытия БД"_s },
        { "period file lacking a column", exeDir,
            { { u"Experience_v2.xml"_s,
                QByteArray(kEmptyPeriods).replace("<FIELD attrname=\"CHK\" fieldtype=\"boolean\"/>", "") } },
            u"Ошибка открытия БД"_s },
        // No empty period file may appear, or the carry-over would never be retried.
        { "unreadable legacy file", exeDir, { { u"Experience.xml"_s, "not a data packet" } },
            u"Ошибка открытия БД"_s },
        { "legacy file lacking a copied column", exeDir,
            { { u"Experience.xml"_s,
                QByteArray(kLegacyPeriods).replace("<FIELD attrname=\"STS\" fieldtype=\"boolean\"/>", "") } },
            u"Ошибка открытия БД"_s },
        { "data folder name taken by a file", exeDir, {}, u"Не могу создать директорию для БД"_s },
        // Even root cannot make a folder under a regular file.
        { "executable folder is a file", fileAsExe, {}, u"Не могу создать директорию для БД"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(tmp.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(tmp.path()));
        const QString dataDir = c.exeDir + u"/BASE/"_s;
        if (c.exeDir == fileAsExe) {
            WriteFile(fileAsExe, "x");
        } else if (c.message.startsWith(u"Не могу"_s)) {
            ASSERT_TRUE(QDir().mkpath(c.exeDir));
            WriteFile(c.exeDir + u"/BASE"_s, "x");
        } else {
            ASSERT_TRUE(QDir().mkpath(dataDir));
        }
        for (auto it = c.files.begin(); it != c.files.end(); ++it)
            WriteFile(dataDir + it.key(), it.value());
        Backdate(dataDir);
        const Snapshot before = TakeSnapshot(tmp.path());
        {
            ProgramRun run(c.exeDir);
            EXPECT_FALSE(run.start.ok());
            EXPECT_EQ(StoreMessage(run.start), c.message + u" - \r\n"_s + dataDir + kFinal);
        }
        EXPECT_EQ(TakeSnapshot(tmp.path()), before);
    }
}

TEST_F(Lifecycle, LegacyFileFixedAfterAFailedStartIsCarriedOverNextTime)
{
    ASSERT_TRUE(QDir().mkpath(base));
    WriteFile(legacy(), "not a data packet");
    {
        ProgramRun run(exeDir);
        ASSERT_FALSE(run.start.ok());
    }
    EXPECT_FALSE(QFileInfo::exists(exp()));
    WriteFile(legacy(), kLegacyPeriods);
    {
        ProgramRun run(exeDir);
        ASSERT_TRUE(run.start.ok()) << StoreMessage(run.start).toStdString();
        EXPECT_TRUE(run.dm.CloseDB());
    }
    EXPECT_EQ(store::ReadPacketFile(exp()).rows.size(), 3u);
}

TEST_F(Lifecycle, FolderWithCyrillicLettersAndBlanksKeepsItsData)
{
    const QString dir = tmp.path() + u"/Кадры и стаж/Тарвик"_s;
    ASSERT_TRUE(QDir().mkpath(dir));
    {
        ProgramRun run(dir);
        ASSERT_TRUE(run.start.ok());
        EXPECT_EQ(run.dm.Path(), dir + u"/BASE/"_s);
        AddEmployee(run.dm, u"Щукин"_s, u"Иван"_s, u"Петрович"_s);
        EXPECT_TRUE(run.dm.CloseDB());
    }
    ProgramRun run(dir);
    ASSERT_TRUE(run.start.ok());
    ASSERT_EQ(run.dm.Emp.recordCount(), 1);
    EXPECT_EQ(run.dm.Emp.fieldByName(u"LName").asString(), u"Щукин"_s);
}

TEST_F(Lifecycle, SecondCopyIsRefusedUntilTheFirstHasClosed)
{
    MakeStore();
    ProgramRun first(exeDir);
    ASSERT_TRUE(first.start.ok());
    AddEmployee(first.dm, u"Сидоров"_s, u"Иван"_s, u"Петрович"_s);
    const Snapshot before = TakeSnapshot(base);
    {
        ProgramRun second(exeDir);
        EXPECT_FALSE(second.start.ok());
        EXPECT_EQ(StoreMessage(second.start),
            u"База данных уже открыта другой копией программы - \r\n"_s + base + kFinal);
    }
    EXPECT_EQ(TakeSnapshot(base), before) << "the refused copy must write nothing";
    ASSERT_TRUE(first.dm.CloseDB());
    ProgramRun third(exeDir);
    ASSERT_TRUE(third.start.ok()) << "the lock is released at close";
    EXPECT_EQ(third.dm.Emp.recordCount(), 3);
}

#ifdef Q_OS_UNIX

TEST_F(Lifecycle, LockOfAnotherProcessRefusesTheStartAndIsTakenOverOnceItIsKilled)
{
    MakeStore();
    const QString lockPath = base + u"Tarvik.lock"_s;
    Child holder([&](int ready) {
        Tdm dm;
        dm.setPath(base);
        return HoldUntilKilled(ready, dm.LockDB().outcome == Tdm::LockResult::Taken);
    });
    ASSERT_TRUE(holder.started());
    ASSERT_TRUE(holder.waitReady());
    // A copy that has been running for hours still holds its lock.
    Backdate(base);
    {
        ProgramRun run(exeDir);
        EXPECT_FALSE(run.start.ok());
        EXPECT_TRUE(StoreMessage(run.start).startsWith(u"База данных уже открыта"_s));
    }
    holder.kill();
    ASSERT_TRUE(QFileInfo::exists(lockPath)) << "a killed copy leaves its lock file";
    ProgramRun run(exeDir);
    EXPECT_TRUE(run.start.ok()) << "a lock whose owner is gone must not block the start";
}

// Makes every write past `bytes` fail for this process, as a full disk would;
// root cannot write past it either.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

// How a close can fail: the employee file refused outright (read-only,
// locked), or a disk that fills up while the close goes on.
struct CloseFault {
    const char *name;
    int code; // injected for Employees.xml; 0: a file size limit instead
    const char *reasonPart; // in the message, besides the file's name
};

class FailedClose : public Lifecycle, public ::testing::WithParamInterface<CloseFault> { };

TEST_P(FailedClose, IsReportedInRussianAndTheNextRunBringsBothFilesUpToDate)
{
    const CloseFault fault = GetParam();
    MakeStore();
    const QByteArray oldEmployees = ReadFile(emp());
    const QByteArray oldPeriods = ReadFile(exp());
    {
        ProgramRun run(exeDir);
        ASSERT_TRUE(run.start.ok());
        // The employee file grows far past the limit, the period file stays under it.
        for (int i = 0; i < 80; ++i)
            AddEmployee(run.dm, u"Сотрудник%1"_s.arg(i, 3, 10, QLatin1Char('0')), u"Иван"_s, u"Петрович"_s);
        ASSERT_TRUE(run.dm.Emp.locate(u"ID", 2));
        ToggleSelection(run.dm);
        AddPeriod(run.dm, { u"Новое место"_s, Day(2020, 1, 1), {}, true, {}, {}, {} });
        bool closed = true;
        if (fault.code != 0) {
            platform::SetWriteFaultForTesting(u"Employees.xml"_s, fault.code);
            closed = run.dm.CloseDB();
            platform::SetWriteFaultForTesting(QString(), 0);
        } else {
            FileSizeLimit limit(2048);
            closed = run.dm.CloseDB();
        }
        EXPECT_FALSE(closed);
        const QString message = StoreMessage(run.dm.closeFailure());
        if (fault.code != 0) {
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(emp()))) << message.toStdString();
        }
        EXPECT_TRUE(message.contains(QString::fromUtf8(fault.reasonPart))) << message.toStdString();
        EXPECT_TRUE(message.contains(u"сохранены в журнале"_s)) << message.toStdString();
        EXPECT_EQ(ReadFile(emp()), oldEmployees);
        // Periods are never written without their employees: both files keep
        // the same earlier state, and the journal keeps the changes.
        EXPECT_EQ(ReadFile(exp()), oldPeriods);
        EXPECT_TRUE(QFileInfo::exists(base + Tdm::JournalFileName()));
    }
    // The next run brings both files to the state of the last command: the
    // start keeps the journal, which goes on taking changes, and the close
    // writes the files and removes it.
    {
        ProgramRun run(exeDir);
        ASSERT_TRUE(run.start.ok()) << StoreMessage(run.start).toStdString();
        EXPECT_TRUE(run.dm.StartNotices().empty());
        EXPECT_EQ(ReadFile(emp()), oldEmployees) << "the start shows the changes without writing them";
        // A new employee gets an identifier no period points at.
        AddEmployee(run.dm, u"Новиков"_s, u"Иван"_s, u"Петрович"_s);
        EXPECT_EQ(run.dm.Exp.recordCount(), 0);
        ASSERT_TRUE(run.dm.Emp.locate(u"ID", 2));
        EXPECT_EQ(run.dm.Exp.recordCount(), 2);
        EXPECT_TRUE(run.dm.CloseDB());
    }
    EXPECT_FALSE(QFileInfo::exists(base + Tdm::JournalFileName()));
    EXPECT_EQ(store::ReadPacketFile(emp()).rows.size(), 83u);
    const store::Packet periods = store::ReadPacketFile(exp());
    EXPECT_EQ(periods.rows.size(), 3u);
    EXPECT_EQ(periods.rows[1].values[ColumnOf(periods, "CHK")], store::PacketValue(true));
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedClose,
    ::testing::Values(CloseFault { "ReadOnly", EACCES, "нет прав на запись" },
        CloseFault { "Locked", EBUSY, "занят" }, CloseFault { "DiskFull", 0, "превысил допустимый размер" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Lifecycle, CloseAfterUnprotectedChangesSaysExactlyWhatTheJournalKept)
{
    MakeStore();
    {
        ProgramRun run(exeDir);
        ASSERT_TRUE(run.start.ok());
        // Forty changes reach the journal (which grows past the limit
        // below), the last one does not.
        for (int i = 0; i < 40; ++i)
            AddEmployee(run.dm, u"Сотрудник%1"_s.arg(i), u"Иван"_s, u"Петрович"_s);
        platform::SetWriteFaultForTesting(Tdm::JournalFileName(), ENOSPC);
        AddEmployee(run.dm, u"Лишний"_s, u"Иван"_s, u"Петрович"_s);
        platform::SetWriteFaultForTesting(QString(), 0);
        FileSizeLimit limit(2048);
        EXPECT_FALSE(run.dm.CloseDB());
        EXPECT_EQ(run.dm.closeFailure().kept, store::CloseFailure::Kept::AllButLatest);
        EXPECT_EQ(run.dm.closeFailure().unprotected, 1);
        const QString message = StoreMessage(run.dm.closeFailure());
        EXPECT_TRUE(message.contains(u"сохранённые в журнале"_s)) << message.toStdString();
        EXPECT_TRUE(message.contains(u"Не удалось сохранить: 1 изменение"_s)) << message.toStdString();
        EXPECT_FALSE(message.contains(u"Все изменения"_s)) << message.toStdString();
    }
    ProgramRun run(exeDir);
    ASSERT_TRUE(run.start.ok()) << StoreMessage(run.start).toStdString();
    EXPECT_EQ(run.dm.Emp.recordCount(), 42);
    EXPECT_FALSE(run.dm.Emp.locate(u"LName", u"Лишний"_s));
    EXPECT_TRUE(run.dm.CloseDB());
}

// A refused lock is told as what it is: another copy at work, or a lock
// that could not be taken over and why.
TEST_F(Lifecycle, LockThatCannotBeTakenSaysWhy)
{
    MakeStore();
    const QString lockPath = base + u"Tarvik.lock"_s;
    {
        QDir().mkpath(lockPath + u"/inside"_s);
        ProgramRun run(exeDir);
        EXPECT_EQ(run.start.outcome, store::StartupResult::Outcome::LockFailed);
        const QString message = StoreMessage(run.start);
        EXPECT_FALSE(message.contains(u"уже открыта"_s)) << message.toStdString();
        EXPECT_TRUE(message.contains(u"файл блокировки"_s)) << message.toStdString();
        EXPECT_TRUE(message.contains(u"папка"_s)) << message.toStdString();
        QDir(lockPath).removeRecursively();
    }
    // Left by a copy that is gone, on a disk where nothing more can be written.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    WriteFile(
        lockPath, QByteArray::number(gone) + "\ntarvik\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    {
        FileSizeLimit limit(0);
        ProgramRun run(exeDir);
        EXPECT_EQ(run.start.outcome, store::StartupResult::Outcome::LockFailed);
        const QString message = StoreMessage(run.start);
        EXPECT_FALSE(message.contains(u"уже открыта"_s)) << message.toStdString();
        EXPECT_TRUE(message.contains(u"превысил допустимый размер"_s)) << message.toStdString();
    }
    ProgramRun run(exeDir);
    EXPECT_TRUE(run.start.ok()) << StoreMessage(run.start).toStdString();
}

TEST_F(Lifecycle, ProcessKilledWhileWritingLeavesTheOldOrTheNewFile)
{
    MakeStore();
    const QByteArray oldEmployees = ReadFile(emp());
    // No lock: the forked writers share this process's memory image, and
    // their close would release a lock this process took.
    Tdm dm;
    dm.setPath(base);
    ASSERT_TRUE(dm.OpenDB());
    {
        Tdm::ChangeUnit unit(dm);
        for (int i = 0; i < 3000; ++i)
            AddEmployee(dm, u"Работник%1"_s.arg(i), u"Имя%1"_s.arg(i), u"Петрович"_s);
    }

    const auto closeInChild = [&](int ready) {
        SignalReady(ready);
        return dm.CloseDB() ? 0 : 1;
    };
    // The new content, from a writer left to finish; its duration sets the
    // range of the moments to kill at.
    QElapsedTimer timer;
    {
        Child writer(closeInChild);
        ASSERT_TRUE(writer.waitReady());
        timer.start();
        const int status = writer.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const qint64 writeNs = timer.nsecsElapsed();
    const QByteArray newEmployees = ReadFile(emp());
    ASSERT_NE(newEmployees, oldEmployees);
    ASSERT_EQ(store::ReadPacketFile(emp()).rows.size(), 3002u);

    const int kills = 40;
    int keptOld = 0;
    for (int i = 0; i <= kills; ++i) {
        WriteFile(emp(), oldEmployees);
        Child writer(closeInChild);
        ASSERT_TRUE(writer.waitReady());
        const qint64 delayUs = writeNs * i / kills / 1000;
        if (delayUs > 0)
            ::usleep(useconds_t(delayUs));
        writer.kill();
        const QByteArray now = ReadFile(emp());
        EXPECT_TRUE(now == oldEmployees || now == newEmployees)
            << "kill after " << delayUs << " us left " << now.size() << " bytes";
        keptOld += now == oldEmployees;
    }
    // How many kills came before the file was replaced, for the record.
    RecordProperty("killsBeforeReplace", keptOld);
    // The parent still holds the same changes and writes the same file.
    EXPECT_TRUE(dm.CloseDB());
    EXPECT_EQ(ReadFile(emp()), newEmployees);
}

#endif // Q_OS_UNIX

} // namespace
