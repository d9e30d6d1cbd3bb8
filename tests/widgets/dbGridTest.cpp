/*
 * Checks the data grid against a live table. Rows and the current row must follow the table
 * through navigation, inserts, deletes, edits, suspension and closing, and keys and clicks on the
 * grid must move the table. DBGridTest fills a five-row table and binds it through a DataSource to
 * a grid that shares a window with one line edit. It counts controlEntered from the start. Later
 * tests read the grid's painting back as pixels and through the drawing callback, and the last
 * runs Qt's model tester over a table sorted by name.
 */
#include "widgets/dbGrid.h"

#include "store/table.h"
#include "support/testSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace widgets;

namespace {

// Five rows A..E, marked on B and D, in a window with the grid and one
// other control.
class DBGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.addField({ u"ID"_s, store::FieldType::AutoInc });
        table.addField({ u"NAME"_s, store::FieldType::String, 20 });
        table.addField({ u"CHK"_s, store::FieldType::Boolean });
        table.createDataSet();
        for (const QString &name : { u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s })
            addRow(name, name == u"B"_s || name == u"D"_s);
        table.first();

        auto *layout = new QVBoxLayout(&window);
        grid = new TDBGrid(&window);
        other = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        // Column 0 names the field 'name' in lower case and still shows NAME's values, as cell(1)
        // giving B below shows.
        grid->setColumns(
            { { u"name"_s, u"Имя"_s, Qt::AlignCenter, 80, {} }, { u"CHK"_s, u"✓"_s, {}, 30, {} } });
        grid->setDataSource(&source);
        // Connected before the window is shown, so the focus that the first activation gives the
        // grid is counted.
        QObject::connect(grid, &TDBGrid::controlEntered, [this] { ++enteredBeforeTest; });
        window.resize(300, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void addRow(const QString &name, bool chk)
    {
        table.insert();
        table.fieldByName(u"NAME").setAsString(name);
        table.fieldByName(u"CHK").setAsBoolean(chk);
        // Each posted insert becomes the current record, which is why SetUp goes back to the first
        // row after the loop.
        table.post();
    }

    QString cell(int row, int column = 0) const
    {
        // Reads through the grid's model rather than the table, so the checks see what the view is
        // given.
        return grid->model()->index(row, column).data().toString();
    }

    QPoint centreOf(int row) const { return grid->visualRect(grid->model()->index(row, 0)).center(); }

    store::Table table { u"T"_s };
    // The source refers to the table declared above it; members are destroyed in reverse order, so
    // the window and its grid go before the source and the table.
    store::DataSource source { table };
    QWidget window;
    TDBGrid *grid = nullptr;
    QLineEdit *other = nullptr;
    int enteredBeforeTest = 0;
};

TEST_F(DBGridTest, ShowsTheViewAndFollowsTheTablesCurrentRow)
{
    ASSERT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(cell(1), u"B"_s);
    QString marked, unmarked;
    // The marked and unmarked texts come from the field itself, so the test does not depend on how
    // a boolean is written.
    table.withRecord(1, [&] { marked = table.fieldByName(u"CHK").displayText(); });
    table.withRecord(2, [&] { unmarked = table.fieldByName(u"CHK").displayText(); });
    ASSERT_NE(marked, unmarked);
    EXPECT_EQ(cell(1, 1), marked);
    EXPECT_EQ(cell(2, 1), unmarked);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), u"Имя"_s);
    EXPECT_FALSE(grid->model()->headerData(0, Qt::Vertical).isValid()) << "no row numbers";
    EXPECT_EQ(grid->currentRow(), 0);

    table.setRecNo(3);
    EXPECT_EQ(grid->currentRow(), 3);
    table.last();
    EXPECT_EQ(grid->currentRow(), 4);
    // Moving the table also selects the whole row in the view.
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(4, {}));
}

TEST_F(DBGridTest, RowIndicatorMarksOnlyTheCurrentRow)
{
    table.setRecNo(2);
    QHeaderView *indicator = grid->verticalHeader();
    const QImage image = indicator->grab().toImage();
    const auto darkPixels = [&](int row) {
        int dark = 0;
        // Counts dark pixels inside one row's section, leaving out a one-pixel border so that only
        // the indicator glyph counts, not the grid lines.
        const int top = indicator->sectionViewportPosition(row);
        for (int y = top + 1; y < top + indicator->sectionSize(row) - 1; ++y)
            for (int x = 1; x < image.width() - 1; ++x)
                dark += image.pixelColor(x, y).lightness() < 100;
        return dark;
    };
    EXPECT_GT(darkPixels(2), 0);
    for (int row : { 0, 1, 3, 4 })
        EXPECT_EQ(darkPixels(row), 0) << row;
}

TEST_F(DBGridTest, NavigationKeysMoveTheTable)
{
    grid->setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    } steps[] = {
        { Qt::Key_Down, Qt::NoModifier, 1 },
        { Qt::Key_Down, Qt::NoModifier, 2 },
        { Qt::Key_Up, Qt::NoModifier, 1 },
        { Qt::Key_End, Qt::NoModifier, 4 },
        { Qt::Key_Home, Qt::NoModifier, 0 },
        { Qt::Key_End, Qt::ControlModifier, 4 },
        { Qt::Key_Home, Qt::ControlModifier, 0 },
        { Qt::Key_PageDown, Qt::NoModifier, 4 },
        { Qt::Key_PageUp, Qt::NoModifier, 0 },
    };
    for (const auto &step : steps) {
        QTest::keyClick(grid, step.key, step.modifiers);
        // After every key the table's record and the grid's current row agree; PageDown and PageUp
        // reach the last and first of the five rows.
        EXPECT_EQ(table.recNo(), step.expected) << step.key;
        EXPECT_EQ(grid->currentRow(), step.expected) << step.key;
    }
    // Letters do not search the rows.
    QTest::keyClick(grid, Qt::Key_D);
    // D is a row's name; pressing it must not jump there.
    EXPECT_EQ(table.recNo(), 0);
}

TEST_F(DBGridTest, FollowsInsertsDeletesAndEditsThatMoveRows)
{
    table.setRecNo(2);
    // With the current row at 2 the insert adds F; wherever F lands, the grid follows the table to
    // it.
    addRow(u"F"_s, false);
    EXPECT_EQ(grid->model()->rowCount(), 6);
    EXPECT_EQ(grid->currentRow(), table.recNo());
    EXPECT_EQ(cell(table.recNo()), u"F"_s);

    table.setRecNo(1);
    table.del();
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->currentRow(), table.recNo());
    // Deleting B at row 1 leaves C current, in the row B had.
    EXPECT_EQ(cell(table.recNo()), u"C"_s);

    table.edit();
    table.fieldByName(u"NAME").setAsString(u"Z"_s);
    table.post();
    EXPECT_EQ(cell(table.recNo()), u"Z"_s);
    EXPECT_EQ(grid->currentRow(), table.recNo());
}

TEST_F(DBGridTest, ResumingAfterASuspensionRefreshesEverything)
{
    table.disableControls();
    addRow(u"F"_s, false);
    addRow(u"G"_s, true);
    table.setRecNo(5);
    // While controls are disabled the model keeps its old five rows; enableControls brings in both
    // new rows and current record 5 in one refresh.
    EXPECT_EQ(grid->model()->rowCount(), 5) << "a suspended table does not notify";
    table.enableControls();
    EXPECT_EQ(grid->model()->rowCount(), 7);
    EXPECT_EQ(grid->currentRow(), 5);
    EXPECT_EQ(cell(6), u"G"_s);

    table.close();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    // Closing empties the model and leaves no current row, -1.
    EXPECT_EQ(grid->currentRow(), -1);
}

TEST_F(DBGridTest, RightClickFocusesAndMovesBeforeTheMenuOpens)
{
    QMenu menu;
    menu.addAction(u"Удалить"_s);
    grid->setPopupMenu(&menu);
    other->setFocus();
    int rowAtShow = -1;
    bool focusedAtShow = false;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        rowAtShow = table.recNo();
        focusedAtShow = grid->hasFocus();
    });

    // Row 3 is not current and the focus is on the line edit, so both must change before the menu
    // shows.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, centreOf(3));
    if (!menu.isVisible()) {
        // Where the platform opens context menus on release, send it.
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, centreOf(3), grid->viewport()->mapToGlobal(centreOf(3)));
        QApplication::sendEvent(grid->viewport(), &event);
    }
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(rowAtShow, 3);
    EXPECT_TRUE(focusedAtShow);
    menu.hide();
}

TEST_F(DBGridTest, LeftDoubleClickEmitsAnywhereIncludingTheTitles)
{
    QSignalSpy spy(grid, &TDBGrid::dblClicked);
    QHeaderView *titles = grid->horizontalHeader();
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {},
        QPoint(titles->sectionPosition(0) + 10, titles->height() / 2));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(table.recNo(), 0) << "a click on a title moves no row";
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(table.recNo(), 2);
    QTest::mouseDClick(grid->viewport(), Qt::RightButton, {}, centreOf(1));
    // A right-button double click emits nothing.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(DBGridTest, TabLeavesTheGridAndFocusChangesWithinTheWindowSignal)
{
    // The window's first activation gave the grid, first in tab order, the focus.
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(enteredBeforeTest, 1);
    other->setFocus();
    EXPECT_FALSE(grid->isActiveControl());
    QSignalSpy entered(grid, &TDBGrid::controlEntered);
    QSignalSpy exited(grid, &TDBGrid::controlExited);
    // When the grid exits, the window's active control is already the new one.
    QWidget *activeAtExit = nullptr;
    QObject::connect(grid, &TDBGrid::controlExited, [&] { activeAtExit = window.focusWidget(); });
    grid->setFocus();
    EXPECT_EQ(entered.count(), 1);
    EXPECT_TRUE(grid->isActiveControl());

    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), other);
    EXPECT_EQ(exited.count(), 1);
    EXPECT_EQ(activeAtExit, other);
    // Tab moves the focus out without moving the record.
    EXPECT_EQ(table.recNo(), 0);
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(entered.count(), 2);

    // Another window taking and giving back the activation is no change
    // of the active control.
    QWidget dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.hide();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(entered.count(), 2);
    EXPECT_EQ(exited.count(), 1);
    EXPECT_TRUE(grid->isActiveControl());
}

TEST_F(DBGridTest, DrawingCallbackSeesTheDrawnRowAndTheHighlight)
{
    struct Drawn {
        int column;
        QString name;
        bool chk;
        bool selected;
    };
    std::vector<Drawn> drawn;
    grid->setOnDrawColumnCell([&](QPainter *, const QRect &, int column, store::Field &field, bool selected) {
        // Reading the table inside the callback gives the row being drawn, so name and CHK come
        // from the same painted row.
        drawn.push_back({ column, table.fieldByName(u"NAME").asString(),
            table.fieldByName(u"CHK").asBoolean(), selected });
        if (column == 1) {
            EXPECT_EQ(field.asBoolean(), table.fieldByName(u"CHK").asBoolean());
        }
    });
    table.setRecNo(3);

    const auto paint = [&] {
        drawn.clear();
        grid->viewport()->repaint();
    };
    grid->setFocus();
    paint();
    // Five rows times two columns give ten calls, one for each painted cell.
    ASSERT_EQ(drawn.size(), 10u);
    for (const Drawn &d : drawn) {
        EXPECT_EQ(d.chk, d.name == u"B"_s || d.name == u"D"_s) << d.name.toStdString();
        // With the grid focused, only D, the current row 3, is drawn as selected.
        EXPECT_EQ(d.selected, d.name == u"D"_s) << d.name.toStdString();
    }

    // Unfocused, the current row is marked only by the indicator: no bar
    // behind its cells either.
    const auto highlighted = [&](int row) {
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        // Samples a pixel two in from the left of the row's first cell and compares it with the
        // active highlight colour.
        return image.pixelColor(cell.left() + 2, cell.center().y())
            == grid->palette().color(QPalette::Active, QPalette::Highlight);
    };
    EXPECT_TRUE(highlighted(3));
    other->setFocus();
    paint();
    ASSERT_EQ(drawn.size(), 10u);
    for (const Drawn &d : drawn)
        EXPECT_FALSE(d.selected) << d.name.toStdString();
    EXPECT_FALSE(highlighted(3));
    EXPECT_EQ(grid->currentRow(), 3);
    // The bar comes back with the focus, on the row the table moved to meanwhile.
    table.setRecNo(1);
    grid->setFocus();
    // The record moved to 1 while the grid had no focus; regaining the focus puts the bar on row 1
    // and not on 3.
    EXPECT_TRUE(highlighted(1));
    EXPECT_FALSE(highlighted(3));
}

} // namespace

// The model passes Qt's own consistency checks while the table below it
// inserts, edits (moving a row within the order), deletes and is reloaded.
TEST_F(DBGridTest, ModelStaysConsistentThroughEveryTableChange)
{
    table.addIndexDef({ u"BYNAME"_s, u"NAME;"_s });
    table.setIndexName(u"BYNAME"_s);
    // Fatal mode stops the run at the first inconsistency Qt's tester finds in what the model
    // reports.
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // In the middle of the order, an edit that moves a row down and one
    // that moves it up, deletes in the middle and at the end.
    addRow(u"BB"_s, false);
    // Sorted by name the rows are A, B, BB, C, D, E, so BB is row 2.
    EXPECT_EQ(cell(2), u"BB"_s);
    table.locate(u"NAME", u"A"_s);
    table.edit();
    table.fieldByName(u"NAME").setAsString(u"CC"_s);
    table.post();
    // A renamed to CC moves down past C: B, BB, C, CC, D, E.
    EXPECT_EQ(cell(3), u"CC"_s);
    table.locate(u"NAME", u"E"_s);
    table.edit();
    table.fieldByName(u"NAME").setAsString(u"AA"_s);
    table.post();
    // E renamed to AA moves up to row 0: AA, B, BB, C, CC, D.
    EXPECT_EQ(cell(0), u"AA"_s);
    table.locate(u"NAME", u"C"_s);
    table.del();
    table.last();
    table.del();
    // Deleting C and then the last row, D, leaves four rows.
    EXPECT_EQ(grid->model()->rowCount(), 4);
    table.disableControls();
    addRow(u"G"_s, true);
    table.enableControls();
    // G, added while controls were disabled, reaches the model only at enableControls.
    EXPECT_EQ(grid->model()->rowCount(), 5);
    table.close();
    EXPECT_EQ(grid->model()->rowCount(), 0);
}
