#include "store/uDM.h"

#include "store/columns.h"
#include "store/storeError.h"
#include "store/tableWalk.h"

#include "core/serviceLength.h"
#include "platform/clock.h"
#include "platform/locale.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace store {

namespace {

FieldDef Def(const QString &name, FieldType type, int size = 0)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    return def;
}

FieldDef Calc(const QString &name, int size)
{
    FieldDef def = Def(name, FieldType::String, size);
    def.calculated = true;
    return def;
}

// The first character of a name part, or nothing when the part is blank.
QString Initial(const QString &part)
{
    // Blank means nothing above U+0020: a no-break space is a character here.
    if (std::none_of(part.begin(), part.end(), [](QChar c) { return c.unicode() > 0x20; }))
        return {};
    return u" "_s + part.front() + u"."_s;
}

} // namespace

QString ShortName(const QString &last, const QString &first, const QString &middle)
{
    return last + Initial(first) + Initial(middle);
}

Tdm::Tdm()
    : fFiles(Emp, Exp)
    , Emp(u"Emp"_s)
    , Exp(u"Exp"_s)
    , Tmp(u"Tmp"_s)
    , DS_EMP(Emp)
    , DS_EXP(Exp)
{
    // The names as the data files store them, letter case included; the
    // program looks them up through store/columns.h.
    FieldDef empId = Def(u"ID"_s, FieldType::AutoInc);
    empId.readOnlyAttr = true;
    Emp.addField(empId);
    Emp.addField(Def(u"FName"_s, FieldType::String, 50));
    Emp.addField(Def(u"LName"_s, FieldType::String, 50));
    Emp.addField(Def(u"MName"_s, FieldType::String, 50));
    Emp.addField(Calc(u"FIO"_s, 50));
    Emp.addIndexDef({ u"FIO"_s, u"LNAME;FNAME;MNAME;"_s });
    // The periods follow the employee's identifier on every move.
    Emp.setCompactFields({ col::Id.toString() });
    Emp.setOnCalcFields([this](Table &t) { EmpCalcFields(t); });
    Emp.setAfterScroll([this](Table &t) { EmpAfterScroll(t); });

    FieldDef expId = empId;
    expId.readOnly = true;
    Exp.addField(expId);
    Exp.addField(Def(u"Emp_ID"_s, FieldType::Integer));
    Exp.addField(Def(u"PLACE"_s, FieldType::String, 100));
    Exp.addField(Def(u"DATEBEG"_s, FieldType::Date));
    Exp.addField(Def(u"DATEEND"_s, FieldType::Date));
    for (const QString &flag : { u"TST"_s, u"NST"_s, u"STS"_s, u"CHK"_s })
        Exp.addField(Def(flag, FieldType::Boolean));
    Exp.addField(Calc(u"CTST"_s, 2));
    Exp.addField(Calc(u"CNST"_s, 2));
    Exp.addField(Calc(u"CSTS"_s, 2));
    Exp.addField(Calc(u"CCHK"_s, 1));
    Exp.addIndexDef({ u"EMP_ID"_s, u"EMP_ID;DATEBEG;"_s });
    // What the summary reads of each period, in the order of PeriodCell.
    Exp.setCompactFields({ col::Id.toString(), col::DateBeg.toString(), col::DateEnd.toString(),
        col::Chk.toString(), col::Tst.toString(), col::Sts.toString(), col::Nst.toString() });
    Exp.setOnCalcFields([this](Table &t) { ExpCalcFields(t); });
}

Tdm::~Tdm()
{
    // A run that ends without the window's close still writes its files.
    if (fFiles.state() == DataFiles::State::Open)
        CloseDB();
}

void Tdm::EmpCalcFields(Table &dataSet)
{
    dataSet.fieldByName(col::Fio).setAsString(ShortName(dataSet.fieldByName(col::LName).asString(),
        dataSet.fieldByName(col::FName).asString(), dataSet.fieldByName(col::MName).asString()));
}

void Tdm::ExpCalcFields(Table &dataSet)
{
    static const std::pair<QStringView, QStringView> pairs[] = {
        { col::Tst, col::CTst },
        { col::Nst, col::CNst },
        { col::Sts, col::CSts },
    };
    for (const auto &[flag, text] : pairs) {
        const Field &f = dataSet.fieldByName(flag);
        dataSet.fieldByName(text).setAsString(!f.isNull() && f.asBoolean() ? u"Да"_s : QString());
    }
}

void Tdm::EmpDel()
{
    if (Emp.fieldByName(col::Id).isNull())
        return;
    ChangeUnit unit(*this);
    Field &expId = Exp.fieldByName(col::Id);
    while (!expId.isNull()) {
        Exp.del();
        Exp.first();
    }
    Emp.del();
}

void Tdm::ExpSelAll(bool f)
{
    if (Exp.fieldByName(col::Id).isNull())
        return;
    ChangeUnit unit(*this);
    // One repaint for the whole walk; the walk ends where it began.
    TableWalk walk(Exp);
    for (Exp.first(); !Exp.eof(); Exp.next()) {
        Exp.edit();
        Exp.fieldByName(col::Chk).setAsBoolean(f);
        Exp.post();
    }
}

void Tdm::EmpAfterScroll(Table &)
{
    if (fOutItog)
        fOutItog();
}

void Tdm::ClearItog(TExpItog &itog) const
{
    itog.TST.clear();
    itog.STS.clear();
    itog.NST.clear();
}

namespace {

// The compact fields of a period, in the order the data module names them.
enum PeriodCell { CellId, CellBeg, CellEnd, CellChk, CellTst, CellSts, CellNst };

// The marked periods of each kind, on refDay.
struct KindLists {
    std::vector<core::TRExp> tst, sts, nst;
    void reserve(size_t n)
    {
        tst.reserve(n);
        sts.reserve(n);
        nst.reserve(n);
    }
    void add(bool inTst, bool inSts, bool inNst, const core::TRExp &period)
    {
        if (inTst)
            tst.push_back(period);
        if (inSts)
            sts.push_back(period);
        if (inNst)
            nst.push_back(period);
    }
};

// The summary's lists read by walking the period table; false when there
// is no current period.
bool ReadItogLists(Table &Exp, qint32 refDay, KindLists &lists)
{
    // A pending insert or edit, or a value the compact cells do not hold:
    // the period table is walked field by field.
    Field &id = Exp.fieldByName(col::Id);
    if (id.isNull())
        return false;
    // The walk moves the current row; the period list must not follow it.
    TableWalk walk(Exp);
    Field &chk = Exp.fieldByName(col::Chk);
    Field &dateBeg = Exp.fieldByName(col::DateBeg);
    Field &dateEnd = Exp.fieldByName(col::DateEnd);
    Field &tst = Exp.fieldByName(col::Tst);
    Field &sts = Exp.fieldByName(col::Sts);
    Field &nst = Exp.fieldByName(col::Nst);
    Exp.first();
    lists.reserve(size_t(Exp.recordCount()));
    for (; !Exp.eof(); Exp.next()) {
        if (!chk.asBoolean())
            continue;
        const core::TRExp period { platform::WholeDay(dateBeg.asDateTime()),
            dateEnd.isNull() ? refDay : std::min(platform::WholeDay(dateEnd.asDateTime()), refDay) };
        lists.add(tst.asBoolean(), sts.asBoolean(), nst.asBoolean(), period);
    }
    return true;
}

} // namespace

TExpItog Tdm::ExpItog(double vdt)
{
    TExpItog itog;
    ClearItog(itog);
    const qint32 refDay = vdt != 0 ? platform::WholeDay(vdt) : platform::Today();
    KindLists lists;
    try {
        // The periods' cells where the table keeps them together: nothing
        // moves, and nothing reaches into the row versions.
        if (Exp.compactView(fPeriodCells)) {
            const Table::CompactRows &c = fPeriodCells;
            const auto null = [&](size_t row, PeriodCell k) { return (c.nulls[row] >> k & 1) != 0; };
            const auto value = [&](size_t row, PeriodCell k) { return c.values[row * c.fields + k]; };
            const auto flag = [&](size_t row, PeriodCell k) { return !null(row, k) && value(row, k) != 0; };
            if (c.current < 0 || null(size_t(c.current), CellId))
                return itog;
            lists.reserve(c.nulls.size());
            for (size_t row = 0; row < c.nulls.size(); ++row) {
                if (!flag(row, CellChk))
                    continue;
                const qint32 begin = null(row, CellBeg) ? platform::WholeDay(0) : value(row, CellBeg);
                const qint32 end = null(row, CellEnd) ? refDay : std::min(value(row, CellEnd), refDay);
                lists.add(flag(row, CellTst), flag(row, CellSts), flag(row, CellNst), { begin, end });
            }
        } else if (!ReadItogLists(Exp, refDay, lists)) {
            return itog;
        }
        itog.TST = QString::fromStdString(core::SumPeriods(lists.tst));
        itog.STS = QString::fromStdString(core::SumPeriods(lists.sts));
        itog.NST = QString::fromStdString(core::SumPeriods(lists.nst));
    } catch (...) {
        // A failed calculation shows no result rather than a partial one.
        ClearItog(itog);
    }
    return itog;
}

void Tdm::pOutItog(double dt, TextPane &meExp)
{
    meExp.clear();
    meExp.addLine(
        u"Итоги по стажу на "_s + platform::FormatShortDate(platform::DateFromDay(platform::WholeDay(dt))));
    if (Emp.fieldByName(col::Id).isNull())
        return;
    meExp.addLine(Emp.fieldByName(col::LName).asString() + u" "_s + Emp.fieldByName(col::FName).asString()
        + u" "_s + Emp.fieldByName(col::MName).asString());
    const TExpItog itog = ExpItog(dt);
    for (const QString &line : ItogLines(itog))
        meExp.addLine(line);
}

QStringList Tdm::ItogLines(const TExpItog &itog)
{
    return { u"Итого:"_s, u"  Трудовой, общий стаж - "_s + itog.TST,
        u"  Страховой, дающий право на льготы стаж - "_s + itog.STS, u"  Непрерывный стаж - "_s + itog.NST };
}

QString Tdm::WrYears(qint32 n) const
{
    return QString::fromStdString(core::WrYears(n));
}

QString Tdm::WrMonths(qint32 n) const
{
    return QString::fromStdString(core::WrMonths(n));
}

QString Tdm::WrDays(qint32 n) const
{
    return QString::fromStdString(core::WrDays(n));
}

// The data module's side of the start and the close: the tables opened in
// their order with their sorting and link, the one-time carry-over of the
// legacy period file; the data files themselves are DataFiles' work.

namespace {

const QString kLegacyPeriodsFile = u"Experience.xml"_s;

// The columns carried over from the legacy period file, in copy order.
const QStringView kLegacyColumns[]
    = { col::EmpId, col::Place, col::DateBeg, col::DateEnd, col::Tst, col::Nst, col::Sts };

} // namespace

bool Tdm::OpenDB()
{
    fLastError = Guarded([this] { OpenTables(); });
    if (fLastError.isEmpty())
        return true;
    fFiles.Abandon();
    // The legacy table forgets its file too: nothing may write it.
    Tmp.setFileName(QString());
    Guarded([this] {
        if (Tmp.active())
            Tmp.close();
    });
    return false;
}

bool Tdm::OpenReadOnly()
{
    fLastError = Guarded([this] {
        fFiles.OpenReadOnly({
            [this](const DataFiles::Load &load) { OpenEmployees(load); },
            [this](const DataFiles::Load &load) { OpenPeriods(load); },
        });
    });
    if (fLastError.isEmpty())
        return true;
    fFiles.Abandon();
    return false;
}

void Tdm::OpenTables()
{
    const DataFiles::Opened opened = fFiles.Open({
        [this](const DataFiles::Load &load) { OpenEmployees(load); },
        [this](const DataFiles::Load &load) {
            OpenPeriods(load);
            // A damaged or hand-edited pair of files must not let a new employee
            // inherit periods that point at an identifier never given out.
            Emp.raiseCounter(Exp.largestInteger(col::EmpId) + 1);
        },
    });
    if (opened.periodFileNew) {
        ChangeUnit unit(*this);
        MigrateLegacyPeriods(Path() + kLegacyPeriodsFile);
    }
    Emp.raiseCounter(Exp.largestInteger(col::EmpId) + 1);
}

bool Tdm::CloseDB()
{
    fCloseFailure = fFiles.Close();
    return !fCloseFailure.failed();
}

void Tdm::OpenLinked(const std::function<void(Table &)> &open)
{
    OpenEmployees(open);
    OpenPeriods(open);
}

// Index and link are set before the rows come in, so that each table is
// ordered once, as it opens.
void Tdm::OpenEmployees(const std::function<void(Table &)> &open)
{
    Emp.setIndexName(col::Fio.toString());
    open(Emp);
}

void Tdm::OpenPeriods(const std::function<void(Table &)> &open)
{
    Exp.setMasterSource(&DS_EMP, col::Id.toString());
    Exp.setIndexName(col::EmpId.toString());
    open(Exp);
}

void Tdm::MigrateLegacyPeriods(const QString &legacyPath)
{
    if (!QFileInfo::exists(legacyPath))
        return;
    Tmp.loadFromFile(legacyPath);
    // Without a file name neither the close below nor the end of the
    // program can ever write the legacy file.
    Tmp.setFileName(QString());

    for (Tmp.first(); !Tmp.eof(); Tmp.next()) {
        Exp.insert();
        // EMP_ID first, so the legacy owner replaces the one the link filled in.
        for (QStringView column : kLegacyColumns)
            Exp.fieldByName(column).setValue(Tmp.fieldByName(column).value());
        Exp.post();
    }
    Tmp.close();
}

} // namespace store
