#pragma once

#include "widgets/dbGrid.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

namespace store {
class Field;
class Table;
} // namespace store

namespace widgets {

// The rows of a table's current view, one column per grid column. It keeps
// its own row count so that the count changes exactly between the begin and
// end calls of each notification.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(QObject *parent = nullptr);

    store::Table *table = nullptr;
    QList<GridColumn> columns;
    std::vector<store::Field *> fields; // per column, null when not found
    std::vector<store::Field *> checkFields; // per column, null when none

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    bool hasRow(int row) const;
    // Runs fn with the row as the table's active record; a failing read
    // leaves the cell as fn left it rather than breaking the painting.
    void withRow(int row, const std::function<void()> &fn) const;

    // The table's notifications, passed on as the model's.
    void resetRows();
    void addRows(int first, int last);
    void dropRows(int first, int last);
    void moveRow(int from, int to);
    void changeRow(int row);

private:
    store::Field *checkFieldOf(int column) const;
    // The table changes before it tells the model. Between the model's
    // "about to" and its own count's change, the model's rows are still the
    // old ones: this maps them to where the table has them now (-1: gone).
    int tableRow(int row) const;
    enum class Change { None, Insert, Remove, Move };
    Change m_change = Change::None;
    int m_first = 0; // Insert, Remove: first row; Move: old place
    int m_count = 0; // Insert, Remove: how many; Move: new place

    int m_rows = 0;
};

} // namespace widgets
