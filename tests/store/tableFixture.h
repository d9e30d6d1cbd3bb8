#pragma once

#include "store/table.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

#include <QString>
#include <QStringList>

// What the store's tests share beyond the common store fixture.
namespace tablefixture {

using testsupport::Day;
using testsupport::OpenStore;
using testsupport::Period;

// One field of every row of the view, in view order, read through withRecord.
inline QStringList Column(store::Table &t, QStringView field)
{
    QStringList out;
    for (int i = 0; i < t.recordCount(); ++i)
        t.withRecord(i, [&] { out << t.fieldByName(field).asString(); });
    return out;
}

// What a view hears from its table.
struct Recorder : store::TableObserver {
    QStringList events;
    void currentChanged(store::Table &) override { events << QStringLiteral("current"); }
    void rowChanged(store::Table &, int row) override { events << QStringLiteral("changed %1").arg(row); }
    void rowsInserted(store::Table &, int first, int last) override
    {
        events << QStringLiteral("inserted %1-%2").arg(first).arg(last);
    }
    void rowsRemoved(store::Table &, int first, int last) override
    {
        events << QStringLiteral("removed %1-%2").arg(first).arg(last);
    }
    void reset(store::Table &) override { events << QStringLiteral("reset"); }
};

} // namespace tablefixture
