#pragma once

#include "store/table.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace store {

// Text as a name search compares it: lower case, "ё" as "е", blanks (up to
// U+0020) cut at both ends and each run of blanks inside as one space.
QString FoldForSearch(QStringView text);

// Finds employees by name in the current view of the employee table,
// reading rows without moving its current row. The folded names are kept
// between searches and refolded only for the rows the table reports as
// changed, so a keystroke costs one pass over short strings.
class EmpFinder : private TableObserver {
public:
    explicit EmpFinder(Table &emp);
    ~EmpFinder() override;
    EmpFinder(const EmpFinder &) = delete;
    EmpFinder &operator=(const EmpFinder &) = delete;

    // View rows, ascending, whose surname or full name "Фамилия Имя
    // Отчество" contains the text; none for blank text.
    std::vector<int> matches(QStringView text);
    // The first view row whose surname begins with the text; -1 when none
    // does or the text is blank.
    int firstBySurname(QStringView text);

private:
    struct Entry {
        QString name; // folded "surname first middle", blank parts left out
        qsizetype surname = 0; // length of the surname within name
        bool fresh = false;
    };

    void currentChanged(Table &) override { }
    void rowChanged(Table &, int viewRow) override;
    void rowsInserted(Table &, int first, int last) override;
    void rowsRemoved(Table &, int first, int last) override;
    void reset(Table &) override;

    // Brings the folded names in step with the view; false when the table
    // is closed.
    bool refresh();
    void fold(int viewRow, Entry &entry);

    Table &m_emp;
    Field *m_names[3]; // surname, first name, middle name
    std::vector<Entry> m_entries;
    bool m_whole = false; // m_entries covers the view (some may be stale)
    bool m_stale = false; // some entries need refolding
};

} // namespace store
