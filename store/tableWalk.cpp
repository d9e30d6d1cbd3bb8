#include "store/tableWalk.h"

#include "store/columns.h"

namespace store {

TableWalk::TableWalk(Table &table)
    : m_table(table)
{
    if (m_table.recordCount() > 0)
        m_bookmark = m_table.bookmark();
    m_table.disableControls();
}

TableWalk::~TableWalk()
{
    try {
        if (m_table.state() == Table::State::Insert || m_table.state() == Table::State::Edit)
            m_table.cancel();
        if (m_bookmark)
            m_table.gotoBookmark(*m_bookmark);
    } catch (...) {
        // The row may have gone (a walk that deleted it): staying is all
        // that is left, and the views must be resumed all the same.
    }
    m_table.enableControls();
}

double LatestDateEnd(Table &periods)
{
    TableWalk walk(periods);
    Field &id = periods.fieldByName(col::Id);
    Field &dateEnd = periods.fieldByName(col::DateEnd);
    double latest = 0;
    for (periods.first(); !periods.eof(); periods.next()) {
        if (!id.isNull() && !dateEnd.isNull() && dateEnd.asDateTime() > latest)
            latest = dateEnd.asDateTime();
    }
    return latest;
}

} // namespace store
