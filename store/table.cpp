/*
 * Keeps a table in memory over packet rows and gives access through a cursor in Browse, Edit or
 * Insert state. Rows live in an append-only RowStore with state flags and a change log. Each live
 * record (RecInfo) points at its current row: an edit appends a new row and marks the old one
 * superseded, and a delete only flags the row. The active index supplies key columns whose
 * precomputed null masks, scalars and collation keys drive RecLess, which orders either a lazily
 * built tree or, when slices are used, one sorted vector per first-key value. A master link
 * narrows the view to one first-key value, and observers and details hear of every move or change.
 */
#include "store/packetReader.h"
#include "store/packetWriter.h"
#include "store/storeError.h"
#include "store/tableImpl.h"

#include "platform/codePage.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace store {

namespace {

// Values of different variant alternatives order by alternative index. Integers and days compare
// numerically, booleans as 0 and 1, and bytes with QByteArray::compare. Any other alternative
// counts as equal.
int CompareScalars(const PacketValue &a, const PacketValue &b)
{
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1;
    if (const auto *x = std::get_if<qint64>(&a)) {
        const qint64 y = std::get<qint64>(b);
        return *x < y ? -1 : (*x > y ? 1 : 0);
    }
    if (const auto *x = std::get_if<bool>(&a))
        return int(*x) - int(std::get<bool>(b));
    if (const auto *x = std::get_if<PacketDate>(&a)) {
        const qint32 y = std::get<PacketDate>(b).day;
        return x->day < y ? -1 : (x->day > y ? 1 : 0);
    }
    if (const auto *x = std::get_if<QByteArray>(&a))
        return x->compare(std::get<QByteArray>(b));
    return 0;
}

// Type names for the matching of a loaded file against the definition.
QString TypeName(FieldType type)
{
    switch (type) {
    case FieldType::AutoInc:
        return u"AutoInc"_s;
    case FieldType::Integer:
        return u"Integer"_s;
    case FieldType::String:
        return u"String"_s;
    case FieldType::Date:
        return u"Date"_s;
    case FieldType::Boolean:
        return u"Boolean"_s;
    }
    return {};
}

// An AutoInc column reports AutoInc whatever its token, so it matches TypeName(FieldType::AutoInc)
// when a file is checked against a definition.
QString ColumnTypeName(const PacketColumn &c)
{
    return c.isAutoInc() ? u"AutoInc"_s : TypeNameOfToken(c.typeToken);
}

QString ColumnName(const PacketColumn &c)
{
    return QString::fromLatin1(c.fieldName.isEmpty() ? c.attrName : c.fieldName);
}

// AutoInc and Integer both use the i4 token, and only the Autoinc subtype tells them apart; only
// String carries a width, taken from def.size.
PacketColumn ColumnOf(const FieldDef &def)
{
    PacketColumn c;
    c.attrName = def.name.toLatin1();
    c.readOnly = def.readOnlyAttr;
    switch (def.type) {
    case FieldType::AutoInc:
        c.typeToken = "i4";
        c.subType = "Autoinc";
        break;
    case FieldType::Integer:
        c.typeToken = "i4";
        break;
    case FieldType::String:
        c.typeToken = "string";
        c.width = def.size;
        break;
    case FieldType::Date:
        c.typeToken = "date";
        break;
    case FieldType::Boolean:
        c.typeToken = "boolean";
        break;
    }
    return c;
}

// A field for a column of a file loaded into a table without a definition.
std::optional<FieldDef> DefOfColumn(const PacketColumn &c)
{
    // A Raw column gets no field at all, and a Text column with no width gets size 0.
    FieldDef def;
    def.name = ColumnName(c);
    def.readOnlyAttr = c.readOnly;
    switch (c.kind()) {
    case ColumnKind::Integer:
        def.type = c.isAutoInc() ? FieldType::AutoInc : FieldType::Integer;
        break;
    case ColumnKind::Boolean:
        def.type = FieldType::Boolean;
        break;
    case ColumnKind::Date:
        def.type = FieldType::Date;
        break;
    case ColumnKind::Text:
        def.type = FieldType::String;
        def.size = c.width.value_or(0);
        break;
    case ColumnKind::Raw:
        return std::nullopt;
    }
    return def;
}

RecInfo LiveRec(quint32 row)
{
    RecInfo rec;
    rec.row = row;
    rec.alive = true;
    return rec;
}

StoreError ClosedError()
{
    return StoreError(u"Cannot perform this operation on a closed dataset"_s);
}

} // namespace

// ---------------------------------------------------------------------------
// Impl helpers

Table::Impl::Impl(Table &table, QString tableName)
    : q(table)
    , name(std::move(tableName))
    , order(RecLess { this })
{
}

void Table::Impl::requireActive() const
{
    if (state == State::Inactive)
        throw ClosedError();
}

void Table::Impl::requireInactive() const
{
    if (state != State::Inactive)
        throw StoreError(u"Cannot perform this operation on an open dataset"_s);
}

// A row set by withRecord, withEveryRecord or locate takes precedence over the edit buffer. In
// Browse, null means the caller must read the stored row.
const std::vector<PacketValue> *Table::Impl::activeValues() const
{
    if (overrideRow)
        return overrideRow;
    switch (state) {
    case State::Insert:
    case State::Edit:
        return &buffer;
    case State::Browse:
    case State::Inactive:
        break;
    }
    return nullptr;
}

// Decodes lazily, one column at a time, and only for the current row. Reading columns 2 and 5 of
// the same row decodes each once, and moving to another row resets both caches. The reference
// returned stays valid until the row changes.
const PacketValue &Table::Impl::currentCell(int col) const
{
    const quint32 row = recs[cur].row;
    if (row != cachedRow) {
        cachedValues.assign(columns.size(), PacketValue {});
        cachedDecoded.assign(columns.size(), false);
        cachedRow = row;
    }
    if (!cachedDecoded[size_t(col)]) {
        cachedValues[size_t(col)] = rows.value(row - 1, size_t(col));
        cachedDecoded[size_t(col)] = true;
    }
    return cachedValues[size_t(col)];
}

bool Table::Impl::computeCalc()
{
    // Reading a calculated field from inside the handler must not run the handler again.
    if (calcDepth > 0)
        return true; // the handler reads what it has written so far
    if (!hasActiveRow())
        return false;
    // Reset before every run, so a calculated field the handler does not write reads as null.
    std::fill(calcBuf.begin(), calcBuf.end(), PacketValue {});
    if (onCalcFields) {
        ++calcDepth;
        struct Leave {
            int &depth;
            ~Leave() { --depth; }
        } leave { calcDepth };
        // The Leave guard lowers the depth even when the handler throws.
        onCalcFields(q);
    }
    return true;
}

// Calculated fields are read from calcBuf after the handler has run. Stored fields come from the
// override row or the edit buffer, then from the browse cursor. Null is returned when inactive, on
// an empty view, or for a field with no column.
const PacketValue *Table::Impl::read(const Field &f)
{
    const int slot = calcSlot[f.m_index];
    if (slot >= 0)
        return computeCalc() ? &calcBuf[slot] : nullptr;
    const int col = fieldCol[f.m_index];
    if (col < 0)
        return nullptr;
    if (const std::vector<PacketValue> *values = activeValues())
        return &(*values)[col];
    if (state == State::Browse && cur != 0)
        return &currentCell(col);
    return nullptr;
}

void Table::Impl::checkWritable(const Field &f) const
{
    if (f.readOnly())
        throw StoreError(u"Field '%1' cannot be modified"_s.arg(f.fieldName()));
    const bool editing = state == State::Insert || state == State::Edit;
    // The calc-fields handler may write the calculated fields, and only those.
    const bool allowed = calcSlot[f.m_index] >= 0 ? (editing || calcDepth > 0) : (editing && calcDepth == 0);
    if (!allowed)
        throw StoreError(u"Dataset not in edit or insert mode"_s);
}

PacketValue &Table::Impl::writeSlot(const Field &f)
{
    checkWritable(f);
    const int slot = calcSlot[f.m_index];
    if (slot >= 0)
        return calcBuf[slot];
    // Only writes to stored fields mark the buffer modified, which decides between post and cancel
    // in checkBrowseMode.
    modified = true;
    return buffer[fieldCol[f.m_index]];
}

PacketValue Table::Impl::currentValue(const Field &f) const
{
    const int col = fieldCol[f.m_index];
    if (state == State::Inactive || col < 0)
        return {};
    if (const std::vector<PacketValue> *values = activeValues())
        return (*values)[col];
    if (state == State::Browse && cur != 0)
        return currentCell(col);
    return {};
}

namespace {

// Integers as they are, booleans as 0 or 1, dates as their day number; text and bytes have no
// scalar.
std::optional<qint64> ScalarOf(const PacketValue &v)
{
    if (const auto *n = std::get_if<qint64>(&v))
        return *n;
    if (const auto *b = std::get_if<bool>(&v))
        return qint64(*b);
    if (const auto *date = std::get_if<PacketDate>(&v))
        return date->day;
    return std::nullopt;
}

// The tag a value of the column's kind is stored with.
RowStore::Tag NaturalTag(ColumnKind kind)
{
    // Text and Raw values are both stored as Bytes.
    switch (kind) {
    case ColumnKind::Integer:
        return RowStore::Integer;
    case ColumnKind::Boolean:
        return RowStore::Boolean;
    case ColumnKind::Date:
        return RowStore::Date;
    case ColumnKind::Text:
    case ColumnKind::Raw:
        break;
    }
    return RowStore::Bytes;
}

// The slice of records whose first key field is null; no 32-bit number or
// day reaches it.
constexpr qint64 kNullSlice = std::numeric_limits<qint64>::min();

int Compare(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

// Nulls sort first, using the null mask for the first 32 key fields. Then come collation keys for
// text, precomputed scalars for integer, boolean and date columns, and otherwise the decoded
// values. For example, null against 5 gives -1 and null against null gives 0.
int Table::Impl::compareKey(size_t k, quint32 a, quint32 b) const
{
    const RecInfo &ra = recs[a];
    const RecInfo &rb = recs[b];
    if (k < 32) {
        const bool na = ra.nullMask >> k & 1;
        const bool nb = rb.nullMask >> k & 1;
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
    }
    if (const int slot = key.textSlot[k]; slot >= 0)
        return textKeys[a][size_t(slot)].compare(textKeys[b][size_t(slot)]);
    if (k < ra.scalars.size() && key.scalar[k])
        return Compare(ra.scalars[k], rb.scalars[k]);
    const PacketValue va = valueOf(a, key.cols[k]);
    const PacketValue vb = valueOf(b, key.cols[k]);
    if (IsNull(va) || IsNull(vb))
        return IsNull(va) == IsNull(vb) ? 0 : (IsNull(va) ? -1 : 1);
    return CompareScalars(va, vb);
}

// Compares only the first key field, with the probe's value and, for text, the probe's collation
// key.
int Table::Impl::compareProbe(quint32 a, const KeyProbe &p) const
{
    const RecInfo &ra = recs[a];
    const bool na = ra.nullMask & 1;
    const bool np = IsNull(*p.value);
    if (na || np)
        return na == np ? 0 : (na ? -1 : 1);
    if (key.textSlot[0] >= 0 && p.key)
        return textKeys[a][size_t(key.textSlot[0])].compare(*p.key);
    if (key.scalar[0]) {
        if (const auto probe = ScalarOf(*p.value))
            return Compare(ra.scalars[0], *probe);
    }
    return CompareScalars(valueOf(a, key.cols[0]), *p.value);
}

// Ties fall back to the record number, so the order is strict, and records with equal keys stay in
// record-number order.
bool Table::Impl::RecLess::operator()(quint32 a, quint32 b) const
{
    for (size_t k = 0; k < d->key.cols.size(); ++k) {
        if (const int c = d->compareKey(k, a, b))
            return c < 0;
    }
    return a < b;
}

// The probe's side picks the bound. With side > 0, equal records count as less than the probe
// (upper bound); with side < 0 they count as greater (lower bound); with 0, only the key decides.
bool Table::Impl::RecLess::operator()(quint32 a, const KeyProbe &p) const
{
    const int c = d->compareProbe(a, p);
    return c < 0 || (c == 0 && p.side > 0);
}

bool Table::Impl::RecLess::operator()(const KeyProbe &p, quint32 a) const
{
    const int c = d->compareProbe(a, p);
    return c > 0 || (c == 0 && p.side < 0);
}

bool Table::Impl::filtered() const
{
    return master && !key.cols.empty();
}

// A sort key is available only when the first key field is text and the master's value holds
// bytes, which are decoded from the ANSI code page before collation.
std::optional<QCollatorSortKey> Table::Impl::masterSortKey() const
{
    if (key.textSlot[0] >= 0) {
        if (const auto *bytes = std::get_if<QByteArray>(&masterValue))
            return collation.sortKey(platform::FromAnsi(*bytes));
    }
    return std::nullopt;
}

bool Table::Impl::inView(quint32 rec) const
{
    // Record 0 is the empty sentinel and never lies in a view.
    if (rec == 0 || rec >= recs.size() || !recs[rec].alive)
        return false;
    if (!filtered())
        return true;
    const auto textKey = masterSortKey();
    return compareProbe(rec, KeyProbe { &masterValue, textKey ? &*textKey : nullptr, 0 }) == 0;
}

// Builds the view in one of three ways: with no filter, the whole order; with slices and a scalar
// or null master value, that value's slice; otherwise, the run of records equal to the master
// value in the tree, starting from one lower-bound search.
void Table::Impl::ensureView()
{
    if (viewValid)
        return;
    view.clear();
    if (!filtered()) {
        view.assign(fullOrder().begin(), fullOrder().end());
    } else if (const auto scalar = ScalarOf(masterValue); useSlices() && (scalar || IsNull(masterValue))) {
        const auto it = slices.find(scalar ? *scalar : kNullSlice);
        // With no slice for the value, the view stays empty.
        if (it != slices.end()) {
            view.assign(it->second.begin(), it->second.end());
            // The walk that follows reads these records and their rows:
            // ask for them all at once.
            for (const quint32 r : view)
                __builtin_prefetch(&recs[r]);
        }
    } else {
        // One search for the first row of the master's value; its rows follow.
        const auto textKey = masterSortKey();
        const KeyProbe probe { &masterValue, textKey ? &*textKey : nullptr, -1 };
        const Order &order = fullOrder();
        for (auto it = order.lower_bound(probe); it != order.end() && compareProbe(*it, probe) == 0; ++it)
            view.push_back(*it);
    }
    viewValid = true;
}

// The view is in RecLess order, so a binary search finds the record. The result is -1 when the
// record is dead or filtered out.
int Table::Impl::posOf(quint32 rec)
{
    if (!inView(rec))
        return -1;
    ensureView();
    const auto it = std::lower_bound(view.begin(), view.end(), rec, RecLess { this });
    return it != view.end() && *it == rec ? int(it - view.begin()) : -1;
}

// The hint avoids the search while walking: it is trusted only when the view still holds the
// current record at that position.
int Table::Impl::currentPos()
{
    ensureView();
    const auto hint = size_t(curPosHint);
    if (curPosHint < 0 || hint >= view.size() || view[hint] != cur)
        curPosHint = posOf(cur);
    return curPosHint;
}

// Fills in the record's null mask (first 32 key fields only), its text sort keys and its scalars
// from its current row. Every caller runs it again after the record's row changes.
void Table::Impl::computeKeys(quint32 rec, SortKeyCache *cache)
{
    RecInfo &info = recs[rec];
    info.nullMask = 0;
    std::vector<QCollatorSortKey> *keys = nullptr;
    if (key.textCount > 0) {
        // textKeys is indexed by record number and grows lazily up to recs.size().
        if (textKeys.size() < recs.size())
            textKeys.resize(recs.size());
        keys = &textKeys[rec];
        keys->clear();
        keys->reserve(size_t(key.textCount));
    }
    const size_t row = recs[rec].row - 1;
    for (size_t k = 0; k < key.cols.size(); ++k) {
        const auto col = size_t(key.cols[k]);
        const bool null = rows.isNull(row, col);
        if (null && k < 32)
            info.nullMask |= 1u << k;
        if (key.textSlot[k] >= 0) {
            // A null, or a value of another type, sorts as the empty text.
            const QByteArrayView bytes = rows.bytes(row, col);
            const auto sortKey = [&] { return collation.sortKey(platform::FromAnsi(bytes.toByteArray())); };
            // With a cache, identical texts share one collation key, which makes loading many
            // repeated names cheaper.
            if (!cache) {
                keys->push_back(sortKey());
                continue;
            }
            // The arena does not move while the keys are built.
            const std::string_view text(bytes.data(), size_t(bytes.size()));
            auto it = cache->find(text);
            if (it == cache->end())
                it = cache->emplace(text, sortKey()).first;
            keys->push_back(it->second);
        } else if (k < info.scalars.size() && key.scalar[k]) {
            // A null scalar is stored as 0; the null-mask bit is what keeps it apart from a real
            // 0.
            info.scalars[k] = null ? 0 : rows.scalar(row, col).value_or(0);
        }
    }
}

// An empty name yields no key columns, so RecLess orders by record number alone. Names match
// case-insensitively, and fields are separated by ';'. For example, LName;FName with two text
// columns gives text slots 0 and 1 and a textCount of 2.
Table::Impl::ActiveKey Table::Impl::resolveIndex(const QString &indexToUse)
{
    ActiveKey result;
    if (indexToUse.isEmpty())
        return result;
    const auto def = std::find_if(indexDefs.begin(), indexDefs.end(),
        [&](const IndexDef &d) { return d.name.compare(indexToUse, Qt::CaseInsensitive) == 0; });
    if (def == indexDefs.end())
        throw StoreError(u"Index '%1' not found"_s.arg(indexToUse));
    const QStringList names = def->fields.split(u';', Qt::SkipEmptyParts);
    for (const QString &n : names) {
        const QString trimmed = n.trimmed();
        Field *f = q.findField(trimmed);
        if (!f || fieldCol[f->m_index] < 0)
            throw StoreError(u"Field '%1' not found"_s.arg(trimmed));
        const int col = fieldCol[f->m_index];
        result.cols.push_back(col);
        result.textSlot.push_back(kinds[col] == ColumnKind::Text ? result.textCount++ : -1);
        const ColumnKind kind = kinds[col];
        result.scalar.push_back(
            kind == ColumnKind::Integer || kind == ColumnKind::Boolean || kind == ColumnKind::Date);
    }
    return result;
}

void Table::Impl::rebuildOrder(bool regroup)
{
    // The comparator reads the active key, so the tree is emptied before it changes.
    indexClear();
    viewValid = false;
    textKeys.clear();
    std::vector<quint32> alive;
    alive.reserve(recs.size());
    SortKeyCache cache;
    // Compact lines are rebuilt for every record, with dead records' lines left as zeros.
    compact.assign(recs.size() * compactStride, 0);
    for (quint32 r = 1; r < recs.size(); ++r) {
        if (recs[r].alive) {
            computeKeys(r, &cache);
            storeCompact(r);
            alive.push_back(r);
        }
    }
    // On the slice path the tree stays unbuilt (orderBuilt false) until fullOrder needs it.
    if (useSlices()) {
        // Grouped in record order; a slice is mostly in key order already.
        for (quint32 r : alive)
            slices[sliceKey(r)].push_back(r);
        for (auto &[value, slice] : slices) {
            if (!std::is_sorted(slice.begin(), slice.end(), RecLess { this }))
                std::sort(slice.begin(), slice.end(), RecLess { this });
        }
        // Every record alive (as just loaded): they are numbered again in
        // key order. Equal keys keep their order, as the numbers did.
        if (regroup && alive.size() + 1 == recs.size())
            regroupRecords(alive);
        orderBuilt = false;
        return;
    }
    // The records are sorted first, so each insert at end() appends to the tree in order.
    std::sort(alive.begin(), alive.end(), RecLess { this });
    for (quint32 r : alive)
        order.insert(order.end(), r);
}

// Renumbers records so that slices follow each other in ascending key order, with record 0 kept as
// the sentinel and text keys and compact lines moved along. For example, slices {5: [3, 1], 2:
// [2]} become records 2→1, 3→2, 1→3, and the slices are rewritten in place to {2: [1], 5: [2, 3]}.
void Table::Impl::regroupRecords(std::vector<quint32> &alive)
{
    std::vector<qint64> values;
    values.reserve(slices.size());
    for (const auto &[value, slice] : slices)
        values.push_back(value);
    std::sort(values.begin(), values.end());
    std::vector<RecInfo> regrouped;
    regrouped.reserve(recs.size());
    regrouped.push_back(recs[0]);
    std::vector<std::vector<QCollatorSortKey>> keys(textKeys.empty() ? 0 : recs.size());
    std::vector<qint32> lines(compact.size());
    for (const qint64 value : values) {
        for (quint32 &r : slices.at(value)) {
            const auto to = quint32(regrouped.size());
            regrouped.push_back(recs[r]);
            if (!keys.empty())
                keys[to] = std::move(textKeys[r]);
            std::copy_n(compact.begin() + ptrdiff_t(size_t(r) * compactStride), compactStride,
                lines.begin() + ptrdiff_t(size_t(to) * compactStride));
            r = to;
        }
    }
    recs = std::move(regrouped);
    textKeys = std::move(keys);
    compact = std::move(lines);
    for (size_t i = 0; i < alive.size(); ++i)
        alive[i] = quint32(i + 1);
}

// Gives the value from the record's compact line without decoding the row. This works only in
// Browse with no override row, for a compact column, and when the line is not flagged kNotCompact;
// bit k of the flags word means null.
std::optional<PacketValue> Table::Impl::compactCurrent(size_t col) const
{
    if (state != State::Browse || overrideRow || cur == 0)
        return std::nullopt;
    const auto k = size_t(std::find(compactCols.begin(), compactCols.end(), col) - compactCols.begin());
    if (k == compactCols.size())
        return std::nullopt;
    // Each line has compactStride ints: one per compact column, then the flags word. With 2
    // columns the stride is 3, and record 4 starts at offset 12.
    const qint32 *line = compact.data() + size_t(cur) * compactStride;
    const auto flags = quint32(line[compactCols.size()]);
    if (flags & kNotCompact)
        return std::nullopt;
    if (flags >> k & 1)
        return PacketValue {};
    switch (kinds[col]) {
    case ColumnKind::Integer:
        return PacketValue(qint64(line[k]));
    case ColumnKind::Boolean:
        return PacketValue(line[k] != 0);
    case ColumnKind::Date:
        return PacketValue(PacketDate { line[k] });
    case ColumnKind::Text:
    case ColumnKind::Raw:
        break;
    }
    return std::nullopt;
}

void Table::Impl::storeCompact(quint32 rec)
{
    if (compactStride == 0)
        return;
    if (compact.size() < recs.size() * compactStride)
        compact.resize(recs.size() * compactStride);
    qint32 *line = compact.data() + size_t(rec) * compactStride;
    const size_t row = recs[rec].row - 1;
    quint32 flags = 0;
    for (size_t k = 0; k < compactCols.size(); ++k) {
        line[k] = 0;
        // Any value that cannot be kept exactly flags the whole line kNotCompact, and readers then
        // fall back to the row store.
        switch (rows.tag(row, compactCols[k])) {
        case RowStore::Null:
            flags |= 1u << k;
            break;
        case RowStore::Integer:
        case RowStore::Boolean:
        case RowStore::Date:
            // Only the column's own kind of value, so that the cell alone
            // says what the stored value was.
            if (const qint64 v = rows.cell(row, compactCols[k]);
                rows.tag(row, compactCols[k]) == NaturalTag(kinds[compactCols[k]])
                && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
                line[k] = qint32(v);
            else
                flags |= kNotCompact;
            break;
        case RowStore::Bytes:
            flags |= kNotCompact;
            break;
        }
    }
    line[compactCols.size()] = qint32(flags);
}

// The tree is filled on first use, in the order forEachInOrder yields.
const Table::Impl::Order &Table::Impl::fullOrder() const
{
    if (!orderBuilt) {
        forEachInOrder([this](quint32 r) { order.insert(order.end(), r); });
        orderBuilt = true;
    }
    return order;
}

// Records with a null first key all go to the kNullSlice slice.
qint64 Table::Impl::sliceKey(quint32 rec) const
{
    return (recs[rec].nullMask & 1) ? kNullSlice : recs[rec].scalars[0];
}

// The tree is kept up to date only once it is built. Slices stay sorted by inserting at the upper
// bound.
void Table::Impl::indexInsert(quint32 rec)
{
    if (orderBuilt)
        order.insert(rec);
    if (useSlices()) {
        Slice &slice = slices[sliceKey(rec)];
        slice.insert(std::upper_bound(slice.begin(), slice.end(), rec, RecLess { this }), rec);
    }
}

void Table::Impl::indexErase(quint32 rec)
{
    if (orderBuilt)
        order.erase(rec);
    if (useSlices()) {
        // A slice left empty is erased, so that slices.find never returns an empty slice.
        const auto it = slices.find(sliceKey(rec));
        if (it != slices.end()) {
            it->second.removeAll(rec);
            if (it->second.empty())
                slices.erase(it);
        }
    }
}

void Table::Impl::indexClear()
{
    order.clear();
    // An empty tree counts as built, so later inserts go straight into it unless rebuildOrder
    // takes the slice path.
    orderBuilt = true;
    slices.clear();
}

void Table::Impl::runAfterScroll()
{
    if (afterScroll)
        afterScroll(q);
}

void Table::Impl::notifyDetails(bool force)
{
    // While controls are disabled, details are not told; enableControls tells them once at the
    // end.
    if (disabled > 0)
        return;
    // Walks a copy, so a detail that changes the list while following does not disturb the loop.
    const std::vector<Table *> copy = details;
    for (Table *t : copy)
        t->d->followMaster(force);
}

void Table::Impl::moveToFirst()
{
    // A detail's view is small and the walks that follow use it anyway.
    if (filtered()) {
        ensureView();
        cur = view.empty() ? 0 : view.front();
    } else {
        cur = fullOrder().empty() ? 0 : *fullOrder().begin();
    }
    // Position 0 is right for the first record; currentPos checks it against the view before using
    // it.
    curPosHint = 0;
    atBof = true;
    atEof = cur == 0;
}

void Table::Impl::followMaster(bool force)
{
    if (state == State::Inactive || !master)
        return;
    PacketValue value;
    // Only the first master field links the tables. A missing field leaves a null value.
    if (Field *f = master->findField(masterField)) {
        // The master's compact cell when it keeps one: no row version read.
        const int col = master->d->fieldCol[size_t(f->m_index)];
        const auto compactValue = col >= 0 ? master->d->compactCurrent(size_t(col)) : std::nullopt;
        value = compactValue ? *compactValue : master->d->currentValue(*f);
    }
    // An unchanged value keeps the view and cursor unless forced.
    if (!force && value == masterValue)
        return;
    // A pending edit is posted or cancelled before the filter changes under it.
    checkBrowseMode();
    masterValue = std::move(value);
    viewValid = false;
    moveToFirst();
    notify([&](TableObserver &o) { o.reset(q); });
    // Details follow first, so the after-scroll handler sees them in step.
    notifyDetails(false);
    runAfterScroll();
}

void Table::Impl::scrolled()
{
    notify([&](TableObserver &o) { o.currentChanged(q); });
    notifyDetails(false);
    runAfterScroll();
}

void Table::Impl::discardPending()
{
    state = State::Browse;
    buffer.clear();
    modified = false;
    editRec = 0;
}

void Table::Impl::checkBrowseMode()
{
    if (state != State::Insert && state != State::Edit)
        return;
    // Posts when a stored field was written; otherwise the pending row is dropped.
    if (modified)
        q.post();
    else
        q.cancel();
}

// Numbers the fields and gives each calculated field its own slot in calcBuf. Existing column
// mappings are kept and new fields start unmapped. definedSize records the defined widths, which
// loadPacked may narrow and clearData restores.
void Table::Impl::rebuildFieldMaps()
{
    calcSlot.assign(fields.size(), -1);
    calcCount = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i]->m_index = int(i);
        if (fields[i]->m_def.calculated)
            calcSlot[i] = calcCount++;
    }
    fieldCol.resize(fields.size(), -1);
    definedSize.resize(fields.size(), 0);
    for (size_t i = 0; i < fields.size(); ++i)
        definedSize[i] = fields[i]->m_def.size;
}

void Table::Impl::opened()
{
    // An index that cannot be resolved closes the table again, so a failed open leaves it
    // inactive.
    try {
        key = resolveIndex(indexName);
    } catch (...) {
        clearData();
        throw;
    }
    compactCols.clear();
    for (const QString &n : compactNames) {
        const Field *f = q.findField(n);
        const int col = f ? fieldCol[size_t(f->m_index)] : -1;
        // At most 31 compact columns, each with its own null bit in the flags word.
        if (col >= 0 && compactCols.size() < 31)
            compactCols.push_back(size_t(col));
    }
    compactStride = compactCols.empty() ? 0 : compactCols.size() + 1;
    state = State::Browse;
    // The journal marks start here, so pendingDelta counts only the changes made after the open.
    markRows = quint32(rows.size());
    markLog = quint32(log.size());
    touchedRows.clear();
    calcBuf.assign(calcCount, PacketValue {});
    // Records are renumbered on open, when all of them are alive.
    rebuildOrder(true);
    if (master) {
        masterValue = {};
        if (Field *f = master->findField(masterField))
            masterValue = master->d->currentValue(*f);
    }
    moveToFirst();
    notify([&](TableObserver &o) { o.reset(q); });
    notifyDetails(true);
    runAfterScroll();
}

void Table::Impl::clearData()
{
    state = State::Inactive;
    buffer.clear();
    modified = false;
    editRec = 0;
    columns.clear();
    kinds.clear();
    autoIncCol = -1;
    rows.clear();
    cachedRow = 0;
    cachedValues.clear();
    cachedDecoded.clear();
    log.clear();
    counter = 1;
    params.clear();
    paramElements.clear();
    changed = false;
    markRows = markLog = 0;
    touchedRows.clear();
    recs.assign(1, RecInfo {});
    textKeys.clear();
    compactCols.clear();
    compactStride = 0;
    compact.clear();
    indexClear();
    view.clear();
    viewValid = false;
    key = {};
    cur = 0;
    atEof = atBof = true;
    masterValue = {};
    // Fields added with addField survive close with their defined sizes and no column. Fields
    // taken from a loaded file are dropped with it.
    if (!persistent) {
        fields.clear();
        fieldCol.clear();
        calcSlot.clear();
        definedSize.clear();
        calcCount = 0;
    } else {
        for (size_t i = 0; i < fields.size(); ++i) {
            fields[i]->m_def.size = definedSize[i];
            if (calcSlot[i] < 0)
                fieldCol[i] = -1;
        }
    }
}

// ---------------------------------------------------------------------------
// Table

Table::Table(QString name)
    : d(std::make_unique<Impl>(*this, std::move(name)))
{
    // Record 0 is the sentinel for "no record", so real records start at 1.
    d->recs.assign(1, RecInfo {});
}

Table::~Table()
{
    // Observers and details are dropped first, so the close below tells none of them.
    d->observers.clear();
    if (d->master)
        std::erase(d->master->d->details, this);
    for (Table *t : d->details)
        t->d->master = nullptr;
    d->details.clear();
    // A table still open at the end is closed under the same save rule;
    // nobody is left to hear about a failure.
    try {
        close();
    } catch (...) {
    }
}

const QString &Table::name() const
{
    return d->name;
}

Field &Table::addField(const FieldDef &def)
{
    d->requireInactive();
    d->persistent = true;
    auto pos = d->fields.end();
    // Stored fields go before the first calculated field, keeping all stored fields ahead of the
    // calculated ones.
    if (!def.calculated) {
        pos = std::find_if(d->fields.begin(), d->fields.end(),
            [](const std::unique_ptr<Field> &f) { return f->m_def.calculated; });
    }
    const auto it = d->fields.insert(pos, std::unique_ptr<Field>(new Field(*this, def, 0)));
    Field &added = **it;
    // Gives the new field its real index; the 0 passed above is only temporary.
    d->rebuildFieldMaps();
    return added;
}

void Table::addIndexDef(const IndexDef &def)
{
    d->indexDefs.push_back(def);
}

void Table::setOnCalcFields(std::function<void(Table &)> handler)
{
    d->onCalcFields = std::move(handler);
}

void Table::setCompactFields(const QStringList &names)
{
    d->requireInactive();
    d->compactNames = names;
}

void Table::setAfterScroll(std::function<void(Table &)> handler)
{
    d->afterScroll = std::move(handler);
}

int Table::fieldCount() const
{
    return int(d->fields.size());
}

Field &Table::field(int index)
{
    return *d->fields.at(size_t(index));
}

Field &Table::fieldByName(QStringView name)
{
    if (Field *f = findField(name))
        return *f;
    throw StoreError(u"Field '%1' not found"_s.arg(name));
}

Field *Table::findField(QStringView name)
{
    for (const auto &f : d->fields) {
        if (name.compare(f->m_def.name, Qt::CaseInsensitive) == 0)
            return f.get();
    }
    return nullptr;
}

Table::State Table::state() const
{
    return d->state;
}

bool Table::active() const
{
    return d->state != State::Inactive;
}

void Table::createDataSet()
{
    close();
    for (size_t i = 0; i < d->fields.size(); ++i) {
        Field &f = *d->fields[i];
        if (f.m_def.calculated)
            continue;
        // Columns follow the stored fields in order, and the first AutoInc field becomes the
        // counter column.
        d->fieldCol[i] = int(d->columns.size());
        d->columns.push_back(ColumnOf(f.m_def));
        d->kinds.push_back(d->columns.back().kind());
        if (f.m_def.type == FieldType::AutoInc && d->autoIncCol < 0)
            d->autoIncCol = d->fieldCol[i];
    }
    d->rows.reset(d->columns.size());
    d->counter = 1;
    d->opened();
}

void Table::loadFromFile(const QString &path)
{
    close();
    loadFromPacket(ReadPacketFile(path));
}

void Table::loadFromPacket(Packet packet)
{
    close();
    // The packet's rows are packed one by one, each freed as soon as it is
    // in: the file's data are never held twice over.
    RowStore rows;
    rows.reset(packet.columns.size());
    rows.reserve(packet.rows.size());
    for (PacketRow &pr : packet.rows) {
        // Moved into a local that ends with the iteration, so each packet row is freed as soon as
        // it is packed.
        const PacketRow row = std::move(pr);
        rows.append(row.state, row.values);
    }
    packet.rows = {};
    loadPacked(std::move(packet), std::move(rows));
}

void Table::loadPacked(Packet packet, RowStore rows)
{
    close();
    // Match the file against the definition before anything changes, so a
    // file that does not fit leaves the table closed.
    std::vector<int> cols(d->fields.size(), -1);
    std::vector<int> sizes = d->definedSize;
    std::vector<FieldDef> dynamicDefs;
    std::vector<int> dynamicCols;
    if (d->persistent) {
        for (size_t i = 0; i < d->fields.size(); ++i) {
            const FieldDef &def = d->fields[i]->m_def;
            if (def.calculated)
                continue;
            const auto c
                = std::find_if(packet.columns.begin(), packet.columns.end(), [&](const PacketColumn &pc) {
                      return ColumnName(pc).compare(def.name, Qt::CaseInsensitive) == 0;
                  });
            // Each stored field needs a column with the same name, matched case-insensitively, and
            // the same type name. Otherwise the load throws before any state changes, leaving the
            // table closed.
            if (c == packet.columns.end())
                throw StoreError(u"Field '%1' not found"_s.arg(def.name));
            const QString expected = TypeName(def.type);
            const QString actual = ColumnTypeName(*c);
            if (expected != actual) {
                throw StoreError(u"Type mismatch for field '%1', expecting: %2 actual: %3"_s.arg(
                    def.name, expected, actual));
            }
            // A narrower positive file width wins: a field defined as 100 wide with a column of
            // width 40 gets size 40.
            if (def.type == FieldType::String && c->width && *c->width > 0 && *c->width < sizes[i])
                sizes[i] = *c->width;
            cols[i] = int(c - packet.columns.begin());
        }
    } else {
        for (size_t c = 0; c < packet.columns.size(); ++c) {
            if (auto def = DefOfColumn(packet.columns[c])) {
                dynamicDefs.push_back(std::move(*def));
                dynamicCols.push_back(int(c));
            }
        }
    }

    // Without a definition, the fields are rebuilt from the file's columns, and Raw columns are
    // skipped.
    if (!d->persistent) {
        d->fields.clear();
        for (const FieldDef &def : dynamicDefs)
            d->fields.push_back(std::unique_ptr<Field>(new Field(*this, def, 0)));
        d->rebuildFieldMaps();
        cols = dynamicCols;
        sizes = d->definedSize;
    }
    for (size_t i = 0; i < d->fields.size(); ++i) {
        d->fieldCol[i] = d->calcSlot[i] >= 0 ? -1 : cols[i];
        d->fields[i]->m_def.size = sizes[i];
    }

    d->columns = packet.columns;
    for (size_t c = 0; c < d->columns.size(); ++c) {
        d->kinds.push_back(d->columns[c].kind());
        if (d->autoIncCol < 0 && d->columns[c].isAutoInc())
            d->autoIncCol = int(c);
    }
    // 32-bit columns hold 32-bit values: a larger one is damage, and taking
    // it would hand out or compare identifiers the file cannot hold.
    std::vector<size_t> int32Cols;
    for (size_t c = 0; c < d->columns.size(); ++c) {
        const auto token = CanonicalTypeToken(d->columns[c].typeToken);
        if (token && *token == "i4")
            int32Cols.push_back(c);
    }
    // The row store must have exactly one value per column; otherwise the load is undone.
    if (rows.columns() != d->columns.size()) {
        d->clearData();
        throw StoreError(
            u"The rows have %1 values for %2 columns"_s.arg(rows.columns()).arg(d->columns.size()));
    }
    qint64 largestId = 0;
    // One record per live row at most: sized once, not grown by doubling.
    d->recs.reserve(rows.size() + 1);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c : int32Cols) {
            const qint64 v = rows.cell(r, c);
            if (rows.tag(r, c) == RowStore::Integer
                && (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())) {
                const QByteArray name = d->columns[c].attrName;
                d->clearData();
                throw StoreError(u"Value %1 of field '%2' is outside the 32-bit range"_s.arg(v).arg(
                    QLatin1StringView(name)));
            }
        }
        // The largest identifier is taken over every row, including superseded and deleted ones.
        if (d->autoIncCol >= 0 && rows.tag(r, size_t(d->autoIncCol)) == RowStore::Integer)
            largestId = std::max(largestId, rows.cell(r, size_t(d->autoIncCol)));
        // Only rows that are not superseded, deleted or unused get a record. Rows are numbered
        // from 1, so row index r becomes row r + 1.
        if ((rows.state(r) & (RowSuperseded | RowDeleted | RowUnused)) == 0)
            d->recs.push_back(LiveRec(quint32(r + 1)));
    }
    d->rows = std::move(rows);
    d->log = std::move(packet.changeLog);
    // A counter at or below an identifier already given would hand it out twice.
    d->counter = std::max(packet.autoIncValue.value_or(1), largestId + 1);
    d->params = packet.params;
    d->paramElements = packet.paramElements;
    // Text keys collate by the file's locale when the packet names one.
    if (const auto lcid = packet.lcid())
        d->collation = platform::Collation(platform::LocaleFromLcid(*lcid));
    d->opened();
}

Packet Table::toPacket() const
{
    const PacketView v = view();
    std::vector<PacketRow> rows;
    rows.reserve(d->rows.size());
    // Copies every row, superseded and deleted ones included, with its state.
    for (size_t i = 0; i < d->rows.size(); ++i)
        rows.push_back(d->rows.packetRow(i));
    return Packet { std::vector(v.columns.begin(), v.columns.end()), std::move(rows),
        std::vector(v.changeLog.begin(), v.changeLog.end()), v.autoIncValue,
        std::vector(v.params.begin(), v.params.end()),
        std::vector(v.paramElements.begin(), v.paramElements.end()) };
}

PacketView Table::view() const
{
    // The view refers to the live row store and is only as current as the table.
    d->requireActive();
    PacketView v;
    v.columns = d->columns;
    v.store = &d->rows;
    v.changeLog = d->log;
    if (d->autoIncCol >= 0)
        v.autoIncValue = d->counter;
    v.params = d->params;
    v.paramElements = d->paramElements;
    return v;
}

QByteArray Table::toBytes() const
{
    return WritePacket(view());
}

platform::FileError Table::writeTo(platform::DurableFileWriter &file, const PieceObserver &seen) const
{
    return StreamPacket(view(), file, seen);
}

void Table::saveToFile(const QString &path) const
{
    WritePacketFile(path, view());
}

void Table::setFileName(const QString &path)
{
    d->fileName = path;
}

const QString &Table::fileName() const
{
    return d->fileName;
}

void Table::close()
{
    if (d->state == State::Inactive)
        return;
    // Only posted rows are saved: a pending insert or edit is dropped.
    d->discardPending();
    // A file is written when a name is set and either something changed or no file exists yet.
    if (!d->fileName.isEmpty() && (d->changed || !QFileInfo::exists(d->fileName)))
        WritePacketFile(d->fileName, view());
    d->clearData();
    d->notify([&](TableObserver &o) { o.reset(*this); });
    d->notifyDetails(true);
}

bool Table::changed() const
{
    return d->changed;
}

void Table::markChanged()
{
    d->changed = true;
}

void Table::setAfterChange(std::function<void(Table &)> handler)
{
    d->afterChange = std::move(handler);
}

void Table::Impl::changedAfter()
{
    if (afterChange)
        afterChange(q);
}

// Collects everything since the last mark: rows appended after markRows, the current states of
// older rows touched since then (sorted, without duplicates, numbered from 1), log entries after
// markLog, and the counter.
TableDelta Table::pendingDelta() const
{
    TableDelta delta;
    delta.baseRows = d->markRows;
    delta.baseLog = d->markLog;
    std::vector<quint32> touched = d->touchedRows;
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (quint32 row : touched)
        delta.states.emplace_back(row, d->rows.state(row - 1));
    for (size_t i = d->markRows; i < d->rows.size(); ++i)
        delta.rows.push_back(d->rows.packetRow(i));
    delta.log.assign(d->log.begin() + d->markLog, d->log.end());
    delta.counter = d->counter;
    return delta;
}

void Table::markJournaled()
{
    // After this, pendingDelta starts over from the present rows and log.
    d->markRows = quint32(d->rows.size());
    d->markLog = quint32(d->log.size());
    d->touchedRows.clear();
}

// Scans every stored row, including superseded and deleted ones. The result is 0 for a missing or
// calculated field, or when no positive integer is found.
qint64 Table::largestInteger(QStringView fieldName) const
{
    const Field *f = const_cast<Table *>(this)->findField(fieldName);
    if (!f || d->fieldCol[size_t(f->m_index)] < 0)
        return 0;
    const auto col = size_t(d->fieldCol[size_t(f->m_index)]);
    qint64 largest = 0;
    for (size_t row = 0; row < d->rows.size(); ++row) {
        if (d->rows.tag(row, col) == RowStore::Integer)
            largest = std::max(largest, d->rows.cell(row, col));
    }
    return largest;
}

void Table::raiseCounter(qint64 atLeast)
{
    d->counter = std::max(d->counter, atLeast);
}

bool Table::modified() const
{
    return (d->state == State::Insert || d->state == State::Edit) && d->modified;
}

void Table::setStoredValues(const std::vector<PacketValue> &values)
{
    d->requireActive();
    if (d->state != State::Insert && d->state != State::Edit)
        throw StoreError(u"Dataset not in edit or insert mode"_s);
    if (values.size() != d->columns.size())
        throw StoreError(u"Field count mismatch"_s);
    // Values go by column index, and the AutoInc column keeps its value, which post assigns.
    for (size_t c = 0; c < values.size(); ++c) {
        if (int(c) != d->autoIncCol)
            d->buffer[c] = values[c];
    }
    d->modified = true;
}

int Table::storedColumn(QStringView fieldName) const
{
    const Field *f = const_cast<Table *>(this)->findField(fieldName);
    return f ? d->fieldCol[size_t(f->m_index)] : -1;
}

void Table::insert()
{
    d->requireActive();
    d->checkBrowseMode();
    d->state = State::Insert;
    // The buffer starts all null, and a detail's link column takes the master's value.
    d->buffer.assign(d->columns.size(), PacketValue {});
    // The detail's link field comes first and does not count as a change.
    if (d->filtered())
        d->buffer[size_t(d->key.cols[0])] = d->masterValue;
    d->modified = false;
    // Observers and details hear that the current row changed even though no record exists yet.
    d->scrolled();
}

void Table::edit()
{
    d->requireActive();
    if (d->state == State::Insert || d->state == State::Edit)
        return;
    if (d->cur == 0)
        throw StoreError(u"Cannot perform this operation on an empty dataset"_s);
    d->state = State::Edit;
    d->editRec = d->cur;
    // A copy of the current row. Changes reach the store only on post, as a new row.
    d->buffer = d->rows.values(d->recs[d->cur].row - 1);
    d->modified = false;
}

void Table::post()
{
    d->requireActive();
    if (d->state == State::Insert) {
        if (d->autoIncCol >= 0) {
            // Identifiers are 32-bit in the file: past the last one the
            // insert is refused and the pending row stays as it was.
            if (d->counter > std::numeric_limits<qint32>::max() || d->counter < 1)
                throw StoreError(
                    u"Нельзя добавить запись: исчерпаны номера записей таблицы (более 2147483647)."_s);
            d->buffer[size_t(d->autoIncCol)] = d->counter++;
        }
        d->rows.append(RowInserted, d->buffer);
        d->buffer.clear();
        const auto rowNo = quint32(d->rows.size());
        d->log.push_back(ChangeLogEntry { rowNo, 0, RowInserted });
        const auto rec = quint32(d->recs.size());
        d->recs.push_back(LiveRec(rowNo));
        d->computeKeys(rec);
        d->storeCompact(rec);
        d->indexInsert(rec);
        d->viewValid = false;
        d->changed = true;
        d->discardPending();
        // The cursor moves to the new record only when it lies in the view; otherwise it stays
        // where it was.
        if (d->inView(rec)) {
            d->cur = rec;
            d->atEof = d->atBof = false;
            if (d->notifying()) {
                const int p = d->posOf(rec);
                d->notify([&](TableObserver &o) { o.rowsInserted(*this, p, p); });
            }
        }
        d->notify([&](TableObserver &o) { o.currentChanged(*this); });
        d->notifyDetails(false);
        d->changedAfter();
        return;
    }
    if (d->state != State::Edit)
        return;

    const quint32 rec = d->editRec;
    const quint32 oldRow = d->recs[rec].row;
    // A buffer equal to the stored row appends nothing and logs nothing.
    if (d->rows.equals(oldRow - 1, d->buffer)) {
        d->discardPending();
        return;
    }
    const int oldPos = d->posOf(rec);
    d->indexErase(rec); // while the old values still place it
    // The old row is flagged superseded, and the new row inherits RowInserted, so a row inserted
    // and then edited still counts as inserted. The log entry links the new row to the old one.
    const quint8 oldState = d->rows.state(oldRow - 1) | RowSuperseded;
    d->rows.setState(oldRow - 1, oldState);
    d->touch(oldRow);
    const quint8 newState = RowModified | (oldState & RowInserted);
    d->rows.append(newState, d->buffer);
    d->buffer.clear();
    const auto rowNo = quint32(d->rows.size());
    d->log.push_back(ChangeLogEntry { rowNo, oldRow, RowModified });
    d->recs[rec].row = rowNo;
    d->computeKeys(rec);
    d->storeCompact(rec);
    d->indexInsert(rec);
    d->viewValid = false;
    d->changed = true;
    d->discardPending();
    const int newPos = d->posOf(rec);
    // The edited record either left the view, kept its place, or moved.
    if (newPos < 0) {
        // The edit moved the row out of this view: stay where it stood.
        d->ensureView();
        // The cursor goes to the record now at the old position, clamped to the end: with oldPos 3
        // and three records left, it lands on the last one.
        d->cur = d->view.empty() ? 0
                                 : d->view[std::min<size_t>(size_t(std::max(oldPos, 0)), d->view.size() - 1)];
        d->atEof = d->atBof = d->cur == 0;
        if (oldPos >= 0)
            d->notify([&](TableObserver &o) { o.rowsRemoved(*this, oldPos, oldPos); });
    } else if (newPos == oldPos) {
        d->notify([&](TableObserver &o) { o.rowChanged(*this, newPos); });
    } else {
        d->notify([&](TableObserver &o) { o.rowMoved(*this, oldPos, newPos); });
    }
    d->notify([&](TableObserver &o) { o.currentChanged(*this); });
    d->notifyDetails(false);
    d->changedAfter();
}

void Table::cancel()
{
    d->requireActive();
    // Cancelling an insert is reported as a scroll, since the pending row was presented as the
    // current one.
    if (d->state == State::Insert) {
        d->discardPending();
        d->scrolled();
    } else if (d->state == State::Edit) {
        d->discardPending();
        if (d->notifying()) {
            const int p = d->posOf(d->cur);
            d->notify([&](TableObserver &o) { o.rowChanged(*this, p); });
        }
        d->notifyDetails(false);
    }
}

void Table::del()
{
    d->requireActive();
    // Deleting during an insert only discards the pending row.
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit)
        d->discardPending();
    const quint32 rec = d->cur;
    if (rec == 0)
        throw StoreError(u"Cannot perform this operation on an empty dataset"_s);
    const int pos = d->notifying() ? d->posOf(rec) : -1;
    // The neighbours in the view, which holds the master's rows in order.
    quint32 following = 0;
    // The cursor then goes to the next record in the view, or the previous one at the end, or to
    // no record.
    if (const int at = d->posOf(rec); at >= 0) {
        if (size_t(at) + 1 < d->view.size())
            following = d->view[size_t(at) + 1];
        else if (at > 0)
            following = d->view[size_t(at) - 1];
    }

    const quint32 row = d->recs[rec].row;
    // The row stays in the store, flagged deleted and logged; only its record is marked dead and
    // its text keys freed.
    d->rows.setState(row - 1, d->rows.state(row - 1) | RowDeleted);
    d->touch(row);
    d->log.push_back(ChangeLogEntry { row, 0, RowDeleted });
    d->indexErase(rec);
    d->recs[rec].alive = false;
    if (rec < d->textKeys.size())
        d->textKeys[rec].clear();
    d->viewValid = false;
    d->changed = true;
    d->cur = following;
    d->atEof = d->atBof = following == 0;
    if (pos >= 0)
        d->notify([&](TableObserver &o) { o.rowsRemoved(*this, pos, pos); });
    d->scrolled();
    d->changedAfter();
}

void Table::first()
{
    d->requireActive();
    d->checkBrowseMode();
    d->moveToFirst();
    d->scrolled();
}

void Table::next()
{
    d->requireActive();
    d->checkBrowseMode();
    const int pos = d->currentPos();
    // At the last record only atEof is set, and observers are not told.
    if (pos < 0 || size_t(pos) + 1 >= d->view.size()) {
        d->atEof = true;
        return;
    }
    d->cur = d->view[size_t(pos) + 1];
    d->curPosHint = pos + 1;
    d->atBof = d->atEof = false;
    d->scrolled();
}

void Table::prior()
{
    d->requireActive();
    d->checkBrowseMode();
    const int pos = d->currentPos();
    // At the first record only atBof is set.
    if (pos <= 0) {
        d->atBof = true;
        return;
    }
    d->cur = d->view[size_t(pos) - 1];
    d->curPosHint = pos - 1;
    d->atBof = d->atEof = false;
    d->scrolled();
}

void Table::last()
{
    d->requireActive();
    d->checkBrowseMode();
    if (d->filtered()) {
        d->ensureView();
        d->cur = d->view.empty() ? 0 : d->view.back();
    } else {
        d->cur = d->fullOrder().empty() ? 0 : *d->fullOrder().rbegin();
    }
    d->atBof = d->atEof = d->cur == 0;
    d->scrolled();
}

bool Table::eof() const
{
    return d->state == State::Inactive || d->atEof;
}

bool Table::bof() const
{
    return d->state == State::Inactive || d->atBof;
}

int Table::recordCount() const
{
    if (d->state == State::Inactive)
        return 0;
    if (!d->filtered())
        return int(d->fullOrder().size());
    d->ensureView();
    return int(d->view.size());
}

int Table::recNo() const
{
    if (d->state == State::Inactive)
        return -1;
    return d->currentPos();
}

void Table::setRecNo(int viewRow)
{
    d->requireActive();
    d->checkBrowseMode();
    d->ensureView();
    if (d->view.empty())
        return;
    // The position is clamped: -5 goes to the first record, and 100 in a view of 10 goes to the
    // last.
    d->cur = d->view[size_t(std::clamp(viewRow, 0, int(d->view.size()) - 1))];
    d->atBof = d->atEof = false;
    d->scrolled();
}

bool Table::locate(QStringView fieldName, const QVariant &value)
{
    d->requireActive();
    Field &f = fieldByName(fieldName);
    d->checkBrowseMode();
    PacketValue wanted;
    try {
        // The value is converted once up front, and a value the field cannot hold returns false
        // without searching.
        wanted = f.toStored(value);
    } catch (const StoreError &) {
        return false; // a value the field cannot hold matches no row
    }
    d->ensureView();
    // The scan runs over a copy of the view. Each row is read through overrideRow, so calculated
    // fields are computed for it too.
    const std::vector<quint32> candidates = d->view;
    for (quint32 rec : candidates) {
        bool match = false;
        const std::vector<PacketValue> values = d->rows.values(d->recs[rec].row - 1);
        d->overrideRow = &values;
        try {
            const PacketValue *v = d->read(f);
            match = v && *v == wanted;
        } catch (...) {
            d->overrideRow = nullptr;
            throw;
        }
        d->overrideRow = nullptr;
        if (match) {
            d->cur = rec;
            d->atBof = d->atEof = false;
            d->scrolled();
            return true;
        }
    }
    return false;
}

Table::Bookmark Table::bookmark() const
{
    // A bookmark is a record number. During an edit it is the record being edited. Record numbers
    // change only when records are renumbered on open.
    return d->state == State::Browse ? Bookmark(d->cur) : Bookmark(d->editRec ? d->editRec : d->cur);
}

void Table::gotoBookmark(Bookmark bookmark)
{
    d->requireActive();
    d->checkBrowseMode();
    if (bookmark <= 0 || quint64(bookmark) >= d->recs.size() || !d->inView(quint32(bookmark)))
        throw StoreError(u"Record not found"_s);
    d->cur = quint32(bookmark);
    d->atBof = d->atEof = false;
    d->scrolled();
}

void Table::disableControls()
{
    ++d->disabled;
}

void Table::enableControls()
{
    // Calls nest: only the call that brings the count back to zero sends a reset.
    if (d->disabled == 0 || --d->disabled > 0)
        return;
    d->notify([&](TableObserver &o) { o.reset(*this); });
    d->notifyDetails(false);
}

bool Table::controlsDisabled() const
{
    return d->disabled > 0;
}

void Table::setIndexName(const QString &name)
{
    // On a closed table the name is only stored, and it is resolved at open.
    if (d->state == State::Inactive) {
        d->indexName = name;
        return;
    }
    // Resolved first, so an unknown name throws before anything changes.
    Impl::ActiveKey resolved = d->resolveIndex(name);
    d->checkBrowseMode();
    const quint32 keep = d->cur;
    d->indexClear(); // emptied before the comparator's key changes
    d->indexName = name;
    d->key = std::move(resolved);
    d->rebuildOrder();
    // The cursor stays on its record unless the view is filtered or the record is no longer in it.
    if (d->filtered() || !d->inView(keep))
        d->moveToFirst();
    d->notify([&](TableObserver &o) { o.reset(*this); });
    if (d->cur != keep)
        d->scrolled();
}

const QString &Table::indexName() const
{
    return d->indexName;
}

void Table::setMasterSource(DataSource *master, const QString &masterFields)
{
    if (d->master)
        std::erase(d->master->d->details, this);
    d->master = master ? &master->dataSet() : nullptr;
    d->masterFields = masterFields;
    // Only the first of the ';'-separated master fields is used.
    d->masterField = masterFields.section(u';', 0, 0).trimmed();
    if (d->master)
        d->master->d->details.push_back(this);
    d->viewValid = false;
    d->followMaster(true);
}

void Table::addObserver(TableObserver *observer)
{
    if (std::find(d->observers.begin(), d->observers.end(), observer) == d->observers.end())
        d->observers.push_back(observer);
}

void Table::removeObserver(TableObserver *observer)
{
    std::erase(d->observers, observer);
}

void Table::withRecord(int viewRow, const std::function<void()> &fn)
{
    d->requireActive();
    d->ensureView();
    // View positions are checked by at(), which throws for a row outside the view.
    const quint32 rec = d->view.at(size_t(viewRow));
    const std::vector<PacketValue> *saved = d->overrideRow;
    // A copy of its own: a nested call must not change what this one reads.
    const std::vector<PacketValue> values = d->rows.values(d->recs[rec].row - 1);
    // The previous override is restored on exit, even when fn throws, so nested calls each see
    // their own row.
    d->overrideRow = &values;
    struct Restore {
        Impl &d;
        const std::vector<PacketValue> *saved;
        ~Restore() { d.overrideRow = saved; }
    } restore { *d, saved };
    fn();
}

void Table::withEveryRecord(const std::function<void()> &fn)
{
    d->requireActive();
    const std::vector<PacketValue> *saved = d->overrideRow;
    struct Restore {
        Impl &d;
        const std::vector<PacketValue> *saved;
        ~Restore() { d.overrideRow = saved; }
    } restore { *d, saved };
    // One buffer for every row: a walk over the whole table allocates
    // little more than the texts it decodes.
    std::vector<PacketValue> values(d->columns.size());
    // One buffer is reused for every row in the walk, and fn sees each record's values through it.
    d->overrideRow = &values;
    const auto draw = [&](quint32 rec) {
        const size_t row = d->recs[rec].row - 1;
        for (size_t c = 0; c < values.size(); ++c)
            values[c] = d->rows.value(row, c);
        fn();
    };
    d->forEachInOrder(draw);
}

bool Table::compactView(CompactRows &out)
{
    // Only in Browse, with compact columns, and outside any override row.
    if (d->state != State::Browse || d->compactStride == 0 || d->overrideRow)
        return false;
    d->ensureView();
    const size_t n = d->compactCols.size();
    out.fields = n;
    out.values.resize(d->view.size() * n);
    out.nulls.resize(d->view.size());
    out.current = -1;
    for (size_t i = 0; i < d->view.size(); ++i) {
        const quint32 rec = d->view[i];
        const qint32 *line = d->compact.data() + size_t(rec) * d->compactStride;
        const auto flags = quint32(line[n]);
        // One row that is not compact fails the whole call, and out may already be partly filled.
        if (flags & Impl::kNotCompact)
            return false;
        std::copy_n(line, n, out.values.begin() + ptrdiff_t(i * n));
        // out.nulls gets the raw flags word, so bit k means that field k is null.
        out.nulls[i] = flags;
        if (rec == d->cur)
            out.current = int(i);
    }
    return true;
}

} // namespace store
