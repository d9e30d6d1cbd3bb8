// Copies of the data files made at the close: what goes into one and how,
// which are kept, a copy that fails, and a copy read back, compared with the
// present data and brought back as one undoable change.

#include "store/backups.h"
#include "app/storeMessages.h"
#include "platform/durableFile.h"
#include "platform/systemCalls.h"
#include "store/columns.h"
#include "store/startup.h"
#include "store/storeError.h"
#include "store/uDM.h"
#include "store/undoHistory.h"

#include "support/storeFixture.h"
#include "support/testSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using store::CopyName;
using store::CopyOutcome;
using store::Tdm;
using namespace testsupport;

namespace {

// The two files that make up a pair. Each copy folder holds them under these same names, so a copy
// is read and compared file by file against the base folder.
const QString kEmp = u"Employees.xml"_s;
const QString kExp = u"Experience_v2.xml"_s;

// Builds a period running from 1 January to 31 December of one year, with the same four flags on
// every call. Periods built here therefore differ only by place and year.
Period Job(const QString &place, int year)
{
    return { place, Day(year, 1, 1), Day(year, 12, 31), true, true, false, true };
}

// Every employee with its periods by their fields, identifiers left out, sorted.
QStringList Content(Tdm &dm)
{
    QStringList lines;
    // For each employee, the inner loop walks `dm.Exp` from its first row. Every period line is
    // prefixed with the employee's name, so the line still says whose period it is once the list
    // is sorted.
    for (dm.Emp.first(); !dm.Emp.eof(); dm.Emp.next()) {
        // The three name parts are joined by single spaces. An employee with no middle name ends
        // with a trailing space, and both sides of a comparison get the same one.
        const QString name = dm.Emp.fieldByName(store::col::LName).asString() + u' '
            + dm.Emp.fieldByName(store::col::FName).asString() + u' '
            + dm.Emp.fieldByName(store::col::MName).asString();
        lines << name;
        for (dm.Exp.first(); !dm.Exp.eof(); dm.Exp.next()) {
            QString line = name + u" | "_s;
            // Each of the seven fields is added as its display text followed by ';'. Two periods
            // give different lines exactly when one of these fields shows differently.
            for (const QStringView f : { store::col::Place, store::col::DateBeg, store::col::DateEnd,
                     store::col::Tst, store::col::Sts, store::col::Nst, store::col::Chk })
                line += dm.Exp.fieldByName(f).displayText() + u';';
            lines << line;
        }
    }
    // Sorting makes the result independent of row order. Two stores holding the same rows in a
    // different order still compare equal.
    lines.sort();
    return lines;
}

// Moves the employee cursor to the row with surname `last` and returns whether such a row exists.
bool Locate(Tdm &dm, const QString &last)
{
    return dm.Emp.locate(store::col::LName, last);
}

class Backups : public ::testing::Test {
protected:
    // Without a valid temporary folder, every path below would point nowhere, so the test stops
    // here.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    QString dir() const { return tmp.path(); }
    // StartStore is given the folder from dir(), and the tests read the data files in BASE below
    // it.
    QString base() const { return tmp.path() + u"/BASE/"_s; }
    // The copies folder is derived from the base folder. The tests rebuild the same path to look
    // inside it.
    QString copies() const { return store::CopiesDir(base()); }

    // One run of the program: the start, `change`, the close (which must
    // succeed); what the close did about the copy.
    CopyOutcome run(const std::function<void(Tdm &)> &change, const QString &at = {})
    {
        Tdm dm;
        // A non-empty `at` runs against a separate store in another folder. An empty one uses the
        // fixture's folder.
        EXPECT_TRUE(store::StartStore(dm, at.isEmpty() ? dir() : at).ok());
        change(dm);
        // If the close fails, the store's message for the failure is printed beside the failed
        // check.
        EXPECT_TRUE(dm.CloseDB()) << StoreMessage(dm.closeFailure()).toStdString();
        return dm.lastCopy();
    }

    QStringList copyNames() const
    {
        // Only folders are listed, hidden ones included, sorted by name, so a test can index the
        // copies in a fixed order.
        return QDir(copies()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir tmp;
};

TEST_F(Backups, ACloseThatWritesCopiesThePairItReplacesAndNoOtherCloseDoes)
{
    // The first run has no file yet to copy.
    EXPECT_EQ(run([](Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s);
        AddPeriod(dm, Job(u"Завод"_s, 1990));
    }).kind,
        CopyOutcome::None);
    // After the first run, not even the copies folder exists.
    EXPECT_FALSE(QFileInfo::exists(copies()));
    // Nor half a pair: employees without their periods would restore badly.
    {
        QTemporaryDir half;
        WriteFile(half.path() + u'/' + kEmp, ReadFile(base() + kEmp));
        // MakeCopy is called directly on a folder holding only the employees file. It reports None
        // and creates no copies folder there.
        EXPECT_EQ(store::MakeCopy(half.path() + u'/', QDateTime::currentDateTime(), { true, true }).kind,
            CopyOutcome::None);
        EXPECT_FALSE(QFileInfo::exists(half.path() + u'/' + store::CopiesFolderName()));
    }

    const QByteArray oldEmp = ReadFile(base() + kEmp);
    const QByteArray oldExp = ReadFile(base() + kExp);
    // The periods file's identity is taken before the change. This lets the test show later that
    // the copy holds that very file, not a duplicate of it.
    const platform::FileIdentity oldExpFile = platform::IdentityOf(base() + kExp);
    // Only the periods change: their file is replaced, the employees' kept.
    const CopyOutcome made = run([](Tdm &dm) {
        dm.Emp.first();
        AddPeriod(dm, Job(u"Школа"_s, 1995));
    });
    ASSERT_EQ(made.kind, CopyOutcome::Made) << made.reason.toStdString();
    ASSERT_EQ(copyNames().size(), 1);
    const QString copy = copies() + copyNames()[0] + u'/';
    // `made.path` is the copy folder in native separators, without the trailing slash.
    EXPECT_EQ(QDir::toNativeSeparators(copies() + copyNames()[0]), made.path);
    EXPECT_TRUE(CopyName::Parse(copyNames()[0]).has_value());
    EXPECT_EQ(ReadFile(copy + kEmp), oldEmp);
    EXPECT_EQ(ReadFile(copy + kExp), oldExp);
    // The base's periods file now differs from before, which proves this close did rewrite it.
    EXPECT_NE(ReadFile(base() + kExp), oldExp);
    // The replaced file lives on under the copy's name alone; the kept one
    // is a file of its own, so that writing over it in place spares the copy.
    EXPECT_EQ(platform::IdentityOf(copy + kExp).number, oldExpFile.number);
    EXPECT_NE(platform::IdentityOf(copy + kEmp).number, platform::IdentityOf(base() + kEmp).number);

    // A close with nothing to write makes none.
    EXPECT_EQ(run([](Tdm &) {}).kind, CopyOutcome::None);
    // The copy count is still one.
    EXPECT_EQ(copyNames().size(), 1);
}

#ifdef Q_OS_UNIX

// A file system that gives no second names.
class NoLinks : public platform::SystemCalls {
public:
    // Every link attempt fails with EXDEV, as a link across devices would. The copy must then be
    // made by writing the bytes.
    int link(const char *, const char *) override
    {
        errno = EXDEV;
        return -1;
    }
};

TEST_F(Backups, WhereLinksAreRefusedTheFilesAreCopied)
{
    run([](Tdm &dm) { AddEmployee(dm, u"Иванов"_s); });
    const QByteArray oldEmp = ReadFile(base() + kEmp);
    const platform::FileIdentity oldFile = platform::IdentityOf(base() + kEmp);
    NoLinks calls;
    // The stub is installed only around the second run and removed before the checks, so
    // everything else uses the real calls.
    platform::SetSystemCallsForTesting(&calls);
    const CopyOutcome made = run([](Tdm &dm) { AddEmployee(dm, u"Петров"_s); });
    platform::SetSystemCallsForTesting(nullptr);
    ASSERT_EQ(made.kind, CopyOutcome::Made) << made.reason.toStdString();
    const QString copy = copies() + copyNames()[0] + u'/';
    EXPECT_EQ(ReadFile(copy + kEmp), oldEmp);
    // The copy's file has the old contents but a different identity from the old base file, so it
    // was written anew rather than linked.
    EXPECT_NE(platform::IdentityOf(copy + kEmp).number, oldFile.number);
}

TEST_F(Backups, ACopyThatFailsNeitherStopsTheCloseNorLeavesAHalfCopy)
{
    // `byPermissions` marks the case whose failure depends on folder permissions. `spoil` receives
    // the copies folder path before the second run.
    struct Case {
        const char *name;
        bool byPermissions;
        std::function<void(const QString &copiesPath)> spoil;
    };
    const Case cases[] = {
        { "a file in place of the folder", false, [](const QString &at) { WriteFile(at, "x"); } },
        // Thinning there would remove someone else's folders.
        { "a link to a folder elsewhere", false,
            [](const QString &at) {
                QDir().mkpath(at + u"-elsewhere"_s);
                QFile::link(at + u"-elsewhere"_s, at);
            } },
        { "a folder that cannot be written", true,
            [](const QString &at) {
                QDir().mkpath(at);
                QFile::setPermissions(at, QFile::ReadOwner | QFile::ExeOwner);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a store in its own folder, named after the case, so the spoiled copies
        // folder of one case cannot affect the next.
        const QString at = dir() + u'/' + QString::fromLatin1(c.name);
        const QString folder = at + u"/BASE/"_s + store::CopiesFolderName();
        QDir().mkpath(at + u"/BASE"_s);
        // The first run creates the pair, so the second close has files to replace and would make
        // a copy.
        run([](Tdm &dm) { AddEmployee(dm, u"Иванов"_s); }, at);
        c.spoil(folder);
        // Running as root ignores the permissions, so the copy would succeed. The permissions are
        // restored and the case is skipped.
        if (c.byPermissions && ::geteuid() == 0) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            continue; // the superuser writes anywhere
        }
        const CopyOutcome failed = run([](Tdm &dm) { AddEmployee(dm, u"Петров"_s); }, at);
        EXPECT_EQ(failed.kind, CopyOutcome::Failed);
        EXPECT_FALSE(failed.reason.isEmpty());
        // The message built from the outcome must name the copy's path.
        EXPECT_TRUE(StoreMessage(failed).contains(failed.path)) << StoreMessage(failed).toStdString();
        // The close wrote its files all the same.
        Tdm dm;
        ASSERT_TRUE(store::StartStore(dm, at).ok());
        // Reopening the store finds the employee added in the failed run, so the close's own
        // writes went through.
        EXPECT_TRUE(Locate(dm, u"Петров"_s));
        dm.CloseDB();
        // Where a folder is left (the link or the unwritable folder), it must be empty, meaning no
        // partial copy remains. For the link, isDir follows it, so this checks the folder
        // elsewhere. Permissions are restored so the temporary folder can be deleted.
        if (QFileInfo(folder).isDir()) {
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList());
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
}

#endif

TEST_F(Backups, APairTheJournalBroughtUpToDateIsNotCopiedUntilTheCloseWroteItWhole)
{
    run([](Tdm &dm) { AddEmployee(dm, u"Иванов"_s); });
    // The files and the journal as a run that was killed leaves them.
    const QString killed = dir() + u"/killed"_s;
    QDir().mkpath(killed + u"/BASE"_s);
    {
        Tdm dm;
        ASSERT_TRUE(store::StartStore(dm, dir()).ok());
        AddEmployee(dm, u"Петров"_s);
        // The data files and the journal are copied while the session is still open, after Петров
        // was added and before the close. This gives the killed store a journal to replay.
        for (const QString &name : { kEmp, kExp, Tdm::JournalFileName() })
            QFile::copy(base() + name, killed + u"/BASE/"_s + name);
        dm.CloseDB();
    }
    const auto add = [](const QString &last) {
        return [last](Tdm &dm) {
            // Finding Петров shows the journal was replayed when the killed store was started.
            EXPECT_TRUE(Locate(dm, u"Петров"_s));
            AddEmployee(dm, last);
        };
    };
    // At the first close after the replay, the files on disk were brought up to date by the
    // journal rather than written by a close. The copy is Skipped and no copies folder appears.
    // The next close replaces files this close wrote, so it makes a copy.
    EXPECT_EQ(run(add(u"Сидоров"_s), killed).kind, CopyOutcome::Skipped);
    EXPECT_FALSE(QFileInfo::exists(killed + u"/BASE/"_s + store::CopiesFolderName()));
    EXPECT_EQ(run(add(u"Кузнецов"_s), killed).kind, CopyOutcome::Made);
}

TEST(CopyThinning, KeepsTheNewestTwentyAndTheNewestOfEachOfTwelveMonths)
{
    // Every name in this test is well formed, so Parse is dereferenced without a check.
    const auto name = [](const QString &text) { return *CopyName::Parse(text); };
    // Twenty copies made minutes apart on the day of the close.
    std::vector<QString> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(u"2026-12-13 10-%1-00"_s.arg(i, 2, 10, QChar(u'0')));
    struct Case {
        const char *name;
        std::vector<QString> older; // besides the twenty
        std::vector<QString> removed;
    };
    // In the third case, November keeps 20 Nov and loses 5 Nov. June keeps the suffixed `-02` name
    // over the plain one. January 2026 is kept as the twelfth month back from December. December
    // 2025 is a thirteenth month and goes, as does 2019. In the second case, December's newest is
    // already among the twenty, so 1 Dec goes.
    const Case cases[] = {
        { "the twenty alone", {}, {} },
        { "one more of this month", { u"2026-12-01 09-00-00"_s }, { u"2026-12-01 09-00-00"_s } },
        { "the newest of each month back to January",
            { u"2026-11-20 10-00-00"_s, u"2026-11-05 10-00-00"_s, u"2026-06-01 00-00-00-02"_s,
                u"2026-06-01 00-00-00"_s, u"2026-01-31 23-59-59"_s, u"2025-12-31 23-59-59"_s,
                u"2019-05-05 05-05-05"_s },
            { u"2026-11-05 10-00-00"_s, u"2026-06-01 00-00-00"_s, u"2025-12-31 23-59-59"_s,
                u"2019-05-05 05-05-05"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CopyName> all;
        for (const QString &text : twenty)
            all.push_back(name(text));
        for (const QString &text : c.older)
            all.push_back(name(text));
        // The list is reversed so it reaches CopiesToRemove oldest first. Both lists are sorted
        // before comparing, so the result's order is not checked.
        std::reverse(all.begin(), all.end());
        QStringList removed;
        for (const CopyName &gone : store::CopiesToRemove(all, QDate(2026, 12, 13)))
            removed << gone.text();
        removed.sort();
        QStringList expected(c.removed.begin(), c.removed.end());
        expected.sort();
        EXPECT_EQ(removed, expected);
    }
    // Fewer than twenty, however old, are all kept.
    EXPECT_TRUE(store::CopiesToRemove({ name(u"2001-01-01 00-00-00"_s) }, QDate(2026, 12, 13)).empty());
}

TEST_F(Backups, ThinningRemovesWholeCopiesAndLeftoversAndNothingElse)
{
    QDir().mkpath(copies());
    // Twenty-two copies in January 2020, all more than twelve months before the given day. Only
    // the newest twenty survive, so days 1 and 2 go.
    for (int day = 1; day <= 22; ++day) {
        const QString copy = copies() + u"2020-01-%1 12-00-00/"_s.arg(day, 2, 10, QChar(u'0'));
        QDir().mkpath(copy);
        WriteFile(copy + kEmp, "e");
    }
    // A file with a copy-like name plus `.txt`, a folder whose name is not a date, and a plain
    // file named like a copy. None of them is a copy folder, so each must survive thinning.
    const QStringList others = { u"2020-01-01 12-00-00.txt"_s, u"заметки"_s, u"2019-01-01 12-00-00"_s };
    WriteFile(copies() + others[0], "mine");
    QDir().mkpath(copies() + others[1]);
    WriteFile(copies() + others[2], "a file, not a copy");
    QDir().mkpath(copies() + u".partial-2020-01-23 12-00-00"_s);

    // The result counts the two copies removed. The `.partial-` leftover is removed as well (it is
    // absent from `expected`) but is not counted.
    EXPECT_EQ(store::ThinCopies(base(), QDate(2026, 12, 13)), 2);
    QStringList expected = others;
    for (int day = 3; day <= 22; ++day)
        expected << u"2020-01-%1 12-00-00"_s.arg(day, 2, 10, QChar(u'0'));
    expected.sort();
    QStringList left = QDir(copies()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, expected);

    // Listed the newest first; a copy that cannot be read says why.
    const std::vector<store::CopyInfo> list = store::ListCopies(base());
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front().name.text(), u"2020-01-22 12-00-00"_s);
    EXPECT_EQ(list.back().name.text(), u"2020-01-03 12-00-00"_s);
    // Each copy holds only an employees file containing "e", so reading it fails and the error
    // names that file.
    EXPECT_TRUE(list.front().error.contains(kEmp)) << list.front().error.toStdString();
}

TEST_F(Backups, ACopyIsListedComparedAndBroughtBackAsOneStepThatUndoes)
{
    // The store is set up with four employees and five periods. Deleting the last employee leaves
    // three employees and four periods to be counted.
    run([](Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s, u"Пётр"_s);
        AddPeriod(dm, Job(u"Завод"_s, 1990));
        AddPeriod(dm, Job(u"Школа"_s, 1995));
        AddEmployee(dm, u"Петров"_s);
        AddPeriod(dm, Job(u"Цех"_s, 2000));
        AddEmployee(dm, u"Сидоров"_s);
        AddPeriod(dm, Job(u"Порт"_s, 2001));
        // Deleted ones are not counted.
        AddEmployee(dm, u"Уволенный"_s);
        AddPeriod(dm, Job(u"Склад"_s, 2002));
        dm.EmpDel();
    });
    QStringList inCopy;
    {
        // This session edits one period, adds another, renames Петров, deletes Сидоров and adds
        // Кузнецов. Its close copies the pair written by the first run.
        Tdm dm;
        ASSERT_TRUE(store::StartStore(dm, dir()).ok());
        inCopy = Content(dm);
        ASSERT_TRUE(Locate(dm, u"Иванов"_s));
        dm.Exp.first(); // Завод
        dm.Exp.edit();
        dm.Exp.fieldByName(store::col::Place).setAsString(u"Завод № 2"_s);
        dm.Exp.post();
        AddPeriod(dm, Job(u"Вуз"_s, 1999));
        ASSERT_TRUE(Locate(dm, u"Петров"_s));
        dm.Emp.edit();
        dm.Emp.fieldByName(store::col::LName).setAsString(u"Петрова"_s);
        dm.Emp.post();
        ASSERT_TRUE(Locate(dm, u"Сидоров"_s));
        dm.EmpDel();
        AddEmployee(dm, u"Кузнецов"_s);
        AddPeriod(dm, Job(u"Рынок"_s, 2010));
        ASSERT_TRUE(dm.CloseDB());
    }

    const std::vector<store::CopyInfo> list = store::ListCopies(base());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].error, QString());
    // The counts match the first run's pair: the deleted employee and its period are left out.
    EXPECT_EQ(std::pair(list[0].employees, list[0].periods), std::pair(3, 4));

    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, dir()).ok());
    const QStringList before = Content(dm);
    // ReadCopy loads the copy into a separate Tdm, and the open store is left as it is.
    const std::unique_ptr<Tdm> copy = store::ReadCopy(list[0].path);
    EXPECT_EQ(Content(*copy), inCopy);

    using K = store::EmployeeChange;
    std::vector<std::tuple<QString, K::Kind, QString, int>> diff;
    for (const K &c : store::CompareWithCopy(dm, *copy))
        diff.emplace_back(c.name, c.kind, c.copyName, c.periods);
    // Goes means an employee exists now but not in the copy. Returns means one deleted now but
    // present in the copy. `copyName` is set only when the surname differs. `periods` counts the
    // periods that differ: 0 for the rename alone.
    const std::vector<std::tuple<QString, K::Kind, QString, int>> expected = {
        { u"Иванов Пётр"_s, K::Changes, QString(), 2 }, // one period edited, one added
        { u"Кузнецов"_s, K::Goes, QString(), 1 },
        { u"Петрова"_s, K::Changes, u"Петров"_s, 0 },
        { u"Сидоров"_s, K::Returns, QString(), 1 },
    };
    EXPECT_EQ(diff, expected);

    // `begin` before and `capture` after the restore wrap the whole restore in a single undo step.
    store::UndoHistory history(dm);
    history.begin();
    store::RestoreCopy(dm, *copy);
    history.capture(store::StepSummary::RestoreCopy);
    EXPECT_EQ(Content(dm), inCopy);
    EXPECT_TRUE(store::CompareWithCopy(dm, *copy).empty());
    ASSERT_TRUE(history.nextUndo().has_value());
    EXPECT_EQ(history.nextUndo()->kind, store::StepSummary::RestoreCopy);
    history.undo();
    EXPECT_EQ(Content(dm), before);
    // The restore was the only step recorded, so undoing it leaves nothing more to undo.
    EXPECT_FALSE(history.canUndo());

    // A copy in which two employees share a number (edited by hand) is
    // refused before anything changes: the wrong one would be changed.
    const QString copyEmp = list[0].path + kEmp;
    QByteArray bytes = ReadFile(copyEmp);
    const qsizetype row = bytes.indexOf("<ROW ");
    ASSERT_GE(row, 0);
    // The first `<ROW .../>` element of the copy's employees file is inserted again before itself,
    // giving two rows with the same number.
    bytes.insert(row, bytes.mid(row, bytes.indexOf("/>", row) + 2 - row));
    WriteFile(copyEmp, bytes);
    const std::unique_ptr<Tdm> twice = store::ReadCopy(list[0].path);
    EXPECT_THROW(store::RestoreCopy(dm, *twice), store::StoreError);
    // The refused restore left the store exactly as it was before.
    EXPECT_EQ(Content(dm), before);
}

} // namespace
