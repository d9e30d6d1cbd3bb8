/*
 * Posts employees and periods through the data module's Emp and Exp tables field by field, and
 * opens those tables empty for each fixture.
 */
#include "support/storeFixture.h"

#include "support/openTables.h"

namespace testsupport {

// A name part left unset stays null; the ID is read back from the posted row.
qint32 AddEmployee(store::Tdm &dm, const QString &last, const std::optional<QString> &first,
    const std::optional<QString> &middle)
{
    dm.Emp.insert();
    dm.Emp.fieldByName(u"LName").setAsString(last);
    if (first)
        dm.Emp.fieldByName(u"FName").setAsString(*first);
    if (middle)
        dm.Emp.fieldByName(u"MName").setAsString(*middle);
    dm.Emp.post();
    return dm.Emp.fieldByName(u"ID").asInteger();
}

qint32 AddPeriod(store::Tdm &dm, const Period &period)
{
    store::Table &t = dm.Exp;
    t.insert();
    t.fieldByName(u"PLACE").setAsString(period.place);
    if (period.begin)
        t.fieldByName(u"DATEBEG").setAsDateTime(*period.begin);
    if (period.end)
        t.fieldByName(u"DATEEND").setAsDateTime(*period.end);
    // A flag without a value is skipped and stays null, so Period's defaults write false and true
    // explicitly.
    const std::pair<QStringView, std::optional<bool>> flags[] = {
        { u"TST", period.tst },
        { u"STS", period.sts },
        { u"NST", period.nst },
        { u"CHK", period.chk },
    };
    for (const auto &[name, value] : flags) {
        if (value)
            t.fieldByName(name).setAsBoolean(*value);
    }
    t.post();
    return t.fieldByName(u"ID").asInteger();
}

// The tables are opened in the body, once dm is constructed.
OpenStore::OpenStore()
{
    OpenTables(dm);
}

} // namespace testsupport
