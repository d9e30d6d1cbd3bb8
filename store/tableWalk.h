#pragma once

#include "store/table.h"

#include <optional>

namespace store {

// Walks a table and comes back. While it lives the table's views hear
// nothing; on every exit, an exception's included, a pending insert or edit
// is cancelled, the row that was current is current again, and the views
// are resumed with one reset.
class TableWalk {
public:
    explicit TableWalk(Table &table);
    ~TableWalk();
    TableWalk(const TableWalk &) = delete;
    TableWalk &operator=(const TableWalk &) = delete;

private:
    Table &m_table;
    std::optional<Table::Bookmark> m_bookmark;
};

// The latest dismissal date (DATEEND) among the rows of the table's view, as
// a date-time; 0 when no row has one. The current row stays where it was.
double LatestDateEnd(Table &periods);

} // namespace store
