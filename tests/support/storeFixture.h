#pragma once

// The data module with employees and periods as the tests need them.

#include "store/uDM.h"

#include <QString>

#include <optional>

namespace testsupport {

// A period as a test writes it; what is left empty stays null in the row.
// By default a counted period with no kind of service ticked.
struct Period {
    QString place = QStringLiteral("Завод");
    std::optional<qint32> begin {};
    std::optional<qint32> end {};
    std::optional<bool> tst = false;
    std::optional<bool> sts = false;
    std::optional<bool> nst = false;
    std::optional<bool> chk = true;
};

// Posts a new employee, who becomes the current one; a name part not given
// stays null. Returns the employee's ID.
qint32 AddEmployee(store::Tdm &dm, const QString &last, const std::optional<QString> &first = {},
    const std::optional<QString> &middle = {});
// Posts a period of the current employee. Returns the period's ID.
qint32 AddPeriod(store::Tdm &dm, const Period &period);

// The data module with both tables open, empty and linked by the store's own
// routine, as at a first start without data files.
struct OpenStore {
    OpenStore();
    qint32 addEmployee(const QString &last, const std::optional<QString> &first = {},
        const std::optional<QString> &middle = {})
    {
        return AddEmployee(dm, last, first, middle);
    }
    qint32 addPeriod(const Period &period) { return AddPeriod(dm, period); }

    store::Tdm dm;
};

} // namespace testsupport
