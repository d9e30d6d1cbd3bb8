#pragma once

// Every kind of command that changes the tables, as the window runs it, and
// the store they act on.

#include "store/startup.h"
#include "store/uDM.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// Starts the program in dir and leaves in its BASE a store every command has
// something to act on: Иванова (1) with no periods, Петров (2) with an
// unmarked and a marked period.
inline void SeedForCommands(const QString &dir)
{
    store::Tdm dm;
    ASSERT_TRUE(store::StartStore(dm, dir).ok());
    AddEmployee(dm, QStringLiteral("Иванова"), QStringLiteral("Анна"), QStringLiteral("Сергеевна"));
    AddEmployee(dm, QStringLiteral("Петров"), QStringLiteral("Анна"), QStringLiteral("Сергеевна"));
    ASSERT_TRUE(dm.Emp.locate(u"ID", 2));
    // Labour and insurance service; the continuous kind and the mark stay empty.
    AddPeriod(
        dm, { QStringLiteral("Завод \"Прогресс\""), Day(1990, 3, 1), Day(1999, 12, 31), true, true, {}, {} });
    AddPeriod(dm, { QStringLiteral("НИИ"), Day(2000, 1, 10), {}, true, true, {}, {} });
    dm.Exp.edit();
    dm.Exp.fieldByName(u"CHK").setAsBoolean(true);
    dm.Exp.post();
    ASSERT_TRUE(dm.CloseDB());
}

struct Command {
    const char *name;
    std::function<void(store::Tdm &)> run;
};

inline const Command kCommands[] = {
    { "AddEmployee",
        [](store::Tdm &dm) {
            AddEmployee(dm, QStringLiteral("Новикова"), QStringLiteral("Анна"), QStringLiteral("Сергеевна"));
        } },
    { "AddPeriod",
        [](store::Tdm &dm) {
            dm.Emp.locate(u"ID", 1);
            AddPeriod(dm, { QStringLiteral("Школа № 5"), Day(2015, 9, 1), {}, true, true, {}, {} });
        } },
    { "CopyPeriod",
        [](store::Tdm &dm) {
            dm.Emp.locate(u"ID", 2);
            const QVariant place = dm.Exp.fieldByName(u"PLACE").value();
            const QVariant begin = dm.Exp.fieldByName(u"DATEBEG").value();
            dm.Exp.insert();
            dm.Exp.fieldByName(u"PLACE").setValue(place);
            dm.Exp.fieldByName(u"DATEBEG").setValue(begin);
            dm.Exp.post();
        } },
    { "EditEmployee",
        [](store::Tdm &dm) {
            dm.Emp.locate(u"ID", 1);
            dm.Emp.edit();
            dm.Emp.fieldByName(u"LName").setAsString(QStringLiteral("Иванова-Петрова"));
            dm.Emp.post();
        } },
    { "DeletePeriod",
        [](store::Tdm &dm) {
            dm.Emp.locate(u"ID", 2);
            dm.Exp.del();
        } },
    { "DeleteEmployeeWithPeriods",
        [](store::Tdm &dm) {
            dm.Emp.locate(u"ID", 2);
            dm.EmpDel();
        } },
    { "Space",
        [](store::Tdm &dm) {
            dm.Emp.locate(u"ID", 2);
            dm.Exp.last();
            dm.Exp.edit();
            dm.Exp.fieldByName(u"CHK").setAsBoolean(!dm.Exp.fieldByName(u"CHK").asBoolean());
            dm.Exp.post();
        } },
    { "SelectAll",
        [](store::Tdm &dm) {
            dm.Emp.locate(u"ID", 2);
            dm.ExpSelAll(true);
        } },
    { "UnselectAll",
        [](store::Tdm &dm) {
            dm.Emp.locate(u"ID", 2);
            dm.ExpSelAll(false);
        } },
};

} // namespace testsupport
