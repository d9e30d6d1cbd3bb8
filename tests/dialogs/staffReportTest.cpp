#include "dialogs/StaffReport.h"
#include "dialogs/Preview.h"
#include "platform/csv.h"
#include "reports/staffReport.h"
#include "support/formDriver.h"
#include "support/staffFixture.h"
#include "widgets/datePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using stafffixture::Staff;
using testsupport::Day;

namespace {

// The report window on the staff, on 01.03.2005.
struct StaffWindow : ::testing::Test {
    Staff s;
    TfStaff window { s.dm };
    void SetUp() override
    {
        window.dtpDATE->setDateTime(Day(2005, 3, 1));
        ASSERT_TRUE(window.prRefresh());
    }
    QStringList column(int c) const
    {
        QStringList out;
        const QList<QStringList> shown = window.shownTable();
        for (qsizetype r = 1; r < shown.size(); ++r)
            out << shown[r].value(c);
        return out;
    }
    void sortBy(int c, Qt::SortOrder order) { window.grdStaff->sortByColumn(c, order); }
};

// The table shows the report's lines in the list's order at first, and in
// the order of whichever column the clerk sorts by: ties, lines without
// figures and the number and name columns as the saved and printed report
// orders them.
TEST_F(StaffWindow, ShowsTheReportsTableInTheReportsOrder)
{
    const reports::StaffReportHead head { Day(2005, 3, 1), std::nullopt };
    EXPECT_EQ(window.shownTable(), reports::StaffTable(s.report(), head));
    EXPECT_EQ(window.shownTable().size(), 8);
    EXPECT_EQ(window.lblCount->text(), u"Работников: 7"_s);
    for (int c = 0; c < TfStaff::colReach; ++c) {
        for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
            SCOPED_TRACE(
                testing::Message() << "column " << c << (order == Qt::AscendingOrder ? " up" : " down"));
            sortBy(c, order);
            EXPECT_EQ(window.shownTable(),
                reports::StaffTable(reports::SortStaff(s.report(), reports::StaffColumn(c), order), head));
        }
    }
    // A new day keeps the clerk's order.
    sortBy(TfStaff::colSickPay, Qt::DescendingOrder);
    window.dtpDATE->setDateTime(Day(2005, 3, 2));
    ASSERT_TRUE(window.prRefresh());
    EXPECT_EQ(column(TfStaff::colName),
        (QStringList { u"Егоров"_s, u"Жуков"_s, u"Григорьев Глеб"_s, u"Васильев Иван Петрович"_s,
            u"Борисов"_s, u"Дмитриев"_s, u"Антонов Олег"_s }));
}

TEST_F(StaffWindow, ColumnsKeepTheirWidthsAndTheTableFollowsTheDay)
{
    // The names have room, and a width the clerk gave stays when the table is built anew.
    EXPECT_EQ(window.grdStaff->columnWidth(TfStaff::colName), 240);
    EXPECT_GT(window.grdStaff->columnWidth(TfStaff::colSickPay),
        window.grdStaff->fontMetrics().horizontalAdvance(u"60 % (не выше МРОТ)"_s));
    window.grdStaff->setColumnWidth(TfStaff::colTst, 200);

    // Another day: Васильев's open period runs on, closed ones stay.
    window.dtpDATE->setDateTime(Day(2008, 6, 14));
    ASSERT_TRUE(window.prRefresh());
    EXPECT_EQ(column(3).value(2), u"5 лет 0 месяцев 0 дней"_s);
    EXPECT_EQ(column(3).value(6), u"12 лет 0 месяцев 0 дней"_s);
    EXPECT_EQ(window.grdStaff->columnWidth(TfStaff::colTst), 200);
    EXPECT_EQ(window.shownHead().refDay, Day(2008, 6, 14));
}

TEST_F(StaffWindow, ThresholdShowsWhoReachesItAndOnWhichDay)
{
    window.cbReach->setChecked(true);
    window.seYears->setValue(5);
    window.cbKind->setCurrentIndex(1); // insurance
    window.dtpFrom->setDateTime(Day(2004, 12, 1));
    window.dtpTo->setDateTime(Day(2008, 6, 30));
    ASSERT_TRUE(window.prRefresh());
    const QList<QStringList> shown = window.shownTable();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].last(), u"Достигает 5 лет"_s);
    EXPECT_EQ(
        shown[1].mid(1, 1) + shown[1].mid(6), QStringList({ u"Васильев Иван Петрович"_s, u"14.06.2008"_s }));
    EXPECT_EQ(shown[2].mid(1, 1) + shown[2].mid(6), QStringList({ u"Григорьев Глеб"_s, u"30.12.2004"_s }));
    // By the day reached.
    sortBy(TfStaff::colReach, Qt::AscendingOrder);
    EXPECT_EQ(column(TfStaff::colName), QStringList({ u"Григорьев Глеб"_s, u"Васильев Иван Петрович"_s }));

    // The preview prints the table shown, in its order, the threshold named
    // above it, on a landscape page.
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QStringList lines;
    formtest::WhenShown<TfPreview>([&](TfPreview &preview) {
        orientation = preview.pvPages->orientation() == QPageLayout::Landscape ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait;
        EXPECT_EQ(preview.suggestedFileName(), u"Стаж_на_01.03.2005.pdf"_s);
        lines = preview.document().toPlainText().split(u'\n', Qt::SkipEmptyParts);
        preview.reject();
    });
    window.prPrint();
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    EXPECT_EQ(lines.value(1), u"достигают 5 лет страхового стажа в период с 01.12.2004 по 30.06.2008"_s);
    EXPECT_LT(lines.indexOf(u"Григорьев Глеб"_s), lines.indexOf(u"Васильев Иван Петрович"_s));
    EXPECT_EQ(lines.last(), u"Всего: 2"_s);

    // Off again: everybody, no reach column.
    window.cbReach->setChecked(false);
    ASSERT_TRUE(window.prRefresh());
    EXPECT_EQ(window.shownTable().size(), 8);
    EXPECT_EQ(window.shownTable()[0].size(), 6);
}

TEST_F(StaffWindow, CsvHoldsTheShownTable)
{
    sortBy(TfStaff::colSts, Qt::DescendingOrder);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(u"стаж.csv"_s);
    QString proposed;
    formtest::AnswerFileDialog(target, &proposed);
    EXPECT_EQ(window.prSaveCsv(), target);
    EXPECT_TRUE(proposed.endsWith(u"/Стаж_на_01.03.2005.csv"_s)) << proposed.toStdString();
    const QByteArray bytes = testsupport::ReadFile(target);
    EXPECT_TRUE(bytes.contains(u"\r\n7;Жуков;"_s.toUtf8())) << bytes.toStdString();
    EXPECT_EQ(bytes, platform::CsvBytes(window.shownTable()));
}

// The window shown and active, driven by keys alone.
struct StaffKeys : StaffWindow {
    void SetUp() override
    {
        StaffWindow::SetUp();
        window.show();
        QApplication::setActiveWindow(&window);
        window.dtpDATE->dateEdit()->setFocus();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Nothing gives the window its activation back offscreen after a
        // modal window of its own.
        if (QApplication::activeWindow() != &window)
            QApplication::setActiveWindow(&window);
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Tab until the focus is back where it began; the controls it visited.
    QList<QWidget *> tabRound()
    {
        QList<QWidget *> visited { QApplication::focusWidget() };
        for (int i = 0; i < 20; ++i) {
            press(Qt::Key_Tab);
            if (QApplication::focusWidget() == visited.first())
                break;
            visited << QApplication::focusWidget();
        }
        return visited;
    }
    void tabTo(QWidget *target)
    {
        for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target);
    }
};

TEST_F(StaffKeys, TabGoesFromControlToControlWithTheTableAsOneStop)
{
    QDateEdit *date = window.dtpDATE->dateEdit();
    EXPECT_EQ(tabRound(),
        (QList<QWidget *> {
            date, window.cbReach, window.grdStaff, window.btnCsv, window.btnPrint, window.btnClose }));
    // The filter's fields join once it is on; Shift+Tab goes back the same way.
    window.cbReach->setFocus();
    press(Qt::Key_Space);
    ASSERT_TRUE(window.cbReach->isChecked());
    const QList<QWidget *> round = tabRound();
    ASSERT_EQ(round.size(), 10);
    EXPECT_EQ(round.mid(1, 4),
        (QList<QWidget *> {
            window.seYears, window.cbKind, window.dtpFrom->dateEdit(), window.dtpTo->dateEdit() }));
    window.btnCsv->setFocus();
    press(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), window.grdStaff);
    // The arrows move within the table.
    const QModelIndex current = window.grdStaff->currentIndex();
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), window.grdStaff);
    EXPECT_EQ(window.grdStaff->currentIndex().row(), current.row() + 1);
    EXPECT_EQ(window.grdStaff->currentIndex().column(), current.column() + 1);
}

TEST_F(StaffKeys, EnterSortsByTheCurrentColumnAndAgainTheOtherWay)
{
    tabTo(window.grdStaff);
    EXPECT_TRUE(window.grdStaff->toolTip().contains(u"Enter — сортировать по текущему столбцу"_s));
    // From № to the insurance service.
    window.grdStaff->setCurrentIndex(window.grdStaff->model()->index(0, TfStaff::colNo));
    for (int c = TfStaff::colNo; c < TfStaff::colSts; ++c)
        press(Qt::Key_Right);
    press(Qt::Key_Return);
    EXPECT_EQ(window.grdStaff->horizontalHeader()->sortIndicatorSection(), TfStaff::colSts);
    EXPECT_EQ(window.grdStaff->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(column(TfStaff::colName),
        (QStringList { u"Антонов Олег"_s, u"Борисов"_s, u"Дмитриев"_s, u"Васильев Иван Петрович"_s,
            u"Григорьев Глеб"_s, u"Егоров"_s, u"Жуков"_s }));
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(window.grdStaff->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(column(TfStaff::colName),
        (QStringList { u"Жуков"_s, u"Егоров"_s, u"Григорьев Глеб"_s, u"Васильев Иван Петрович"_s,
            u"Борисов"_s, u"Дмитриев"_s, u"Антонов Олег"_s }));
    // Another column starts in the order shown, as a click on its heading does.
    press(Qt::Key_Left);
    press(Qt::Key_Return);
    EXPECT_EQ(window.grdStaff->horizontalHeader()->sortIndicatorSection(), TfStaff::colTst);
    EXPECT_EQ(column(TfStaff::colName).first(), u"Жуков"_s);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(StaffKeys, EnterPressesTheFocusedButtonAndCtrlSCtrlPEscWorkAnywhere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int previews = 0;
    const auto closePreview = [&previews] {
        formtest::WhenShown<TfPreview>([&previews](TfPreview &preview) {
            ++previews;
            QTest::keyClick(&preview, Qt::Key_Escape);
        });
    };
    const QString enterCsv = dir.filePath(u"enter.csv"_s);
    const QString ctrlSCsv = dir.filePath(u"ctrl-s.csv"_s);

    tabTo(window.btnCsv);
    EXPECT_TRUE(window.btnCsv->toolTip().endsWith(u"(Ctrl+S)"_s));
    formtest::AnswerFileDialog(enterCsv);
    press(Qt::Key_Return);
    tabTo(window.btnPrint);
    EXPECT_TRUE(window.btnPrint->toolTip().endsWith(u"(Ctrl+P)"_s));
    closePreview();
    press(Qt::Key_Return);
    EXPECT_EQ(previews, 1);

    // The keys of the buttons from the date field and from the table.
    window.dtpDATE->dateEdit()->setFocus();
    formtest::AnswerFileDialog(ctrlSCsv);
    press(Qt::Key_S, Qt::ControlModifier);
    tabTo(window.grdStaff);
    closePreview();
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(previews, 2);
    for (const QString &path : { enterCsv, ctrlSCsv })
        EXPECT_EQ(testsupport::ReadFile(path), platform::CsvBytes(window.shownTable())) << path.toStdString();

    // Esc from the table, Enter on "Закрыть" from the date field's side.
    EXPECT_TRUE(window.btnClose->toolTip().endsWith(u"(Esc)"_s));
    press(Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.modalResult(), TModalForm::mrCancel);
    window.show();
    QApplication::setActiveWindow(&window);
    window.btnClose->setFocus();
    press(Qt::Key_Return);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
