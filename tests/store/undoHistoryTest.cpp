// Undo and redo of every kind of command: the tables come back to what the
// clerk saw, the files keep both the change and its undo, and a kill after
// an undo or a redo loses nothing.

#include "store/undoHistory.h"
#include "store/recordHistory.h"
#include "store/startup.h"
#include "store/storeError.h"
#include "store/uDM.h"

#include "storeCommands.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using store::StepSummary;
using store::Tdm;
using store::UndoHistory;
using namespace testsupport;

namespace {

// What the clerk sees of the tables, identifiers left out: an employee
// brought back by an undo has a new one.
QStringList Shown(Tdm &dm)
{
    QStringList lines;
    const qint32 current = dm.Emp.fieldByName(u"ID").asInteger();
    for (dm.Emp.first(); !dm.Emp.eof(); dm.Emp.next()) {
        lines << dm.Emp.fieldByName(u"LNAME").asString() + u"|"_s + dm.Emp.fieldByName(u"FNAME").asString()
                + u"|"_s + dm.Emp.fieldByName(u"MNAME").asString();
        for (dm.Exp.first(); !dm.Exp.eof(); dm.Exp.next()) {
            QString period = u"  "_s;
            for (const char16_t *name : { u"PLACE", u"DATEBEG", u"DATEEND", u"TST", u"STS", u"NST", u"CHK" })
                period += dm.Exp.fieldByName(name).asString() + u"|"_s;
            lines << period;
        }
    }
    dm.Emp.locate(u"ID", current);
    return lines;
}

qsizetype LogSize(const store::Table &t)
{
    return qsizetype(t.view().changeLog.size());
}

class Undo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        seedDir = folder(u"seed"_s);
        ASSERT_NO_FATAL_FAILURE(SeedForCommands(seedDir));
    }
    QString folder(const QString &name)
    {
        const QString dir = tmp.path() + u"/"_s + name;
        QDir().mkpath(dir + u"/BASE"_s);
        return dir;
    }
    // A new program folder whose BASE holds the seed files.
    QString fresh(const QString &name)
    {
        const QString dir = folder(name);
        for (const QString &file : { u"Employees.xml"_s, u"Experience_v2.xml"_s })
            WriteFile(dir + u"/BASE/"_s + file, ReadFile(seedDir + u"/BASE/"_s + file));
        return dir;
    }
    static QByteArray files(const QString &dir)
    {
        return ReadFile(dir + u"/BASE/Employees.xml"_s) + ReadFile(dir + u"/BASE/Experience_v2.xml"_s);
    }

    QTemporaryDir tmp;
    QString seedDir;
};

struct Expected {
    const char *command;
    StepSummary::Kind kind;
    int periods;
    const char16_t *employee;
    const char16_t *currentAfterUndo; // surname of the current employee after the undo
};

const Expected kExpected[] = {
    { "AddEmployee", StepSummary::AddEmployee, 0, u"Новикова А. С.", nullptr },
    { "AddPeriod", StepSummary::AddPeriod, 1, u"Иванова А. С.", u"Иванова" },
    { "CopyPeriod", StepSummary::AddPeriod, 1, u"Петров А. С.", u"Петров" },
    { "EditEmployee", StepSummary::EditEmployee, 0, u"Иванова-Петрова А. С.", u"Иванова" },
    { "DeletePeriod", StepSummary::DeletePeriod, 1, u"Петров А. С.", u"Петров" },
    { "DeleteEmployeeWithPeriods", StepSummary::DeleteEmployee, 2, u"Петров А. С.", u"Петров" },
    { "Space", StepSummary::UnmarkPeriods, 1, u"Петров А. С.", u"Петров" },
    { "SelectAll", StepSummary::MarkPeriods, 1, u"Петров А. С.", u"Петров" },
    { "UnselectAll", StepSummary::UnmarkPeriods, 2, u"Петров А. С.", u"Петров" },
};

class UndoCommand : public Undo, public ::testing::WithParamInterface<Command> {
protected:
    const Expected &expected() const
    {
        for (const Expected &e : kExpected) {
            if (std::string(e.command) == GetParam().name)
                return e;
        }
        throw std::logic_error("no expectation");
    }
};

TEST_P(UndoCommand, UndoBringsBackWhatWasShownRedoWhatTheCommandMadeAndBothAddVersions)
{
    const Command &command = GetParam();
    const Expected &want = expected();
    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, fresh(u"run"_s)).ok());
    UndoHistory history(dm);
    EXPECT_FALSE(history.canUndo());
    const QStringList before = Shown(dm);

    command.run(dm);
    history.capture();
    const QStringList after = Shown(dm);
    ASSERT_NE(after, before);
    ASSERT_TRUE(history.canUndo());
    const StepSummary summary = *history.nextUndo();
    EXPECT_EQ(summary.kind, want.kind);
    EXPECT_EQ(summary.periods, want.periods);
    EXPECT_EQ(summary.employee, QString::fromUtf16(want.employee));

    const qsizetype empLog = LogSize(dm.Emp), expLog = LogSize(dm.Exp);
    history.undo();
    EXPECT_EQ(Shown(dm), before);
    if (want.currentAfterUndo) {
        EXPECT_EQ(dm.Emp.fieldByName(u"LNAME").asString(), QString::fromUtf16(want.currentAfterUndo));
    }
    // An undo is a change of its own: the history grows, nothing is rewritten.
    EXPECT_GT(LogSize(dm.Emp) + LogSize(dm.Exp), empLog + expLog);
    EXPECT_FALSE(history.canUndo());
    ASSERT_TRUE(history.canRedo());
    EXPECT_EQ(history.nextRedo()->kind, want.kind);

    history.redo();
    EXPECT_EQ(Shown(dm), after);
    history.undo();
    EXPECT_EQ(Shown(dm), before);
    // The undo's own change is no step: nothing new to undo after it.
    history.capture();
    EXPECT_TRUE(history.canRedo());
    const qsizetype logged = LogSize(dm.Emp) + LogSize(dm.Exp);
    ASSERT_TRUE(dm.CloseDB());

    // The files hold it all and read back as the clerk left them.
    Tdm again;
    ASSERT_TRUE(store::StartStore(again, tmp.path() + u"/run"_s).ok());
    EXPECT_EQ(Shown(again), before);
    EXPECT_EQ(LogSize(again.Emp) + LogSize(again.Exp), logged);
}

#ifdef Q_OS_UNIX
// Killed right after an undo or a redo, the next start gives the files an
// orderly close of the same run gives.
TEST_P(UndoCommand, KilledAfterUndoOrRedoTheNextStartLeavesTheFilesOfAnOrderlyRun)
{
    const Command &command = GetParam();
    for (const int steps : { 1, 2 }) { // undo; undo and redo
        const auto run = [&](Tdm &dm, const QString &dir) {
            if (!store::StartStore(dm, dir).ok())
                return false;
            UndoHistory history(dm);
            command.run(dm);
            history.capture();
            history.undo();
            if (steps == 2)
                history.redo();
            return true;
        };
        const QString orderly = fresh(u"orderly"_s + QString::number(steps));
        {
            Tdm dm;
            ASSERT_TRUE(run(dm, orderly));
            ASSERT_TRUE(dm.CloseDB());
        }
        const QString killed = fresh(u"killed"_s + QString::number(steps));
        const pid_t pid = ::fork();
        if (pid == 0) {
            run(*new Tdm, killed);
            ::raise(SIGKILL);
            ::_exit(3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        {
            Tdm dm;
            ASSERT_TRUE(store::StartStore(dm, killed).ok());
            ASSERT_TRUE(dm.CloseDB());
        }
        EXPECT_EQ(files(killed), files(orderly)) << "steps " << steps;
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Commands, UndoCommand, ::testing::ValuesIn(kCommands),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Undo, ANewCommandForgetsTheStepsUndone)
{
    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, fresh(u"run"_s)).ok());
    UndoHistory history(dm);
    kCommands[0].run(dm); // AddEmployee
    history.capture();
    history.undo();
    ASSERT_TRUE(history.canRedo());
    kCommands[3].run(dm); // EditEmployee
    history.capture();
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.nextUndo()->kind, StepSummary::EditEmployee);
    history.undo();
    EXPECT_FALSE(history.canUndo()) << "the undone step came back";
    // A command that changed nothing is no step.
    history.capture();
    EXPECT_FALSE(history.canUndo());
}

// A record brought back gets a new identifier; older steps, and steps that
// name it by the identifier it had in between, still find it.
TEST_F(Undo, StepsFindARecordBroughtBackUnderANewIdentifier)
{
    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, fresh(u"run"_s)).ok());
    UndoHistory history(dm);
    const QStringList seed = Shown(dm);
    kCommands[3].run(dm); // edit Иванова (1)
    history.capture();
    const QStringList edited = Shown(dm);
    ASSERT_TRUE(dm.Emp.locate(u"ID", 1));
    dm.EmpDel();
    history.capture();

    history.undo(); // Иванова-Петрова back under a new identifier
    EXPECT_EQ(Shown(dm), edited);
    EXPECT_EQ(dm.Emp.fieldByName(u"LNAME").asString(), u"Иванова-Петрова"_s);
    EXPECT_NE(dm.Emp.fieldByName(u"ID").asInteger(), 1);
    history.undo(); // the edit undone on the record under its new identifier
    EXPECT_EQ(Shown(dm), seed);
    history.redo();
    history.redo();
    EXPECT_FALSE(Shown(dm).join(u"\n"_s).contains(u"Иванова"_s));
    history.undo();
    // A new step names the record by the identifier it has now.
    dm.EmpDel();
    history.capture();
    history.undo();
    history.undo();
    EXPECT_EQ(Shown(dm), seed);
}

// Added, undone and redone (a second identifier), edited under that one,
// then both undone and redone again (a third): the edit still finds it.
TEST_F(Undo, AChainOfIdentifiersLeadsFromEveryOneTheRecordHad)
{
    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, fresh(u"run"_s)).ok());
    UndoHistory history(dm);
    kCommands[1].run(dm); // AddPeriod to Иванова
    history.capture();
    history.undo();
    history.redo();
    const QStringList added = Shown(dm);
    dm.Exp.first();
    dm.Exp.edit();
    dm.Exp.fieldByName(u"CHK").setAsBoolean(false);
    dm.Exp.post();
    history.capture();
    const QStringList edited = Shown(dm);
    history.undo();
    history.undo();
    history.redo();
    EXPECT_EQ(Shown(dm), added);
    history.redo();
    EXPECT_EQ(Shown(dm), edited);
}

// The files keep no order between the two tables' logs; what this run
// deleted together it knows, so a period deleted on its own just before
// does not come back with the employee.
TEST_F(Undo, ThePeriodsDeletedWithAnEmployeeInThisRunAreKnownExactly)
{
    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, fresh(u"run"_s)).ok());
    UndoHistory history(dm);
    ASSERT_TRUE(dm.Emp.locate(u"ID", 2));
    dm.Exp.first();
    dm.Exp.del();
    history.capture();
    dm.EmpDel();
    history.capture();
    const auto deleted
        = store::DeletedEmployees(dm, [&](qint32 id) { return history.periodsDeletedWith(id); });
    ASSERT_FALSE(deleted.empty());
    ASSERT_EQ(deleted[0].lastName, u"Петров"_s);
    ASSERT_EQ(deleted[0].periods.size(), 1u);
    store::BringBack(dm, deleted[0]);
    EXPECT_EQ(dm.Exp.recordCount(), 1);
    EXPECT_EQ(dm.Exp.fieldByName(u"PLACE").asString(), u"НИИ"_s);
}

TEST_F(Undo, NothingBeforeTheStartOfTheRunIsUndone)
{
    const QString dir = fresh(u"run"_s);
    {
        Tdm dm;
        ASSERT_TRUE(store::StartStore(dm, dir).ok());
        kCommands[0].run(dm);
        ASSERT_TRUE(dm.CloseDB());
    }
    Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, dir).ok());
    UndoHistory history(dm);
    history.capture();
    EXPECT_FALSE(history.canUndo());
}

} // namespace
