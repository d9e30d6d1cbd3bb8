// A second copy that only looks while another works on the same folder.

#include "platform/folderLock.h"
#include "store/journal.h"
#include "store/startup.h"
#include "store/uDM.h"
#include "support/childProcess.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using store::StartupResult;
using store::Tdm;
using namespace testsupport;

namespace {

class ReadOnlyCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        exeDir = tmp.path() + u"/app"_s;
        base = exeDir + u"/BASE/"_s;
        ASSERT_TRUE(QDir().mkpath(base));
        Tdm dm;
        ASSERT_TRUE(store::StartStore(dm, exeDir).ok());
        AddEmployee(dm, u"Иванов"_s, u"Иван"_s);
        AddEmployee(dm, u"Петров"_s, u"Пётр"_s);
        ASSERT_TRUE(dm.CloseDB());
    }

    // The copy at work, in a process of its own: each 'a' adds an employee,
    // 'q' closes the store and ends.
    Child StartClerk()
    {
        return Child([this](int ready, int commands) {
            Tdm dm;
            if (!store::StartStore(dm, exeDir).ok())
                return 1;
            SignalReady(ready);
            for (int n = 1;; ++n) {
                const char command = NextCommand(commands);
                if (command == 'a')
                    AddEmployee(dm, u"Новиков%1"_s.arg(n));
                if (command == 'q' || command == 0) {
                    const bool closed = dm.CloseDB();
                    SignalReady(ready);
                    return closed ? 0 : 2;
                }
                SignalReady(ready);
            }
        });
    }

    QTemporaryDir tmp;
    QString exeDir;
    QString base;
};

TEST_F(ReadOnlyCopy, FollowsTheCopyAtWorkThroughItsJournalAndWritesNothing)
{
    Child clerk = StartClerk();
    ASSERT_TRUE(clerk.waitReady());
    ASSERT_TRUE(clerk.tell('a'));
    ASSERT_TRUE(QFile::exists(base + Tdm::JournalFileName()));

    // Refused, with the holder named.
    Tdm looking;
    const StartupResult refused = store::StartStore(looking, exeDir);
    ASSERT_EQ(refused.outcome, StartupResult::Outcome::HeldByOther);
    ASSERT_TRUE(refused.holder.has_value());
    EXPECT_NE(refused.holder->pid, qint64(::getpid()));
    EXPECT_EQ(refused.holder->user, platform::LockHolder::Me().user);
    EXPECT_TRUE(refused.holder->started.isValid());

    const Snapshot before = TakeSnapshot(base);
    ASSERT_TRUE(store::StartReadOnly(looking, exeDir).ok());
    EXPECT_TRUE(looking.ReadOnly());
    // The files hold two; the third is in the other copy's journal so far.
    EXPECT_EQ(looking.Emp.recordCount(), 3);
    EXPECT_TRUE(looking.Emp.locate(u"LName", u"Новиков1"_s));
    EXPECT_FALSE(looking.ChangedSinceRead());
    EXPECT_TRUE(looking.LockHolder().has_value());
    EXPECT_TRUE(looking.CloseDB());
    ASSERT_TRUE(store::StartReadOnly(looking, exeDir).ok());
    EXPECT_EQ(TakeSnapshot(base), before) << "a copy that looks writes nothing, not even at its close";

    ASSERT_TRUE(clerk.tell('a'));
    EXPECT_TRUE(looking.ChangedSinceRead());
    EXPECT_EQ(looking.Emp.recordCount(), 3) << "until it reads again";
    EXPECT_TRUE(looking.CloseDB());
    ASSERT_TRUE(looking.OpenReadOnly());
    EXPECT_EQ(looking.Emp.recordCount(), 4);
    EXPECT_FALSE(looking.ChangedSinceRead());

    // The other copy closes: its files hold everything, its lock is gone.
    ASSERT_TRUE(clerk.tell('q'));
    EXPECT_EQ(clerk.wait(), 0);
    EXPECT_FALSE(looking.LockHolder().has_value());
    EXPECT_TRUE(looking.ChangedSinceRead());
    EXPECT_TRUE(looking.CloseDB());
    ASSERT_TRUE(looking.OpenReadOnly());
    EXPECT_EQ(looking.Emp.recordCount(), 4);
    const Snapshot closed = TakeSnapshot(base);
    EXPECT_TRUE(looking.CloseDB());
    EXPECT_EQ(TakeSnapshot(base), closed);
    EXPECT_FALSE(QFile::exists(base + u"Tarvik.lock"_s));
}

// A journal the copy at work could not use is its own business: the
// copy that looks shows the files and leaves the journal where it is.
TEST_F(ReadOnlyCopy, LeavesAJournalItCannotUseWhereItIs)
{
    struct Case {
        const char *name;
        QByteArray journal;
    };
    const Case cases[] = {
        { "not a journal", "not a journal at all" },
        { "cut short as it was made", store::JournalHeader() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(base + Tdm::JournalFileName(), c.journal);
        const Snapshot before = TakeSnapshot(base);
        {
            Tdm looking;
            ASSERT_TRUE(store::StartReadOnly(looking, exeDir).ok());
            EXPECT_EQ(looking.Emp.recordCount(), 2);
            EXPECT_TRUE(looking.StartNotices().empty());
        }
        EXPECT_EQ(TakeSnapshot(base), before);
    }

    // A journal that does not continue these files (other files were put in
    // place): the copy at work's start would set it aside; this one only looks.
    {
        Child clerk = StartClerk();
        ASSERT_TRUE(clerk.waitReady());
        ASSERT_TRUE(clerk.tell('a'));
        clerk.kill();
    }
    WriteFile(base + u"Employees.xml"_s, ReadFixture(u"packet_emp_insert.xml"_s));
    const Snapshot before = TakeSnapshot(base);
    {
        Tdm looking;
        ASSERT_TRUE(store::StartReadOnly(looking, exeDir).ok());
        EXPECT_FALSE(looking.Emp.locate(u"LName", u"Новиков1"_s));
    }
    EXPECT_EQ(TakeSnapshot(base), before);
}

// An office share: another user reaches the folder through a mount of its
// own while the first works on it.
TEST_F(ReadOnlyCopy, AnotherUserThroughAnotherMountOfTheFolderLooksToo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a bind mount and a second user need root";
    const QString shareExe = tmp.path() + u"/share"_s;
    ASSERT_TRUE(QDir().mkpath(shareExe + u"/BASE"_s));
    for (const QString &dir : { tmp.path(), exeDir, base, shareExe })
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    const QByteArray mountPoint = QFile::encodeName(shareExe + u"/BASE"_s);
    if (::mount(QFile::encodeName(base).constData(), mountPoint.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts are not allowed here: " << std::strerror(errno);
    struct Unmount {
        QByteArray point;
        ~Unmount() { ::umount2(point.constData(), MNT_DETACH); }
    } unmount { mountPoint };

    Child clerk = StartClerk();
    ASSERT_TRUE(clerk.waitReady());
    ASSERT_TRUE(clerk.tell('a'));
    // Exit codes tell which step failed.
    Child viewer([&](int) {
        const uid_t nobody = 65534;
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            return 3;
        Tdm dm;
        const StartupResult refused = store::StartStore(dm, shareExe);
        if (refused.outcome != StartupResult::Outcome::HeldByOther)
            return 4;
        if (!refused.holder || refused.holder->user != u"root"_s)
            return 5;
        if (!store::StartReadOnly(dm, shareExe).ok())
            return 6;
        if (dm.Emp.recordCount() != 3)
            return 7;
        return 0;
    });
    const int status = viewer.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(clerk.tell('q'));
}

} // namespace
