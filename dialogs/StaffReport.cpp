/*
 * Shows every employee's service on a chosen day in a sortable table, optionally with a column for
 * reaching a number of years of one kind within a date range. StaffModel keeps the lines in the
 * store's order and a separate row order, so sorting permutes only indices and keeps the current
 * and selected rows on their lines. TfStaff reads the date and the filter, recounts through
 * store::StaffReport after a 300 ms pause, with a progress dialog that can stop a long count, and
 * refills the model while keeping the clerk's column widths and sort. Saving CSV and printing take
 * the lines sorted the way the table shows them. Enter presses the focused button or, in the
 * table, sorts by the current column.
 */
#include "dialogs/StaffReport.h"

#include "dialogs/Preview.h"
#include "dialogs/csvFile.h"
#include "dialogs/modalForm.h"
#include "dialogs/placement.h"
#include "platform/clock.h"
#include "store/uDM.h"
#include "widgets/datePicker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// The model turns a column number into reports::StaffColumn, so both sides must count the same
// columns.
static_assert(TfStaff::kColumns == reports::kStaffColumns);

// Rows are selected whole: the current cell, by whose column Enter sorts,
// is framed while the table has the focus.
class CurrentCellFrame : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the item as usual, then, only for the cell with the focus, a frame just inside its
    // edges, in the highlighted-text colour on a selected row and the highlight colour otherwise,
    // so it shows on either background.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!(option.state & QStyle::State_HasFocus))
            return;
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight));
        painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }
};

} // namespace

void StaffModel::setLines(
    std::vector<store::StaffLine> lines, const std::optional<store::Threshold> &threshold)
{
    // The reset also restores the list's order in m_order; rows stay in that order until the view
    // sorts again, which fill asks for.
    beginResetModel();
    m_lines = std::move(lines);
    m_order.resize(m_lines.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    m_threshold = threshold;
    endResetModel();
    // The Reach column's title depends on the threshold, and a reset does not announce header
    // changes, so the titles are refreshed here.
    emit headerDataChanged(Qt::Horizontal, 0, TfStaff::kColumns - 1);
}

int StaffModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int StaffModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : TfStaff::kColumns;
}

QVariant StaffModel::data(const QModelIndex &index, int role) const
{
    // One alignment per column, in column order; the static_assert stops a column being added
    // without one.
    static const Qt::Alignment align[] = { Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft,
        Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter };
    static_assert(std::size(align) == TfStaff::kColumns);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Row r shows line m_order[r]: with lines A, B, C sorted as C, A, B, m_order is {2, 0, 1} and
    // row 0 reads m_lines[2].
    const store::StaffLine &line = m_lines[size_t(m_order[size_t(index.row())])];
    const auto column = reports::StaffColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return reports::StaffCellText(line, column);
    case Qt::TextAlignmentRole:
        return int(align[index.column()] | Qt::AlignVCenter);
    // Sorting compares these keys, not the display texts.
    case TfStaff::kSortRole:
        return reports::StaffSortKey(line, column);
    default:
        return {};
    }
}

QVariant StaffModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal display titles come from the report; all else goes to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= TfStaff::kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    const auto column = reports::StaffColumn(section);
    // Only the Reach column's title is given the threshold.
    return reports::StaffColumnTitle(
        column, column == reports::StaffColumn::Reach ? m_threshold : std::nullopt);
}

Qt::ItemFlags StaffModel::flags(const QModelIndex &index) const
{
    // No editable flag, so the cells cannot be edited.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void StaffModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= TfStaff::kColumns)
        return;
    // Announced before m_order changes, so the views save their state and the persistent indices
    // below still hold the old rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The current and selected rows follow their lines.
    const QModelIndexList before = persistentIndexList();
    // For each persistent index, the line under its row before the sort.
    std::vector<int> lineOf;
    lineOf.reserve(size_t(before.size()));
    for (const QModelIndex &i : before)
        lineOf.push_back(m_order[size_t(i.row())]);
    // One key per line, worked out once rather than in every comparison.
    std::vector<qint64> keys(m_lines.size());
    for (size_t l = 0; l < m_lines.size(); ++l)
        keys[l] = reports::StaffSortKey(m_lines[l], reports::StaffColumn(column));
    // From the list's order, so that a stable sort keeps it among equal keys.
    std::iota(m_order.begin(), m_order.end(), 0);
    // Descending uses ">" with a stable sort, so equal keys keep the list's order in both
    // directions instead of reversing it.
    if (order == Qt::AscendingOrder)
        std::stable_sort(
            m_order.begin(), m_order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    else
        std::stable_sort(
            m_order.begin(), m_order.end(), [&](int a, int b) { return keys[size_t(a)] > keys[size_t(b)]; });
    // rowOf inverts m_order, from line to row: with m_order {2, 0, 1}, rowOf is {1, 2, 0}.
    std::vector<int> rowOf(m_order.size());
    for (size_t r = 0; r < m_order.size(); ++r)
        rowOf[size_t(m_order[r])] = int(r);
    QModelIndexList after;
    after.reserve(before.size());
    // Each persistent index moves to the row its line now has, keeping its column.
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOf[size_t(lineOf[size_t(i)])], before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

TfStaff::TfStaff(store::Tdm &dm, QWidget *parent)
    : TModalForm(parent, Frame::Sizeable)
    , fDm(dm)
{
    setWindowTitle(u"Стаж всех работников"_s);

    auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setFont(ControlFont());
        return l;
    };
    auto picker = [this] {
        auto *p = new widgets::TDateTimePicker(this);
        p->setFont(ControlFont());
        p->setFixedWidth(111);
        return p;
    };

    dtpDATE = picker();
    lblCount = label(QString());
    auto *head = new QHBoxLayout;
    head->addWidget(LinkLabel(label(u"На дату:"_s), dtpDATE));
    head->addWidget(dtpDATE);
    head->addStretch();
    head->addWidget(lblCount);

    // "достигает [N] лет [вид стажа] в период с [D1] по [D2]"
    cbReach = new QCheckBox(u"достигает"_s, this);
    cbReach->setFont(ControlFont());
    seYears = new QSpinBox(this);
    seYears->setFont(ControlFont());
    // Between 1 and 99 years, starting at 5.
    seYears->setRange(1, 99);
    seYears->setValue(5);
    seYears->setAccessibleName(u"Число лет"_s);
    cbKind = new QComboBox(this);
    cbKind->setAccessibleName(u"Вид стажа"_s);
    cbKind->setFont(ControlFont());
    // The combo's items follow kKinds' order, and threshold() maps the index back through the same
    // array.
    for (const store::Kind kind : store::kKinds)
        cbKind->addItem(reports::StaffKindName(kind));
    dtpFrom = picker();
    dtpTo = picker();
    // The month under way: the bonus orders are made monthly.
    const QDate today = platform::DateFromDay(platform::Today());
    // The first and the last day of the current month, whatever its length.
    dtpFrom->setDate(QDate(today.year(), today.month(), 1));
    dtpTo->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    auto *filter = new QHBoxLayout;
    filter->addWidget(cbReach);
    filter->addWidget(seYears);
    filter->addWidget(label(u"лет"_s));
    filter->addWidget(cbKind);
    filter->addWidget(LinkLabel(label(u"в период с"_s), dtpFrom));
    filter->addWidget(dtpFrom);
    filter->addWidget(LinkLabel(label(u"по"_s), dtpTo));
    filter->addWidget(dtpTo);
    filter->addStretch();

    fModel = new StaffModel(this);
    grdStaff = new QTableView(this);
    grdStaff->setAccessibleName(u"Стаж работников"_s);
    grdStaff->setModel(fModel);
    grdStaff->setSortingEnabled(true);
    // The header's sort indicator set here is what fill and the outputs read later.
    grdStaff->sortByColumn(colName, Qt::AscendingOrder);
    // One Tab stop: the arrows move within it, Tab goes on to the buttons.
    grdStaff->setTabKeyNavigation(false);
    grdStaff->setToolTip(u"Стрелки — по строкам и столбцам; Enter — сортировать по текущему столбцу, "
                         u"ещё раз Enter — в обратном порядке; Tab — к кнопкам"_s);
    grdStaff->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdStaff->setItemDelegate(new CurrentCellFrame(grdStaff));
    grdStaff->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdStaff->verticalHeader()->hide();
    // The row height is the font's line height plus 6 pixels.
    grdStaff->verticalHeader()->setDefaultSectionSize(grdStaff->fontMetrics().height() + 6);
    grdStaff->horizontalHeader()->setStretchLastSection(false);
    // The sick-pay column has room for its longest text, the limited share.
    const int sickPayWidth = grdStaff->fontMetrics().horizontalAdvance(
                                 store::SickPayText(core::Totals {}, store::SickPayWording::Column))
        + 16;
    // One starting width per column, in column order; after the first fill the clerk's widths
    // replace them.
    fWidths = { 50, 240, 170, 170, 170, std::max(70, sickPayWidth), 110 };

    btnCsv = new QPushButton(u"Сохранить CSV…"_s, this);
    btnCsv->setToolTip(u"Сохранить таблицу в файл CSV для Excel или LibreOffice (Ctrl+S)"_s);
    btnPrint = new QPushButton(u"Печать / PDF…"_s, this);
    btnPrint->setToolTip(u"Просмотреть, напечатать или сохранить в PDF (Ctrl+P)"_s);
    btnClose = new QPushButton(u"Закрыть"_s, this);
    btnClose->setToolTip(u"Закрыть окно (Esc)"_s);
    // No default button: Enter presses the focused one (keyPressEvent), and
    // does nothing in the date and number fields.
    for (QPushButton *b : { btnCsv, btnPrint, btnClose })
        b->setAutoDefault(false);
    auto *footer = new QHBoxLayout;
    footer->addWidget(btnCsv);
    footer->addWidget(btnPrint);
    footer->addStretch();
    footer->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(filter);
    layout->addWidget(grdStaff, 1);
    layout->addLayout(footer);

    // Typing a date changes it digit by digit: the table follows once the
    // clerk pauses.
    fRefreshSoon = new QTimer(this);
    fRefreshSoon->setSingleShot(true);
    // Each change restarts the 300 ms timer, so a run of changes gives one recount, 300 ms after
    // the last.
    fRefreshSoon->setInterval(300);
    connect(fRefreshSoon, &QTimer::timeout, this, &TfStaff::prRefresh);
    auto soon = [this] { fRefreshSoon->start(); };
    connect(dtpDATE, &widgets::TDateTimePicker::changed, this, soon);
    connect(dtpFrom, &widgets::TDateTimePicker::changed, this, soon);
    connect(dtpTo, &widgets::TDateTimePicker::changed, this, soon);
    connect(seYears, &QSpinBox::valueChanged, this, soon);
    connect(cbKind, &QComboBox::currentIndexChanged, this, soon);
    // The filter's controls are enabled only while the box is ticked; either way a recount
    // follows, since the Reach column comes or goes.
    connect(cbReach, &QCheckBox::toggled, this, [this, soon](bool on) {
        for (QWidget *w : std::initializer_list<QWidget *> { seYears, cbKind, dtpFrom, dtpTo })
            w->setEnabled(on);
        soon();
    });
    // Disabled at first, to match the unticked box.
    for (QWidget *w : std::initializer_list<QWidget *> { seYears, cbKind, dtpFrom, dtpTo })
        w->setEnabled(false);
    acCsv = addButtonCommand(btnCsv, QKeySequence(Qt::CTRL | Qt::Key_S));
    acPrint = addButtonCommand(btnPrint, QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(acCsv, &QAction::triggered, this, &TfStaff::prSaveCsv);
    connect(acPrint, &QAction::triggered, this, &TfStaff::prPrint);
    connect(btnClose, &QPushButton::clicked, this, &TModalForm::reject);

    QSize size(1020, 640);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

TfStaff::~TfStaff() = default;

std::optional<store::Threshold> TfStaff::threshold() const
{
    if (!cbReach->isChecked())
        return std::nullopt;
    // The index is kept at 0 or above, so a combo with no current item cannot index kKinds with
    // -1; the dates are taken as whole days.
    return store::Threshold { seYears->value(), store::kKinds[std::max(0, cbKind->currentIndex())],
        platform::WholeDay(dtpFrom->dateTime()), platform::WholeDay(dtpTo->dateTime()) };
}

bool TfStaff::prRefresh()
{
    // A direct call stops a pending delayed one, so the count does not run twice.
    fRefreshSoon->stop();
    const qint32 refDay = platform::WholeDay(dtpDATE->dateTime());
    // Most staffs take a blink; a big one shows how far it got and may be
    // stopped, and the window keeps answering meanwhile.
    std::unique_ptr<QProgressDialog> progress;
    // The dialog is made only when StaffReport first reports, and setMinimumDuration keeps it
    // hidden unless the count runs over 400 ms; returning false once it was cancelled tells
    // StaffReport to stop.
    auto report = [&](int done, int total) {
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(
                u"Подсчёт стажа работников…"_s, u"Отмена"_s, 0, total, this);
            progress->setWindowTitle(windowTitle());
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(400);
        }
        progress->setValue(done);
        return !progress->wasCanceled();
    };
    // The threshold is read once, so the lines and the head used for titles, CSV and print agree.
    const reports::StaffReportHead head { refDay, threshold() };
    auto lines = store::StaffReport(fDm.Emp, fDm.Exp, refDay, head.threshold, report);
    // A stopped count gives no lines; the table keeps what it showed and the caller gets false.
    if (!lines)
        return false;
    fill(std::move(*lines), head);
    return true;
}

void TfStaff::fill(std::vector<store::StaffLine> lines, const reports::StaffReportHead &head)
{
    // The clerk's column widths outlive the reset below.
    for (int c = 0; c < kColumns; ++c) {
        // Widths are taken from the view only after a first fill and only from shown, nonzero
        // columns, so a hidden Reach column keeps its width for when it returns.
        if (fFilled && !grdStaff->isColumnHidden(c) && grdStaff->columnWidth(c) > 0)
            fWidths[c] = grdStaff->columnWidth(c);
    }
    // The lines stay in the employee list's order; the model sorts its rows.
    fModel->setLines(std::move(lines), head.threshold);
    fHead = head;
    // Sorts the new lines by the header's column and order, since setLines put them back in the
    // list's order.
    grdStaff->sortByColumn(grdStaff->horizontalHeader()->sortIndicatorSection(),
        grdStaff->horizontalHeader()->sortIndicatorOrder());
    grdStaff->setColumnHidden(colReach, !fHead.threshold);
    for (int c = 0; c < kColumns; ++c)
        grdStaff->setColumnWidth(c, fWidths[c]);
    fFilled = true;
    lblCount->setText(u"Работников: "_s + QString::number(fModel->lines().size()));
}

QList<QStringList> TfStaff::shownTable() const
{
    // A title row of the shown columns, then one row per table row in the view's order, with the
    // same columns.
    QList<QStringList> table;
    QList<int> columns;
    QStringList titles;
    for (int c = 0; c < kColumns; ++c) {
        if (!grdStaff->isColumnHidden(c)) {
            columns << c;
            titles << fModel->headerData(c, Qt::Horizontal).toString();
        }
    }
    table << titles;
    for (int r = 0; r < fModel->rowCount(); ++r) {
        QStringList row;
        for (int c : columns)
            row << fModel->index(r, c).data().toString();
        table << row;
    }
    return table;
}

std::vector<store::StaffLine> TfStaff::shownLines() const
{
    const QHeaderView *header = grdStaff->horizontalHeader();
    // The lines are sorted again by the header's column and order, so the output follows the table
    // without reading the model's rows.
    return reports::SortStaff(
        fModel->lines(), reports::StaffColumn(header->sortIndicatorSection()), header->sortIndicatorOrder());
}

QString TfStaff::prSaveCsv()
{
    // The name and content come from fHead, the last count's date and threshold, not from the
    // controls, which may have changed since.
    return SaveCsvAs(this, reports::StaffFileName(fHead, u".csv"_s), reports::StaffCsv(shownLines(), fHead));
}

void TfStaff::prPrint()
{
    // As with CSV, fHead from the last count gives the title, the file name and the page
    // orientation.
    ShowPreview(reports::StaffDocument(shownLines(), fHead), windowTitle(),
        reports::StaffFileName(fHead, u".pdf"_s), reports::StaffPageOrientation(fHead));
}

void TfStaff::prSortByCurrentColumn()
{
    QHeaderView *header = grdStaff->horizontalHeader();
    const QModelIndex current = grdStaff->currentIndex();
    // With no current cell the sorted column is used, so Enter reverses its order.
    const int column = current.isValid() ? current.column() : header->sortIndicatorSection();
    Qt::SortOrder order = header->sortIndicatorOrder();
    // Enter on the sorted column reverses it; on another column that column is sorted in the
    // current direction: sorted by name ascending, Enter on another column sorts it ascending,
    // again Enter descending.
    if (column == header->sortIndicatorSection())
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    grdStaff->sortByColumn(column, order);
    // The current row may have moved; this brings it back into view.
    grdStaff->scrollTo(grdStaff->currentIndex());
}

void TfStaff::keyPressEvent(QKeyEvent *event)
{
    // The focused control passed Enter on: a button is pressed, the table sorts.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only a bare Enter, keypad or not, is taken here; with modifiers it goes to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
            return;
        }
        if (focusWidget() == grdStaff) {
            prSortByCurrentColumn();
            return;
        }
    }
    // All other keys, and Enter elsewhere, go to the base form.
    TModalForm::keyPressEvent(event);
}

void ShowStaff(store::Tdm &dm)
{
    TfStaff staff(dm, FindMainWindow());
    // The date is set before the count that the timer below starts.
    staff.dtpDATE->setDateTime(platform::Now());
    CentreOver(&staff, FindMainWindow());
    // The window is up before a long count starts, so its progress has an owner.
    QTimer::singleShot(0, &staff, &TfStaff::prRefresh);
    staff.exec();
}
