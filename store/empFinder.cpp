/*
 * Keeps a folded copy of each employee's full name, one entry per view row, so that searches scan
 * plain strings instead of reading the table. The table reports edits, inserts, removals and
 * resets through the observer calls. These calls only mark entries as stale or drop the whole
 * cache. Both matches and firstBySurname call refresh first, which rebuilds or refolds what was
 * marked before any comparison. The search text goes through the same folding as the stored names.
 */
#include "store/empFinder.h"

#include "store/columns.h"

#include <algorithm>

namespace store {

namespace {

constexpr char16_t kYo = u'ё';
constexpr char16_t kYe = u'е';

// Any code point up to U+0020 counts as blank, so tabs, line breaks and other control characters
// split words exactly as a space does.
bool IsBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// Appends the folded text, a blank first when both sides have letters.
void AppendFolded(QString &out, QStringView text)
{
    // A gap is owed only when out already holds something, so leading blanks add nothing. Trailing
    // blanks never emit a space, because the space is written just before the next letter. For
    // example, out "иванов" and text "  Пётр " give "иванов петр".
    bool gap = !out.isEmpty();
    for (const QChar c : text) {
        if (IsBlank(c)) {
            gap = !out.isEmpty();
            continue;
        }
        if (gap) {
            out += u' ';
            gap = false;
        }
        const QChar lower = c.toLower();
        out += lower == kYo ? QChar(kYe) : lower;
    }
}

} // namespace

QString FoldForSearch(QStringView text)
{
    QString folded;
    // Folding never makes the text longer: each character gives at most one, and each run of
    // blanks gives at most one space, so this reserve is enough.
    folded.reserve(text.size());
    AppendFolded(folded, text);
    return folded;
}

// The three name fields are looked up once here, and fold reuses their pointers. Registering as an
// observer lets every later table change reach the cache.
EmpFinder::EmpFinder(Table &emp)
    : m_emp(emp)
    , m_names { &emp.fieldByName(col::LName), &emp.fieldByName(col::FName), &emp.fieldByName(col::MName) }
{
    m_emp.addObserver(this);
}

EmpFinder::~EmpFinder()
{
    // Unregisters, so the table stops calling into a destroyed finder.
    m_emp.removeObserver(this);
}

std::vector<int> EmpFinder::matches(QStringView text)
{
    std::vector<int> rows;
    const QString needle = FoldForSearch(text);
    // The blank check comes first, so a blank search never calls refresh. A closed table yields no
    // rows.
    if (needle.isEmpty() || !refresh())
        return rows;
    // The full name begins with the surname, so it contains whatever the
    // surname contains.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (QStringView(m_entries[i].name).contains(needle))
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

int EmpFinder::firstBySurname(QStringView text)
{
    const QString needle = FoldForSearch(text);
    if (needle.isEmpty() || !refresh())
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        // Only the surname part of the folded name is compared. With name "иванов петр" and
        // surname 6, "ива" matches but "петр" does not. A blank surname has length 0 and matches
        // no non-blank text.
        if (QStringView(e.name).first(e.surname).startsWith(needle))
            return static_cast<int>(i);
    }
    return -1;
}

bool EmpFinder::refresh()
{
    if (!m_emp.active()) {
        m_entries.clear();
        m_whole = false;
        return false;
    }
    const auto count = static_cast<size_t>(m_emp.recordCount());
    // A cache that is not whole, or whose size differs from the view, is rebuilt with every entry
    // unfresh, so every row is folded below.
    if (!m_whole || m_entries.size() != count) {
        m_entries.assign(count, Entry {});
        m_whole = true;
        m_stale = true;
    }
    // Otherwise, only entries that rowChanged marked or rowsInserted added are folded again.
    if (m_stale) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (!m_entries[i].fresh)
                fold(static_cast<int>(i), m_entries[i]);
        }
        m_stale = false;
    }
    return true;
}

void EmpFinder::fold(int viewRow, Entry &entry)
{
    entry.name.clear();
    // The fields are read inside withRecord for viewRow, so the table's current row is not used.
    m_emp.withRecord(viewRow, [&] {
        AppendFolded(entry.name, m_names[0]->asString());
        // Taken before the other parts and any separating space are appended, so it is the
        // surname's exact length, or 0 when the surname is blank.
        entry.surname = entry.name.size();
        AppendFolded(entry.name, m_names[1]->asString());
        AppendFolded(entry.name, m_names[2]->asString());
    });
    entry.fresh = true;
}

void EmpFinder::rowChanged(Table &, int viewRow)
{
    // A row outside the cache means the cache no longer matches the view. Marking it not whole
    // makes the next refresh rebuild everything.
    if (viewRow < 0 || static_cast<size_t>(viewRow) >= m_entries.size()) {
        m_whole = false;
        return;
    }
    m_entries[static_cast<size_t>(viewRow)].fresh = false;
    m_stale = true;
}

void EmpFinder::rowsInserted(Table &, int first, int last)
{
    if (!m_whole || first < 0 || last < first || static_cast<size_t>(first) > m_entries.size()) {
        m_whole = false;
        return;
    }
    // New rows get empty, unfresh entries at their positions, and later entries shift along with
    // their rows. A first equal to the size appends.
    m_entries.insert(m_entries.begin() + first, static_cast<size_t>(last - first + 1), Entry {});
    m_stale = true;
}

void EmpFinder::rowsRemoved(Table &, int first, int last)
{
    if (!m_whole || first < 0 || last < first || static_cast<size_t>(last) >= m_entries.size()) {
        m_whole = false;
        return;
    }
    // Removed rows take their entries with them. The rest stay folded, so nothing is marked stale.
    m_entries.erase(m_entries.begin() + first, m_entries.begin() + last + 1);
}

void EmpFinder::reset(Table &)
{
    // Any reset forces a full rebuild on the next search.
    m_whole = false;
}

} // namespace store
