/*
 * A find bar that searches through a RowFinder and moves the table's recNo to a found row; the
 * grid shows the move through its own table observer. Text edits jump to the first match, Enter
 * and F3 step among matches with StepMatch, and letters typed into the list go through TypeAhead
 * to firstByPrefix. A Follower registered on the table schedules one queued recount per burst of
 * changes while the bar is visible. showCount colours the field and fills the position label from
 * the matches and the table's current row.
 */
#include "widgets/findBar.h"

#include "store/storeError.h"
#include "widgets/dbGrid.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace widgets {

namespace {

// Milliseconds since the first call, from a monotonic timer started on first use; the default
// clock for TypeAhead.
qint64 SteadyMs()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

// The field's background when nothing matches.
const QColor kNothingFound(255, 200, 200);

} // namespace

// Forward takes the first row above `current`, else wraps to the first; backward takes the last
// row below it, else wraps to the last. With rows {2, 5, 9}: 5 forward gives 9, 9 forward gives 2,
// 3 backward gives 2, 2 backward gives 9.
int StepMatch(const std::vector<int> &rows, int current, int direction)
{
    if (rows.empty())
        return -1;
    if (direction >= 0) {
        const auto next = std::upper_bound(rows.begin(), rows.end(), current);
        return next == rows.end() ? rows.front() : *next;
    }
    const auto at = std::lower_bound(rows.begin(), rows.end(), current);
    return at == rows.begin() ? rows.back() : *std::prev(at);
}

TypeAhead::TypeAhead(int intervalMs, Clock clock)
    : m_interval(intervalMs)
    , m_clock(clock ? std::move(clock) : Clock(SteadyMs))
{
}

QString TypeAhead::add(const QString &typed)
{
    const qint64 now = m_clock();
    // With a 1000 ms interval, "a" at 0 and "b" at 800 give "ab"; "c" at 1900 (a 1100 ms gap)
    // starts over with "c". A gap of exactly the interval still continues.
    if (m_text.isEmpty() || now - m_last > m_interval)
        m_text.clear();
    m_text += typed;
    m_last = now;
    return m_text;
}

void TypeAhead::clear()
{
    m_text.clear();
}

// Any change of the table or of its current row may change the count
// shown; it is recounted once the table has finished its change.
struct FindBar::Follower : store::TableObserver {
    FindBar *bar = nullptr;
    void currentChanged(store::Table &) override { bar->countLater(); }
    void rowChanged(store::Table &, int) override { bar->countLater(); }
    void rowsInserted(store::Table &, int, int) override { bar->countLater(); }
    void rowsRemoved(store::Table &, int, int) override { bar->countLater(); }
    void reset(store::Table &) override { bar->countLater(); }
};

FindBar::FindBar(store::Table &table, TDBGrid &list, std::unique_ptr<RowFinder> finder, QWidget *parent)
    : QWidget(parent)
    , m_table(table)
    , m_list(list)
    , m_finder(std::move(finder))
    , m_follower(std::make_unique<Follower>())
{
    setObjectName(u"pnlFind"_s);
    auto *caption = new QLabel(u"Найти:"_s, this);
    caption->setObjectName(u"lblFind"_s);
    m_field = new QLineEdit(this);
    m_field->setObjectName(u"edtFind"_s);
    m_field->setToolTip(u"Фамилия или фамилия, имя, отчество.\nEnter, F3 - следующий, Shift+F3 - предыдущий, "
                        u"Esc - к списку"_s);
    // The filter takes Escape, Enter and F3 from the field before the field handles them.
    m_field->installEventFilter(this);
    // The field's palette before any change, restored by showCount whenever something is found.
    m_fieldPalette = m_field->palette();
    m_count = new QLabel(this);
    m_count->setObjectName(u"lblFound"_s);
    // Wide enough for a five-digit position and count.
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(u"00000 из 00000"_s));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setBuddy(m_field);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(caption);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_count);
    hide();

    // textEdited fires only on the user's edits, so text set from code does not search.
    connect(m_field, &QLineEdit::textEdited, this, &FindBar::search);
    m_follower->bar = this;
    m_table.addObserver(m_follower.get());
    // The list may outlive the bar.
    m_list.setOnKeyboardSearch([bar = QPointer<FindBar>(this)](const QString &text) {
        if (bar)
            bar->typed(text);
    });
}

FindBar::~FindBar()
{
    m_table.removeObserver(m_follower.get());
}

void FindBar::open()
{
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    // Shows the count for the text left from before, without moving the current row.
    showCount(m_finder->matches(m_field->text()));
}

void FindBar::shut()
{
    if (isHidden())
        return;
    // The focus moves before the field is hidden, so that it goes to the
    // list and to no other control on its way.
    m_list.setFocus(Qt::OtherFocusReason);
    hide();
}

void FindBar::toggle()
{
    if (!isHidden() && window()->focusWidget() == m_field)
        shut();
    else
        open();
}

QString FindBar::countText() const
{
    return m_count->text();
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is ignored, so keypad Enter counts as a plain Enter.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool shift = mods == Qt::ShiftModifier;
    switch (key->key()) {
    case Qt::Key_Escape:
        // Escape with modifiers, and any other key, reach the field as usual.
        if (!plain)
            break;
        shut();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
        if (!plain && !shift)
            break;
        step(shift ? -1 : 1);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::search()
{
    const std::vector<int> rows = m_finder->matches(m_field->text());
    // The first match, the lowest view row, becomes current.
    if (!rows.empty())
        moveTo(rows.front());
    showCount(rows);
}

void FindBar::step(int direction)
{
    const std::vector<int> rows = m_finder->matches(m_field->text());
    // Steps from the table's current row, so a row chosen in the list between steps is the
    // starting point.
    if (!rows.empty() && m_table.active())
        moveTo(StepMatch(rows, m_table.recNo(), direction));
    showCount(rows);
}

void FindBar::moveTo(int row)
{
    // Ignores -1 from the finder and moves to the current row; only StoreError is caught, any
    // other exception propagates.
    if (row < 0 || !m_table.active() || row == m_table.recNo())
        return;
    try {
        m_table.setRecNo(row);
    } catch (const store::StoreError &) {
        // The table refused to move; the current employee stays, as when
        // nothing is found.
    }
}

void FindBar::showCount(const std::vector<int> &rows)
{
    // Cleared here, so a queued recount that finds it false does nothing.
    m_countPending = false;
    const bool blank = m_finder->blank(m_field->text());
    m_nothingFound = !blank && rows.empty();
    QPalette palette = m_fieldPalette;
    if (m_nothingFound)
        palette.setColor(QPalette::Base, kNothingFound);
    m_field->setPalette(palette);

    if (blank) {
        m_count->clear();
    } else if (rows.empty()) {
        m_count->setText(u"Не найдено"_s);
    } else {
        const int current = m_table.active() ? m_table.recNo() : -1;
        const auto at = std::lower_bound(rows.begin(), rows.end(), current);
        const QString position
            = at != rows.end() && *at == current ? QString::number(at - rows.begin() + 1) : u"-"_s;
        m_count->setText(position + u" из "_s + QString::number(rows.size()));
    }
}

void FindBar::countLater()
{
    // A hidden bar never recounts; open recounts anyway. Only one recount is queued per burst of
    // changes.
    if (m_countPending || isHidden())
        return;
    m_countPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The queued call is bound to the bar as its context, so it is dropped if the bar is
            // destroyed first.
            if (m_countPending)
                showCount(m_finder->matches(m_field->text()));
        },
        Qt::QueuedConnection);
}

void FindBar::typed(const QString &text)
{
    // Keys that type no letter (Backspace, Esc) end the typed text.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); })) {
        m_typeAhead.clear();
        return;
    }
    moveTo(m_finder->firstByPrefix(m_typeAhead.add(text)));
}

} // namespace widgets
