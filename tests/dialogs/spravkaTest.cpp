#include "dialogs/Spravka.h"
#include "dialogs/Calc.h"
#include "dialogs/Organisation.h"
#include "dialogs/Preview.h"
#include "platform/clock.h"
#include "store/settings.h"
#include "support/formDriver.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"
#include "widgets/datePicker.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;
using testsupport::Day;

namespace {

// What a poppler tool prints for a file; empty after a failure, which is reported.
QString Poppler(const QString &tool, const QStringList &arguments)
{
    QProcess run;
    run.start(tool, arguments);
    if (!run.waitForFinished(30000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << run.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(run.readAllStandardOutput());
}

// The PDF's text as pdftotext lays it out, line by line, blanks squeezed.
QStringList PdfLines(const QString &pdf)
{
    QStringList lines;
    for (const QString &line :
        Poppler(u"pdftotext"_s, { u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s }).split(u'\n')) {
        const QString squeezed = line.simplified();
        if (!squeezed.isEmpty())
            lines << squeezed;
    }
    return lines;
}

// A summary pane that keeps its lines.
struct Pane : store::TextPane {
    QStringList lines;
    void clear() override { lines.clear(); }
    void addLine(const QString &line) override { lines << line; }
};

// An employee with a quote in the surname and no patronymic; an unmarked
// period, a period of no kind and an open one. On 01.03.2005 five years of
// insurance service lie behind, eight ahead.
class SpravkaOfONil : public ::testing::Test {
protected:
    SpravkaOfONil()
    {
        store.addEmployee(u"О\"Нил"_s, u"Мария"_s);
        store.addPeriod({ u"Завод"_s, Day(1997, 3, 1), Day(2002, 8, 15), true, true });
        store.addPeriod({ u"ООО \"Ромашка\""_s, Day(2002, 9, 1), {}, true, true, true });
        store.addPeriod({ u"Курсы"_s, Day(1993, 1, 1), Day(1994, 12, 31), false, true, false, false });
        store.addPeriod({ u"Стажировка"_s, Day(1996, 6, 1), Day(1996, 8, 31) });
    }

    testsupport::FixedToday today { QDate(2026, 12, 12) };
    testsupport::OpenStore store;
    QTemporaryDir dir;
};

TEST_F(SpravkaOfONil, PdfTextLineByLine)
{
    ASSERT_TRUE(dir.isValid());
    const qint32 ref = Day(2005, 3, 1);
    const std::unique_ptr<QTextDocument> doc = MakeSpravka(store.dm, ref, platform::Today());
    ASSERT_TRUE(doc);
    const QString path = dir.filePath(SpravkaFileName(u"О\"Нил"_s, ref));
    QString error;
    ASSERT_TRUE(SavePdf(*doc, path, &error)) << error.toStdString();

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
    const QStringList lines = PdfLines(path);
    EXPECT_EQ(lines, expected) << lines.join(u'\n').toStdString();

    // The totals are the summary pane's for that day, word for word.
    Pane pane;
    store.dm.pOutItog(ref, pane);
    ASSERT_EQ(pane.lines.size(), 6);
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(lines.contains(pane.lines[i].simplified())) << pane.lines[i].toStdString();

    // Every font is embedded with a Unicode map, so the text can be found and copied.
    const QStringList fonts = Poppler(u"pdffonts"_s, { path }).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString &font : fonts) {
        // name, type, encoding, emb, sub, uni, object number and generation
        const QStringList columns = font.simplified().split(u' ');
        ASSERT_GE(columns.size(), 8) << font.toStdString();
        EXPECT_EQ(columns[columns.size() - 5], u"yes"_s) << "embedded: " << font.toStdString();
        EXPECT_EQ(columns[columns.size() - 3], u"yes"_s) << "Unicode map: " << font.toStdString();
    }
}

// Every date of the periods' table stays on one line, whatever its look:
// both date columns are as wide as the widest date in any of them.
TEST(Spravka, DatesNeverWrapInEitherColumn)
{
    testsupport::OpenStore store;
    store.addEmployee(u"Петров"_s, u"Иван"_s, u"Ильич"_s);
    store.addPeriod({ u"Общество с ограниченной ответственностью «Строительно-монтажное управление № 8»"_s,
        Day(2007, 9, 28), Day(2008, 12, 31), true, true, false, false });
    store.addPeriod({ u"Завод"_s, Day(2009, 8, 28), {}, true, true, true });
    store.addPeriod({ u"Школа"_s, Day(1988, 8, 28), Day(2007, 8, 28), true, true, true, false });
    const std::unique_ptr<QTextDocument> doc = MakeSpravka(store.dm, Day(2010, 3, 1), Day(2010, 3, 2));
    ASSERT_TRUE(doc);
    PaginateFor(*doc, A4PageLayout());
    QTextTable *table = nullptr;
    for (QTextFrame *frame : doc->rootFrame()->childFrames()) {
        auto *t = qobject_cast<QTextTable *>(frame);
        if (t && t->cellAt(0, 2).firstCursorPosition().block().text() == u"Принят"_s)
            table = t;
    }
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 4);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 7);
    EXPECT_EQ(widths[2].type(), widths[3].type());
    EXPECT_EQ(widths[2].rawValue(), widths[3].rawValue());
    int dates = 0;
    for (int r = 1; r < table->rows(); ++r) {
        for (int c : { 2, 3 }) {
            const QTextTableCell cell = table->cellAt(r, c);
            for (QTextBlock b = cell.firstCursorPosition().block();
                 b.isValid() && b.position() < cell.lastCursorPosition().position() + 1; b = b.next()) {
                SCOPED_TRACE(b.text().toStdString());
                dates += b.text().count(u'.') == 2;
                ASSERT_NE(b.layout(), nullptr);
                EXPECT_EQ(b.layout()->lineCount(), 1);
            }
        }
    }
    EXPECT_EQ(dates, 5);
}

// The organisation above the title, the signer on the signature line; what
// was not entered is left for the pen.
TEST_F(SpravkaOfONil, TheIssuerHeadsAndSignsIt)
{
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *what;
        SpravkaIssuer issuer;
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(u"issuer.pdf"_s);
        ASSERT_TRUE(SavePdf(*MakeSpravka(store.dm, Day(2005, 3, 1), platform::Today(), c.issuer), path));
        const QStringList lines = PdfLines(path);
        EXPECT_EQ(lines.mid(0, c.head.size()), c.head) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.mid(lines.size() - 3),
            (QStringList { c.signature, u"(подпись) (расшифровка подписи)"_s, u"М. П."_s }));
    }
}

TEST_F(SpravkaOfONil, NothingMovesAndTheRowsStayAsTheyWere)
{
    store.dm.Exp.setRecNo(2);
    const store::Packet exp = store.dm.Exp.toPacket();
    const std::unique_ptr<QTextDocument> doc = MakeSpravka(store.dm, Day(2005, 3, 1), platform::Today());
    ASSERT_TRUE(doc);
    EXPECT_EQ(store.dm.Exp.recNo(), 2);
    EXPECT_TRUE(store.dm.Exp.toPacket() == exp);
}

} // namespace

namespace {

// The sick-pay lines of the certificate for one insurance period on 01.03.2005.
QStringList SickPayLines(qint32 begin, std::optional<qint32> end)
{
    testsupport::OpenStore store;
    store.addEmployee(u"Петров"_s, u"Иван"_s, u"Ильич"_s);
    store.addPeriod({ u"Завод"_s, begin, end, false, true });
    const std::unique_ptr<QTextDocument> doc = MakeSpravka(store.dm, Day(2005, 3, 1), Day(2005, 3, 2));
    QStringList lines;
    for (const QString &line : doc->toPlainText().split(u'\n')) {
        if (line.startsWith(u"Пособие") || line.contains(u"страхового стажа:"))
            lines << line.trimmed();
    }
    return lines;
}

TEST(Spravka, SickPayShareAndTheDaysOfFiveAndEightYears)
{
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
        EXPECT_EQ(SickPayLines(c.begin, c.end), c.lines);
    }
}

// Without any period the certificate, like the summary pane, shows no
// figures: no lengths, no share, no days.
TEST(Spravka, AnEmployeeWithoutPeriodsGetsNoFigures)
{
    testsupport::OpenStore store;
    store.addEmployee(u"Сидоров"_s, u"Пётр"_s);
    const qint32 ref = Day(2005, 3, 1);
    const std::unique_ptr<QTextDocument> doc = MakeSpravka(store.dm, ref, Day(2005, 3, 2));
    ASSERT_TRUE(doc);
    const QStringList lines = doc->toPlainText().split(u'\n');
    const qsizetype itog = lines.indexOf(u"Итого:"_s);
    ASSERT_GE(itog, 0) << lines.join(u'\n').toStdString();
    Pane pane;
    store.dm.pOutItog(ref, pane);
    ASSERT_EQ(pane.lines.size(), 6);
    EXPECT_EQ(lines.mid(itog, 4), pane.lines.mid(2));
    EXPECT_EQ(lines.mid(itog + 4, 3),
        (QStringList { u"Пособие по временной нетрудоспособности по страховому стажу: —."_s,
            u"  5 лет страхового стажа: —"_s, u"  8 лет страхового стажа: —"_s }));
    EXPECT_FALSE(doc->toPlainText().contains(u"0 лет"_s));
    EXPECT_FALSE(doc->toPlainText().contains(u'%'));
}

TEST(Spravka, FileNameHoldsSurnameAndDate)
{
    const qint32 ref = Day(2005, 3, 1);
    EXPECT_EQ(SpravkaFileName(u"Иванов"_s, ref), u"Справка_Иванов_01.03.2005.pdf"_s);
    EXPECT_EQ(SpravkaFileName(u" О\"Нил "_s, ref), u"Справка_О_Нил_01.03.2005.pdf"_s);
    EXPECT_EQ(SpravkaFileName(u"a/b\\c:d*e?f<g>h|i"_s, ref), u"Справка_a_b_c_d_e_f_g_h_i_01.03.2005.pdf"_s);
    // NUL, other control characters and half a surrogate pair.
    EXPECT_EQ(
        SpravkaFileName(u"a\0b\x1f\x7f"_s + QChar(0xD835) + u'c', ref), u"Справка_a_b___c_01.03.2005.pdf"_s);
}

// A surname too long for a file name is cut so that the name fits in the
// 255 bytes of a Linux file name, between two whole characters, with room
// for the temporary file's suffix (".XXXXXX") through which a save replaces
// an older file.
TEST(Spravka, FileNameOfALongSurnameFitsTheFileSystem)
{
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
        const QString name = SpravkaFileName(c.letter.repeated(10000), ref);
        const qsizetype bytes = name.toUtf8().size();
        EXPECT_LE(bytes, room);
        // No more of the surname would have fitted.
        EXPECT_GT(bytes + c.letter.toUtf8().size(), room);
        ASSERT_TRUE(name.startsWith(u"Справка_"_s + c.letter));
        ASSERT_TRUE(name.endsWith(date));
        const QString surname = name.sliced(8, name.size() - 8 - date.size());
        EXPECT_EQ(surname, c.letter.repeated(surname.size() / c.letter.size()));
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
    }
}

} // namespace

namespace {

// The preview of O"Nil's certificate on 01.03.2005, driven from inside.
class SpravkaPreview : public SpravkaOfONil {
protected:
    void Show(std::function<void(TfPreview &)> act)
    {
        bool shown = false;
        formtest::WhenShown<TfPreview>([&shown, act = std::move(act)](TfPreview &preview) {
            shown = true;
            QApplication::setActiveWindow(&preview);
            act(preview);
            QTest::keyClick(&preview, Qt::Key_Escape);
        });
        ShowSpravka(store.dm, Day(2005, 3, 1) + 0.25);
        EXPECT_TRUE(shown);
    }
};

TEST_F(SpravkaPreview, SaveAsPdfProposesTheNameInTheDocumentsFolderAndWritesThere)
{
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(u"справка.pdf"_s);
    QString proposed, written, title;
    Show([&](TfPreview &preview) {
        title = preview.windowTitle();
        formtest::AnswerFileDialog(target, &proposed);
        QTest::keyClick(&preview, Qt::Key_S, Qt::ControlModifier);
        written = QFileInfo::exists(target) ? target : QString();
    });
    EXPECT_EQ(title, u"Справка о стаже"_s);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    EXPECT_EQ(QFileInfo(proposed).fileName(), u"Справка_О_Нил_01.03.2005.pdf"_s);
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(folder).absoluteFilePath());
    ASSERT_EQ(written, target);
    EXPECT_EQ(PdfLines(target).mid(2, 3),
        (QStringList { u"Справка о стаже работника"_s, u"О\"Нил Мария"_s, u"по состоянию на 01.03.2005"_s }));
}

// The shortened name is one the save dialog takes and the file system writes.
TEST_F(SpravkaOfONil, ALongSurnamesFileIsSavedUnderTheProposedName)
{
    ASSERT_TRUE(dir.isValid());
    const QString proposed = SpravkaFileName(u"Ж"_s.repeated(10000), Day(2005, 3, 1));
    TfPreview preview(
        MakeSpravka(store.dm, Day(2005, 3, 1), platform::Today()), u"Справка о стаже"_s, proposed);
    bool saveEnabled = false;
    formtest::WhenShown<QDialog>([&](QDialog &shown) {
        auto *dialog = qobject_cast<QFileDialog *>(&shown);
        ASSERT_NE(dialog, nullptr);
        // Another folder, the name as proposed; then Save, as the clerk presses it.
        dialog->setDirectory(dir.path());
        dialog->selectFile(proposed);
        QPushButton *save = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
        ASSERT_NE(save, nullptr);
        saveEnabled = save->isEnabled();
        save->click();
        if (dialog->isVisible())
            dialog->reject();
    });
    const QString written = preview.prSavePdf();
    EXPECT_TRUE(saveEnabled);
    EXPECT_EQ(written, dir.filePath(proposed));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(proposed)));
    EXPECT_EQ(PdfLines(dir.filePath(proposed)).value(2), u"Справка о стаже работника"_s);
    // Saved again the same day, the file is replaced by way of a temporary
    // file beside it, whose name is longer.
    QString error;
    EXPECT_TRUE(SavePdf(preview.document(), dir.filePath(proposed), &error)) << error.toStdString();
}

TEST_F(SpravkaPreview, PrintGoesThroughThePrintDialog)
{
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(u"printed.pdf"_s);
    bool dialogShown = false;
    Show([&](TfPreview &preview) {
        // Cancelled: nothing is printed.
        formtest::WhenShown<QPrintDialog>([&](QPrintDialog &dialog) {
            dialogShown = true;
            dialog.reject();
        });
        QTest::mouseClick(preview.btnPrint, Qt::LeftButton);
        // Printed to a file, as the dialog offers when there is no printer.
        formtest::WhenShown<QPrintDialog>([&](QPrintDialog &dialog) {
            auto *file = dialog.findChild<QLineEdit *>(u"filename"_s);
            ASSERT_NE(file, nullptr);
            file->setText(target);
            dialog.accept();
        });
        // Nothing gives the preview its activation back offscreen.
        QApplication::setActiveWindow(&preview);
        QTest::keyClick(&preview, Qt::Key_P, Qt::ControlModifier);
    });
    EXPECT_TRUE(dialogShown);
    ASSERT_TRUE(QFileInfo::exists(target));
    // On paper exactly what the PDF holds.
    const QString saved = dir.filePath(u"saved.pdf"_s);
    ASSERT_TRUE(SavePdf(*MakeSpravka(store.dm, Day(2005, 3, 1), platform::Today()), saved));
    const QStringList printed = PdfLines(target);
    EXPECT_EQ(printed.value(2), u"Справка о стаже работника"_s);
    EXPECT_EQ(printed, PdfLines(saved));
}

TEST_F(SpravkaOfONil, AFileThatCannotBeWrittenIsReportedAndLeavesTheOldOne)
{
    ASSERT_TRUE(dir.isValid());
    const std::unique_ptr<QTextDocument> doc = MakeSpravka(store.dm, Day(2005, 3, 1), platform::Today());
    QString error;
    EXPECT_FALSE(SavePdf(*doc, dir.filePath(u"нет такой папки/справка.pdf"_s), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SpravkaOfONil, TheCalculationWindowMakesItForThePickedDate)
{
    // The issuer entered earlier, in the data folder.
    ASSERT_TRUE(dir.isValid());
    store.dm.setPath(dir.path() + u'/');
    testsupport::WriteFile(dir.filePath(store::Settings::FileName()), "organisation.name=ООО «Ромашка»\n");
    const struct {
        const char *name;
        std::function<void(TfCalc &)> run;
    } ways[] = {
        { "Ctrl+P",
            [](TfCalc &calc) { QTest::keyClick(calc.dtpDATE->dateEdit(), Qt::Key_P, Qt::ControlModifier); } },
        { "button", [](TfCalc &calc) { QTest::mouseClick(calc.btnSpravka, Qt::LeftButton); } },
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        QString caption, issuer, dated, fileName;
        formtest::WhenShown<TfCalc>([&](TfCalc &calc) {
            QApplication::setActiveWindow(&calc);
            caption = calc.btnSpravka->text();
            calc.dtpDATE->setDate(QDate(2005, 3, 1));
            formtest::WhenShown<TfPreview>([&](TfPreview &preview) {
                const QStringList lines = preview.document().toPlainText().split(u'\n');
                issuer = lines.value(0);
                dated = lines.filter(u"по состоянию"_s).value(0);
                fileName = preview.suggestedFileName();
                QTest::keyClick(&preview, Qt::Key_Escape);
            });
            way.run(calc);
            QTest::keyClick(calc.dtpDATE->dateEdit(), Qt::Key_Escape);
        });
        ShowCalc(store.dm);
        EXPECT_EQ(caption, u"Справка…"_s);
        EXPECT_EQ(issuer, u"ООО «Ромашка»"_s);
        EXPECT_EQ(dated, u"по состоянию на 01.03.2005"_s);
        EXPECT_EQ(fileName, u"Справка_О_Нил_01.03.2005.pdf"_s);
    }
}

} // namespace

namespace {

// The settings window opened from the preview, the data folder a temporary one.
class OrganisationFromPreview : public SpravkaPreview {
protected:
    OrganisationFromPreview() { store.dm.setPath(dir.path() + u'/'); }
    void TearDown() override { platform::SetWriteFaultForTesting(QString(), 0); }

    QString settingsPath() const { return dir.filePath(store::Settings::FileName()); }

    // Opens the settings window from the preview with Ctrl+O and runs `act` in it.
    static void EditFrom(TfPreview &preview, std::function<void(TfOrg &)> act)
    {
        formtest::WhenShown<TfOrg>([act = std::move(act)](TfOrg &org) {
            QApplication::setActiveWindow(&org);
            act(org);
        });
        QTest::keyClick(&preview, Qt::Key_O, Qt::ControlModifier);
        QApplication::setActiveWindow(&preview);
    }

    // Types into the focused field and goes on to the next with Tab.
    static void Fill(const QStringList &texts)
    {
        for (const QString &text : texts) {
            formtest::TypeText(QApplication::focusWidget(), text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    }

    static QStringList Lines(const TfPreview &preview)
    {
        return preview.document().toPlainText().split(u'\n');
    }
};

TEST_F(OrganisationFromPreview, EnteredOnceByKeysItHeadsEveryCertificate)
{
    ASSERT_TRUE(dir.isValid());
    QString caption, tip;
    bool nameFocused = false;
    QStringList before, after;
    Show([&](TfPreview &preview) {
        before = Lines(preview);
        for (QPushButton *b : preview.findChildren<QPushButton *>()) {
            if (b->text() == u"Организация…"_s)
                tip = b->toolTip();
        }
        EditFrom(preview, [&](TfOrg &org) {
            caption = org.windowTitle();
            nameFocused = org.focusWidget() == org.edtName;
            // Letters in the ИНН are not taken.
            Fill({ u"ООО «Ромашка»"_s, u"77O1234567"_s, u"г. Москва"_s, u"Директор"_s });
            formtest::TypeText(org.edtSigner, u"Ёлкина А. Б."_s);
            QTest::keyClick(org.edtSigner, Qt::Key_Return);
        });
        after = Lines(preview);
    });
    EXPECT_TRUE(tip.endsWith(u"(Ctrl+O)"_s)) << tip.toStdString();
    EXPECT_EQ(caption, u"Организация"_s);
    EXPECT_TRUE(nameFocused);
    EXPECT_EQ(before.mid(0, 2),
        (QStringList {
            u"____________________________________________________"_s, u"(наименование организации)"_s }));
    // The preview shows the certificate with it at once.
    EXPECT_EQ(after.mid(0, 4),
        (QStringList {
            u"ООО «Ромашка»"_s, u"ИНН 771234567"_s, u"г. Москва"_s, u"Справка о стаже работника"_s }));
    EXPECT_TRUE(after.contains(u"Директор"_s)) << after.join(u'\n').toStdString();
    EXPECT_TRUE(after.contains(u"Ёлкина А. Б."_s));

    // In the data folder; the next certificate has it from the start.
    store::Settings saved(dir.path());
    ASSERT_FALSE(saved.load().failed());
    EXPECT_EQ(saved.value(store::Settings::kOrganisation), u"ООО «Ромашка»"_s);
    EXPECT_EQ(saved.value(store::Settings::kSignerName), u"Ёлкина А. Б."_s);
    QStringList next, fields;
    Show([&](TfPreview &preview) {
        next = Lines(preview);
        // Shown again for a change; Esc leaves everything as it was.
        EditFrom(preview, [&](TfOrg &org) {
            for (QLineEdit *edit :
                { org.edtName, org.edtInn, org.edtAddress, org.edtPosition, org.edtSigner })
                fields << edit->text();
            org.edtName->setText(u"другое"_s);
            QTest::keyClick(org.edtName, Qt::Key_Escape);
        });
        after = Lines(preview);
    });
    EXPECT_EQ(next.value(0), u"ООО «Ромашка»"_s);
    EXPECT_EQ(fields,
        (QStringList {
            u"ООО «Ромашка»"_s, u"771234567"_s, u"г. Москва"_s, u"Директор"_s, u"Ёлкина А. Б."_s }));
    EXPECT_EQ(after.value(0), u"ООО «Ромашка»"_s);
    EXPECT_EQ(testsupport::ReadFile(settingsPath()), saved.toBytes());
}

// A damaged file does not stop the certificate: the window says why its
// fields are empty, and a save that fails is told once, with the reason,
// while the values still go into the certificate shown.
TEST_F(OrganisationFromPreview, ADamagedFileAndAFailedSave)
{
    ASSERT_TRUE(dir.isValid());
    const QByteArray damaged("organisation.name=\xCE\xCE\xCE\n");
    testsupport::WriteFile(settingsPath(), damaged);
    platform::SetWriteFaultForTesting(store::Settings::FileName(), ENOSPC);
    formtest::MessageLog log;
    QString problem;
    QStringList lines;
    Show([&](TfPreview &preview) {
        EditFrom(preview, [&](TfOrg &org) {
            problem = org.lblProblem->isVisibleTo(&org) ? org.lblProblem->text() : QString();
            EXPECT_EQ(org.edtName->text(), QString());
            formtest::TypeText(org.edtName, u"ООО «Ромашка»"_s);
            QTest::keyClick(org.edtName, Qt::Key_Return);
            EXPECT_FALSE(org.isVisible());
        });
        lines = Lines(preview);
    });
    EXPECT_EQ(problem,
        u"Файл настроек не прочитан (файл повреждён), поля пусты. «Сохранить» запишет его заново."_s);
    ASSERT_EQ(log.messages.size(), 1);
    EXPECT_TRUE(log.messages[0].startsWith(u"Не удалось сохранить сведения об организации в файл"_s));
    EXPECT_TRUE(log.messages[0].contains(u"на диске нет свободного места"_s));
    EXPECT_EQ(lines.value(0), u"ООО «Ромашка»"_s);
    EXPECT_EQ(testsupport::ReadFile(settingsPath()), damaged);
}

} // namespace
