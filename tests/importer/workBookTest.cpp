// Reading work-book files and spreadsheets: the fixtures of each kind with
// the periods and warnings expected of them, and the faults that make a
// file unreadable, each with its line.

#include "importer/workBook.h"
#include "support/testSupport.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Turns a day number into an ISO date string, counting from 1899-12-30 as day 0, so day 2 gives
// "1900-01-01" and day 38412 gives "2005-03-01".
QString Iso(qint32 day)
{
    return QDate(1899, 12, 30).addDays(day).toString(Qt::ISODate);
}

// A file as readable lines: each person, then each period as
// "begin..end place [kinds]" (T трудовой, S страховой, N непрерывный, C
// counted; - where not), then each warning.
QStringList Describe(const importer::WorkBook &book)
{
    // Each warning's problem value is used directly as an index into this table, so the three
    // texts must keep the order of the warning kinds they name.
    static const char *const problems[] = { "dismissal without hire", "second hire", "before 2020" };
    QStringList lines;
    for (const importer::Person &p : book.persons) {
        lines << p.last + u'|' + p.first + u'|' + p.middle + u'|' + p.snils;
        for (const importer::ProposedPeriod &period : p.periods) {
            QString kinds;
            kinds += period.tst ? u'T' : u'-';
            kinds += period.sts ? u'S' : u'-';
            kinds += period.nst ? u'N' : u'-';
            kinds += period.chk ? u'C' : u'-';
            // A period with no end prints "open" instead of a date, which is how a hire still in
            // force shows in the expected lines.
            lines << u"  "_s + Iso(period.begin) + u".."_s + (period.end ? Iso(*period.end) : u"open"_s)
                    + u' ' + period.place() + u" ["_s + kinds + u']';
        }
        for (const importer::Warning &w : p.warnings)
            lines << u"  ! "_s + QString::fromLatin1(problems[w.problem]) + u' ' + Iso(w.event.day);
    }
    return lines;
}

// One fixture file read from the import data folder, with the file kind, signed flag, employer
// names in file order and the full Describe output expected for it.
struct FixtureCase {
    const char *file;
    importer::FileKind kind;
    bool signedFile;
    QStringList employers;
    QStringList expected;
};

// These lines are shared by all three CSV fixtures, which differ in separator (semicolon, comma,
// tab), byte-order mark and code page. The reading must therefore give the same persons and
// periods whatever the separator and encoding. The trailing empty field is the number that the
// spreadsheet does not carry.
const QStringList kSpreadsheet {
    u"Иванов|Иван|Иванович|"_s,
    u"  1995-09-01..2001-08-31 Школа № 5; учитель [TSNC]"_s,
    u"  2001-09-01..open Гимназия \"Лицей\", завуч [TS--]"_s,
    u"Ёлкина|Мария|Петровна|"_s,
    u"  2019-02-01..2019-12-31 АО «Заря» [T--C]"_s,
};

// Each XML kind appears at least once, and the Std kind appears twice: once unsigned and once as a
// signed file with two employers. The expected lines cover cancelled and transferred hires,
// insured years that fall inside a hire, and each of the three warnings.
const FixtureCase kFixtures[] = {
    { "szv_td.xml", importer::FileKind::SzvTd, false, { u"ООО \"Ромашка\""_s },
        {
            u"Иванов|Иван|Иванович|112-233-445 95"_s,
            // The cancelled hire counts for nothing; the transfer keeps the period.
            u"  2020-03-02..2022-06-30 ООО \"Ромашка\", Бухгалтер [TS-C]"_s,
            u"Петрова|Анна|Сергеевна|123-456-789 64"_s,
            u"  2021-05-01..open ООО \"Ромашка\", Кассир [TS-C]"_s,
            u"  ! dismissal without hire 2021-04-15"_s,
            u"  ! second hire 2021-09-01"_s,
        } },
    { "efs1_1251.xml", importer::FileKind::Efs1, false, { u"МУП \"Водоканал\""_s },
        {
            u"Сидоров|Пётр|Алексеевич|111-222-333 96"_s,
            // The insured year within the hire's period adds nothing.
            u"  2023-02-01..open МУП \"Водоканал\", Слесарь [TS-C]"_s,
            u"Кузнецова|Ольга||222-333-444 51"_s,
            u"  2023-01-01..2023-06-30 МУП \"Водоканал\" [TS-C]"_s,
            u"  2023-09-01..2023-12-31 МУП \"Водоканал\" [TS-C]"_s,
        } },
    { "szv_stazh.xml", importer::FileKind::SzvStazh, false, { u"АО «Заря»"_s },
        {
            u"Ёлкина|Мария|Петровна|333-444-555 07"_s,
            u"  2019-01-01..2019-12-31 АО «Заря» [TS-C]"_s,
        } },
    { "std_pfr_events.xml", importer::FileKind::Std, false, { u"ООО \"Альфа\""_s, u"ПАО \"Бета\""_s },
        {
            u"Смирнов|Олег|Игоревич|444-555-666 02"_s,
            u"  2018-05-14..2020-08-31 ООО \"Альфа\", Инженер [TS-C]"_s,
            u"  2020-09-01..open ПАО \"Бета\", Техник [TS-C]"_s,
            u"  ! before 2020 2018-05-14"_s,
        } },
    { "std_sfr_signed.xml", importer::FileKind::Std, true,
        { u"ГБУЗ \"Поликлиника № 3\""_s, u"ГБУЗ \"Больница № 1\""_s },
        {
            u"Орлова|Нина|Викторовна|555-666-777 10"_s,
            u"  2020-02-10..2022-11-30 ГБУЗ \"Поликлиника № 3\", Медсестра [TS-C]"_s,
            u"  2022-12-01..open ГБУЗ \"Больница № 1\", Старшая медсестра [TS-C]"_s,
        } },
    { "staff_semicolon_bom.csv", importer::FileKind::Csv, false, {}, kSpreadsheet },
    { "staff_comma.csv", importer::FileKind::Csv, false, {}, kSpreadsheet },
    { "staff_tab_1251.csv", importer::FileKind::Csv, false, {}, kSpreadsheet },
};

TEST(WorkBook, EachKindOfFileGivesItsPeriodsAndWarnings)
{
    for (const FixtureCase &c : kFixtures) {
        SCOPED_TRACE(c.file);
        const QString path = testsupport::DataDir() + u"/import/"_s + QString::fromLatin1(c.file);
        // ASSERT_TRUE inside the loop ends the whole test at the first unreadable fixture. The
        // message after it dereferences the error, but gtest evaluates that message only when the
        // assertion fails, so the error is set whenever it is read.
        const importer::ReadResult read = importer::ReadWorkBookFile(path);
        ASSERT_TRUE(read.ok()) << read.error->what << " line " << read.error->line << " "
                               << read.error->element.toStdString();
        EXPECT_EQ(read.book.kind, c.kind);
        EXPECT_EQ(read.book.signedFile, c.signedFile);
        QStringList employers;
        for (const importer::Employer &e : read.book.employers)
            employers << e.name;
        EXPECT_EQ(employers, c.employers);
        // The employer comparison and the person lines are EXPECTs, so a mismatch in one fixture
        // still lets the later fixtures run.
        EXPECT_EQ(Describe(read.book), c.expected);
    }
}

TEST(WorkBook, TheFilingsEmployerKeepsItsNumbers)
{
    // The EFS-1 fixture is read again to check the registration number and INN of its single
    // employer, which Describe does not print.
    const importer::ReadResult read
        = importer::ReadWorkBookFile(testsupport::DataDir() + u"/import/efs1_1251.xml"_s);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.book.employers.size(), 1u);
    EXPECT_EQ(read.book.employers[0].regNumber, u"087-301-054321"_s);
    EXPECT_EQ(read.book.employers[0].inn, u"5401234567"_s);
}

// A filing on hires and dismissals of one person with these events inside.
QByteArray SzvTd(const QByteArray &events)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ЭДПФР><СЗВ-ТД><Работодатель><НаименованиеОрганизации>ООО</НаименованиеОрганизации>"
           "</Работодатель>\n"
           "<ЗЛ><ФИО><Фамилия>Иванов</Фамилия></ФИО><ТрудоваяДеятельность>\n"
        + events + "</ТрудоваяДеятельность></ЗЛ></СЗВ-ТД></ЭДПФР>\n";
}

// The fault expected from one byte string. A line of 0 marks faults not tied to a line. The
// element and value are empty where the fault names neither.
struct BadCase {
    const char *name;
    QByteArray bytes;
    importer::ReadError::What what;
    qint64 line;
    QString element;
    QString value;
};

TEST(WorkBook, AFaultNamesItsLineAndWhatIsWrong)
{
    using E = importer::ReadError;
    const BadCase cases[] = {
        { "plain text", "Hello, world\nsecond line\n", E::UnknownKind, 0, {}, {} },
        { "another XML", "<?xml version=\"1.0\"?>\n<html><body/></html>", E::UnknownForm, 2, u"html"_s, {} },
        { "document type",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE ЭДПФР [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n"
            "<ЭДПФР>&e;</ЭДПФР>",
            E::Doctype, 2, {}, {} },
        { "element not closed", "<ЭДПФР><СЗВ-ТД>\n<ЗЛ>\n</СЗВ-ТД></ЭДПФР>", E::Malformed, 3, u"ЗЛ"_s, {} },
        { "cut short", "<ЭДПФР><СЗВ-ТД>\n<ЗЛ>", E::Truncated, 2, u"ЗЛ"_s, {} },
        { "impossible date", SzvTd("<Мероприятие><Дата>2021-02-29</Дата><Вид>1</Вид></Мероприятие>\n"),
            E::BadDate, 4, u"Дата"_s, u"2021-02-29"_s },
        { "event without a date", SzvTd("\n<Мероприятие><Вид>1</Вид></Мероприятие>\n"), E::MissingValue, 5,
            u"Дата"_s, {} },
        { "person without a surname", "<ЭДПФР><СЗВ-ТД>\n<ЗЛ><ФИО><Имя>Иван</Имя></ФИО></ЗЛ></СЗВ-ТД></ЭДПФР>",
            E::MissingValue, 2, u"Фамилия"_s, {} },
        { "end before begin",
            "<ЭДПФР><СЗВ-СТАЖ><ЗЛ><ФИО><Фамилия>Иванов</Фамилия></ФИО>\n<СтажевыйПериод>\n"
            "<С>2023-05-01</С>\n<По>2023-04-30</По></СтажевыйПериод></ЗЛ></СЗВ-СТАЖ></ЭДПФР>",
            E::EndBeforeBegin, 4, u"С"_s, u"2023-04-30"_s },
        { "foreign encoding", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n<ЭДПФР/>", E::Encoding, 0, {},
            u"koi8-r"_s },
        { "not UTF-8 as declared", "<?xml version=\"1.0\"?>\n<\xC0\xC1/>", E::Encoding, 0, {}, u"UTF-8"_s },
        { "spreadsheet without the dates",
            "Фамилия;Имя;Отчество;Место работы;Принят\nИванов;Иван;Иванович;Школа;01.09.1995\n",
            E::MissingColumns, 1, {}, u"Уволен"_s },
        { "spreadsheet date that does not exist",
            "Фамилия;Имя;Отчество;Место работы;Принят;Уволен\nИванов;Иван;Иванович;Школа;01.09.1995;\n"
            "\"Петров\nПётр\";Пётр;Петрович;Завод;31.02.2001;\n",
            E::BadDate, 3, u"Принят"_s, u"31.02.2001"_s },
        { "spreadsheet dismissal before hire",
            "Фамилия,Имя,Отчество,Место "
            "работы,Принят,Уволен\nИванов,Иван,Иванович,Школа,2001-09-01,2001-08-31\n",
            E::EndBeforeBegin, 2, u"Принят"_s, u"2001-08-31"_s },
        { "larger than 50 MB", QByteArray(importer::kMaxFileBytes + 1, ' '), E::TooLarge, 0, {}, {} },
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case, plain text and CSV included, is read under the same ".xml" name. The
        // spreadsheet faults come out as spreadsheet faults, so the kind is judged from the bytes,
        // and the name serves only to label the error.
        const importer::ReadResult read = importer::ReadWorkBook(c.bytes, u"файл.xml"_s);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error->what, c.what);
        EXPECT_EQ(read.error->file, u"файл.xml"_s);
        EXPECT_EQ(read.error->line, c.line);
        EXPECT_EQ(read.error->element, c.element);
        EXPECT_EQ(read.error->value, c.value);
        // A failed read keeps no persons, even when some were read before the fault was found.
        EXPECT_TRUE(read.book.persons.empty());
    }
}

TEST(WorkBook, AFileIsRefusedBeforeItIsReadWhenTooLargeOrUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Sparse: its size alone refuses it.
    QFile large(dir.filePath(u"big.xml"_s));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // Resizing without writing leaves a sparse file one byte over the limit, so the refusal must
    // come from the reported size, not from reading 50 MB.
    ASSERT_TRUE(large.resize(importer::kMaxFileBytes + 1));
    large.close();
    // The error is dereferenced without checking ok(), so this line relies on an oversized file
    // always yielding an error.
    EXPECT_EQ(importer::ReadWorkBookFile(large.fileName()).error->what, importer::ReadError::TooLarge);

    // A path in the temporary folder that was never created. The error carries that exact path,
    // and its value holds a non-empty reason.
    const importer::ReadResult missing = importer::ReadWorkBookFile(dir.filePath(u"нет.xml"_s));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error->what, importer::ReadError::CannotRead);
    EXPECT_EQ(missing.error->file, dir.filePath(u"нет.xml"_s));
    EXPECT_FALSE(missing.error->value.isEmpty());
}

} // namespace
