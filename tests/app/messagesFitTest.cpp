// Every message the program shows, brought up the way a clerk meets it,
// must be readable whole in the message box: no line cut at the window's
// right edge, no line under the button bar.

#include "mainWindowFixture.h"

#include "platform/durableFile.h"
#include "store/journal.h"

#include "dialogs/Emp.h"
#include "dialogs/Exp.h"
#include "resources/fonts.h"
#include "widgets/datePicker.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace apptest;

namespace {

// What one box showed, measured while it was open.
struct Shown {
    QString message;
    QStringList lines; // as the label shows them
    QString family;
    int longestLine = 0;
    QRect label;
    int clientWidth = 0;
    int barTop = 0;
};

// Measures every box and closes it with its first button.
class BoxRuler {
public:
    BoxRuler()
        : fHook([this](TfMsgDlg &box) {
            const QLabel *label = box.messageLabel();
            const QFontMetrics metrics(label->font());
            Shown s;
            s.message = box.message();
            s.lines = label->text().split(u'\n');
            s.family = QFontInfo(label->font()).family();
            for (const QString &line : label->text().split(u'\n'))
                s.longestLine = std::max(s.longestLine, metrics.horizontalAdvance(line));
            s.label = label->geometry();
            s.clientWidth = box.width();
            s.barTop = box.buttonBar()->y();
            shown.push_back(s);
            box.buttons().front()->click();
        })
    {
    }
    std::vector<Shown> shown;

private:
    MsgDlgTestHook fHook;
};

} // namespace

TEST_F(MainWindowTest, EveryMessageOfTheProgramFitsItsBox)
{
    using Drive = std::function<void()>;
    const QString appDir = u"/Тарвик"_s;
    // Starts on a data folder that `prepare` filled; the start goes on only
    // if `starts`.
    const auto startOn = [this, appDir](bool starts, std::function<void(const QString &)> prepare) -> Drive {
        return [this, appDir, prepare, starts] {
            prepare(fDir->path() + appDir);
            store::Tdm data;
            TfMain run(data, fDir->path() + appDir);
            EXPECT_EQ(run.started(), starts);
        };
    };
    const auto deleteIn = [this](bool periodGrid) -> Drive {
        return [this, periodGrid] {
            Focus(periodGrid ? static_cast<QWidget *>(window->grdExp) : window->grdEmp);
            Press(Qt::Key_Delete, Qt::ControlModifier);
        };
    };
    const Drive calculate = [this] { window->acCalcExecute(); };
    // OK in a dialog with what `fill` left there; the refused dialog is then
    // cancelled.
    const Drive refusedEmp = [] {
        formtest::WhenShown<TfEmp>([](TfEmp &dlg) {
            QTest::keyClick(dlg.edtLName, Qt::Key_Return);
            dlg.btnCancel->click();
        });
        delete AddEmpDlg();
    };
    const auto refusedExp = [](bool badRange) -> Drive {
        return [badRange] {
            formtest::WhenShown<TfExp>([badRange](TfExp &dlg) {
                if (badRange) {
                    dlg.setPlace(u"Завод"_s);
                    dlg.setDateEnd(dlg.DateBeg());
                }
                QTest::keyClick(dlg.edtPlace, Qt::Key_Return);
                dlg.btnCancel->click();
            });
            testsupport::OpenStore store;
            store.addEmployee(u"Иванов"_s);
            delete AddExpDlg(&store.dm.Exp);
        };
    };
    // The next writes of a file fail as on a full disk while `act` runs.
    const auto diskFull = [](const QString &file, std::function<void()> act) -> Drive {
        return [file, act] {
            platform::SetWriteFaultForTesting(file, ENOSPC);
            act();
            platform::SetWriteFaultForTesting(QString(), 0);
        };
    };
    enum Data { NoStart, Nobody, Employee, WithPeriod };
    struct Case {
        const char *name;
        Data data;
        Drive drive;
        QString begins; // the message the case must show begins so
    };
    const Case cases[] = {
        { "data folder cannot be made", NoStart,
            startOn(false,
                [](const QString &dir) {
                    QFile blocker(dir); // a file where the program's folder would be
                    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                }),
            u"Не могу создать директорию для БД"_s },
        { "data folder taken by another copy", NoStart,
            [this, appDir] {
                store::Tdm first;
                QDir().mkpath(fDir->path() + appDir);
                TfMain running(first, fDir->path() + appDir);
                ASSERT_TRUE(running.started());
                // The box's first choice opens the folder for looking only.
                store::Tdm second;
                TfMain looking(second, fDir->path() + appDir);
                EXPECT_TRUE(looking.started());
                EXPECT_TRUE(second.ReadOnly());
            },
            u"База данных уже открыта другой копией программы"_s },
        { "lock file that cannot be taken", NoStart,
            startOn(false,
                [](const QString &dir) { ASSERT_TRUE(QDir().mkpath(dir + u"/BASE/Tarvik.lock/inside"_s)); }),
            u"Не удалось занять файл блокировки"_s },
        { "data file unreadable", NoStart,
            startOn(false,
                [](const QString &dir) {
                    QDir().mkpath(dir + u"/BASE"_s);
                    QFile bad(dir + u"/BASE/Employees.xml"_s);
                    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
                    bad.write("not a data packet");
                }),
            u"Ошибка открытия БД"_s },
        { "delete an employee", Employee, deleteIn(false), u"Удалить запись о работнике ?!"_s },
        { "delete an employee and periods", WithPeriod, deleteIn(false), u"Удалить запись о работнике и"_s },
        { "delete a period", WithPeriod, deleteIn(true), u"Удалить запись о стаже"_s },
        { "calculate without employee", Nobody, calculate, u"Укажите или введите работника"_s },
        { "calculate without periods", Employee, calculate, u"По выбраному работнику нет данных"_s },
        { "blank last name", NoStart, refusedEmp, u"Укажите фамилию работника!"_s },
        { "dismissal not after hiring", NoStart, refusedExp(true), u"Не верный диапазон дат"_s },
        { "blank place", NoStart, refusedExp(false), u"Укажите наименование место работы!"_s },
        { "error without a text of its own", Employee, [] { MsgError(); }, u"При выполнение последней"_s },
        { "damaged journal set aside at the start", NoStart,
            startOn(true,
                [](const QString &dir) {
                    ASSERT_TRUE(QDir().mkpath(dir + u"/BASE"_s));
                    QFile journal(dir + u"/BASE/"_s + store::Tdm::JournalFileName());
                    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
                    journal.write("not a journal at all");
                }),
            u"Журнал изменений повреждён"_s },
        { "change not written to the journal", Employee,
            diskFull(store::Tdm::JournalFileName(), [this] { AddEmployee(*dm, u"Петров"_s); }),
            u"Изменение не удалось сохранить на диск"_s },
        { "data file not written at the close", Employee,
            diskFull(u"Employees.xml"_s,
                [this] {
                    window->close();
                    // Closed for good: the next case's start must not close it again.
                    window.reset();
                    dm.reset();
                }),
            u"Не удалось записать файл данных"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.data != NoStart) {
            Start([&c](store::Tdm &dm) {
                if (c.data != Nobody)
                    AddEmployee(dm, u"Иванов"_s);
                if (c.data == WithPeriod)
                    AddPeriod(dm, Factory());
            });
        }
        BoxRuler ruler;
        c.drive();
        ASSERT_EQ(ruler.shown.size(), 1u);
        const Shown &s = ruler.shown.front();
        EXPECT_TRUE(s.message.startsWith(c.begins)) << s.message.toStdString();
        EXPECT_EQ(s.family, u"Tahoma"_s);
        EXPECT_GE(s.label.width(), s.longestLine);
        EXPECT_LE(s.label.x() + s.longestLine, s.clientWidth) << "a line is cut at the right edge";
        EXPECT_LE(s.label.bottom() + 1, s.barTop) << "the last line is under the button bar";
        EXPECT_LE(s.longestLine, kMsgLineRoom);
        // The program's own fitting leaves every message as it is.
        EXPECT_EQ(FitMessageToBox(s.message).split(u"\r\n"_s), s.lines);
    }
}

TEST_F(MainWindowTest, ChangesOutsideTheJournalShowInTheStatusBarUntilTheyReachTheDisk)
{
    Start([](store::Tdm &dm) { AddEmployee(dm, u"Иванов"_s); });
    const auto *line = window->findChild<QLabel *>(u"lbJournal"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());
    BoxRuler ruler;
    platform::SetWriteFaultForTesting(store::Tdm::JournalFileName(), ENOSPC);
    AddEmployee(*dm, u"Петров"_s);
    AddEmployee(*dm, u"Сидоров"_s);
    // Each change is told, and the line stays while they are in memory only.
    ASSERT_EQ(ruler.shown.size(), 2u);
    EXPECT_TRUE(ruler.shown[1].message.contains(u"2 изменения"_s)) << ruler.shown[1].message.toStdString();
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().contains(u"2 изменения"_s)) << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(u"нет свободного места"_s)) << line->text().toStdString();
    platform::SetWriteFaultForTesting(QString(), 0);
    // Space is back: the program writes them on its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !line->isVisible(); }, 10000));
    EXPECT_EQ(ruler.shown.size(), 2u);
    EXPECT_EQ(
        store::ReadJournal(testsupport::ReadFile(fDir->path() + u"/BASE/"_s + store::Tdm::JournalFileName()))
            .records.size(),
        3u); // the checkpoint, the seed's change and the two held back
}

TEST_F(MainWindowTest, ContextMenuSpeaksInTheProgramsFont)
{
    Start();
    const QFont font = window->pmMain->font();
    EXPECT_EQ(QFontInfo(font).family(), u"Tahoma"_s);
    EXPECT_EQ(font.pixelSize(), 11);
}
