/*
 * Presents the rows of a store::Table as a flat Qt table model whose columns come from GridColumn
 * entries, reading each cell by making its row the table's active record through withRow. The
 * table changes first and is then reported through resetRows, addRows, dropRows, moveRow or
 * changeRow, which become Qt's begin and end notifications. During a begin call the model still
 * counts the old rows, so m_change, m_first and m_count hold the pending change and tableRow maps
 * old rows to the table's current ones. fields and checkFields are rebuilt only in resetRows, so
 * it must run after columns or table change.
 */
#include "widgets/gridModel.h"

#include "store/table.h"

namespace widgets {

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns.size());
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A check column is checkable for assistive technology; the grid itself
    // never changes a value.
    if (checkFieldOf(index.column()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const GridColumn &column = columns.at(index.column());
    // The font depends only on the column, so it is answered before any record is read.
    if (role == Qt::FontRole && column.font)
        return *column.font;
    // Maps the model's row to the table's; -1 means the row is already removed, which hasRow
    // rejects, so the cell shows empty.
    const int row = tableRow(index.row());
    if (role == Qt::CheckStateRole) {
        store::Field *flag = checkFieldOf(index.column());
        if (!flag || !hasRow(row))
            return {};
        // A null mark counts as not set.
        bool checked = false;
        withRow(row, [&] { checked = flag->asBoolean(); });
        return checked ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole)
        return {};
    store::Field *field = fields.at(static_cast<size_t>(index.column()));
    if (!field || !hasRow(row))
        return {};
    QString text;
    withRow(row, [&] { text = field->displayText(); });
    return text;
}

store::Field *GridModel::checkFieldOf(int column) const
{
    return column >= 0 && static_cast<size_t>(column) < checkFields.size()
        ? checkFields[static_cast<size_t>(column)]
        : nullptr;
}

int GridModel::tableRow(int row) const
{
    switch (m_change) {
    case Change::None:
        return row;
    case Change::Insert:
        // Example: with 2 rows inserted at 3, old row 3 is now table row 5.
        return row < m_first ? row : row + m_count;
    case Change::Remove:
        if (row < m_first)
            return row;
        return row < m_first + m_count ? -1 : row - m_count;
    // Example: a move from 2 to 5 makes old row 2 table row 5, old row 3 becomes 2, old row 5
    // becomes 4, and old row 6 stays 6.
    case Change::Move: {
        if (row == m_first)
            return m_count;
        const int without = row < m_first ? row : row - 1;
        return without < m_count ? without : without + 1;
    }
    }
    return row;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The row indicator shows no numbers.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columns.at(section).titleAlignment);
    return {};
}

bool GridModel::hasRow(int row) const
{
    return table && table->active() && row >= 0 && row < table->recordCount();
}

void GridModel::withRow(int row, const std::function<void()> &fn) const
{
    try {
        table->withRecord(row, fn);
    } catch (...) {
    }
}

void GridModel::resetRows()
{
    beginResetModel();
    fields.clear();
    checkFields.clear();
    for (const GridColumn &column : columns) {
        fields.push_back(table ? table->findField(column.fieldName) : nullptr);
        checkFields.push_back(
            table && !column.checkField.isEmpty() ? table->findField(column.checkField) : nullptr);
    }
    // An inactive or missing table shows no rows.
    m_rows = table && table->active() ? table->recordCount() : 0;
    endResetModel();
}

void GridModel::addRows(int first, int last)
{
    // A range Qt could not accept is reported as a full reset; first may equal m_rows, which
    // appends.
    if (first < 0 || last < first || first > m_rows)
        return resetRows();
    // Set before beginInsertRows so views reading during the about-to signal get rows mapped to
    // the table; cleared right after, because m_rows then counts the new rows, which match the
    // table one to one.
    m_change = Change::Insert;
    m_first = first;
    m_count = last - first + 1;
    beginInsertRows({}, first, last);
    m_change = Change::None;
    m_rows += m_count;
    endInsertRows();
}

void GridModel::dropRows(int first, int last)
{
    if (first < 0 || last < first || last >= m_rows)
        return resetRows();
    m_change = Change::Remove;
    m_first = first;
    m_count = last - first + 1;
    beginRemoveRows({}, first, last);
    m_change = Change::None;
    m_rows -= m_count;
    endRemoveRows();
}

void GridModel::moveRow(int from, int to)
{
    if (from < 0 || from >= m_rows || to < 0 || to >= m_rows)
        return resetRows();
    if (from == to)
        return changeRow(to);
    m_change = Change::Move;
    m_first = from;
    m_count = to;
    // Qt counts the destination before the move: past the row itself when
    // it moves down.
    const bool moving = beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_change = Change::None;
    // Only a move Qt accepted may be ended; the moved row is then repainted in its new place.
    if (moving)
        endMoveRows();
    changeRow(to);
}

void GridModel::changeRow(int row)
{
    if (row >= 0 && row < m_rows && !columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, static_cast<int>(columns.size()) - 1));
}

} // namespace widgets
