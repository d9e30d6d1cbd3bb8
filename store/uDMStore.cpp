// The data module's side of the start and the close: the tables opened in
// their order with their sorting and link, the one-time carry-over of the
// legacy period file; the data files themselves are DataFiles' work.

#include "store/storeError.h"
#include "store/uDM.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace store {

namespace {

const QString kLegacyPeriodsFile = u"Experience.xml"_s;

// The columns carried over from the legacy period file, in copy order.
const QStringView kLegacyColumns[] = { u"EMP_ID", u"PLACE", u"DATEBEG", u"DATEEND", u"TST", u"NST", u"STS" };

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

void Tdm::OpenTables()
{
    const DataFiles::Opened opened = fFiles.Open({
        [this](const DataFiles::Load &load) { OpenEmployees(load); },
        [this](const DataFiles::Load &load) {
            OpenPeriods(load);
            // A damaged or hand-edited pair of files must not let a new employee
            // inherit periods that point at an identifier never given out.
            Emp.raiseCounter(Exp.largestInteger(u"Emp_ID") + 1);
        },
    });
    if (opened.periodFileNew) {
        ChangeUnit unit(*this);
        MigrateLegacyPeriods(Path() + kLegacyPeriodsFile);
    }
    Emp.raiseCounter(Exp.largestInteger(u"Emp_ID") + 1);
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
    Emp.setIndexName(u"FIO"_s);
    open(Emp);
}

void Tdm::OpenPeriods(const std::function<void(Table &)> &open)
{
    Exp.setMasterSource(&DS_EMP, u"ID"_s);
    Exp.setIndexName(u"EMP_ID"_s);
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
