#pragma once

// A main window on a fresh data directory, with the clock fixed, for the
// tests that drive the program the way a clerk does.

#include "app/Main.h"
#include "platform/clock.h"
#include "resources/fonts.h"
#include "store/uDM.h"
#include "support/formDriver.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"
#include "widgets/commandList.h"
#include "widgets/dbGrid.h"
#include "widgets/memoPane.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QEventLoop>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace apptest {

using testsupport::AddPeriod;
using testsupport::Day;
using testsupport::Period;

// An employee as the employee window posts one: every name part is a
// value, empty where nothing was typed.
inline qint32 AddEmployee(
    store::Tdm &dm, const QString &last, const QString &first = {}, const QString &middle = {})
{
    return testsupport::AddEmployee(dm, last, first, middle);
}

// The periods the window tests are seeded with, in hiring-date order; each
// counts for labour and insurance service. `chk` is the mark for the
// calculation (none: never marked).
inline Period Factory(std::optional<bool> chk = std::nullopt)
{
    return { QStringLiteral("Завод"), Day(1990, 3, 1), Day(1995, 8, 15), true, true, false, chk };
}
inline Period School(std::optional<bool> chk = std::nullopt)
{
    return { QStringLiteral("Школа"), Day(1996, 1, 1), Day(1997, 1, 1), true, true, false, chk };
}
inline Period Workshop(std::optional<bool> chk = std::nullopt)
{
    return { QStringLiteral("Цех"), Day(1998, 1, 1), Day(1999, 1, 1), true, true, false, chk };
}

// Иванов with a period of each mark, in hiring-date order: marked, never
// marked, unmarked.
inline void AddEachMark(store::Tdm &dm)
{
    AddEmployee(dm, QStringLiteral("Иванов"));
    AddPeriod(dm, Factory(true));
    AddPeriod(dm, School());
    AddPeriod(dm, Workshop(false));
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::RegisterFonts();
        // The reference day of the worked summary example.
        fToday.emplace(QDate(2005, 3, 1));
        // A fresh folder for every start, so that no run reads an earlier one's files.
        fDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(fDir->isValid());
    }

    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
        dm.reset();
        fToday.reset();
    }

    // Starts the program on the data directory; `seed` may fill the store
    // before the window is shown, as an earlier run would have.
    void Start(const std::function<void(store::Tdm &)> &seed = {})
    {
        dm = std::make_unique<store::Tdm>();
        window = std::make_unique<TfMain>(*dm, fDir->path());
        ASSERT_TRUE(window->started());
        if (seed) {
            seed(*dm);
            dm->Emp.first();
            window->prOutItog();
            window->prUpdateActions();
        }
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        WaitForIdle();
    }

    // Where the command stands in the window's command table; -1: nowhere.
    int CommandIndex(const widgets::Command *command) const
    {
        const widgets::CommandList &list = *window->alMain;
        for (int i = 0; i < list.count(); ++i) {
            if (&list.at(i) == command)
                return i;
        }
        return -1;
    }

    // One way the clerk gives a command: where the focus goes first (that runs
    // pending events, so it comes before anything is awaited), then the
    // command itself.
    struct Way {
        QString name;
        std::function<void()> focus;
        std::function<void()> run;
    };
    // Ctrl+`key` in both lists, the tool strip's `button` pressed from the
    // list `buttonFrom`, and the context menu's `menuItem` from the period list.
    std::vector<Way> WaysToRun(
        Qt::Key key, QWidget *buttonFrom, const QString &button, const QString &menuItem)
    {
        const QString shortcut = QKeySequence(key | Qt::ControlModifier).toString();
        const auto press = [this, key] { Press(key, Qt::ControlModifier); };
        return {
            { shortcut + QStringLiteral(" in the employee list"), [this] { Focus(window->grdEmp); }, press },
            { shortcut + QStringLiteral(" in the period list"), [this] { Focus(window->grdExp); }, press },
            { QStringLiteral("tool strip"), [this, buttonFrom] { Focus(buttonFrom); },
                [this, button] { window->tbMain->findChild<QToolButton *>(button)->click(); } },
            { QStringLiteral("context menu"), [this] { Focus(window->grdExp); },
                [this, menuItem] {
                    if (QAction *item = MenuItem(menuItem))
                        item->trigger();
                } },
        };
    }

    // A new start on a new data folder, for tests that go through a table of
    // starts.
    void Restart(const std::function<void(store::Tdm &)> &seed = {})
    {
        TearDown();
        SetUp();
        Start(seed);
    }

    // Lets the event loop wait for input once, as a running program does
    // between key presses (the commands refresh their state then).
    static void WaitForIdle()
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }

    void Focus(QWidget *widget)
    {
        Reactivate();
        widget->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }

    void Reactivate()
    {
        if (window && !QApplication::activeModalWidget() && !window->isActiveWindow()) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
    }

    // A key pressed where the focus is. Without a window manager nothing gives
    // the main window its activation back after a modal window, so the test does.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Reactivate();
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }

    QStringList Summary() const { return window->meExp->lines(); }

    // The context menu's item of that object name; none is a failure.
    QAction *MenuItem(const QString &name) const
    {
        for (QAction *a : window->pmMain->actions()) {
            if (a->objectName() == name)
                return a;
        }
        ADD_FAILURE() << "no menu item " << name.toStdString();
        return nullptr;
    }

    QString DataDir() const { return fDir->path() + QStringLiteral("/BASE/"); }

    std::optional<testsupport::FixedToday> fToday;
    std::unique_ptr<QTemporaryDir> fDir;
    std::unique_ptr<store::Tdm> dm;
    std::unique_ptr<TfMain> window;
};

} // namespace apptest
