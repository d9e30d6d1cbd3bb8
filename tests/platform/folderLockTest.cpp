/*
 * Checks the folder lock over its whole lifecycle. A lock held by a live process in another
 * process is refused with the holder's details. The same file is taken once that process is
 * killed, and removed again by unlock(). A leftover lock file is taken or refused by what its
 * lines say. A link, pipe or folder standing where the lock file belongs is reported, not written
 * through. HolderOf gives an outside look that takes no lock, and tryLock may be given a holder
 * that it is allowed to take over.
 */
#include "platform/folderLock.h"
#include "support/childProcess.h"
#include "support/testSupport.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using platform::FolderLock;
using platform::LockHolder;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// A process id that no process has any more.
qint64 GonePid()
{
    // The child exits at once and is reaped, so its pid names no running process for the duration
    // of the test.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return gone;
}

class FolderLockTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + u"/Tarvik.lock"_s; }
};

TEST_F(FolderLockTest, HeldByAnotherProcessNamesItsHolderAndIsTakenOverOnceItEnds)
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The child process takes the lock itself and signals through ready whether it got it. It then
    // stays alive until killed, so the lock belongs to another live pid on this computer.
    Child holder([&](int ready) {
        FolderLock lock(path());
        return HoldUntilKilled(ready, lock.tryLock().outcome == FolderLock::Outcome::Taken);
    });
    ASSERT_TRUE(holder.started());
    ASSERT_TRUE(holder.waitReady());

    FolderLock second(path());
    const FolderLock::Result refused = second.tryLock();
    ASSERT_EQ(refused.outcome, FolderLock::Outcome::Running);
    ASSERT_TRUE(refused.holder.has_value());
    EXPECT_NE(refused.holder->pid, qint64(::getpid()));
    EXPECT_EQ(refused.holder->host, QSysInfo::machineHostName());
    EXPECT_EQ(refused.holder->user, LockHolder::Me().user);
    EXPECT_FALSE(refused.holder->user.isEmpty());
    // The holder's start time must fall between a second before the child was spawned and now, so
    // it is the child's own start and not a stale value.
    EXPECT_GE(refused.holder->started, before);
    EXPECT_LE(refused.holder->started, QDateTime::currentDateTime());
    EXPECT_FALSE(second.isLocked());
    // Asked to take over what another computer left, it still refuses a copy that runs.
    EXPECT_EQ(second.tryLock(refused.holder).outcome, FolderLock::Outcome::Running);
    const std::optional<LockHolder> seen = FolderLock::HolderOf(path());
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->pid, refused.holder->pid);

    holder.kill();
    ASSERT_TRUE(QFile::exists(path())) << "a killed copy leaves its lock file";
    // After the kill the lock file is still on disk, yet HolderOf reports no holder because the
    // pid in it is gone. That is why the following tryLock may take it.
    EXPECT_FALSE(FolderLock::HolderOf(path()).has_value()) << "its holder is gone";
    ASSERT_EQ(second.tryLock().outcome, FolderLock::Outcome::Taken);
    EXPECT_EQ(LockHolder::FromBytes(ReadFile(path()))->pid, qint64(::getpid()));
    second.unlock();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_FALSE(FolderLock::HolderOf(path()).has_value());
}

// A lock file nobody holds any more, by what it says.
TEST_F(FolderLockTest, LeftoverLockIsTakenOverUnlessAnotherComputerWroteIt)
{
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    const QByteArray gone = QByteArray::number(GonePid());
    struct Case {
        const char *name;
        QByteArray text;
        FolderLock::Outcome outcome;
        // This field is HolderOf's verdict. An empty or unparsable file counts as held, since a
        // copy may be midway through writing its lines.
        bool seenHeld; // by a look from outside, which takes no lock
    };
    const QByteArray machine = QSysInfo::machineUniqueId();
    const QByteArray ivanova = "\nivanova\n2026-12-01T09:00:00+03:00\n";
    // The lines of a lock text are pid, program name, host, machine identity, user and start time.
    // The first two cases carry a gone pid on this host and this machine, and the second has a
    // lowercase name line and no user or time lines; both are taken. A foreign machine identity
    // gives Unknown even when the host name matches this computer's.
    const Case cases[] = {
        { "a crashed copy on this computer", gone + "\nTarvik\n" + here + '\n' + machine + ivanova,
            FolderLock::Outcome::Taken, false },
        { "an earlier version's lines", gone + "\ntarvik\n" + here + '\n' + machine + "\n",
            FolderLock::Outcome::Taken, false },
        // A look cannot tell these from a copy that is writing its name.
        { "empty: a start cut short", {}, FolderLock::Outcome::Taken, true },
        { "not a lock's text", "\x01\x02 garbage", FolderLock::Outcome::Taken, true },
        { "a copy on another computer", "4242\nTarvik\nбухгалтерия-2\nb7e1" + ivanova,
            FolderLock::Outcome::Unknown, true },
        // Cloned from one image, the computers share a name but not their identity.
        { "a copy on a computer of the same name", "4242\nTarvik\n" + here + "\nb7e1" + ivanova,
            FolderLock::Outcome::Unknown, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path(), c.text);
        EXPECT_EQ(FolderLock::HolderOf(path()).has_value(), c.seenHeld);
        FolderLock lock(path());
        const FolderLock::Result result = lock.tryLock();
        ASSERT_EQ(result.outcome, c.outcome);
        if (c.outcome == FolderLock::Outcome::Unknown) {
            ASSERT_TRUE(result.holder.has_value());
            EXPECT_EQ(result.holder->machine, u"b7e1"_s);
            EXPECT_EQ(result.holder->user, u"ivanova"_s);
            EXPECT_EQ(
                result.holder->started, QDateTime::fromString(u"2026-12-01T09:00:00+03:00"_s, Qt::ISODate));
            // A refused lock file is left byte for byte as it was, so the holder it names can
            // still be shown or taken over later.
            EXPECT_EQ(ReadFile(path()), c.text) << "the refused lock is left as it was";
            // Only the holder the clerk made sure of is taken over: one that
            // came meanwhile is asked about again.
            LockHolder other = *result.holder;
            // A holder differing only by a start time 60 seconds later counts as another holder,
            // so tryLock refuses it. Only the exact holder reported before is taken over.
            other.started = other.started.addSecs(60);
            EXPECT_EQ(lock.tryLock(other).outcome, FolderLock::Outcome::Unknown);
            ASSERT_EQ(lock.tryLock(result.holder).outcome, FolderLock::Outcome::Taken);
        }
        // Whatever the case, once the lock is taken the file names this process on this computer,
        // and unlock() then clears it before the next case writes its text.
        const std::optional<LockHolder> now = LockHolder::FromBytes(ReadFile(path()));
        ASSERT_TRUE(now.has_value());
        EXPECT_EQ(now->pid, qint64(::getpid()));
        EXPECT_TRUE(now->onThisComputer());
        lock.unlock();
    }
}

// A lock file that is no regular file is never written through nor waited on.
TEST_F(FolderLockTest, LinkOrPipeInThePlaceOfTheLockFileIsDamagedAndLeftAlone)
{
    const QString data = dir.path() + u"/Employees.xml"_s;
    WriteFile(data, "the clerk's data");
    // The lock path is made a symbolic link to a data file. Taking the lock must report Damaged
    // and leave the linked file's contents untouched, while HolderOf counts the link as held.
    ASSERT_TRUE(QFile::link(data, path()));
    FolderLock lock(path());
    EXPECT_EQ(lock.tryLock().outcome, FolderLock::Outcome::Damaged);
    EXPECT_EQ(ReadFile(data), "the clerk's data");
    EXPECT_TRUE(FolderLock::HolderOf(path()).has_value());
    ASSERT_TRUE(QFile::remove(path()));

    // A FIFO in the lock's place is also Damaged, and the same lock object is reused after the
    // earlier refusal.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    EXPECT_EQ(lock.tryLock().outcome, FolderLock::Outcome::Damaged);
    EXPECT_TRUE(FolderLock::HolderOf(path()).has_value());
}

TEST_F(FolderLockTest, FolderInThePlaceOfTheLockFileFailsWithTheReason)
{
    ASSERT_TRUE(QDir().mkpath(path() + u"/inside"_s));
    FolderLock lock(path());
    const FolderLock::Result result = lock.tryLock();
    EXPECT_EQ(result.outcome, FolderLock::Outcome::Failed);
    // A folder in the lock's place is Failed rather than Damaged. The system error code EISDIR and
    // a readable reason are passed through.
    EXPECT_EQ(result.error.code, EISDIR);
    EXPECT_FALSE(result.error.reason.isEmpty());
}

} // namespace
