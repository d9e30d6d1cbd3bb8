#pragma once

#include "store/uDM.h"

namespace testsupport {

// Opens the data module's tables empty, ordered and linked by the store's own
// routine, as at a first start without data files.
inline void OpenTables(store::Tdm &dm)
{
    dm.OpenLinked([](store::Table &table) { table.createDataSet(); });
}

} // namespace testsupport
