// The second copy on a folder another copy holds: asked, then looking only.

#include "mainWindowFixture.h"

#include "dialogs/uMsgDlg.h"
#include "platform/folderLock.h"
#include "store/startup.h"
#include "widgets/commandList.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace apptest;
using testsupport::ReadFile;
using testsupport::Snapshot;
using testsupport::TakeSnapshot;
using testsupport::WriteFile;

namespace {

// Answers each message box with the button of the next caption, and keeps
// what each box said and offered.
class Answers {
public:
    // Captions are used one per message box, in the order the boxes appear. Once they run out,
    // every further box is answered with its first button. For example, with one caption, the
    // first box gets that button and a second box gets its first button.
    explicit Answers(QStringList captions)
        : m_captions(std::move(captions))
    {
    }
    // Each box appends one entry to messages and one to offered, so index i in both lists refers
    // to the same box.
    QStringList messages;
    QList<QStringList> offered;

private:
    QStringList m_captions;
    MsgDlgTestHook m_hook { [this](TfMsgDlg &box) {
        messages << box.message();
        QStringList captions;
        // The first button is the default, so a box that does not offer the expected caption is
        // still answered. That caption is still dropped from the queue below, so one mismatch does
        // not shift the later answers.
        QPushButton *answer = box.buttons().front();
        for (QPushButton *b : box.buttons()) {
            captions << b->text();
            if (!m_captions.isEmpty() && b->text() == m_captions.front())
                answer = b;
        }
        offered << captions;
        if (!m_captions.isEmpty())
            m_captions.pop_front();
        answer->click();
    } };
};

// Closes any modal window that opens while it lives, and says whether one did.
class NoWindowOpens {
public:
    // Checks every 20 ms for an active modal widget rather than waiting on a signal. Any widget
    // found is closed, so a key press that opened one does not leave the test blocked, and the
    // fact that one opened is recorded.
    NoWindowOpens()
    {
        m_watch.setInterval(20);
        QObject::connect(&m_watch, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        m_watch.start();
    }
    // Once set, it stays true for the life of the watcher.
    bool opened = false;

private:
    QTimer m_watch;
};

TEST_F(MainWindowTest, SecondCopyLooksWithEveryChangingCommandDisabledAndFollowsTheFirstAfterF5)
{
    // The data folder must exist before the first store starts in it.
    ASSERT_TRUE(QDir().mkpath(DataDir()));
    // The first store in this process is the other copy that already holds the folder.
    store::Tdm first;
    ASSERT_TRUE(store::StartStore(first, fDir->path()).ok());
    AddEachMark(first);

    // Picks read-only at the single question that Start is expected to raise.
    Answers answers({ u"Открыть только для просмотра"_s });
    Start();
    ASSERT_EQ(answers.messages.size(), 1);
    // Both copies run in this process, so the question must name this computer's own user and
    // host.
    const platform::LockHolder me = platform::LockHolder::Me();
    EXPECT_TRUE(answers.messages[0].startsWith(u"База данных уже открыта другой копией программы"_s));
    EXPECT_TRUE(answers.messages[0].contains(me.user)) << answers.messages[0].toStdString();
    EXPECT_TRUE(answers.messages[0].contains(me.host)) << answers.messages[0].toStdString();
    EXPECT_EQ(answers.offered[0], (QStringList { u"Открыть только для просмотра"_s, u"Закрыть"_s }));

    EXPECT_EQ(window->windowTitle(), u"Тарвик — только просмотр"_s);
    ASSERT_TRUE(dm->ReadOnly());
    // The other copy's change so far is in its journal only.
    EXPECT_EQ(dm->Emp.recordCount(), 1);
    EXPECT_EQ(dm->Exp.recordCount(), 3);
    // The period grid gets focus so that commands acting on the current grid are checked against
    // periods.
    Focus(window->grdExp);
    const QString why = u"только просмотр: базу изменяет "_s + me.user;
    // Every command that would change data is disabled, and its hint gives the read-only reason
    // with the user who holds the base.
    for (widgets::Command *command : { window->acAdd, window->acDel, window->acEdit, window->acCopy,
             window->acSel, window->acSelAll, window->acUnSelAll, window->acUndo, window->acRedo,
             window->acDeleted, window->acImport, window->acRestoreCopy }) {
        SCOPED_TRACE(command->name().toStdString());
        EXPECT_FALSE(command->enabled());
        EXPECT_TRUE(command->hint().contains(why)) << command->hint().toStdString();
    }
    // Commands that only read or show data stay enabled.
    for (widgets::Command *command : { window->acCalc, window->acSpravka, window->acStaff, window->acHistory,
             window->acEvents, window->acFind, window->acRefresh }) {
        EXPECT_TRUE(command->enabled()) << command->name().toStdString();
    }
    EXPECT_TRUE(MenuItem(u"miRefresh"_s)->isVisible());

    // The keys that change data open nothing and change nothing.
    const bool marked = dm->Exp.fieldByName(u"CHK").asBoolean();
    {
        // The watcher lives only in this block, so its timer stops before the later waits.
        NoWindowOpens watch;
        Press(Qt::Key_Space);
        Press(Qt::Key_Insert);
        Press(Qt::Key_Return, Qt::ControlModifier);
        Press(Qt::Key_Delete, Qt::ControlModifier);
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_Z, Qt::ControlModifier);
        Focus(window->grdEmp);
        Press(Qt::Key_Insert);
        Press(Qt::Key_Delete, Qt::ControlModifier);
        // Gives any window that a key press queued a chance to appear while the watcher is still
        // polling.
        WaitForIdle();
        EXPECT_FALSE(watch.opened);
    }
    EXPECT_EQ(dm->Emp.recordCount(), 1);
    EXPECT_EQ(dm->Exp.fieldByName(u"CHK").asBoolean(), marked);

    // The first copy goes on; the second is told and follows on F5.
    const auto *line = window->findChild<QLabel *>(u"lbReadOnly"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    // The second copy learns of the first copy's change only through its label, which must gain an
    // F5 hint within 10 seconds.
    AddEmployee(first, u"Петров"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->text().contains(u"F5"_s); }, 10000))
        << line->text().toStdString();
    // F5 reloads the data: the employee count goes from 1 to 2 and the hint leaves the label.
    Press(Qt::Key_F5);
    EXPECT_EQ(dm->Emp.recordCount(), 2);
    EXPECT_FALSE(line->text().contains(u"F5"_s)) << line->text().toStdString();

    ASSERT_TRUE(first.CloseDB());
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->text().contains(u"закрыта"_s); }, 10000))
        << line->text().toStdString();
    // Nothing of the folder is touched by the copy that looked, at its close neither.
    const Snapshot before = TakeSnapshot(DataDir());
    window->close();
    window.reset();
    dm.reset();
    EXPECT_EQ(TakeSnapshot(DataDir()), before);
}

TEST_F(MainWindowTest, LockLeftOnAnotherComputerIsTakenOverOnlyAfterTheClerkConfirms)
{
    ASSERT_TRUE(QDir().mkpath(DataDir()));
    const QString lockPath = DataDir() + u"Tarvik.lock"_s;
    // Lock bytes as a copy on another computer would leave them. The same bytes are compared after
    // the refused start.
    const QByteArray elsewhere = "4242\nTarvik\nбухгалтерия-2\nb7e1\nivanova\n2026-12-01T09:00:00+03:00\n";
    WriteFile(lockPath, elsewhere);
    {
        // Take over, not confirmed; then close.
        Answers answers({ u"Занять базу"_s, u"Отмена"_s, u"Закрыть"_s });
        store::Tdm second;
        // Constructing the window runs the startup questions. started() is false because the last
        // answer closed the program.
        TfMain refused(second, fDir->path());
        EXPECT_FALSE(refused.started());
        ASSERT_EQ(answers.messages.size(), 3);
        const QString &question = answers.messages[0];
        for (const QString &part :
            { u"другом компьютере"_s, u"бухгалтерия-2"_s, u"ivanova"_s, u"01.12.2026"_s, u"узнать нельзя"_s })
            EXPECT_TRUE(question.contains(part)) << part.toStdString() << " in " << question.toStdString();
        EXPECT_EQ(answers.offered[0],
            (QStringList { u"Открыть только для просмотра"_s, u"Занять базу"_s, u"Закрыть"_s }));
        EXPECT_TRUE(answers.messages[1].contains(u"бухгалтерия-2"_s)) << answers.messages[1].toStdString();
        EXPECT_EQ(answers.offered[1], (QStringList { u"Занять базу"_s, u"Отмена"_s }));
        // Cancelling the confirmation returns to the same first question, so the third message
        // equals the first.
        EXPECT_EQ(answers.messages[2], question);
    }
    EXPECT_EQ(ReadFile(lockPath), elsewhere) << "the lock is left as it was";

    // This time the takeover is confirmed, so the start goes on with full access.
    Answers answers({ u"Занять базу"_s, u"Занять базу"_s });
    Start();
    EXPECT_FALSE(dm->ReadOnly());
    EXPECT_EQ(window->windowTitle(), u"Тарвик"_s);
    // After the takeover the lock file names this process on this computer.
    const std::optional<platform::LockHolder> holder = platform::LockHolder::FromBytes(ReadFile(lockPath));
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, qint64(QCoreApplication::applicationPid()));
    EXPECT_TRUE(holder->onThisComputer());
}

} // namespace
