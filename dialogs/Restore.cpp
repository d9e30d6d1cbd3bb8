/*
 * Lists the copies of the data found beside the data path and, for the row that becomes current,
 * reads that copy and compares it with the present data, filling a second table with one line per
 * employee that differs. The copy read for the current row is kept in fShown; "Восстановить" or a
 * double click moves it to fChosen and closes with OK, and takeChosen hands it to the caller. A
 * copy that cannot be read, or that matches the present data, leaves the button disabled. A copy
 * is read anew each time its row becomes current.
 */
#include "dialogs/Restore.h"

#include "platform/locale.h"
#include "store/storeError.h"
#include "store/uDM.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One cell per string from column 0; the row must already exist in the table.
void SetRow(QTableWidget *table, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells[c]));
}

QString Periods(int n)
{
    return u"периодов: "_s + QString::number(n);
}

// What bringing the copy back does to the employee.
QString ChangeText(const store::EmployeeChange &change)
{
    // Returns and Goes give only the count; Changes drops through to list what changes, e.g. a new
    // name and 3 periods give "Ф. И. О. станет «…»; изменится периодов: 3", and with neither the
    // text is empty.
    switch (change.kind) {
    case store::EmployeeChange::Returns:
        return u"вернётся ("_s + Periods(change.periods) + u")"_s;
    case store::EmployeeChange::Goes:
        return u"будет удалён ("_s + Periods(change.periods) + u")"_s;
    case store::EmployeeChange::Changes:
        break;
    }
    QStringList parts;
    if (!change.copyName.isEmpty())
        parts << u"Ф. И. О. станет «"_s + change.copyName + u"»"_s;
    if (change.periods > 0)
        parts << u"изменится "_s + Periods(change.periods);
    return parts.join(u"; "_s);
}

QSize WindowSize(QSize wanted)
{
    // Capped at nine tenths of the primary screen's free area, as the preview does.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    return wanted;
}

} // namespace

TfRestore::TfRestore(const store::Tdm &dm, QWidget *parent)
    : TModalForm(parent, Frame::Sizeable)
    , fDm(dm)
    , fCopies(store::ListCopies(dm.Path()))
{
    setWindowTitle(u"Восстановить из копии"_s);
    grdCopies = ListTable(this, u"Копии данных"_s, { u"Дата"_s, u"Время"_s, u"Работников"_s, u"Периодов"_s });
    grdCopies->setToolTip(
        u"Копии делаются при каждом закрытии, последние — вверху; Enter — восстановить выбранную"_s);
    grdCopies->setRowCount(int(fCopies.size()));
    for (size_t i = 0; i < fCopies.size(); ++i) {
        const store::CopyInfo &copy = fCopies[i];
        const QDateTime &when = copy.name.when;
        // A copy whose listing failed still gets a row, with a dash and "не читается" for the
        // counts; choosing it tries to read it again in ShowCopy.
        const bool readable = copy.error.isEmpty();
        SetRow(grdCopies, int(i),
            { platform::FormatShortDate(when.date()), when.time().toString(u"HH:mm:ss"_s),
                readable ? QString::number(copy.employees) : u"—"_s,
                readable ? QString::number(copy.periods) : u"не читается"_s });
    }
    grdCopies->resizeColumnsToContents();

    lblChanges = new QLabel(this);
    lblChanges->setFont(ControlFont());
    lblChanges->setWordWrap(true);
    grdChanges
        = ListTable(this, u"Отличия копии от текущих данных"_s, { u"Работник"_s, u"При восстановлении"_s });
    grdChanges->setToolTip(u"Что станет с каждым работником, если восстановить выбранную копию"_s);

    btnRestore = new QPushButton(u"&Восстановить"_s, this);
    btnRestore->setToolTip(u"Сделать данные такими, как в выбранной копии (Ctrl+Z отменит)"_s);
    btnRestore->setDefault(true);
    btnClose = new QPushButton(u"Закрыть"_s, this);
    btnClose->setToolTip(u"Закрыть окно (Esc)"_s);
    btnClose->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    // With no copies, a note stands above the empty table, and ShowCopy(-1) leaves the changes
    // label blank.
    if (fCopies.empty()) {
        auto *none = new QLabel(
            u"Копий пока нет: они делаются при закрытии программы, когда данные изменились."_s, this);
        none->setFont(ControlFont());
        none->setWordWrap(true);
        layout->addWidget(none);
    }
    layout->addWidget(grdCopies, 2);
    layout->addWidget(lblChanges);
    layout->addWidget(grdChanges, 3);
    auto *footer = new QHBoxLayout;
    footer->addWidget(btnRestore);
    footer->addStretch();
    footer->addWidget(btnClose);
    layout->addLayout(footer);

    // The signal's first argument is the new current row; the lambda takes only that.
    connect(grdCopies, &QTableWidget::currentCellChanged, this, [this](int row) { ShowCopy(row); });
    connect(grdCopies, &QTableWidget::cellDoubleClicked, btnRestore, &QPushButton::click);
    connect(btnRestore, &QPushButton::clicked, this, [this] {
        // Nothing to restore unless the current row's copy was read; moving it out leaves fShown
        // empty.
        if (!fShown)
            return;
        fChosen = std::move(fShown);
        done(mrOk);
    });
    connect(btnClose, &QPushButton::clicked, this, &TModalForm::reject);
    // Starts with no copy shown and the button disabled; FormShow makes the first row current once
    // the window is up.
    ShowCopy(-1);
    resize(WindowSize({ 640, 560 }));
}

TfRestore::~TfRestore() = default;

std::unique_ptr<store::Tdm> TfRestore::takeChosen()
{
    return std::move(fChosen);
}

void TfRestore::ShowCopy(int row)
{
    // Dropped first, so after any failure below no earlier copy can be chosen.
    fShown.reset();
    grdChanges->setRowCount(0);
    // -1 comes from the constructor and from the table losing its current cell.
    if (row < 0 || size_t(row) >= fCopies.size()) {
        lblChanges->setText(fCopies.empty() ? QString() : u"Выберите копию."_s);
        btnRestore->setEnabled(false);
        return;
    }
    std::vector<store::EmployeeChange> changes;
    try {
        // Reading and comparing may both throw StoreError; fShown is set only after both
        // succeeded.
        std::unique_ptr<store::Tdm> copy = store::ReadCopy(fCopies[size_t(row)].path);
        changes = store::CompareWithCopy(fDm, *copy);
        fShown = std::move(copy);
    } catch (const store::StoreError &error) {
        lblChanges->setText(u"Копию не удалось прочитать: "_s + error.message());
        btnRestore->setEnabled(false);
        return;
    }
    lblChanges->setText(changes.empty()
            ? u"Данные совпадают с копией."_s
            : u"Отличия от текущих данных (работников: "_s + QString::number(changes.size()) + u"):"_s);
    grdChanges->setRowCount(int(changes.size()));
    for (size_t i = 0; i < changes.size(); ++i)
        SetRow(grdChanges, int(i), { changes[i].name, ChangeText(changes[i]) });
    grdChanges->resizeColumnToContents(0);
    // A copy equal to the present data leaves the button disabled, since restoring it would change
    // nothing.
    btnRestore->setEnabled(!changes.empty());
}

void TfRestore::FormShow()
{
    grdCopies->setFocus();
    // Row 0 is the newest copy; making it current raises currentCellChanged and so ShowCopy(0).
    if (!fCopies.empty())
        grdCopies->setCurrentCell(0, 0);
}

std::unique_ptr<store::Tdm> ChooseCopy(const store::Tdm &dm)
{
    TfRestore form(dm, QApplication::activeModalWidget());
    // The result is not needed: fChosen is filled only when the restore button closed the window,
    // so takeChosen is empty otherwise.
    form.ShowModal();
    return form.takeChosen();
}
