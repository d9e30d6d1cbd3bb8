#pragma once

// Data for the benchmarks that need a real data folder.

#include "store/packetReader.h"
#include "store/uDM.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>

using namespace Qt::StringLiterals;

// Writes into dir/BASE the files of `periods` period row versions of
// periods/10 employees.
inline void WriteStore(const QString &dir, int periods)
{
    {
        store::Tdm dm;
        dm.Emp.createDataSet();
        dm.Emp.setIndexName(u"FIO"_s);
        dm.Exp.createDataSet();
        dm.Exp.setMasterSource(&dm.DS_EMP, u"ID"_s);
        dm.Exp.setIndexName(u"EMP_ID"_s);
        const qint32 start = qint32(QDate(1899, 12, 30).daysTo(QDate(1980, 1, 1)));
        for (int e = 0; e < periods / 10; ++e) {
            dm.Emp.insert();
            dm.Emp.fieldByName(u"LName").setAsString(u"Работник%1"_s.arg(e));
            dm.Emp.fieldByName(u"FName").setAsString(u"Имя"_s);
            dm.Emp.post();
            for (int p = 0; p < 10; ++p) {
                dm.Exp.insert();
                dm.Exp.fieldByName(u"PLACE").setAsString(u"Предприятие № %1"_s.arg(p));
                dm.Exp.fieldByName(u"DATEBEG").setAsDateTime(start + p * 400);
                dm.Exp.fieldByName(u"TST").setAsBoolean(true);
                dm.Exp.post();
            }
        }
        QDir().mkpath(dir + u"/BASE"_s);
        for (auto [table, name] :
            { std::pair { &dm.Emp, u"Employees.xml"_s }, { &dm.Exp, u"Experience_v2.xml"_s } }) {
            QFile f(dir + u"/BASE/"_s + name);
            f.open(QIODevice::WriteOnly);
            f.write(table->toBytes());
        }
    }
}

// A temporary program folder with such a store.
struct Folder {
    QTemporaryDir dir;
    explicit Folder(int periods) { WriteStore(dir.path(), periods); }
};
