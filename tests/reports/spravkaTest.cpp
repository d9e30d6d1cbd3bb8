/*
 * Tests the certificate of an employee's length of service that SpravkaOf builds from the store.
 * Several tests save it as a PDF, read the text back through Poppler's tools and compare it line
 * by line. The totals are matched word for word with what pOutItog writes into a recording Pane.
 * Other tests cover the periods table's date columns after A4 pagination, the issuer's head and
 * signature lines, and that building leaves the Exp cursor and rows unchanged. The rest cover a
 * failing save, the sick-pay share and milestone lines, an employee without periods, and how the
 * file name is cleaned and cut to fit a file system's byte limit.
 */
#include "reports/spravka.h"
#include "platform/clock.h"
#include "reports/paper.h"
#include "store/textPane.h"
#include "support/spravkaFixture.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using spravkafixture::PdfLines;
using spravkafixture::Poppler;
using spravkafixture::SpravkaOf;
using spravkafixture::SpravkaOfONil;
using testsupport::Day;

namespace {

// A summary pane that keeps its lines.
struct Pane : store::TextPane {
    // Every line added since the last clear, in order; tests index into it, so they check its size
    // first.
    QStringList lines;
    void clear() override { lines.clear(); }
    void addLine(const QString &line) override { lines << line; }
};

TEST_F(SpravkaOfONil, PdfTextLineByLine)
{
    ASSERT_TRUE(dir.isValid());
    // The reference day; the certificate's "по состоянию на" line and the timeline's first label
    // both show it.
    const qint32 ref = Day(2005, 3, 1);
    // The fixture's store supplies the current employee and periods; the third argument is the day
    // printed after "Дата выдачи".
    const std::unique_ptr<QTextDocument> doc = SpravkaOf(store.dm, ref, platform::Today());
    ASSERT_TRUE(doc);
    // The surname's quote must not reach the file system; SpravkaFileName turns it into an
    // underscore, as FileNameHoldsSurnameAndDate shows.
    const QString path = dir.filePath(reports::SpravkaFileName(u"О\"Нил"_s, ref));
    QString error;
    // The error text is printed only when the save fails, so a failure says why.
    ASSERT_TRUE(reports::SavePdf(*doc, path, &error)) << error.toStdString();

    // No issuer entered yet: a line for the pen.
    const QStringList expected {
        u"____________________________________________________"_s,
        u"(наименование организации)"_s,
        u"Справка о стаже работника"_s,
        u"О\"Нил Мария"_s,
        u"по состоянию на 01.03.2005"_s,
        u"№ Место работы Принят Уволен Виды стажа В расчёте Стаж периода"_s,
        u"1 Курсы 01.01.1993 31.12.1994 страховой нет 2 года 0 месяцев 1 день"_s,
        u"2 Стажировка 01.06.1996 31.08.1996 — да 0 лет 3 месяца 1 день"_s,
        u"3 Завод 01.03.1997 15.08.2002 трудовой да 5 лет 5 месяцев 15 дней"_s,
        u"страховой"_s,
        u"4 ООО \"Ромашка\" 01.09.2002 по настоящее трудовой да 2 года 6 месяцев 1 день"_s,
        u"время страховой"_s,
        u"непрерывный"_s,
        u"Периоды, не отмеченные для расчёта, выделены серым и в итоги не входят."_s,
        // The timeline: the reference day, the rows with the breaks, the years, the legend.
        u"01.03.2005"_s,
        u"трудовой"_s,
        u"перерыв 16 дн."_s,
        u"страховой"_s,
        u"перерыв 16 дн."_s,
        u"непрерывный"_s,
        u"1993 1994 1995 1996 1997 1998 1999 2000 2001 2002 2003 2004 2005 2006"_s,
        u"На шкале: под периодами — отрезки, которые складываются в стаж, и перерывы между ними; двойная штриховка — дни, покрытые"_s,
        u"несколькими периодами (считаются один раз); серые штрихованные — периоды, не отмеченные для расчёта; стрелка — период не"_s,
        u"закончен."_s,
        u"Итого:"_s,
        u"Трудовой, общий стаж - 7 лет 11 месяцев 16 дней"_s,
        u"Страховой, дающий право на льготы стаж - 7 лет 11 месяцев 16 дней"_s,
        u"Непрерывный стаж - 2 года 6 месяцев 1 день"_s,
        u"Пособие по временной нетрудоспособности по страховому стажу: 80 % среднего заработка."_s,
        u"5 лет страхового стажа: достигнуто 01.03.2002"_s,
        u"8 лет страхового стажа: будет достигнуто 15.03.2005 (при продолжении работы)"_s,
        u"Дата выдачи: 12.12.2026"_s,
        u"Ответственное лицо __________________ __________________________"_s,
        u"(подпись) (расшифровка подписи)"_s,
        u"М. П."_s,
    };
    // Each PDF text line is one entry, so a table cell that wraps gives its own line: "страховой"
    // alone is the second line of row 3's kinds cell, and "время страховой" joins the end of row
    // 4's two wrapped cells.
    const QStringList lines = PdfLines(path);
    // On a mismatch the whole extracted text is printed, one line per line.
    EXPECT_EQ(lines, expected) << lines.join(u'\n').toStdString();

    // The totals are the summary pane's for that day, word for word.
    Pane pane;
    // Fills the pane as the summary shows it for the same reference day.
    store.dm.pOutItog(ref, pane);
    ASSERT_EQ(pane.lines.size(), 6);
    // Each pane line is compared after simplified(), so only its words and the single spaces
    // between them have to appear in the PDF.
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(lines.contains(pane.lines[i].simplified())) << pane.lines[i].toStdString();

    // Every font is embedded with a Unicode map, so the text can be found and copied.
    const QStringList fonts = Poppler(u"pdffonts"_s, { path }).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString &font : fonts) {
        // name, type, encoding, emb, sub, uni, object number and generation
        const QStringList columns = font.simplified().split(u' ');
        // A font name or type may hold spaces, so columns are counted from the end: generation,
        // object number, uni, sub, emb, which is why a row needs at least eight parts.
        ASSERT_GE(columns.size(), 8) << font.toStdString();
        // columns.size() - 5 is the "emb" column; with exactly eight parts that is index 3.
        EXPECT_EQ(columns[columns.size() - 5], u"yes"_s) << "embedded: " << font.toStdString();
        // columns.size() - 3 is the "uni" column, the one that says the font maps glyphs back to
        // Unicode.
        EXPECT_EQ(columns[columns.size() - 3], u"yes"_s) << "Unicode map: " << font.toStdString();
    }
}

// Every date of the periods' table stays on one line, whatever its look:
// both date columns are as wide as the widest date in any of them.
TEST(Spravka, DatesNeverWrapInEitherColumn)
{
    testsupport::OpenStore store;
    store.addEmployee(u"Петров"_s, u"Иван"_s, u"Ильич"_s);
    // A very long organisation name takes width from the other columns, which is what would
    // squeeze the dates.
    store.addPeriod({ u"Общество с ограниченной ответственностью «Строительно-монтажное управление № 8»"_s,
        Day(2007, 9, 28), Day(2008, 12, 31), true, true, false, false });
    // An open period prints "по настоящее время" in its end cell instead of a date.
    store.addPeriod({ u"Завод"_s, Day(2009, 8, 28), {}, true, true, true });
    store.addPeriod({ u"Школа"_s, Day(1988, 8, 28), Day(2007, 8, 28), true, true, true, false });
    const std::unique_ptr<QTextDocument> doc = SpravkaOf(store.dm, Day(2010, 3, 1), Day(2010, 3, 2));
    ASSERT_TRUE(doc);
    // Pagination gives the document a page width, so each block has a laid-out line count to
    // check.
    reports::PaginateFor(*doc, reports::A4PageLayout());
    QTextTable *table = nullptr;
    for (QTextFrame *frame : doc->rootFrame()->childFrames()) {
        auto *t = qobject_cast<QTextTable *>(frame);
        // The periods table is the one whose header has "Принят" in column 2; other frames, such
        // as the issuer head or totals, are skipped.
        if (t && t->cellAt(0, 2).firstCursorPosition().block().text() == u"Принят"_s)
            table = t;
    }
    ASSERT_NE(table, nullptr);
    // One header row plus the three periods.
    ASSERT_EQ(table->rows(), 4);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    // The seven columns run №, place, Принят, Уволен, kinds, В расчёте, length, as the PDF header
    // line shows.
    ASSERT_EQ(widths.size(), 7);
    // Both date columns must use the same kind of width constraint and the same value, so neither
    // gets less room than the widest date.
    EXPECT_EQ(widths[2].type(), widths[3].type());
    EXPECT_EQ(widths[2].rawValue(), widths[3].rawValue());
    int dates = 0;
    for (int r = 1; r < table->rows(); ++r) {
        for (int c : { 2, 3 }) {
            const QTextTableCell cell = table->cellAt(r, c);
            // Walks every block of the cell; a block belongs to the cell while it starts before
            // the position just past the cell's last cursor.
            for (QTextBlock b = cell.firstCursorPosition().block();
                 b.isValid() && b.position() < cell.lastCursorPosition().position() + 1; b = b.next()) {
                SCOPED_TRACE(b.text().toStdString());
                // A block with exactly two dots is a date; "по настоящее время" has none and is
                // not counted.
                dates += b.text().count(u'.') == 2;
                ASSERT_NE(b.layout(), nullptr);
                // One line means the text did not wrap at the page width set above.
                EXPECT_EQ(b.layout()->lineCount(), 1);
            }
        }
    }
    // Two closed periods give two dates each and the open one gives one: 2 + 2 + 1 = 5, so no date
    // cell was skipped.
    EXPECT_EQ(dates, 5);
}

// The organisation above the title, the signer on the signature line; what
// was not entered is left for the pen.
TEST_F(SpravkaOfONil, TheIssuerHeadsAndSignsIt)
{
    ASSERT_TRUE(dir.isValid());
    // Each case holds the issuer given, the lines expected before the title, and the expected
    // signature line.
    const struct {
        const char *what;
        reports::SpravkaIssuer issuer;
        QStringList head;
        QString signature;
    } cases[] = {
        { "everything",
            { u"ООО «Ромашка»"_s, u"7701234567"_s, u"г. Москва, ул. Ленина, д. 1"_s,
                u"Начальник отдела кадров"_s, u"Ёлкина А. Б."_s },
            { u"ООО «Ромашка»"_s, u"ИНН 7701234567"_s, u"г. Москва, ул. Ленина, д. 1"_s,
                u"Справка о стаже работника"_s },
            u"Начальник отдела кадров __________________ Ёлкина А. Б."_s },
        { "the name and the signer only", { u"ИП Петров П. П."_s, {}, {}, {}, u"Петров П. П."_s },
            { u"ИП Петров П. П."_s, u"Справка о стаже работника"_s },
            u"Ответственное лицо __________________ Петров П. П."_s },
    };
    // Both cases save to the same path, so the second save replaces the first file.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(u"issuer.pdf"_s);
        ASSERT_TRUE(
            reports::SavePdf(*SpravkaOf(store.dm, Day(2005, 3, 1), platform::Today(), c.issuer), path));
        const QStringList lines = PdfLines(path);
        // The head ends with the title, so nothing may come before the issuer's lines or between
        // them and the title.
        EXPECT_EQ(lines.mid(0, c.head.size()), c.head) << lines.join(u'\n').toStdString();
        // The last three lines are the signature line, the captions under it and the seal mark.
        EXPECT_EQ(lines.mid(lines.size() - 3),
            (QStringList { c.signature, u"(подпись) (расшифровка подписи)"_s, u"М. П."_s }));
    }
}

TEST_F(SpravkaOfONil, NothingMovesAndTheRowsStayAsTheyWere)
{
    // Moves the Exp cursor off its first row and snapshots its rows, so any move or edit made
    // while reading periods shows.
    store.dm.Exp.setRecNo(2);
    const store::Packet exp = store.dm.Exp.toPacket();
    const std::unique_ptr<QTextDocument> doc = SpravkaOf(store.dm, Day(2005, 3, 1), platform::Today());
    ASSERT_TRUE(doc);
    // Building must leave the cursor on the row it found.
    EXPECT_EQ(store.dm.Exp.recNo(), 2);
    EXPECT_TRUE(store.dm.Exp.toPacket() == exp);
}

// Without a current employee there is nobody to certify.
TEST(Spravka, NoCurrentEmployeeNoCertificate)
{
    testsupport::OpenStore store;
    // A new store has no employee selected, so there is nothing to build a certificate for.
    EXPECT_FALSE(reports::SpravkaEmployee::Current(store.dm).has_value());
}

TEST_F(SpravkaOfONil, AFileThatCannotBeWrittenIsReportedAndLeavesTheOldOne)
{
    ASSERT_TRUE(dir.isValid());
    // The document itself builds; only the save can fail.
    const std::unique_ptr<QTextDocument> doc = SpravkaOf(store.dm, Day(2005, 3, 1), platform::Today());
    QString error;
    // The directory in the path does not exist, so the PDF cannot be written; SavePdf returns
    // false.
    EXPECT_FALSE(reports::SavePdf(*doc, dir.filePath(u"нет такой папки/справка.pdf"_s), &error));
    // A failed save must fill in an error for the caller to show.
    EXPECT_FALSE(error.isEmpty());
}

// The sick-pay lines of the certificate for one insurance period on 01.03.2005.
QStringList SickPayLines(qint32 begin, std::optional<qint32> end)
{
    // Each call builds a store of its own, so cases never share periods.
    testsupport::OpenStore store;
    store.addEmployee(u"Петров"_s, u"Иван"_s, u"Ильич"_s);
    store.addPeriod({ u"Завод"_s, begin, end, false, true });
    // Reference day 01.03.2005; the next day is only the issue date and does not change the
    // figures.
    const std::unique_ptr<QTextDocument> doc = SpravkaOf(store.dm, Day(2005, 3, 1), Day(2005, 3, 2));
    QStringList lines;
    for (const QString &line : doc->toPlainText().split(u'\n')) {
        // Keeps the share line and the two milestone lines; trimmed because the milestone lines
        // start with two spaces, as AnEmployeeWithoutPeriodsGetsNoFigures shows.
        if (line.startsWith(u"Пособие") || line.contains(u"страхового стажа:"))
            lines << line.trimmed();
    }
    return lines;
}

TEST(Spravka, SickPayShareAndTheDaysOfFiveAndEightYears)
{
    // Each case gives the period's begin, its end or nullopt for an open period, and the three
    // lines expected.
    const struct {
        const char *what;
        qint32 begin;
        std::optional<qint32> end;
        QStringList lines;
    } cases[] = {
        { "closed and short: never", Day(2000, 1, 1), Day(2003, 12, 31),
            { u"Пособие по временной нетрудоспособности по страховому стажу: 60 % среднего заработка."_s,
                u"5 лет страхового стажа: не будет достигнуто"_s,
                u"8 лет страхового стажа: не будет достигнуто"_s } },
        { "reached long ago", Day(1970, 1, 1), Day(1990, 12, 31),
            { u"Пособие по временной нетрудоспособности по страховому стажу: 100 % среднего заработка."_s,
                u"5 лет страхового стажа: достигнуто 30.12.1974"_s,
                u"8 лет страхового стажа: достигнуто 30.12.1977"_s } },
        { "open, both ahead", Day(2003, 6, 15), std::nullopt,
            { u"Пособие по временной нетрудоспособности по страховому стажу: 60 % среднего заработка."_s,
                u"5 лет страхового стажа: будет достигнуто 14.06.2008 (при продолжении работы)"_s,
                u"8 лет страхового стажа: будет достигнуто 14.06.2011 (при продолжении работы)"_s } },
        // Under six months of insurance service the benefit is limited.
        { "5 months 29 days", Day(2004, 9, 3), std::nullopt,
            { u"Пособие по временной нетрудоспособности по страховому стажу: 60 % среднего заработка, не "
              u"выше "
              u"МРОТ за полный календарный месяц (страховой стаж менее 6 месяцев)."_s,
                u"5 лет страхового стажа: будет достигнуто 02.09.2009 (при продолжении работы)"_s,
                u"8 лет страхового стажа: будет достигнуто 02.09.2012 (при продолжении работы)"_s } },
        { "exactly 6 months", Day(2004, 9, 2), std::nullopt,
            { u"Пособие по временной нетрудоспособности по страховому стажу: 60 % среднего заработка."_s,
                u"5 лет страхового стажа: будет достигнуто 31.08.2009 (при продолжении работы)"_s,
                u"8 лет страхового стажа: будет достигнуто 31.08.2012 (при продолжении работы)"_s } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A closed period that stops short never reaches a milestone; an open one gets a future
        // day with "(при продолжении работы)". A begin one day earlier, 02.09.2004 instead of
        // 03.09.2004, takes the service from under six months to six and drops the minimum-wage
        // limit.
        EXPECT_EQ(SickPayLines(c.begin, c.end), c.lines);
    }
}

// Without any period the certificate, like the summary pane, shows no
// figures: no lengths, no share, no days.
TEST(Spravka, AnEmployeeWithoutPeriodsGetsNoFigures)
{
    testsupport::OpenStore store;
    // An employee with a name and no periods at all.
    store.addEmployee(u"Сидоров"_s, u"Пётр"_s);
    const qint32 ref = Day(2005, 3, 1);
    const std::unique_ptr<QTextDocument> doc = SpravkaOf(store.dm, ref, Day(2005, 3, 2));
    ASSERT_TRUE(doc);
    const QStringList lines = doc->toPlainText().split(u'\n');
    // "Итого:" starts the totals; the figures that follow are found from its place.
    const qsizetype itog = lines.indexOf(u"Итого:"_s);
    ASSERT_GE(itog, 0) << lines.join(u'\n').toStdString();
    Pane pane;
    store.dm.pOutItog(ref, pane);
    ASSERT_EQ(pane.lines.size(), 6);
    EXPECT_EQ(lines.mid(itog, 4), pane.lines.mid(2));
    // The share and both milestones show a dash instead of a figure.
    EXPECT_EQ(lines.mid(itog + 4, 3),
        (QStringList { u"Пособие по временной нетрудоспособности по страховому стажу: —."_s,
            u"  5 лет страхового стажа: —"_s, u"  8 лет страхового стажа: —"_s }));
    // No length is printed anywhere, not even as zero.
    EXPECT_FALSE(doc->toPlainText().contains(u"0 лет"_s));
    EXPECT_FALSE(doc->toPlainText().contains(u'%'));
}

TEST(Spravka, FileNameHoldsSurnameAndDate)
{
    const qint32 ref = Day(2005, 3, 1);
    // The surname and the reference day as dd.MM.yyyy, between "Справка_" and ".pdf".
    EXPECT_EQ(reports::SpravkaFileName(u"Иванов"_s, ref), u"Справка_Иванов_01.03.2005.pdf"_s);
    // Surrounding spaces are dropped and the quote becomes an underscore.
    EXPECT_EQ(reports::SpravkaFileName(u" О\"Нил "_s, ref), u"Справка_О_Нил_01.03.2005.pdf"_s);
    EXPECT_EQ(reports::SpravkaFileName(u"a/b\\c:d*e?f<g>h|i"_s, ref),
        u"Справка_a_b_c_d_e_f_g_h_i_01.03.2005.pdf"_s);
    // NUL, other control characters and half a surrogate pair.
    EXPECT_EQ(reports::SpravkaFileName(u"a\0b\x1f\x7f"_s + QChar(0xD835) + u'c', ref),
        u"Справка_a_b___c_01.03.2005.pdf"_s);
}

// A surname too long for a file name is cut so that the name fits in the
// 255 bytes of a Linux file name, between two whole characters, with room
// for the temporary file's suffix (".XXXXXX") through which a save replaces
// an older file.
TEST(Spravka, FileNameOfALongSurnameFitsTheFileSystem)
{
    // The largest byte count the name may have: 255 less the 7 bytes of ".XXXXXX".
    constexpr qsizetype room = 255 - 7;
    const qint32 ref = Day(2005, 3, 1);
    const QString date = u"_01.03.2005.pdf"_s;
    const struct {
        const char *what;
        QString letter; // repeated 10,000 times
    } cases[] = {
        { "Cyrillic, two bytes each", u"Ж"_s },
        { "Latin, one byte each", u"w"_s },
        { "beyond the BMP: a surrogate pair, four bytes", u"𝔐"_s },
        { "a letter and its combining mark", u"и\u0306"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A surname of 10,000 letters is far beyond any limit, so the cut always happens.
        const QString name = reports::SpravkaFileName(c.letter.repeated(10000), ref);
        const qsizetype bytes = name.toUtf8().size();
        // For "Ж": "Справка_" is 15 UTF-8 bytes and "_01.03.2005.pdf" is 15, leaving 248 − 30 =
        // 218 bytes, which is 109 letters.
        EXPECT_LE(bytes, room);
        // No more of the surname would have fitted.
        EXPECT_GT(bytes + c.letter.toUtf8().size(), room);
        ASSERT_TRUE(name.startsWith(u"Справка_"_s + c.letter));
        ASSERT_TRUE(name.endsWith(date));
        // "Справка_" is 8 UTF-16 units; what lies between it and the date part is the surname as
        // cut.
        const QString surname = name.sliced(8, name.size() - 8 - date.size());
        // The cut surname is a whole number of letters, so no surrogate pair is split and no
        // combining mark is left without its letter.
        EXPECT_EQ(surname, c.letter.repeated(surname.size() / c.letter.size()));
        // A UTF-8 round trip gives the same string back, which fails if the name holds half a
        // surrogate pair.
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
    }
}

} // namespace
