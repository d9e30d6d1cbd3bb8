/*
 * Binds a QTableView to a store::Table through a GridModel and an observer (Impl) that the grid
 * registers on the table. Table notifications update the model, then followTable copies the
 * table's recNo into the view's current index. The user's moves go the other way, through
 * currentChanged into setRecNo. The counter `following` is raised around every model change and
 * every move followTable makes, so the view's own current-row changes are not written back. The
 * delegate reads activeControl to decide whether the row bar is painted, and the row indicator
 * marks the grid's current row; focus events set and clear that flag.
 */
#include "widgets/dbGrid.h"

#include "widgets/gridModel.h"

#include "store/table.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>

namespace widgets {

namespace {

// Width of the row indicator in pixels; it also caps the marker, which is at most kIndicatorWidth
// - 4 high.
constexpr int kIndicatorWidth = 12;

// The narrow column left of the cells: a marker on the current row.
class RowIndicator : public QHeaderView {
public:
    explicit RowIndicator(TDBGrid *grid)
        : QHeaderView(Qt::Vertical, grid)
        , m_grid(grid)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(true);
        setHighlightSections(false);
    }

    // Fixed width; the height follows the default section size that updateRowHeight sets.
    QSize sizeHint() const override { return { kIndicatorWidth, defaultSectionSize() }; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The style's header drawing leaves the painter clipped to its label.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        if (logicalIndex != m_grid->currentRow())
            return;
        // Marker height is the smaller of the row height less 6 and 8, rounded down to even: a
        // 20-pixel row gives min(14, 8) = 8; an 11-pixel row gives 5, then 4; rows of 6 pixels or
        // less give no marker.
        const int h = std::min(rect.height() - 6, kIndicatorWidth - 4) / 2 * 2;
        if (h <= 0)
            return;
        const QPoint c = rect.center();
        // The tip sits h/4 right of the centre and the base h/2 left of the tip, so the triangle
        // is centred: for h = 8 the base is at c.x - 2 and the tip at c.x + 2.
        const QPoint tip(c.x() + h / 4, c.y());
        const QPolygon marker(
            { QPoint(tip.x() - h / 2, c.y() - h / 2), tip, QPoint(tip.x() - h / 2, c.y() + h / 2) });
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        // The header's text colour, so the marker contrasts with the section the style has just
        // drawn.
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(marker);
        painter->restore();
    }

private:
    TDBGrid *m_grid;
};

} // namespace

// The grid's state and the observer on its table; each structural change goes to the model with
// `following` raised, then followTable puts the view's current row back on the table's recNo.
struct TDBGrid::Impl : store::TableObserver {
    TDBGrid *grid = nullptr;
    GridModel *model = nullptr;
    store::DataSource *source = nullptr;
    QPointer<QMenu> popup;
    DrawColumnCell drawColumnCell;
    std::function<void(const QString &)> keyboardSearch;
    // Set in focusInEvent; cleared in focusOutEvent only when the focus moved to another control
    // of the same window.
    bool activeControl = false;
    // Set while the grid takes the table's current row, so that its own
    // current-row change is not sent back to the table.
    int following = 0;

    // Looked up from the source on every call, so it is null whenever no source is bound.
    store::Table *table() const { return source ? &source->dataSet() : nullptr; }

    void currentChanged(store::Table &) override { grid->followTable(); }
    // Only the values of one row change, the row count does not, so the current row needs no
    // update.
    void rowChanged(store::Table &, int viewRow) override { model->changeRow(viewRow); }
    void rowsInserted(store::Table &, int first, int last) override
    {
        // A model change can move the view's current index; without the raised counter,
        // currentChanged would send that interim row to the table through setRecNo.
        ++following;
        model->addRows(first, last);
        --following;
        grid->followTable();
    }
    void rowsRemoved(store::Table &, int first, int last) override
    {
        ++following;
        model->dropRows(first, last);
        --following;
        grid->followTable();
    }
    void rowMoved(store::Table &, int from, int to) override
    {
        ++following;
        model->moveRow(from, to);
        --following;
        grid->followTable();
    }
    void reset(store::Table &) override { resetView(); }

    void resetView()
    {
        ++following;
        model->resetRows();
        --following;
        grid->followTable();
    }
};

// Draws the cells: the whole row highlighted only while the grid is the
// active control, no focus frame on single cells, then the grid's own
// drawing over the cell.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(TDBGrid *grid, TDBGrid::Impl *d)
        : QStyledItemDelegate(grid)
        , d(d)
    {
    }

    // Drops the per-cell focus frame, and drops the selection state unless the grid is the active
    // control, so an inactive grid shows no bar even while a row stays selected.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        opt.state &= ~QStyle::State_HasFocus;
        if (!d->activeControl)
            opt.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, opt, index);
        if (!d->drawColumnCell)
            return;
        // A null field (no field behind the column) or a row the model no longer holds gets no
        // custom drawing, only the style's.
        store::Field *field = d->model->fields.at(static_cast<size_t>(index.column()));
        if (!field || !d->model->hasRow(index.row()))
            return;
        const bool selected = opt.state.testFlag(QStyle::State_Selected);
        const QPalette::ColorGroup group
            = opt.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        painter->save();
        // Brush and pen follow the cell's state and the window's activation, as the drawing
        // callback expects them.
        painter->setBrush(opt.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        if (const auto &font = d->model->columns.at(index.column()).font)
            painter->setFont(*font);
        // withRow makes this view row the table's active record only while the callback runs.
        d->model->withRow(
            index.row(), [&] { d->drawColumnCell(painter, opt.rect, index.column(), *field, selected); });
        painter->restore();
    }

protected:
    // A check column keeps the look its owner draws: no check box of the style's.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
    // The grid never changes a value, a check column's neither.
    bool editorEvent(
        QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &) override
    {
        return false;
    }

private:
    TDBGrid::Impl *d;
};

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent)
    , d(std::make_unique<Impl>())
{
    // Set first: the observer callbacks and the delegate reach the grid through it.
    d->grid = this;
    d->model = new GridModel(this);
    setVerticalHeader(new RowIndicator(this));
    setModel(d->model);
    setItemDelegate(new GridDelegate(this, d.get()));

    // No edit triggers and single whole-row selection: the grid only shows and moves the current
    // row.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab moves the focus to the next control, not between cells.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true); // a pressed look, nothing more: rows are never re-sorted
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    // Both header viewports route their presses, double-clicks and context menus through
    // eventFilter.
    titles->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    // The row height comes from the grid's font alone until columns with their own fonts are set.
    updateRowHeight();
}

TDBGrid::~TDBGrid()
{
    // Unregisters so the table never calls into the destroyed Impl.
    if (store::Table *table = d->table())
        table->removeObserver(d.get());
}

void TDBGrid::setDataSource(store::DataSource *source)
{
    // The old table is unbound before the source changes, because table() is derived from the
    // source.
    if (store::Table *old = d->table())
        old->removeObserver(d.get());
    d->source = source;
    d->model->table = d->table();
    if (store::Table *table = d->table())
        table->addObserver(d.get());
    // Rebuilds the rows and the current row for the new table, or leaves the grid empty for a null
    // source.
    d->resetView();
}

store::Table *TDBGrid::table() const
{
    return d->table();
}

void TDBGrid::setColumns(const QList<GridColumn> &columns)
{
    d->model->columns = columns;
    d->resetView();
    // Widths are applied after the reset, once the header has a section for each column.
    for (int i = 0; i < columns.size(); ++i)
        horizontalHeader()->resizeSection(i, columns.at(i).width);
    updateRowHeight();
}

const QList<GridColumn> &TDBGrid::columns() const
{
    return d->model->columns;
}

void TDBGrid::setTitleFont(const QFont &font)
{
    horizontalHeader()->setFont(font);
}

void TDBGrid::setPopupMenu(QMenu *menu)
{
    d->popup = menu;
}

QMenu *TDBGrid::popupMenu() const
{
    return d->popup;
}

void TDBGrid::setOnDrawColumnCell(DrawColumnCell draw)
{
    d->drawColumnCell = std::move(draw);
    // Repaints the visible cells with the new drawing.
    viewport()->update();
}

int TDBGrid::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool TDBGrid::isActiveControl() const
{
    return d->activeControl;
}

void TDBGrid::followTable()
{
    store::Table *table = d->table();
    // The table's row counts only with an active table and a non-empty model; otherwise -1 clears
    // the selection.
    const int row = table && table->active() && d->model->rowCount() > 0 ? table->recNo() : -1;
    ++d->following;
    if (row < 0 || row >= d->model->rowCount()) {
        selectionModel()->clear();
    } else {
        const QModelIndex current = currentIndex();
        const int column
            = current.isValid() ? current.column() : std::max(0, horizontalHeader()->logicalIndex(0));
        const QModelIndex target = d->model->index(row, column);
        // Only the active control shows its current row as a highlighted
        // bar; another grid keeps it in the row indicator alone (the view
        // paints a selected row's background before any delegate runs).
        if (d->activeControl) {
            // Calls setCurrentIndex only when the index or the selection would change, so no
            // needless selection signals go out.
            if (target != current || !selectionModel()->isRowSelected(row, {}))
                selectionModel()->setCurrentIndex(
                    target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else if (target != current || selectionModel()->hasSelection()) {
            // Moves the current index without selecting, and clears any selection left from the
            // active time.
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::Clear);
        }
        scrollTo(target);
    }
    --d->following;
    // The marker follows currentRow, so the indicator is repainted after every follow.
    verticalHeader()->viewport()->update();
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update();
    store::Table *table = d->table();
    // Skipped while the grid itself follows the table, when there is no active table, or when the
    // table is already on that row.
    if (d->following || !table || !current.isValid() || !table->active() || table->recNo() == current.row())
        return;
    // Any exception from setRecNo is caught, and followTable puts the view back on the row the
    // table kept.
    try {
        table->setRecNo(current.row());
    } catch (...) {
        // The table refused to move (say, a pending edit it could not
        // post); the grid goes back to the table's row.
        followTable();
    }
}

QModelIndex TDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and last row, as with Ctrl.
    if ((cursorAction == MoveHome || cursorAction == MoveEnd) && d->model->rowCount() > 0) {
        const QModelIndex current = currentIndex();
        const int row = cursorAction == MoveHome ? 0 : d->model->rowCount() - 1;
        return d->model->index(row, current.isValid() ? current.column() : 0);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TDBGrid::setOnKeyboardSearch(std::function<void(const QString &)> search)
{
    d->keyboardSearch = std::move(search);
}

void TDBGrid::keyboardSearch(const QString &search)
{
    if (d->keyboardSearch)
        d->keyboardSearch(search);
}

void TDBGrid::mousePressEvent(QMouseEvent *event)
{
    // Any button: the grid takes the focus and the clicked row becomes
    // current before anything else (a context menu then acts on that row).
    setFocus(Qt::MouseFocusReason);
    // The row becomes current before the base handling, so a right click moves the table too.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        setCurrentIndex(index);
    // Only the left button reaches the base handling; the others are accepted here.
    if (event->button() == Qt::LeftButton)
        QTableView::mousePressEvent(event);
    else
        event->accept();
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    // The base handling runs first, so the clicked row is current when the signal goes out.
    if (event->button() == Qt::LeftButton)
        emit dblClicked();
}

void TDBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    QPoint pos = event->globalPos();
    // From the keyboard the menu opens at the centre of the current cell instead of the event's
    // position.
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid())
        pos = viewport()->mapToGlobal(visualRect(currentIndex()).center());
    showPopup(pos);
    event->accept();
}

void TDBGrid::showPopup(const QPoint &globalPos)
{
    // The popup is held by QPointer, so a destroyed menu leaves it null and nothing opens.
    if (d->popup)
        d->popup->popup(globalPos);
}

void TDBGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // A focus-in while already active (back from a popup or another window) changes nothing.
    if (!d->activeControl) {
        d->activeControl = true;
        // Becoming active turns the current row into a selected bar.
        followTable();
        viewport()->update();
        emit controlEntered();
    }
}

void TDBGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    // Losing the focus to another window or a popup leaves the grid its
    // window's active control; only a move within the window counts.
    if (d->activeControl && window()->focusWidget() != this) {
        d->activeControl = false;
        followTable();
        viewport()->update();
        emit controlExited();
    }
}

void TDBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
}

void TDBGrid::updateRowHeight()
{
    // The tallest font among the grid's and the columns' own, plus 4 pixels: a 16-pixel grid font
    // and a 19-pixel column font give rows of 23.
    int height = fontMetrics().height();
    for (const GridColumn &column : d->model->columns) {
        if (column.font)
            height = std::max(height, QFontMetrics(*column.font).height());
    }
    verticalHeader()->setDefaultSectionSize(height + 4);
}

bool TDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    const bool onHeader
        = watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport();
    // Events on other watched objects go straight to the base class.
    if (!onHeader)
        return QTableView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press on the titles or the indicator takes the focus; the header still handles the
        // press.
        setFocus(Qt::MouseFocusReason);
        break;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            emit dblClicked();
        break;
    case QEvent::ContextMenu:
        showPopup(static_cast<QContextMenuEvent *>(event)->globalPos());
        // A context menu on either header shows the grid's popup and is consumed.
        return true;
    default:
        break;
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace widgets
