// An employer's single filing (ЕФС-1) of 5,000 people, each with a hire, a
// transfer and a year of insured periods, against a list of 5,000
// employees of whom half are the same people with a period stored. The
// goal: the preview open in well under 2 s. Measured next to reading the
// same file's bytes, the least any import must do (ratios at the end).
//
// Bytes: the file read from the disk. Read: the file read and understood
// (XML to persons and periods). Plan: that, matched and compared with the
// tables. Preview: that, and the preview window built and filled.

#include "benchSupport.h"
#include "ratioReporter.h"

#include "dialogs/Import.h"
#include "importer/importPlan.h"
#include "importer/workBook.h"
#include "store/uDM.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPeople = 5000;

struct Sample {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<store::Tdm> dm;
};

// The filing and the list, made once.
Sample &TheSample()
{
    static Sample sample = [] {
        Sample s;
        s.path = s.dir.filePath(u"efs1.xml"_s);
        s.dm = std::make_unique<store::Tdm>();
        bench::OpenTables(*s.dm);
        std::mt19937 rng(11);
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<ЭДСФР xmlns=\"http://пф.рф/ЕФС-1/2024-01-01\"><ЕФС-1>\n"
                         "<Страхователь><РегНомер>087-301-054321</РегНомер><Наименование>ООО \"Ромашка\""
                         "</Наименование><ИНН>5401234567</ИНН></Страхователь><СЗВ>\n";
        for (int i = 0; i < kPeople; ++i) {
            const QString last = bench::RandomName(rng, 9);
            const QString first = bench::RandomName(rng, 6);
            const QString middle = bench::RandomName(rng, 10);
            if (i % 2 == 0) {
                s.dm->Emp.insert();
                s.dm->Emp.fieldByName(u"LName").setAsString(last);
                s.dm->Emp.fieldByName(u"FName").setAsString(first);
                s.dm->Emp.fieldByName(u"MName").setAsString(middle);
                s.dm->Emp.post();
                s.dm->Exp.insert();
                s.dm->Exp.fieldByName(u"PLACE").setAsString(u"Завод"_s);
                s.dm->Exp.fieldByName(u"DATEBEG").setAsDateTime(40000 + i % 300);
                s.dm->Exp.fieldByName(u"DATEEND").setAsDateTime(41000 + i % 300);
                s.dm->Exp.post();
            }
            const int month = 1 + i % 12;
            xml += QStringLiteral(
                "<ЗЛ><ФИО><Фамилия>%1</Фамилия><Имя>%2</Имя><Отчество>%3</Отчество></ФИО>"
                "<СНИЛС>%4</СНИЛС><СЗВ-ТД><ТД>"
                "<Мероприятие><UUID>a%5</UUID><Дата>2023-%6-01</Дата><Вид>1</Вид>"
                "<Должность>Слесарь</Должность><КодВФпоОКЗ>7233.1</КодВФпоОКЗ></Мероприятие>"
                "<Мероприятие><UUID>b%5</UUID><Дата>2024-%6-15</Дата><Вид>2</Вид>"
                "<Должность>Мастер</Должность></Мероприятие></ТД></СЗВ-ТД>"
                "<СЗВ-СТАЖ><СтажевыйПериод><Период><С>2024-01-01</С><По>2024-12-31</По>"
                "</Период></СтажевыйПериод></СЗВ-СТАЖ></ЗЛ>\n")
                       .arg(last, first, middle, QString::number(100000000 + i))
                       .arg(i)
                       .arg(month, 2, 10, QChar(u'0'))
                       .toUtf8();
        }
        xml += "</СЗВ><ВзносыНаТравматизм><Сумма>1000.00</Сумма></ВзносыНаТравматизм></ЕФС-1></ЭДСФР>\n";
        QFile file(s.path);
        if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
            std::abort();
        return s;
    }();
    return sample;
}

void BM_Bytes(benchmark::State &state)
{
    Sample &s = TheSample();
    for (auto _ : state) {
        QFile file(s.path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read");
        benchmark::DoNotOptimize(file.readAll());
    }
}
BENCHMARK(BM_Bytes)->Unit(benchmark::kMillisecond);

void BM_Read(benchmark::State &state)
{
    Sample &s = TheSample();
    for (auto _ : state) {
        const importer::ReadResult read = importer::ReadWorkBookFile(s.path);
        if (!read.ok() || read.book.persons.size() != size_t(kPeople))
            state.SkipWithError("not read");
    }
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

void BM_Plan(benchmark::State &state)
{
    Sample &s = TheSample();
    for (auto _ : state) {
        const importer::ImportPlan plan(importer::ReadWorkBookFile(s.path).book, *s.dm);
        benchmark::DoNotOptimize(plan.persons.data());
    }
}
BENCHMARK(BM_Plan)->Unit(benchmark::kMillisecond);

void BM_Preview(benchmark::State &state)
{
    Sample &s = TheSample();
    for (auto _ : state) {
        TfImport preview(importer::ImportPlan(importer::ReadWorkBookFile(s.path).book, *s.dm), s.path);
        preview.show();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunAndPrintRatios(argc, argv, { { "BM_Bytes", "BM_Read" }, { "BM_Bytes", "BM_Preview" } });
}
