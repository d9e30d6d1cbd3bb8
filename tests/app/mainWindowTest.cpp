/*
 * Tests that drive the main window through the fixture as a clerk would: each test starts the
 * program on its own temporary data folder with the day fixed at 2005-03-01, focuses a grid or
 * clicks the summary pane, presses keys or buttons, and then checks the command states, the
 * layout, where keys go, how the window closes and what the summary shows. Table-driven tests call
 * Restart for each row, so every row starts with a new store, window and folder and sees nothing
 * an earlier row left. The checks read the window's fields directly, so they only make sense after
 * Start has shown and activated it.
 */
#include "mainWindowFixture.h"

#include "dialogs/Exp.h"
#include "widgets/drawFrame.h"
#include "widgets/findBar.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace apptest;

namespace {

// The enabled flags of the five edit and calculate commands as one value, so a table row can
// compare them in a single expectation; the defaulted operator== compares them field by field.
struct Enabled {
    bool add, del, edit, copy, calc;
    bool operator==(const Enabled &) const = default;
};

// Lets gtest print both sides of a failed comparison by name, so the message shows which of the
// five flags differ.
std::ostream &operator<<(std::ostream &os, const Enabled &e)
{
    return os << "add " << e.add << " del " << e.del << " edit " << e.edit << " copy " << e.copy << " calc "
              << e.calc;
}

// Reads the flags in the same order as Enabled's fields, which the brace initialiser depends on.
Enabled Commands(const TfMain &w)
{
    return { w.acAdd->enabled(), w.acDel->enabled(), w.acEdit->enabled(), w.acCopy->enabled(),
        w.acCalc->enabled() };
}

// How much the seed puts in the store before the window is shown: nothing, one employee, or one
// employee with the Factory period.
enum class Data { None, EmployeeOnly, EmployeeWithPeriods };
enum class Where { EmpGrid, ExpGrid, Pane };

// One row of the enabling table: its trace name, the seeded data, where focus goes, and the five
// expected flags.
struct EnablingCase {
    const char *name;
    Data data;
    Where focus;
    Enabled expected;
};

// For example, with an employee but no periods the period grid enables add and calc but not
// delete, edit or copy. Copy is enabled only in the period grid when there is a period. With the
// pane focused, only calc follows the data.
const EnablingCase kEnablingCases[] = {
    { "first run, employee grid", Data::None, Where::EmpGrid, { true, false, false, false, false } },
    { "no employee, period grid", Data::None, Where::ExpGrid, { false, false, false, false, false } },
    { "no periods, employee grid", Data::EmployeeOnly, Where::EmpGrid, { true, true, true, false, true } },
    { "no periods, period grid", Data::EmployeeOnly, Where::ExpGrid, { true, false, false, false, true } },
    { "periods, employee grid", Data::EmployeeWithPeriods, Where::EmpGrid,
        { true, true, true, false, true } },
    { "periods, period grid", Data::EmployeeWithPeriods, Where::ExpGrid, { true, true, true, true, true } },
    { "summary pane focused", Data::EmployeeWithPeriods, Where::Pane, { false, false, false, false, true } },
    { "summary pane, no employee", Data::None, Where::Pane, { false, false, false, false, false } },
};

} // namespace

TEST_F(MainWindowTest, EnablingFollowsActiveControlAndData)
{
    for (const EnablingCase &c : kEnablingCases) {
        // Names the row in every failure message that follows, since all rows share one test.
        SCOPED_TRACE(c.name);
        // Each row gets a fresh folder and window, so a row with no data really starts empty even
        // after a row that added an employee.
        Restart([&](store::Tdm &dm) {
            if (c.data == Data::None)
                return;
            AddEmployee(dm, u"Иванов"_s, u"Пётр"_s);
            if (c.data == Data::EmployeeWithPeriods)
                AddPeriod(dm, Factory());
        });
        // The casts give the nested conditional one common pointer type.
        QWidget *target = c.focus == Where::EmpGrid ? static_cast<QWidget *>(window->grdEmp)
            : c.focus == Where::ExpGrid             ? static_cast<QWidget *>(window->grdExp)
                                                    : static_cast<QWidget *>(window->meExp);
        // The summary pane is reached by a click on its viewport, as in the other tests; the grids
        // are focused directly.
        if (c.focus == Where::Pane)
            QTest::mouseClick(window->meExp->viewport(), Qt::LeftButton);
        else
            Focus(target);
        // An ASSERT here leaves the whole test, not only this row, so a focus mismatch stops
        // everything before it can show up as misleading flag failures.
        ASSERT_EQ(window->activeControl(), target);
        EXPECT_EQ(Commands(*window), c.expected);
        // The certificate command follows the same rule as calculate in every row.
        EXPECT_EQ(window->acSpravka->enabled(), c.expected.calc);
        // The staff report needs an employee, whatever the focus.
        EXPECT_EQ(window->acStaff->enabled(), c.data != Data::None);
        // Never disabled, whatever the focus.
        for (widgets::Command *always :
            { window->acSel, window->acSelAll, window->acUnSelAll, window->acAbout, window->acExit })
            EXPECT_TRUE(always->enabled()) << always->name().toStdString();
        // Find has a handler and no rule of its own.
        EXPECT_TRUE(window->acFind->enabled());
    }
}

// Builds the window by hand instead of calling Start, so the state before it is first shown can be
// seen.
TEST_F(MainWindowTest, StartUpStateBeforeAndAfterFirstActivation)
{
    dm = std::make_unique<store::Tdm>();
    window = std::make_unique<TfMain>(*dm, fDir->path());
    ASSERT_TRUE(window->started());
    // No control is active before the window is shown.
    EXPECT_EQ(Commands(*window), (Enabled { false, false, false, false, false }));
    // Before any employee exists the summary holds only its heading, dated with the fixed day from
    // SetUp.
    EXPECT_EQ(Summary(), QStringList { u"Итоги по стажу на 01.03.2005"_s });
    // The constructor has already made the BASE folder under the data directory.
    EXPECT_TRUE(QFileInfo(DataDir()).isDir());

    // These are the same steps as the end of Start: show, activate, wait until active, then let
    // the event loop go idle so the commands refresh.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    WaitForIdle();
    // The first activation puts focus in the employee grid, which enables add as in the table's
    // first row.
    EXPECT_EQ(QApplication::focusWidget(), window->grdEmp);
    EXPECT_EQ(Commands(*window), (Enabled { true, false, false, false, false }));
    EXPECT_TRUE(window->acFind->enabled());
    EXPECT_TRUE(window->tbMain->findChild<QToolButton *>(u"btnFind"_s)->isEnabled());
}

TEST_F(MainWindowTest, TabFromSummaryPaneReturnsToAGridAndRecomputes)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s);
        AddPeriod(dm, Factory());
    });
    // Clicking the pane disables add (see the "summary pane focused" row), so the enabled check
    // after Tab shows a real change.
    QTest::mouseClick(window->meExp->viewport(), Qt::LeftButton);
    ASSERT_FALSE(window->acAdd->enabled());
    Press(Qt::Key_Tab);
    QWidget *now = QApplication::focusWidget();
    // Either grid is accepted; the test only needs focus back on a grid and the states recomputed.
    EXPECT_TRUE(now == window->grdEmp || now == window->grdExp);
    EXPECT_TRUE(window->acAdd->enabled());
    EXPECT_TRUE(window->acDel->enabled());
}

// With an empty store, Tab and Shift+Tab move only between the two grids, never to the pane or the
// tool strip.
TEST_F(MainWindowTest, TabMovesBetweenTheTwoGridsOnly)
{
    Start();
    Focus(window->grdEmp);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->grdExp);
    Press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->grdEmp);
    // QTest sends the key exactly as given, so Backtab also carries the Shift modifier a real
    // keyboard would add.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->grdExp);
}

TEST_F(MainWindowTest, LayoutTitlesWidthsAndTooltips)
{
    Start();
    EXPECT_EQ(window->windowTitle(), u"Тарвик"_s);
    // frameGeometry includes the window frame, so the expected 1024×768 is the outer size.
    EXPECT_EQ(window->frameGeometry().size(), QSize(1024, 768));
    EXPECT_EQ(window->grdEmp->toolTip(), u"Список работников (Shift+1)"_s);
    EXPECT_EQ(window->grdExp->toolTip(), u"Стаж работника (Shift+F2)"_s);
    EXPECT_EQ(window->grdEmp->width(), 320);
    EXPECT_EQ(window->meExp->height(), 155);

    const QStringList titles { u"*"_s, u"Место работы"_s, u"Принят"_s, u"Уволен"_s, u"Трудовой"_s,
        u"Страховой"_s, u"Непрерывный"_s };
    const QList<widgets::GridColumn> &columns = window->grdExp->columns();
    // Stops here if the column count is wrong, so the index loops below stay within range.
    ASSERT_EQ(columns.size(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(columns[i].title, titles[i]);
    // A -1 entry means the width is not checked here; column 4 is checked below against its title.
    const int widths[] = { 30, 224, 75, 75, -1, 64, 64 };
    for (int i = 0; i < 7; ++i) {
        if (widths[i] > 0) {
            EXPECT_EQ(window->grdExp->columnWidth(i), widths[i]) << i;
        }
    }
    // Wider than its two-letter values: the title's own width.
    EXPECT_GT(
        window->grdExp->columnWidth(4), QFontMetrics(window->grdExp->font()).horizontalAdvance(u"Да"_s));
    EXPECT_EQ(window->grdEmp->columns().front().title, u"Фамилия И.О."_s);
    EXPECT_EQ(window->grdEmp->columnWidth(0), 285);

    struct Tip {
        const char *button;
        QString tip;
    };
    const Tip tips[] = {
        { "btnAdd", u"Добавить"_s },
        { "btnCopy", u"Добавить копированием"_s },
        { "btnEdit", u"Изменить"_s },
        { "btnDel", u"Удалить"_s },
        { "btnCalc", u"Рассчитать на дату"_s },
        { "btnSpravka", u"Справка о стаже"_s },
        { "btnStaff", u"Стаж всех работников на дату"_s },
        { "btnFind", u"Найти"_s },
        { "btnSel", u"Выбрать"_s },
        { "btnSelAll", u"Выбрать всё"_s },
        { "btnUnSelAll", u"Отменить выбор всех"_s },
        { "btnEvents", u"Ближайшие события: пороги стажа в ближайшие дни"_s },
        { "btnAbout", u"О программке, краткая помощь"_s },
        { "btnExit", u"Выйти из программы"_s },
        { "btnImport", u"Загрузить периоды из файла…"_s },
    };
    for (const Tip &t : tips) {
        auto *b = window->tbMain->findChild<QToolButton *>(QString::fromLatin1(t.button));
        ASSERT_NE(b, nullptr) << t.button;
        EXPECT_EQ(b->toolTip(), t.tip) << t.button;
        // Every strip button is 34×34 and never takes focus, so clicking one leaves focus in the
        // grid it was pressed from.
        EXPECT_EQ(b->size(), QSize(34, 34)) << t.button;
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << t.button;
    }
    // The calculate button keeps its own tooltip when its command changes state.
    window->acCalc->setEnabled(true);
    // Switching the command on and then off again must leave the button's own tooltip in place.
    window->acCalc->setEnabled(false);
    EXPECT_EQ(window->tbMain->findChild<QToolButton *>(u"btnCalc"_s)->toolTip(), u"Рассчитать на дату"_s);
}

// The gap is the button's x minus the previous button's right edge: a button at 34 after one at 0
// with width 34 gives 0; at 42 it gives 8. An equal y shows they share one row.
TEST_F(MainWindowTest, ToolStripButtonsStandSideBySideWithEightPixelSeparators)
{
    Start();
    // Each button and the gap before it: none beside its neighbour, 8 after a separator.
    const struct {
        const char *button;
        int gap;
    } strip[] = {
        { "btnAdd", 0 },
        { "btnCopy", 0 },
        { "btnEdit", 0 },
        { "btnDel", 0 },
        { "btnCalc", 8 },
        { "btnSpravka", 0 },
        { "btnStaff", 0 },
        { "btnFind", 0 },
        { "btnSel", 8 },
        { "btnSelAll", 0 },
        { "btnUnSelAll", 0 },
        { "btnUndo", 8 },
        { "btnRedo", 0 },
        { "btnEvents", 0 },
        { "btnImport", 8 },
        { "btnAbout", 8 },
        { "btnExit", 0 },
    };
    // Null for the first button, which has no gap to check.
    const QToolButton *previous = nullptr;
    for (const auto &b : strip) {
        SCOPED_TRACE(b.button);
        const auto *button = window->tbMain->findChild<QToolButton *>(QString::fromLatin1(b.button));
        ASSERT_NE(button, nullptr);
        if (previous) {
            EXPECT_EQ(button->x() - (previous->x() + previous->width()), b.gap);
            EXPECT_EQ(button->y(), previous->y());
        }
        previous = button;
    }
}

TEST_F(MainWindowTest, ContextMenuShowsCaptionsAndFirstKeys)
{
    Start();
    QStringList items;
    // As the clerk sees it: the refresh shows only in a read-only copy.
    for (QAction *a : window->pmMain->actions()) {
        if (a->isVisible())
            items << (a->isSeparator() ? u"-"_s : a->text());
    }
    const QStringList expected {
        u"Добавить\tIns"_s,
        u"Добавить копированием\tCtrl+Ins"_s,
        u"Изменить\tCtrl+Enter"_s,
        u"Удалить\tCtrl+Del"_s,
        u"-"_s,
        u"Найти\tCtrl+F"_s,
        u"Расчитать на дату\tCtrl+R"_s,
        u"Справка о стаже\tCtrl+P"_s,
        u"Стаж всех работников\tCtrl+L"_s,
        u"-"_s,
        u"Выбрать\tCtrl+Space"_s,
        u"Выбрать всё\tCtrl+A"_s,
        u"Отменить выбор всех\tAlt+A"_s,
        u"-"_s,
        u"Отменить\tCtrl+Z"_s,
        u"Повторить\tCtrl+Y"_s,
        u"История изменений…\tCtrl+H"_s,
        u"Удалённые работники…\tCtrl+U"_s,
        u"-"_s,
        u"Ближайшие события\tCtrl+E"_s,
        u"-"_s,
        u"Загрузить периоды из файла…\tCtrl+I"_s,
        u"-"_s,
        u"Восстановить из копии…\tCtrl+K"_s,
    };
    EXPECT_EQ(items, expected);
    for (QAction *a : window->pmMain->actions()) {
        // The key names are only part of the captions; none of the menu's actions has a shortcut
        // of its own.
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        // Hovering an item writes nothing into the status bar.
        a->showStatusText(window->grdEmp);
        EXPECT_TRUE(window->sbMain->currentMessage().isEmpty()) << a->text().toStdString();
    }
}

TEST_F(MainWindowTest, SpaceAndCtrlSpaceByFocus)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s);
        AddPeriod(dm, Factory());
    });
    // Reads the calculation mark of the current period row.
    auto chk = [&] { return dm->Exp.fieldByName(u"CHK").asBoolean(); };

    Focus(window->grdEmp);
    // In the employee grid neither Space nor Ctrl+Space changes the period's mark.
    Press(Qt::Key_Space);
    Press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(chk());

    Focus(window->grdExp);
    Press(Qt::Key_Space);
    EXPECT_TRUE(chk());
    // Once marked, the Factory period counts in the summary's labour-service line.
    EXPECT_EQ(Summary().value(3), u"  Трудовой, общий стаж - 5 лет 5 месяцев 15 дней"_s);
    // In the period grid Ctrl+Space clears the mark that Space set.
    Press(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(chk());

    // In the summary pane a typed space is swallowed and Ctrl+Space reaches
    // Find, which opens the find bar.
    QTest::mouseClick(window->meExp->viewport(), Qt::LeftButton);
    const QString before = window->meExp->toPlainText();
    Press(Qt::Key_Space);
    Press(Qt::Key_Space, Qt::ControlModifier);
    // The pane's text is unchanged, so the typed space did not reach it.
    EXPECT_EQ(window->meExp->toPlainText(), before);
    EXPECT_FALSE(chk());
    EXPECT_EQ(QApplication::focusWidget(), window->pnlFind->field());
}

TEST_F(MainWindowTest, DisabledCommandsSwallowTheirKeysInAGrid)
{
    Start();
    Focus(window->grdExp);
    int reached = 0;
    // Counts key presses that reach the grid itself. It returns false, so it only watches and
    // never stops an event.
    struct Counter : QObject {
        int *count;
        bool eventFilter(QObject *, QEvent *e) override
        {
            // Modifier keys pressed on their own are no command's and do reach the grid.
            if (e->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent *>(e)->key();
                if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt
                    && key != Qt::Key_Meta)
                    ++*count;
            }
            return false;
        }
    } counter;
    // Set after construction because the local struct has no constructor to take the pointer.
    counter.count = &reached;
    window->grdExp->installEventFilter(&counter);

    formtest::MessageLog log;
    // The keys for add, delete, edit, copy and calculate. With an empty store all of these are
    // disabled in the period grid, as in the table's second row.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        { Qt::Key_Insert, Qt::NoModifier },
        { Qt::Key_Delete, Qt::ControlModifier },
        { Qt::Key_Return, Qt::ControlModifier },
        { Qt::Key_Insert, Qt::ControlModifier },
        { Qt::Key_R, Qt::ControlModifier },
    };
    for (const auto &[key, modifiers] : keys)
        Press(key, modifiers);
    // None of them reached the grid, no message was logged and no employee was added.
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(log.titles.isEmpty());
    EXPECT_EQ(dm->Emp.recordCount(), 0);

    // A key no command takes goes on to the grid.
    Press(Qt::Key_Down);
    EXPECT_EQ(reached, 1);
}

TEST_F(MainWindowTest, KeysNamedInTooltipsDoNothing)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s);
        AddPeriod(dm, Factory());
    });
    formtest::MessageLog log;
    // The number of period rows before the keys are pressed; the count must be the same
    // afterwards, so no period was added.
    const std::size_t versions = dm->Exp.toPacket().rows.size();
    for (QWidget *grid : { static_cast<QWidget *>(window->grdEmp), static_cast<QWidget *>(window->grdExp) }) {
        Focus(grid);
        // Shift+1 and Shift+F2, the keys named in the grids' tooltips, must open nothing and leave
        // the mark and the focus alone.
        Press(Qt::Key_1, Qt::ShiftModifier);
        Press(Qt::Key_F2, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), grid);
    }
    EXPECT_TRUE(log.titles.isEmpty());
    EXPECT_FALSE(dm->Exp.fieldByName(u"CHK").asBoolean());
    EXPECT_EQ(dm->Exp.toPacket().rows.size(), versions);
}

TEST_F(MainWindowTest, EveryWayOfClosingClosesTheStoreOnce)
{
    struct Way {
        const char *name;
        std::function<void(TfMain &)> close;
    };
    const Way ways[] = {
        { "Alt+X in the employee grid",
            [](TfMain &w) { QTest::keyClick(w.grdEmp, Qt::Key_X, Qt::AltModifier); } },
        { "F10 in the summary pane",
            [](TfMain &w) {
                QTest::mouseClick(w.meExp->viewport(), Qt::LeftButton);
                QTest::keyClick(w.meExp, Qt::Key_F10);
            } },
        { "Alt+F4", [](TfMain &w) { QTest::keyClick(w.grdExp, Qt::Key_F4, Qt::AltModifier); } },
        { "close box", [](TfMain &w) { w.close(); } },
        { "exit button", [](TfMain &w) { w.tbMain->findChild<QToolButton *>(u"btnExit"_s)->click(); } },
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        Restart([](store::Tdm &dm) { AddEmployee(dm, u"Иванов"_s); });
        // Only the Alt+X way is sent to the employee grid, so only it needs focus there first; the
        // other ways click or send to their own widget.
        if (QString::fromLatin1(way.name).contains(u"Alt+X"))
            Focus(window->grdEmp);
        way.close(*window);
        EXPECT_FALSE(window->isVisible());
        // Exactly one store close per way, and both data files are on disk afterwards.
        EXPECT_EQ(window->closeDbCalls(), 1);
        EXPECT_FALSE(dm->Emp.active());
        EXPECT_TRUE(QFileInfo::exists(DataDir() + u"Employees.xml"_s));
        EXPECT_TRUE(QFileInfo::exists(DataDir() + u"Experience_v2.xml"_s));
        // A second close after the window is hidden must not close the store again.
        window->close();
        EXPECT_EQ(window->closeDbCalls(), 1);
    }
}

TEST_F(MainWindowTest, SelectionColumnDrawsACheckBoxPerRow)
{
    Start(AddEachMark);
    // Records each frame-drawing call made while the log is alive, so the repaint below can be
    // inspected.
    widgets::DrawFrameControlLog log;
    window->grdExp->viewport()->repaint();
    std::vector<unsigned> states;
    for (const widgets::DrawFrameCall &call : log.calls()) {
        EXPECT_EQ(call.type, widgets::DFC_BUTTON);
        states.push_back(call.state);
    }
    // Rows in hiring-date order: marked, never marked, unmarked.
    EXPECT_EQ(states, (std::vector<unsigned> { 9216, 8192, 8192 }));
}

TEST_F(MainWindowTest, SummaryFollowsTheCurrentEmployee)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Абрамов"_s, u"Илья"_s);
        AddPeriod(dm, Factory(true));
        AddEmployee(dm, u"Яковлев"_s);
    });
    Focus(window->grdEmp);
    EXPECT_EQ(Summary().value(1), u"Абрамов Илья "_s);
    EXPECT_EQ(Summary().value(3), u"  Трудовой, общий стаж - 5 лет 5 месяцев 15 дней"_s);
    Press(Qt::Key_Down);
    EXPECT_EQ(Summary().value(1), u"Яковлев  "_s);
    // With no periods the service line stops after its dash.
    EXPECT_EQ(Summary().value(3), u"  Трудовой, общий стаж - "_s);
    Press(Qt::Key_Up);
    EXPECT_EQ(Summary().value(1), u"Абрамов Илья "_s);
}

TEST_F(MainWindowTest, RightClickMakesTheRowCurrentBeforeTheMenu)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s);
        AddPeriod(dm, Factory());
        AddPeriod(dm, School());
    });
    Focus(window->grdEmp);
    // Makes the first period current, so a menu opened on the second row shows that the right
    // click moved it.
    dm->Exp.first();
    QString placeWhenMenuOpened;
    // Records the place at the moment the menu is about to show, then closes it through the event
    // queue so the menu's own loop does not block the test.
    QObject::connect(window->pmMain, &QMenu::aboutToShow, window.get(), [&] {
        placeWhenMenuOpened = dm->Exp.fieldByName(u"PLACE").asString();
        QMetaObject::invokeMethod(window->pmMain, &QMenu::close, Qt::QueuedConnection);
    });
    // Row 1, column 1 is the second period's place cell (column 0 is the mark).
    const QRect second = window->grdExp->visualRect(window->grdExp->model()->index(1, 1));
    QTest::mousePress(window->grdExp->viewport(), Qt::RightButton, {}, second.center());
    // The context menu event is sent by hand after the press, at the same point, so the press can
    // change the current row first.
    QContextMenuEvent menuEvent(
        QContextMenuEvent::Mouse, second.center(), window->grdExp->viewport()->mapToGlobal(second.center()));
    QApplication::sendEvent(window->grdExp->viewport(), &menuEvent);
    EXPECT_EQ(QApplication::focusWidget(), window->grdExp);
    // By the time the menu showed, the right-clicked row (Школа) was already current.
    EXPECT_EQ(placeWhenMenuOpened, u"Школа"_s);
}

TEST_F(MainWindowTest, EditAndSelectLeaveTheCommandStatesAlone)
{
    Start([](store::Tdm &dm) {
        AddEmployee(dm, u"Иванов"_s);
        AddPeriod(dm, Factory());
    });
    Focus(window->grdExp);
    // A state the enabling rule would correct at once, were it run.
    window->acCopy->setEnabled(false);
    Press(Qt::Key_Space);
    Press(Qt::Key_A, Qt::ControlModifier);
    // Closes the edit dialog with Escape as soon as it shows, so Ctrl+Enter returns without a
    // change.
    formtest::WhenShown<TfExp>([](TfExp &dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); });
    Press(Qt::Key_Return, Qt::ControlModifier);
    // Still disabled: marking, selecting all and a cancelled edit did not run the enabling rule.
    EXPECT_FALSE(window->acCopy->enabled());
    // Add refreshes them whatever the dialog's answer.
    Focus(window->grdExp);
    window->acCopy->setEnabled(false);
    // Add runs the rule even when its dialog is cancelled, so copy is enabled again.
    formtest::WhenShown<TfExp>([](TfExp &dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); });
    Press(Qt::Key_Insert);
    EXPECT_TRUE(window->acCopy->enabled());
}
