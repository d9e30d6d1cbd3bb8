#pragma once

// The table's private state, shared by table.cpp and field.cpp only.

#include "store/rowStore.h"
#include "store/table.h"

#include <QCollatorSortKey>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <unordered_map>

namespace store {

// A logical record: the visible version of a row, followed across edits so
// that bookmarks and the current position survive them.
struct RecInfo {
    quint32 row = 0; // row number of the visible version
    bool alive = false;
    // The active index's key, kept beside the record so that comparisons
    // do not reach into the row: null marks, and numbers and dates of the
    // first two key fields (a detail's link and its order within it). The
    // collation sort keys of text fields are kept apart (Impl::textKeys),
    // so that a table ordered by numbers pays nothing for them.
    quint32 nullMask = 0;
    std::array<qint64, 2> scalars {};
};

// Where a value stands against the first key field, for finding the rows of
// one master value by binary search.
struct KeyProbe {
    const PacketValue *value = nullptr;
    const QCollatorSortKey *key = nullptr;
    int side = -1; // -1: before the equal rows, +1: after them
};

struct Table::Impl {
    explicit Impl(Table &table, QString tableName);

    // Orders record numbers by the active index, then by record number,
    // so equal keys keep the order in which the records were created.
    struct RecLess {
        const Impl *d;
        using is_transparent = void;
        bool operator()(quint32 a, quint32 b) const;
        bool operator()(quint32 a, const KeyProbe &p) const;
        bool operator()(const KeyProbe &p, quint32 a) const;
    };
    using Order = std::set<quint32, RecLess>;

    struct ActiveKey {
        std::vector<int> cols; // storage columns, in key order
        std::vector<int> textSlot; // index into RecInfo::keys, -1 for non-text
        std::vector<bool> scalar; // held in RecInfo::scalars
        int textCount = 0;
    };

    Table &q;
    QString name;

    // Definition.
    std::vector<std::unique_ptr<Field>> fields; // stored first, then calculated
    bool persistent = false; // fields were defined by the program
    std::vector<int> definedSize; // per field, as defined
    std::vector<int> fieldCol; // per field: storage column, -1 for calculated
    std::vector<int> calcSlot; // per field: calculated slot, -1 for stored
    int calcCount = 0;
    std::vector<IndexDef> indexDefs;
    std::function<void(Table &)> onCalcFields;
    std::function<void(Table &)> afterScroll;

    // Stored data.
    State state = State::Inactive;
    std::vector<PacketColumn> columns;
    std::vector<ColumnKind> kinds;
    int autoIncCol = -1;
    // Every stored row version; row number n is index n - 1.
    RowStore rows;
    // Values of the current row's version, each decoded when first read;
    // versions never change their values, so the row number is the key.
    mutable quint32 cachedRow = 0;
    mutable std::vector<PacketValue> cachedValues;
    mutable std::vector<bool> cachedDecoded;
    std::vector<ChangeLogEntry> log;
    qint64 counter = 1;
    std::vector<PacketParam> params;
    std::vector<PacketParamElement> paramElements;
    bool changed = false;
    QString fileName;
    std::function<void(Table &)> afterChange;

    // What the journal has of this table: the stored rows and log entries
    // up to the mark, and which of those rows changed state since.
    quint32 markRows = 0;
    quint32 markLog = 0;
    std::vector<quint32> touchedRows;
    void touch(quint32 row)
    {
        if (row <= markRows)
            touchedRows.push_back(row);
    }

    // Records and the active index.
    std::vector<RecInfo> recs; // recs[0] is unused: 0 means "no record"
    // Per record, one sort key per text field of the active key; empty
    // when the key has none.
    std::vector<std::vector<QCollatorSortKey>> textKeys;
    QString indexName;
    ActiveKey key;
    platform::Collation collation;
    // Every record in key order. A table ordered by slices (below) builds
    // it only when something walks the whole table: the detail it serves
    // never does, and a tree of every period costs its opening a third.
    mutable Order order;
    mutable bool orderBuilt = true;
    const Order &fullOrder() const;
    // With a number or date as the first key field (a detail's link field),
    // the records of each of its values in key order, so that following the
    // master is one hash look-up and a short contiguous list.
    // A slice of a usual size lies in its hash node itself: one memory
    // read fewer for every move of the master.
    using Slice = QVarLengthArray<quint32, 12>;
    std::unordered_map<qint64, Slice> slices;
    bool useSlices() const { return !key.cols.empty() && key.scalar[0]; }
    qint64 sliceKey(quint32 rec) const;
    // Every record in key order, without building the whole order when
    // it is not built: the slices in key order, one after another.
    template <class F> void forEachInOrder(F &&f) const
    {
        if (orderBuilt) {
            for (const quint32 r : order)
                f(r);
            return;
        }
        std::vector<qint64> values;
        values.reserve(slices.size());
        for (const auto &[value, slice] : slices)
            values.push_back(value);
        std::sort(values.begin(), values.end()); // the null slice's key is the least
        for (const qint64 value : values) {
            for (const quint32 r : slices.at(value))
                f(r);
        }
    }
    void indexInsert(quint32 rec);
    void indexErase(quint32 rec);
    void indexClear();

    // The view.
    Table *master = nullptr;
    QString masterFields;
    std::vector<Table *> details;
    PacketValue masterValue;
    QString masterField; // the first of masterFields, resolved once
    std::vector<quint32> view; // built on demand from `order`
    bool viewValid = false;
    quint32 cur = 0;
    int curPosHint = -1; // where cur stood in `view` when last looked up
    bool atEof = true;
    bool atBof = true;

    // Pending insert or edit.
    std::vector<PacketValue> buffer;
    bool modified = false;
    quint32 editRec = 0;

    // Calculated fields and rows drawn through withRecord.
    std::vector<PacketValue> calcBuf;
    int calcDepth = 0;
    const std::vector<PacketValue> *overrideRow = nullptr;

    // Views.
    std::vector<TableObserver *> observers;
    int disabled = 0;

    // Helpers.
    void requireActive() const;
    void requireInactive() const;
    // One value of the current row, decoded once.
    const PacketValue &currentCell(int col) const;
    // One value of a record's visible version.
    PacketValue valueOf(quint32 rec, int col) const { return rows.value(recs[rec].row - 1, size_t(col)); }
    // The row that field reads see, when it is not the current stored row:
    // a pending insert or edit, or a row drawn through withRecord.
    const std::vector<PacketValue> *activeValues() const;
    bool hasActiveRow() const { return activeValues() || (state == State::Browse && cur != 0); }
    const PacketValue *read(const Field &f);
    void checkWritable(const Field &f) const;
    PacketValue &writeSlot(const Field &f);
    bool computeCalc();

    int compareKey(size_t k, quint32 a, quint32 b) const;
    int compareProbe(quint32 a, const KeyProbe &p) const;
    bool filtered() const;
    std::optional<QCollatorSortKey> masterSortKey() const;
    bool inView(quint32 rec) const;
    void ensureView();
    int posOf(quint32 rec);
    int currentPos();
    // Equal texts of one rebuild share one sort key: first names and
    // patronymics repeat, and a key costs a trip through the collator.
    using SortKeyCache = std::unordered_map<std::string_view, QCollatorSortKey>;
    void computeKeys(quint32 rec, SortKeyCache *cache = nullptr);
    ActiveKey resolveIndex(const QString &indexName);
    // With `regroup` (a table just loaded, its records numbered in row
    // order), the records are numbered again in key order first, so that
    // the records of one slice lie side by side in `recs` and `compact`.
    void rebuildOrder(bool regroup = false);
    void regroupRecords(std::vector<quint32> &alive);

    // The compact fields (Table::setCompactFields): their names, their
    // storage columns once open, and per record a line of `compactStride`
    // cells: one per field, then the flags (bit k: field k is null; the
    // top bit: a value is not a 32-bit number, day or truth value).
    QStringList compactNames;
    std::vector<size_t> compactCols;
    size_t compactStride = 0;
    std::vector<qint32> compact;
    static constexpr quint32 kNotCompact = 0x80000000u;
    void storeCompact(quint32 rec);
    // The current row's value of a compact column, as the row holds it;
    // nothing when it is not kept compactly.
    std::optional<PacketValue> compactCurrent(size_t col) const;
    PacketValue currentValue(const Field &f) const;

    bool notifying() const { return disabled == 0 && !observers.empty(); }
    template <class F> void notify(F &&f)
    {
        if (disabled > 0)
            return;
        const std::vector<TableObserver *> copy = observers;
        for (TableObserver *o : copy)
            f(*o);
    }
    void runAfterScroll();
    void changedAfter();
    void notifyDetails(bool force);
    void followMaster(bool force);
    void scrolled();
    void moveToFirst();
    void checkBrowseMode();
    void discardPending();
    void opened();
    void clearData();
    void rebuildFieldMaps();
};

} // namespace store
