/*
 * Makes, thins, lists, reads, compares and restores copies of the two journal files, kept as
 * timestamped folders in Копии inside the data folder. MakeCopy builds each copy under a partial
 * name and renames it into place once complete, and ThinCopies clears leftover partial folders and
 * applies the CopiesToRemove policy. CompareWithCopy and RestoreCopy both build a Plan, which
 * reads each side's present record versions in the present tables' column order and pairs
 * employees, then each employee's periods, with the three-pass Pair. RestoreCopy checks
 * identifiers for duplicates, then deletes, edits and inserts inside one Tdm::ChangeUnit.
 */
#include "store/backups.h"

#include "platform/codePage.h"
#include "platform/durableFile.h"
#include "store/columns.h"
#include "store/packetReader.h"
#include "store/recordHistory.h"
#include "store/rowStore.h"
#include "store/storeError.h"
#include "store/uDM.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace store {

namespace {

const QString kCopiesFolder = u"Копии"_s;
// Indexed by JournalEmp and JournalExp, so the order must match those table numbers.
const std::array<QString, kJournalTables> kFiles = { u"Employees.xml"_s, u"Experience_v2.xml"_s };
// A copy is built under this name and renamed into place when whole; what
// an interrupted one left is known by it.
const QString kPartialPrefix = u".partial-"_s;
// CopyName::text writes folder names in this format and CopyName::Parse reads them back, so its
// pattern must match this format.
const QString kTimeFormat = u"yyyy-MM-dd HH-mm-ss"_s;
// Thinning keeps the 20 newest copies, plus the newest copy of each of the last 12 months,
// counting the current month.
constexpr int kKeepNewest = 20;
constexpr int kKeepMonths = 12;
// More than this many copies in one second is a clock gone wrong.
constexpr int kMaxSequence = 99;

// The path is shown with the platform's separators.
CopyOutcome Failed(const QString &path, const QString &reason)
{
    return { CopyOutcome::Failed, QDir::toNativeSeparators(path), reason };
}

// Consecutive months map to consecutive integers across a year end: December of year Y gives
// Y*12+11 and the following January gives Y*12+12.
int MonthKey(const QDate &date)
{
    return date.year() * 12 + date.month() - 1;
}

// The copy folders and the leftovers of interrupted copies in Копии, by
// name; links and files are never among them.
struct CopyFolders {
    std::vector<CopyName> copies;
    QStringList partial;
};

// Hidden is needed because partial names begin with a dot. A hidden folder counts as a leftover
// only if the rest of its name parses as a copy name, so other folders are left alone.
CopyFolders FoldersIn(const QString &copiesDir)
{
    CopyFolders found;
    const QStringList entries
        = QDir(copiesDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        if (const std::optional<CopyName> name = CopyName::Parse(entry))
            found.copies.push_back(*name);
        else if (entry.startsWith(kPartialPrefix) && CopyName::Parse(entry.mid(kPartialPrefix.size())))
            found.partial << entry;
    }
    return found;
}

// A version is present only when none of the superseded, deleted or unused bits is set.
bool IsVisible(quint8 state)
{
    return (state & (RowSuperseded | RowDeleted | RowUnused)) == 0;
}

// The present versions in a data file of a copy; none when there is no file.
int CountPresent(const QString &path)
{
    // A missing file counts as zero versions, and read or parse errors are rethrown with the
    // file's path in front.
    if (!QFileInfo::exists(path))
        return 0;
    QByteArray bytes;
    if (const platform::FileError e = platform::ReadRegularFile(path, bytes); e.failed())
        throw StoreError(u"%1: %2"_s.arg(QDir::toNativeSeparators(path), e.reason));
    RowStore rows;
    try {
        ReadPacket(bytes, &rows);
    } catch (const StoreError &e) {
        throw StoreError(u"%1: %2"_s.arg(QDir::toNativeSeparators(path), e.message()));
    }
    int count = 0;
    for (size_t row = 0; row < rows.size(); ++row)
        count += IsVisible(rows.state(row)) ? 1 : 0;
    return count;
}

// --- Comparing a copy with the present data ---

QString ColumnName(const PacketColumn &c)
{
    // Falls back to the attribute name when the column has no field name.
    return QString::fromLatin1(c.fieldName.isEmpty() ? c.attrName : c.fieldName);
}

qint32 IntegerOf(const PacketValue &value)
{
    const auto *n = std::get_if<qint64>(&value);
    // Any value that is not an integer reads as 0, and an integer is cut to 32 bits.
    return n ? qint32(*n) : 0;
}

// The variant index comes first so that values of different types with the same text stay
// distinct. A byte string carries its length so that a 0x1f inside it cannot be confused with the
// separator that ends each value.
void Encode(QByteArray &out, const PacketValue &value)
{
    out += char(value.index());
    if (const auto *n = std::get_if<qint64>(&value))
        out += QByteArray::number(*n);
    else if (const auto *b = std::get_if<bool>(&value))
        out += *b ? '1' : '0';
    else if (const auto *d = std::get_if<PacketDate>(&value))
        out += QByteArray::number(d->day);
    else if (const auto *bytes = std::get_if<QByteArray>(&value))
        out += QByteArray::number(bytes->size()) + ':' + *bytes;
    out += '\x1f';
}

// A table's stored columns as the present table has them: where each is
// in another table of the same kind (-1: that one lacks it), and which of
// them are the record's own fields (not its identifier or its employee).
struct Shape {
    std::vector<int> from;
    std::vector<bool> compared;
    int id = -1;
    int owner = -1;
    std::array<int, 3> names { -1, -1, -1 };

    // When both tables are the same table, each column maps to itself; otherwise columns are
    // matched by name. The identifier and employee columns are left out of the compared fields.
    Shape(const Table &present, const Table &other)
    {
        const PacketView view = present.view();
        id = present.storedColumn(col::Id);
        owner = present.storedColumn(col::EmpId);
        names = { present.storedColumn(col::LName), present.storedColumn(col::FName),
            present.storedColumn(col::MName) };
        for (size_t c = 0; c < view.columns.size(); ++c) {
            from.push_back(&other == &present ? int(c) : other.storedColumn(ColumnName(view.columns[c])));
            compared.push_back(int(c) != id && int(c) != owner);
        }
    }
};

// A present version of a record, its values in the present table's order.
struct Record {
    qint32 id = 0;
    qint32 owner = 0; // a period's employee
    std::vector<PacketValue> values;
    QByteArray fields; // the compared values, encoded
};

struct TableRecords {
    Shape shape;
    std::vector<Record> records;
    std::unordered_map<qint32, std::vector<size_t>> byOwner;
};

TableRecords ReadRecords(const Table &present, const Table &table)
{
    // A table with no store still gets its Shape but has no records.
    TableRecords read { Shape(present, table), {}, {} };
    const PacketView view = table.view();
    if (!view.store)
        return read;
    const RowStore &rows = *view.store;
    const Shape &shape = read.shape;
    for (size_t row = 0; row < rows.size(); ++row) {
        if (!IsVisible(rows.state(row)))
            continue;
        const std::vector<PacketValue> stored = rows.values(row);
        Record r;
        r.values.resize(shape.from.size());
        // A column the other table lacks, or one beyond the stored row, stays a
        // default-constructed value.
        for (size_t c = 0; c < shape.from.size(); ++c) {
            if (shape.from[c] >= 0 && size_t(shape.from[c]) < stored.size())
                r.values[c] = stored[size_t(shape.from[c])];
            if (shape.compared[c])
                Encode(r.fields, r.values[c]);
        }
        // Without an identifier or employee column, the value reads as 0.
        r.id = shape.id >= 0 ? IntegerOf(r.values[size_t(shape.id)]) : 0;
        r.owner = shape.owner >= 0 ? IntegerOf(r.values[size_t(shape.owner)]) : 0;
        read.byOwner[r.owner].push_back(read.records.size());
        read.records.push_back(std::move(r));
    }
    return read;
}

struct Side {
    TableRecords emp;
    TableRecords exp;
    // Both tables of dm are read in present's column order, so records from the two sides can be
    // compared by their encoded fields.
    Side(const Tdm &present, const Tdm &dm)
        : emp(ReadRecords(present.Emp, dm.Emp))
        , exp(ReadRecords(present.Exp, dm.Exp))
    {
    }
    // Returns the indexes into exp.records of that employee's periods, or an empty list when there
    // are none.
    std::vector<size_t> periodsOf(qint32 empId) const
    {
        const auto it = exp.byOwner.find(empId);
        return it == exp.byOwner.end() ? std::vector<size_t> {} : it->second;
    }
};

// Pairs records of the copy with present ones, pass by pass: the same
// identifier and fields, then the same fields (a record inserted again
// under a new identifier), then the same identifier (a record edited).
// Returns, for each of the copy's, its present one.
std::vector<std::optional<size_t>> Pair(
    const std::vector<const Record *> &copy, const std::vector<const Record *> &present)
{
    using Key = std::function<QByteArray(const Record &)>;
    // The passes run from strictest to loosest, so an unchanged record pairs with its own
    // counterpart before a looser key could give it to another record.
    const Key passes[] = {
        [](const Record &r) { return QByteArray::number(r.id) + '|' + r.fields; },
        [](const Record &r) { return r.fields; },
        [](const Record &r) { return QByteArray::number(r.id); },
    };
    std::vector<std::optional<size_t>> match(copy.size());
    std::vector<bool> taken(present.size());
    for (const Key &key : passes) {
        std::unordered_map<QByteArray, std::vector<size_t>> free;
        // Indexes are pushed from the end and taken with back(), so among present records with the
        // same key the earliest is paired first. For keys at 0, 1 and 2, the list is 2, 1, 0 and
        // index 0 goes first.
        for (size_t j = present.size(); j-- > 0;) {
            if (!taken[j])
                free[key(*present[j])].push_back(j);
        }
        for (size_t i = 0; i < copy.size(); ++i) {
            // A copy record paired in an earlier pass is skipped, and the present records taken so
            // far are left out when the next pass rebuilds the free lists.
            if (match[i])
                continue;
            const auto it = free.find(key(*copy[i]));
            if (it == free.end() || it->second.empty())
                continue;
            match[i] = it->second.back();
            taken[it->second.back()] = true;
            it->second.pop_back();
        }
    }
    return match;
}

std::vector<const Record *> Pointers(const TableRecords &table, const std::vector<size_t> &indexes)
{
    std::vector<const Record *> out;
    for (const size_t i : indexes)
        out.push_back(&table.records[i]);
    return out;
}

// What bringing the copy back does, employee by employee.
struct Plan {
    struct Periods {
        std::vector<const Record *> insert; // the copy's
        std::vector<std::pair<const Record *, const Record *>> edit; // the copy's, the present one
        std::vector<const Record *> remove; // present ones
        int count() const { return int(insert.size() + edit.size() + remove.size()); }
    };
    struct Employee {
        const Record *copy = nullptr;
        const Record *present = nullptr;
        bool edit = false;
        Periods periods;
    };
    Side copy;
    Side present;
    std::vector<Employee> employees; // pointing into the sides

    Plan(const Plan &) = delete;
    Plan &operator=(const Plan &) = delete;

    // The copy side reads the copy in the present tables' column order, and the present side reads
    // the present data against itself. Paired and copy-only employees follow the copy's order, and
    // employees found only in the present data are appended after them.
    Plan(const Tdm &presentDm, const Tdm &copyDm)
        : copy(presentDm, copyDm)
        , present(presentDm, presentDm)
    {
        std::vector<size_t> allCopy(copy.emp.records.size());
        std::vector<size_t> allPresent(present.emp.records.size());
        for (size_t i = 0; i < allCopy.size(); ++i)
            allCopy[i] = i;
        for (size_t i = 0; i < allPresent.size(); ++i)
            allPresent[i] = i;
        const std::vector<const Record *> copyEmps = Pointers(copy.emp, allCopy);
        const std::vector<const Record *> presentEmps = Pointers(present.emp, allPresent);
        const std::vector<std::optional<size_t>> match = Pair(copyEmps, presentEmps);
        std::vector<bool> kept(presentEmps.size());
        for (size_t i = 0; i < copyEmps.size(); ++i) {
            Employee e;
            e.copy = copyEmps[i];
            if (match[i]) {
                e.present = presentEmps[*match[i]];
                kept[*match[i]] = true;
                // A paired employee counts as edited only when the compared fields differ; the
                // identifiers alone may differ after the fields-only pass.
                e.edit = e.copy->fields != e.present->fields;
            }
            e.periods = PeriodsOf(e.copy, e.present);
            employees.push_back(std::move(e));
        }
        for (size_t j = 0; j < presentEmps.size(); ++j) {
            if (!kept[j]) {
                Employee e;
                e.present = presentEmps[j];
                e.periods = PeriodsOf(nullptr, e.present);
                employees.push_back(std::move(e));
            }
        }
    }

    // Each side's periods are looked up by that side's own employee identifier, because a pair
    // made in the fields-only pass can have two different identifiers. With one side missing,
    // every period of the other side becomes an insert or a remove.
    Periods PeriodsOf(const Record *copyEmp, const Record *presentEmp) const
    {
        Periods p;
        const std::vector<const Record *> had
            = copyEmp ? Pointers(copy.exp, copy.periodsOf(copyEmp->id)) : std::vector<const Record *> {};
        const std::vector<const Record *> has = presentEmp
            ? Pointers(present.exp, present.periodsOf(presentEmp->id))
            : std::vector<const Record *> {};
        const std::vector<std::optional<size_t>> match = Pair(had, has);
        std::vector<bool> kept(has.size());
        for (size_t i = 0; i < had.size(); ++i) {
            if (!match[i]) {
                p.insert.push_back(had[i]);
                continue;
            }
            kept[*match[i]] = true;
            if (had[i]->fields != has[*match[i]]->fields)
                p.edit.emplace_back(had[i], has[*match[i]]);
        }
        for (size_t j = 0; j < has.size(); ++j) {
            if (!kept[j])
                p.remove.push_back(has[j]);
        }
        return p;
    }
};

// Missing columns and empty parts are skipped, and the remaining last, first and middle names are
// converted from the ANSI code page and joined with spaces.
QString FullName(const Shape &shape, const Record &r)
{
    QStringList parts;
    for (const int c : shape.names) {
        const auto *bytes = c >= 0 ? std::get_if<QByteArray>(&r.values[size_t(c)]) : nullptr;
        if (bytes && !bytes->isEmpty())
            parts << platform::FromAnsi(*bytes);
    }
    return parts.join(u' ');
}

// The copy's values for a record, over the present version's where the
// copy lacks a column; its employee is `owner`.
std::vector<PacketValue> ValuesFor(
    const Shape &shape, const Record &fromCopy, const Record *present, qint32 owner = 0)
{
    // Only columns the copy lacks (from < 0) take the present version's values.
    std::vector<PacketValue> values = fromCopy.values;
    for (size_t c = 0; c < values.size(); ++c) {
        if (shape.from[c] < 0 && present)
            values[c] = present->values[c];
    }
    // The employee column is overwritten with `owner`, so a restored period points to the present
    // identifier of its employee.
    if (shape.owner >= 0)
        values[size_t(shape.owner)] = qint64(owner);
    return values;
}

} // namespace

QString CopiesFolderName()
{
    return kCopiesFolder;
}

QString CopiesDir(const QString &dataDir)
{
    return dataDir + kCopiesFolder + QDir::separator();
}

QString CopyName::text() const
{
    const QString base = when.toString(kTimeFormat);
    // The first copy in a second gets the bare time, and later ones get a two-digit suffix:
    // sequence 3 gives the time followed by "-03".
    return sequence <= 1 ? base : base + u"-%1"_s.arg(sequence, 2, 10, QChar(u'0'));
}

std::optional<CopyName> CopyName::Parse(const QString &name)
{
    static const QRegularExpression pattern(u"^(\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2})(?:-(\\d{2}))?$"_s);
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    CopyName parsed;
    parsed.when = QDateTime::fromString(m.captured(1), kTimeFormat);
    parsed.sequence = m.hasCaptured(2) ? m.captured(2).toInt() : 1;
    // Suffixes "-00" and "-01" are refused so that each copy has only one name text. Times that do
    // not exist are refused as well.
    if (!parsed.when.isValid() || (m.hasCaptured(2) && parsed.sequence < 2))
        return std::nullopt;
    return parsed;
}

std::strong_ordering CopyName::operator<=>(const CopyName &other) const
{
    // Copies are ordered by time to the millisecond, then by sequence.
    if (const auto c = when.toMSecsSinceEpoch() <=> other.when.toMSecsSinceEpoch(); c != 0)
        return c;
    return sequence <=> other.sequence;
}

CopyOutcome MakeCopy(
    const QString &dataDir, const QDateTime &when, const std::array<bool, kJournalTables> &replaced)
{
    std::array<bool, kJournalTables> present {};
    for (size_t t = 0; t < kJournalTables; ++t)
        present[t] = QFileInfo(dataDir + kFiles[t]).isFile();
    // Half a pair (the period file not made yet, or removed) would bring
    // back employees without their periods.
    if (!present[JournalEmp] || !present[JournalExp])
        return {};

    const QString copies = dataDir + kCopiesFolder;
    // Copies go into the data folder itself: a link there could lead the
    // thinning into folders of someone else's.
    if (QFileInfo(copies).isSymLink())
        return Failed(copies, platform::SystemReason(ELOOP));
    if (const platform::FileError e = platform::MakeFolderDurably(copies); e.failed())
        return Failed(copies, e.reason);
    // Milliseconds are dropped because the name holds only seconds, so parsing the folder name
    // back gives the same time and the same order.
    CopyName name { when.addMSecs(-when.time().msec()), 1 };
    // A name is taken when either a finished copy or a partial one uses it.
    const auto taken = [&] {
        return QFileInfo::exists(copies + u'/' + name.text())
            || QFileInfo::exists(copies + u'/' + kPartialPrefix + name.text());
    };
    // The sequence stops at 99; if that name is also taken, the copy fails with EEXIST.
    while (taken() && name.sequence < kMaxSequence)
        ++name.sequence;
    if (taken())
        return Failed(copies + u'/' + name.text(), platform::SystemReason(EEXIST));

    const QString partial = copies + u'/' + kPartialPrefix + name.text();
    // Every failure after this point removes the partial folder before reporting.
    const auto fail = [&](const QString &path, const QString &reason) {
        QDir(partial).removeRecursively();
        return Failed(path, reason);
    };
    if (const platform::FileError e = platform::MakeFolderDurably(partial); e.failed())
        return fail(partial, e.reason);
    for (size_t t = 0; t < kJournalTables; ++t) {
        if (!present[t])
            continue;
        const QString from = dataDir + kFiles[t];
        const QString to = partial + u'/' + kFiles[t];
        // For a table marked replaced, the file is hard-linked. Only when the link is refused
        // (LinkRefused) are the bytes copied; any other link error fails the copy.
        if (replaced[t]) {
            const platform::FileError e = platform::HardLink(from, to);
            if (!e.failed())
                continue;
            if (!platform::LinkRefused(e.code))
                return fail(to, e.reason);
        }
        QByteArray bytes;
        if (const platform::FileError e = platform::ReadRegularFile(from, bytes); e.failed())
            return fail(from, e.reason);
        if (const platform::FileError e = platform::WriteFileDurably(to, bytes); e.failed())
            return fail(to, e.reason);
    }
    // The folder is synced before the rename so that its entries are on disk before the copy
    // appears under its final name.
    if (const platform::FileError e = platform::SyncFolder(partial); e.failed())
        return fail(partial, e.reason);
    const QString made = copies + u'/' + name.text();
    if (const platform::FileError e = platform::RenameDurably(partial, made); e.failed())
        return fail(made, e.reason);
    return { CopyOutcome::Made, QDir::toNativeSeparators(made), {} };
}

std::vector<CopyName> CopiesToRemove(std::vector<CopyName> copies, const QDate &today)
{
    // Sorted newest first, so the first copy seen in a month is that month's newest.
    std::sort(copies.begin(), copies.end(), std::greater<>());
    const int thisMonth = MonthKey(today);
    std::set<int> months;
    std::vector<CopyName> remove;
    for (size_t i = 0; i < copies.size(); ++i) {
        const int month = MonthKey(copies[i].when.date());
        // Because of short-circuiting, a month is recorded only if it lies in the window. A copy
        // dated after today's month is never the monthly one. For example, with 25 copies all from
        // this month, indexes 20 to 24 are removed.
        const bool monthly
            = month > thisMonth - kKeepMonths && month <= thisMonth && months.insert(month).second;
        if (i >= size_t(kKeepNewest) && !monthly)
            remove.push_back(copies[i]);
    }
    return remove;
}

int ThinCopies(const QString &dataDir, const QDate &today)
{
    const QString copies = CopiesDir(dataDir);
    // Nothing is thinned when Копии is a link, for the same reason MakeCopy refuses one.
    if (QFileInfo(dataDir + kCopiesFolder).isSymLink())
        return 0;
    const CopyFolders found = FoldersIn(copies);
    // The lock is held: no copy is being made but the one this close made.
    for (const QString &leftover : found.partial)
        QDir(copies + leftover).removeRecursively();
    int removed = 0;
    for (const CopyName &name : CopiesToRemove(found.copies, today))
        removed += QDir(copies + name.text()).removeRecursively() ? 1 : 0;
    return removed;
}

std::vector<CopyInfo> ListCopies(const QString &dataDir)
{
    const QString copies = CopiesDir(dataDir);
    // Listed newest first. A copy whose file cannot be read is still listed, with zero counts and
    // the error text.
    std::vector<CopyName> names = FoldersIn(copies).copies;
    std::sort(names.begin(), names.end(), std::greater<>());
    std::vector<CopyInfo> list;
    for (const CopyName &name : names) {
        CopyInfo info;
        info.name = name;
        info.path = copies + name.text() + QDir::separator();
        try {
            info.employees = CountPresent(info.path + kFiles[JournalEmp]);
            info.periods = CountPresent(info.path + kFiles[JournalExp]);
        } catch (const StoreError &e) {
            info.employees = info.periods = 0;
            info.error = e.message();
        }
        list.push_back(std::move(info));
    }
    return list;
}

std::unique_ptr<Tdm> ReadCopy(const QString &copyDir)
{
    auto copy = std::make_unique<Tdm>();
    Tdm &dm = *copy;
    // A missing file gives an empty data set rather than an error, and a load error gets the
    // file's path in front.
    dm.OpenLinked([&](Table &table) {
        const QString path = copyDir + kFiles[&table == &dm.Emp ? JournalEmp : JournalExp];
        if (!QFileInfo::exists(path)) {
            table.createDataSet();
            return;
        }
        try {
            table.loadFromFile(path);
        } catch (const StoreError &e) {
            throw StoreError(u"%1: %2"_s.arg(QDir::toNativeSeparators(path), e.message()));
        }
        // Nothing may ever write the copy's files.
        table.setFileName(QString());
    });
    return copy;
}

std::vector<EmployeeChange> CompareWithCopy(const Tdm &present, const Tdm &copy)
{
    // Employees with no difference are skipped. The rest are sorted by name in locale order, with
    // kind breaking ties.
    const Plan plan(present, copy);
    std::vector<EmployeeChange> changes;
    for (const Plan::Employee &e : plan.employees) {
        EmployeeChange change;
        change.periods = e.periods.count();
        if (!e.present) {
            change.kind = EmployeeChange::Returns;
            // A returning employee has only the copy's record, so the name comes from the copy.
            change.name = FullName(plan.copy.emp.shape, *e.copy);
        } else if (!e.copy) {
            change.kind = EmployeeChange::Goes;
            change.name = FullName(plan.present.emp.shape, *e.present);
        } else if (e.edit || change.periods > 0) {
            change.kind = EmployeeChange::Changes;
            change.name = FullName(plan.present.emp.shape, *e.present);
            // copyName is set only when the employee's own fields differ, as the name may be among
            // them.
            if (e.edit)
                change.copyName = FullName(plan.copy.emp.shape, *e.copy);
        } else {
            continue;
        }
        changes.push_back(std::move(change));
    }
    std::sort(changes.begin(), changes.end(), [](const EmployeeChange &a, const EmployeeChange &b) {
        if (const int c = a.name.localeAwareCompare(b.name); c != 0)
            return c < 0;
        return a.kind < b.kind;
    });
    return changes;
}

void RestoreCopy(Tdm &present, const Tdm &copy)
{
    // Every change below finds its record by identifier in the present data.
    const Plan plan(present, copy);
    // Records are found by their identifiers: with two of one (a damaged or
    // hand-edited file) the wrong one would change. Refused before any change.
    for (const TableRecords *table :
        { &plan.copy.emp, &plan.copy.exp, &plan.present.emp, &plan.present.exp }) {
        std::set<qint32> seen;
        for (const Record &r : table->records) {
            if (!seen.insert(r.id).second)
                throw StoreError(u"В копии или в данных у двух записей один номер (%1): "
                                 u"восстановить копию нельзя."_s.arg(r.id));
        }
    }
    const Shape &empShape = plan.copy.emp.shape;
    const Shape &expShape = plan.copy.exp.shape;
    // The present employee is remembered so the cursor can go back to it after the changes; if it
    // is gone or was 0, the cursor goes to the first row.
    const qint32 current = present.Emp.fieldByName(col::Id).asInteger();
    Tdm::ChangeUnit unit(present);
    // What goes first, then what changes, then what comes back.
    for (const Plan::Employee &e : plan.employees) {
        if (!e.present)
            continue;
        // For an employee found only in the present data, the removal list holds all of that
        // employee's periods, so they are deleted before the employee.
        for (const Record *period : e.periods.remove)
            DeleteRecord(present, JournalExp, period->id, e.present->id);
        if (!e.copy)
            DeleteRecord(present, JournalEmp, e.present->id, 0);
    }
    for (const Plan::Employee &e : plan.employees) {
        if (!e.present || !e.copy)
            continue;
        if (e.edit)
            PostVersion(present, JournalEmp, e.present->id, ValuesFor(empShape, *e.copy, e.present));
        for (const auto &[was, is] : e.periods.edit)
            PostVersion(present, JournalExp, is->id, ValuesFor(expShape, *was, is, e.present->id));
    }
    for (const Plan::Employee &e : plan.employees) {
        if (!e.copy)
            continue;
        // A returning employee gets the identifier InsertVersion returns, and that identifier
        // becomes the owner of each of its inserted periods.
        const qint32 empId = e.present
            ? e.present->id
            : InsertVersion(present, JournalEmp, ValuesFor(empShape, *e.copy, nullptr));
        for (const Record *period : e.periods.insert)
            InsertVersion(present, JournalExp, ValuesFor(expShape, *period, nullptr, empId));
    }
    if (current == 0 || !present.Emp.locate(col::Id, current))
        present.Emp.first();
}

} // namespace store
