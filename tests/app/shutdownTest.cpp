// How the program ends when the system asks it to, and what the clerk reads
// when a data file cannot be written at the close.

#include "mainWindowFixture.h"

#include "dialogs/uMsgDlg.h"
#include "platform/durableFile.h"
#include "platform/folderLock.h"
#include "platform/terminationSignals.h"
#include "store/packetReader.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <csignal>

using namespace Qt::StringLiterals;

namespace apptest {
namespace {

class Shutdown : public MainWindowTest {
protected:
    // Whether another copy could take the data folder now.
    bool LockIsFree() const
    {
        platform::FolderLock lock(DataDir() + u"Tarvik.lock"_s);
        return lock.tryLock().outcome == platform::FolderLock::Outcome::Taken;
    }
};

// A signal raised while the clerk is in the employee dialog (or, with Ins
// in the period list, the period dialog): the dialog is cancelled, the
// window closes as with Alt+X, the changes are in the files and the folder
// is free for the next start.
TEST_F(Shutdown, TerminationSignalClosesOpenDialogsSavesAndReleasesTheLock)
{
    for (int signalNumber : { SIGTERM, SIGHUP, SIGINT }) {
        fDir = std::make_unique<QTemporaryDir>();
        Start([](store::Tdm &dm) { AddEmployee(dm, u"Сидорова"_s, u"Анна"_s); });
        platform::TerminationSignals termination;
        QObject::connect(
            &termination, &platform::TerminationSignals::requested, window.get(), &TfMain::prTerminate);
        ASSERT_FALSE(LockIsFree());

        bool sawDialog = false;
        QTimer::singleShot(100, [&] {
            sawDialog = QApplication::activeModalWidget() != nullptr;
            ::raise(signalNumber);
        });
        Focus(window->grdEmp);
        Press(Qt::Key_Insert);
        // The dialog's loop has ended; the close may still be queued.
        for (int i = 0; i < 50 && window->isVisible(); ++i)
            WaitForIdle();

        EXPECT_TRUE(sawDialog) << signalNumber;
        EXPECT_FALSE(window->isVisible()) << signalNumber;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(LockIsFree()) << signalNumber;
        EXPECT_FALSE(QFileInfo::exists(DataDir() + store::Tdm::JournalFileName()));
        const store::Packet employees = store::ReadPacketFile(DataDir() + u"Employees.xml"_s);
        ASSERT_EQ(employees.rows.size(), 1u) << signalNumber;
        window.reset();
        dm.reset();
    }
}

// The case that once mixed up data: the employee file cannot be written at
// the close. The clerk reads the whole message; the next start has the
// employee with the period, and a newly added employee has no periods.
TEST_F(Shutdown, UnwritableEmployeeFileIsReportedInFullAndNothingIsLost)
{
    // A deep folder, so that the path alone is wider than the box.
    const QString exeDir
        = fDir->path() + u"/Отдел кадров/Учёт стажа работников предприятия/Рабочая копия программы"_s;
    ASSERT_TRUE(QDir().mkpath(exeDir));
    const QString base = exeDir + u"/BASE/"_s;

    dm = std::make_unique<store::Tdm>();
    window = std::make_unique<TfMain>(*dm, exeDir);
    ASSERT_TRUE(window->started());
    window->show();
    AddEmployee(*dm, u"Кузнецов"_s, u"Пётр"_s);
    AddPeriod(*dm, { u"Депо"_s, Day(2001, 2, 3), {}, true, true });

    QString shown;
    std::vector<std::pair<QString, int>> tooWide;
    MsgDlgTestHook hook([&](TfMsgDlg &box) {
        shown = box.messageLabel()->text();
        // Every line must end inside the window, clear of its right edge.
        const int room = box.width() - box.messageLabel()->x();
        const QFontMetrics metrics(box.messageLabel()->font());
        for (const QString &line : shown.split(u'\n')) {
            if (metrics.horizontalAdvance(line) > room)
                tooWide.emplace_back(line, metrics.horizontalAdvance(line));
        }
        box.reject();
    });
    platform::SetWriteFaultForTesting(u"Employees.xml"_s, EROFS);
    window->close();
    platform::SetWriteFaultForTesting(QString(), 0);

    // Lines are broken at blanks and separators; read as one text again.
    const QString flat = QString(shown).replace(u'\n', u' ');
    const auto squeezed = [](QString s) { return s.remove(u' ').remove(u'\n'); };
    EXPECT_TRUE(squeezed(shown).contains(squeezed(QDir::toNativeSeparators(base + u"Employees.xml"_s))))
        << shown.toStdString();
    EXPECT_TRUE(flat.contains(u"только для чтения"_s)) << shown.toStdString();
    EXPECT_TRUE(flat.contains(u"при следующем запуске"_s)) << shown.toStdString();
    EXPECT_GT(shown.count(u'\n'), 3);
    for (const auto &[line, width] : tooWide)
        ADD_FAILURE() << "cut line (" << width << " px): " << line.toStdString();
    window.reset();
    dm.reset();

    store::Tdm next;
    TfMain again(next, exeDir);
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(next.Emp.locate(u"LName", u"Кузнецов"_s));
    EXPECT_EQ(next.Exp.recordCount(), 1);
    AddEmployee(next, u"Орлова"_s);
    EXPECT_EQ(next.Exp.recordCount(), 0);
    again.close();
    EXPECT_EQ(store::ReadPacketFile(base + u"Employees.xml"_s).rows.size(), 2u);
    EXPECT_EQ(store::ReadPacketFile(base + u"Experience_v2.xml"_s).rows.size(), 1u);
}

} // namespace
} // namespace apptest
