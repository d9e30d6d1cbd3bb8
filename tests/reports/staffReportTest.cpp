/*
 * Tests the staff report over the Staff fixture's employees on 01.03.2005. The StaffReport fixture
 * passes s.report(threshold) through SortStaff, then either into StaffTable for the shown rows or
 * down to the names alone. head is shared, and a test may set its threshold before calling table()
 * or names(). The tests cover the full table and its texts, numeric rather than textual sorting,
 * the threshold mode with its reach-day column, the printed document and page orientation, and the
 * CSV bytes.
 */
#include "reports/staffReport.h"
#include "support/staffFixture.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using reports::StaffColumn;
using stafffixture::Staff;
using testsupport::Day;

namespace {

// The staff report on 01.03.2005, with or without a threshold.
struct StaffReport : ::testing::Test {
    Staff s;
    // Reference day 01.03.2005 and no threshold; with no threshold the table has six columns and a
    // portrait page.
    reports::StaffReportHead head { Day(2005, 3, 1), std::nullopt };

    // By default rows are sorted by name ascending, so they come in the list's order.
    QList<QStringList> table(StaffColumn column = StaffColumn::Name, Qt::SortOrder order = Qt::AscendingOrder)
    {
        // SortStaff orders the report's lines; StaffTable turns them into text rows, a header
        // first.
        return reports::StaffTable(reports::SortStaff(s.report(head.threshold), column, order), head);
    }
    QStringList names(StaffColumn column, Qt::SortOrder order)
    {
        // Only the names in sorted order, to check the order without the rest of each row.
        QStringList out;
        for (const store::StaffLine &line : reports::SortStaff(s.report(head.threshold), column, order))
            out << line.name;
        return out;
    }
};

TEST_F(StaffReport, ShowsEveryEmployeeWithTheSummarysTexts)
{
    const QString zero = u"0 лет 0 месяцев 0 дней"_s;
    // Антонов's empty cells mean no figures at all, which differs from the all-zero rows of
    // Борисов and Дмитриев.
    const QList<QStringList> expected {
        { u"№"_s, u"Ф. И. О."_s, u"Трудовой, общий стаж"_s, u"Страховой стаж"_s, u"Непрерывный стаж"_s,
            u"Пособие"_s },
        { u"1"_s, u"Антонов Олег"_s, {}, {}, {}, {} },
        { u"2"_s, u"Борисов"_s, zero, zero, zero, u"60 % (не выше МРОТ)"_s },
        { u"3"_s, u"Васильев Иван Петрович"_s, u"1 год 8 месяцев 17 дней"_s, u"1 год 8 месяцев 17 дней"_s,
            u"1 год 8 месяцев 17 дней"_s, u"60 %"_s },
        { u"4"_s, u"Григорьев Глеб"_s, u"0 лет 3 месяца 1 день"_s, u"5 лет 2 месяца 1 день"_s, zero,
            u"80 %"_s },
        { u"5"_s, u"Дмитриев"_s, zero, zero, zero, u"60 % (не выше МРОТ)"_s },
        { u"6"_s, u"Егоров"_s, zero, u"8 лет 0 месяцев 0 дней"_s, zero, u"100 %"_s },
        { u"7"_s, u"Жуков"_s, u"12 лет 0 месяцев 0 дней"_s, u"12 лет 0 месяцев 0 дней"_s, zero, u"100 %"_s },
    };
    EXPECT_EQ(table(), expected);
    EXPECT_EQ(reports::StaffFileName(head, u".csv"_s), u"Стаж_на_01.03.2005.csv"_s);
    // Without a threshold the page is portrait.
    EXPECT_EQ(reports::StaffPageOrientation(head), QPageLayout::Portrait);
}

TEST_F(StaffReport, SortsByTheLengthNotItsTextAndNamesByTheListsOrder)
{
    const struct {
        StaffColumn column;
        Qt::SortOrder order;
        QStringList names;
    } cases[] = {
        // 12 years before 8 (as text "8" would come first); no figures last.
        { StaffColumn::Sts, Qt::DescendingOrder,
            { u"Жуков"_s, u"Егоров"_s, u"Григорьев Глеб"_s, u"Васильев Иван Петрович"_s, u"Борисов"_s,
                u"Дмитриев"_s, u"Антонов Олег"_s } },
        { StaffColumn::Tst, Qt::AscendingOrder,
            { u"Антонов Олег"_s, u"Борисов"_s, u"Дмитриев"_s, u"Егоров"_s, u"Григорьев Глеб"_s,
                u"Васильев Иван Петрович"_s, u"Жуков"_s } },
        { StaffColumn::Name, Qt::DescendingOrder,
            { u"Жуков"_s, u"Егоров"_s, u"Дмитриев"_s, u"Григорьев Глеб"_s, u"Васильев Иван Петрович"_s,
                u"Борисов"_s, u"Антонов Олег"_s } },
        // The share limited to the minimum wage below the same share without.
        { StaffColumn::SickPay, Qt::DescendingOrder,
            { u"Егоров"_s, u"Жуков"_s, u"Григорьев Глеб"_s, u"Васильев Иван Петрович"_s, u"Борисов"_s,
                u"Дмитриев"_s, u"Антонов Олег"_s } },
    };
    // Ties keep name order: Борисов comes before Дмитриев and Егоров before Жуков even in
    // descending order, and a row without figures comes last either way.
    for (const auto &c : cases) {
        // The column's number shows which case failed.
        SCOPED_TRACE(int(c.column));
        EXPECT_EQ(names(c.column, c.order), c.names);
    }
}

TEST_F(StaffReport, ThresholdShowsWhoReachesItAndOnWhichDay)
{
    // Five years of insurance service, reached between 01.12.2004 and 30.06.2008.
    head.threshold = store::Threshold { 5, store::Kind::STS, Day(2004, 12, 1), Day(2008, 6, 30) };
    const QList<QStringList> shown = table();
    // A header and the two who reach five years within the window; the others drop out.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].last(), u"Достигает 5 лет"_s);
    EXPECT_EQ(
        shown[1].mid(1, 1) + shown[1].mid(6), QStringList({ u"Васильев Иван Петрович"_s, u"14.06.2008"_s }));
    EXPECT_EQ(shown[2].mid(1, 1) + shown[2].mid(6), QStringList({ u"Григорьев Глеб"_s, u"30.12.2004"_s }));
    // By the day reached.
    EXPECT_EQ(names(StaffColumn::Reach, Qt::AscendingOrder),
        QStringList({ u"Григорьев Глеб"_s, u"Васильев Иван Петрович"_s }));

    // The printed table is the one shown, the threshold named above it, on a
    // landscape page.
    const std::unique_ptr<QTextDocument> doc = reports::StaffDocument(s.report(head.threshold), head);
    // Empty lines are dropped so the title and the threshold line are the first two entries.
    const QStringList lines = doc->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(0), u"Стаж работников на 01.03.2005"_s);
    EXPECT_EQ(lines.value(1), u"достигают 5 лет страхового стажа в период с 01.12.2004 по 30.06.2008"_s);
    EXPECT_TRUE(lines.contains(u"Григорьев Глеб"_s));
    EXPECT_FALSE(lines.contains(u"Жуков"_s));
    // The closing count is of shown rows: two, not seven.
    EXPECT_EQ(lines.last(), u"Всего: 2"_s);
    // The extra column turns the page to landscape.
    EXPECT_EQ(reports::StaffPageOrientation(head), QPageLayout::Landscape);
    EXPECT_EQ(reports::StaffFileName(head, u".pdf"_s), u"Стаж_на_01.03.2005.pdf"_s);
}

TEST_F(StaffReport, CsvHoldsTheTableAsBytesSpreadsheetsRead)
{
    // Sorted by insurance service descending, so Жуков and Егоров come first.
    const QByteArray bytes
        = reports::StaffCsv(reports::SortStaff(s.report(), StaffColumn::Sts, Qt::DescendingOrder), head);
    // A UTF-8 byte order mark, then semicolon-separated cells and CRLF line ends.
    const QByteArray start = QByteArray("\xEF\xBB\xBF")
        + u"№;Ф. И. О.;Трудовой, общий стаж;Страховой стаж;Непрерывный стаж;Пособие\r\n"
          u"7;Жуков;12 лет 0 месяцев 0 дней;12 лет 0 месяцев 0 дней;0 лет 0 месяцев 0 дней;100 %\r\n"
          u"6;Егоров;0 лет 0 месяцев 0 дней;8 лет 0 месяцев 0 дней;0 лет 0 месяцев 0 дней;100 %\r\n"_s
              .toUtf8();
    EXPECT_TRUE(bytes.startsWith(start)) << bytes.left(start.size() + 40).toStdString();
    // The employee without figures is last, with four empty cells.
    EXPECT_TRUE(bytes.endsWith("\r\n1;Антонов Олег;;;;\r\n")) << bytes.right(60).toStdString();
    // Eight line ends: one for the header and one for each of the seven rows, the last included.
    EXPECT_EQ(bytes.count("\r\n"), 8);
}

// A surname that a spreadsheet would run as a formula or a link is saved as
// text; the report's own figures are saved as they are.
TEST_F(StaffReport, CsvWritesAFormulaInANameAsText)
{
    // The name holds quotes and semicolons, so its cell is quoted with inner quotes doubled and an
    // apostrophe put before the "=".
    s.addEmployee(u"=HYPERLINK(\"http://x.example/?q=\";\"Нажми\")"_s);
    s.addPeriod({ .begin = Day(2004, 12, 1), .tst = true, .sts = true });
    // A leading minus is escaped like "=".
    s.addEmployee(u"-1+1"_s);
    const QByteArray bytes = reports::StaffCsv(s.report(), head);
    const QByteArray hyperlink
        = u";\"'=HYPERLINK(\"\"http://x.example/?q=\"\";\"\"Нажми\"\")\";0 лет 3 месяца 1 день;"
          u"0 лет 3 месяца 1 день;0 лет 0 месяцев 0 дней;60 % (не выше МРОТ)\r\n"_s.toUtf8();
    EXPECT_TRUE(bytes.contains(hyperlink)) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(";'-1+1;;;;\r\n")) << bytes.toStdString();
    // No other cell got an apostrophe.
    EXPECT_EQ(bytes.count('\''), 2);
}

} // namespace
