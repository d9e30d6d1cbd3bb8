#pragma once

#include "store/table.h"

#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;

namespace widgets {

class TDBGrid;

// Letters typed in quick succession, taken as one text; a pause longer
// than the interval starts a new one.
class TypeAhead {
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back

    explicit TypeAhead(int intervalMs = 1000, Clock clock = {});
    // Adds what was typed and returns all of it since the last pause.
    QString add(const QString &typed);
    void clear();

private:
    int m_interval;
    Clock m_clock;
    QString m_text;
    qint64 m_last = 0;
};

// What a find bar searches with: the rows of its list's current view that a
// text finds. Given to the bar, so that the bar knows nothing of what the
// rows hold.
class RowFinder {
public:
    virtual ~RowFinder() = default;
    // View rows, ascending, that the text finds; none for blank text.
    virtual std::vector<int> matches(QStringView text) = 0;
    // The first view row the letters typed into the list go to; -1 for none.
    virtual int firstByPrefix(QStringView text) = 0;
    // Whether the text searches for nothing (the bar then shows no count).
    virtual bool blank(QStringView text) const = 0;
};

// The view row after (direction > 0) or before (direction < 0) `current`
// among `rows` (ascending), wrapping round at either end; -1 when there are
// no rows.
int StepMatch(const std::vector<int> &rows, int current, int direction);

// The find bar above the employee list, hidden until opened. As the clerk
// types, the first employee whose surname or full name contains the text
// becomes current; Enter and F3 go to the next one, Shift+Enter and
// Shift+F3 to the previous one, both round the ends; Esc closes the bar and
// puts the focus back into the list. The list itself jumps to the first
// surname that begins with the letters typed into it in quick succession.
// Nothing moves the current employee except to a found one.
class FindBar : public QWidget {
    Q_OBJECT
public:
    // `table` is the table `list` shows; both outlive the bar, which
    // searches them with `finder`.
    FindBar(store::Table &table, TDBGrid &list, std::unique_ptr<RowFinder> finder, QWidget *parent = nullptr);
    ~FindBar() override;

    // Shows the bar with the focus in its field, the earlier text selected.
    void open();
    // Hides the bar and gives the focus back to the list.
    void shut();
    // Closes the bar when its field has the focus, opens it otherwise.
    void toggle();

    QLineEdit *field() const { return m_field; }
    // "2 из 5", "Не найдено", or empty while the field is blank.
    QString countText() const;
    bool nothingFound() const { return m_nothingFound; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Follower;

    void search();
    void step(int direction);
    void moveTo(int row);
    void showCount(const std::vector<int> &rows);
    void countLater();
    void typed(const QString &text);

    store::Table &m_table;
    TDBGrid &m_list;
    std::unique_ptr<RowFinder> m_finder;
    std::unique_ptr<Follower> m_follower;
    TypeAhead m_typeAhead;
    QLineEdit *m_field = nullptr;
    QLabel *m_count = nullptr;
    QPalette m_fieldPalette;
    bool m_nothingFound = false;
    bool m_countPending = false;
};

} // namespace widgets
