#pragma once

#include "platform/locale.h"
#include "store/field.h"
#include "store/journal.h"
#include "store/packet.h"
#include "store/packetWriter.h"
#include "store/rowStore.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace store {

class Table;

// An index from its definition; fields are "A;B;C;" resolved ignoring case.
struct IndexDef {
    QString name;
    QString fields;
};

// The views of a table (grids, detail tables) follow it through these calls.
class TableObserver {
public:
    virtual ~TableObserver() = default;
    // The current row moved (also after the view changed).
    virtual void currentChanged(Table &) { }
    // The values of one row of the view changed.
    virtual void rowChanged(Table &, int /*viewRow*/) { }
    virtual void rowsInserted(Table &, int /*first*/, int /*last*/) { }
    virtual void rowsRemoved(Table &, int /*first*/, int /*last*/) { }
    // An edit moved a row from one place of the view to another.
    virtual void rowMoved(Table &table, int from, int to)
    {
        rowsRemoved(table, from, from);
        rowsInserted(table, to, to);
    }
    // The whole view changed: opened, closed, loaded, re-filtered, or
    // display updates resumed after a suspension.
    virtual void reset(Table &) { }
};

// Binds views and a detail table to a table.
class DataSource {
public:
    explicit DataSource(Table &table)
        : m_table(table)
    {
    }
    Table &dataSet() const { return m_table; }

private:
    Table &m_table;
};

// An in-memory table with row versions, a change log, indexes and an
// optional master/detail link. Navigation, counts, bookmarks and locate
// work within the current view (for a detail table: the master's rows).
// Errors are thrown as StoreError with the program's message texts.
class Table {
public:
    enum class State { Inactive, Browse, Insert, Edit };
    using Bookmark = qint64;

    explicit Table(QString name);
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    const QString &name() const;

    // Definition, before the table is opened.
    Field &addField(const FieldDef &def);
    void addIndexDef(const IndexDef &def);
    void setOnCalcFields(std::function<void(Table &)> handler);
    // Fields whose numbers, days and truth values every record also keeps
    // in one compact array, the records of one master value side by side
    // once the table is loaded: a walk that reads only them over a view
    // (a summary of the current employee's periods) then never reaches
    // into the stored row versions, which years of edits scatter through
    // the store. Set before the table is opened; at most 31 fields.
    void setCompactFields(const QStringList &names);
    void setAfterScroll(std::function<void(Table &)> handler);

    int fieldCount() const;
    Field &field(int index);
    // Case-insensitive; throws "Field '%s' not found".
    Field &fieldByName(QStringView name);
    Field *findField(QStringView name);

    // Lifecycle.
    State state() const;
    bool active() const;
    // Opens the table empty, from its definition, with the counter at 1.
    void createDataSet();
    // Closes the table first (save-on-close rule), then reads the whole
    // file, matches it against the definition and opens it.
    void loadFromFile(const QString &path);
    // Takes the packet's rows over; pass an rvalue to spare a copy.
    void loadFromPacket(Packet packet);
    // The same for a packet whose rows the reader packed apart.
    void loadPacked(Packet packet, RowStore rows);
    Packet toPacket() const;
    // The stored data where it lies, valid until the table changes.
    PacketView view() const;
    // The data file's bytes, written straight from the table's storage.
    QByteArray toBytes() const;
    // The same bytes streamed into an opened file as they are made (see
    // StreamPacket): for a save that must know the file's bytes before
    // the old file is replaced, but need not hold them all at once.
    platform::FileError writeTo(platform::DurableFileWriter &file, const PieceObserver &seen = {}) const;
    void saveToFile(const QString &path) const;
    void setFileName(const QString &path);
    const QString &fileName() const;
    // Discards a pending insert or edit; with a file name, writes the file
    // when the table changed since it was loaded or created, or when the
    // file does not exist; then closes.
    void close();
    // Any posted insert, effective edit or delete since load or create.
    bool changed() const;
    // Makes the next close write the file, as after a change.
    void markChanged();

    // Runs after every posted insert, effective edit and delete.
    void setAfterChange(std::function<void(Table &)> handler);
    // What the table gained since the last markJournaled (or since it was
    // opened): new row versions, state bits of older ones, log entries and
    // the counter.
    TableDelta pendingDelta() const;
    void markJournaled();

    // The largest value of an integer field over every stored row version,
    // deleted and superseded ones included; 0 when there is none.
    qint64 largestInteger(QStringView fieldName) const;
    // Makes the next identifier at least atLeast.
    void raiseCounter(qint64 atLeast);
    // A field of the pending insert or edit was written (the detail link's
    // own filling of the link field does not count).
    bool modified() const;
    // Writes stored values (one per storage column, as a version holds
    // them) into the pending insert or edit, every column but the
    // identifier: a step back to an earlier version brings back the very
    // bytes it stored, whatever the code page makes of them.
    void setStoredValues(const std::vector<PacketValue> &values);
    // The storage column of a field; -1 for a calculated or unknown one.
    int storedColumn(QStringView fieldName) const;

    // Editing. A pending insert is not part of the view (counts, rows
    // drawn through withRecord) until it is posted; field reads see it.
    // Moving, inserting again or a master move first ends a pending insert
    // or edit: posted when a field was written, cancelled otherwise.
    void insert();
    // Throws on an empty view.
    void edit();
    // Views hear rowsInserted (insert), rowChanged or rowsRemoved and
    // rowsInserted (an edit that moved the row), then currentChanged.
    void post();
    void cancel();
    // The following row becomes current, the preceding one after the last.
    void del();

    // Navigation within the view.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    // Position of the current row in the view, -1 when the view is empty.
    int recNo() const;
    void setRecNo(int viewRow);
    // Exact match, the value converted as a field write would convert it.
    bool locate(QStringView fieldName, const QVariant &value);
    // A bookmark follows its record across edits; going to a bookmark of a
    // deleted row or one outside the view throws "Record not found".
    Bookmark bookmark() const;
    void gotoBookmark(Bookmark bookmark);

    // Suspend/resume the notifications to the views; nests. Resuming the
    // last suspension sends one reset to every view.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // Indexes and the master/detail link. The detail's view holds the rows
    // whose first key field of the active index equals the master's field;
    // without an active index it holds every row.
    void setIndexName(const QString &name);
    const QString &indexName() const;
    void setMasterSource(DataSource *master, const QString &masterFields);

    // Views.
    void addObserver(TableObserver *observer);
    void removeObserver(TableObserver *observer);
    // Runs fn with the row at viewRow as the active record for field reads
    // (calculated fields included), without moving the current row and
    // without notifications. Grids use it to draw rows.
    void withRecord(int viewRow, const std::function<void()> &fn);
    // Runs fn for every record of the table, in the active index's order
    // and whatever the master's row, each as the active record the way
    // withRecord draws one: reports read every employee's periods so. fn
    // must not change the table.
    void withEveryRecord(const std::function<void()> &fn);

    // The compact fields of every row of the view, in view order: row i's
    // value of field k (in the order they were named) is
    // values[i * fields + k], null where bit k of nulls[i] is set; `current`
    // is the current row's place among them, -1 without one. Nothing moves
    // and no view hears a word.
    struct CompactRows {
        size_t fields = 0;
        std::vector<qint32> values;
        std::vector<quint32> nulls;
        int current = -1;
    };
    // False, leaving `out` undefined, when the table is not browsing or a
    // value is not a number, day or truth value that 32 bits hold: the
    // caller reads the fields then.
    bool compactView(CompactRows &out);

private:
    friend class Field;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace store
