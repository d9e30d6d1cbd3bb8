/*
 * Builds two modal windows for bringing stored data back: a tree of every version event of one
 * employee's records, and a table of deleted employees. VersionReader turns stored row versions
 * into text, using the employee or the period field list depending on the record's table. Each
 * event line of the tree keeps its table, row and a restorable flag in item data roles, and
 * restorable() reads them back from the current line. The restore buttons copy the choice into
 * fChosen before closing with mrOk. ChooseVersion and ChooseDeleted show the windows over the
 * active one and return that choice, which stays empty when the window is closed any other way.
 */
#include "dialogs/History.h"

#include "platform/clock.h"
#include "platform/codePage.h"
#include "platform/locale.h"
#include "store/columns.h"
#include "store/uDM.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The stored fields a history shows, with the words for them.
struct Shown {
    // Name of the column as the table knows it; VersionReader looks up its stored position by this
    // name.
    QStringView field;
    const char16_t *title;
};
// The order is relied on: heading() reads entries 0, 1 and 2 as last, first and middle name.
constexpr Shown kEmpFields[] = { { store::col::LName, u"Фамилия" }, { store::col::FName, u"Имя" },
    { store::col::MName, u"Отчество" } };
// The first three entries are read by position in heading(): 0 is the place, 1 the hire date, 2
// the dismissal date.
constexpr Shown kExpFields[] = {
    { store::col::Place, u"Место работы" },
    { store::col::DateBeg, u"Принят" },
    { store::col::DateEnd, u"Уволен" },
    { store::col::Tst, u"Трудовой" },
    { store::col::Sts, u"Страховой" },
    { store::col::Nst, u"Непрерывный" },
    { store::col::Chk, u"Учитывается" },
};

// These roles are set on column 0 of event lines only, so top-level record lines carry no table,
// row or restorable flag.
constexpr int kTableRole = Qt::UserRole;
constexpr int kRowRole = Qt::UserRole + 1;
constexpr int kRestorableRole = Qt::UserRole + 2;

// Empty bytes show as a dash and other bytes are converted from the ANSI code page and put in «»;
// dates show as short dates, flags as да/нет, integers as digits, and any other alternative as a
// dash.
QString ValueText(const store::PacketValue &value)
{
    if (const auto *bytes = std::get_if<QByteArray>(&value))
        return bytes->isEmpty() ? u"—"_s : u"«"_s + platform::FromAnsi(*bytes) + u"»"_s;
    if (const auto *day = std::get_if<store::PacketDate>(&value))
        return platform::FormatShortDate(platform::DateFromDay(day->day));
    if (const auto *flag = std::get_if<bool>(&value))
        return *flag ? u"да"_s : u"нет"_s;
    if (const auto *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    return u"—"_s;
}

// Reads stored versions of rows of one table (employees or periods) and renders them as text,
// shown fields only.
class VersionReader {
public:
    // m_columns pairs each shown field's stored column with its title, in list order; a negative
    // column marks a field the table does not store, and every reader below skips it.
    VersionReader(const store::Tdm &dm, store::JournalTable table)
        : m_table(table == store::JournalEmp ? dm.Emp : dm.Exp)
    {
        const auto fields = table == store::JournalEmp ? std::span<const Shown>(kEmpFields)
                                                       : std::span<const Shown>(kExpFields);
        for (const Shown &f : fields)
            m_columns.push_back({ m_table.storedColumn(f.field), QString::fromUtf16(f.title) });
    }

    // Every field: "Место работы: «Завод»; Принят: 01.03.1990; …".
    QString all(quint32 row) const
    {
        // The version vector is indexed by stored column, so the column from m_columns picks the
        // value directly.
        const std::vector<store::PacketValue> values = store::StoredVersion(m_table, row);
        QStringList parts;
        for (const auto &[column, title] : m_columns) {
            if (column >= 0)
                parts << title + u": "_s + ValueText(values[size_t(column)]);
        }
        return parts.join(u"; "_s);
    }
    // Only what changed: "Уволен: — → 31.12.1999".
    QString changes(quint32 before, quint32 after) const
    {
        // Both versions are read in full and compared field by field; a field whose value is the
        // same in both is left out.
        const std::vector<store::PacketValue> was = store::StoredVersion(m_table, before);
        const std::vector<store::PacketValue> now = store::StoredVersion(m_table, after);
        QStringList parts;
        for (const auto &[column, title] : m_columns) {
            if (column >= 0 && was[size_t(column)] != now[size_t(column)])
                parts << title + u": "_s + ValueText(was[size_t(column)]) + u" → "_s
                        + ValueText(now[size_t(column)]);
        }
        // When only unshown fields differ, the line still says that the version changed, with no
        // visible difference.
        return parts.isEmpty() ? u"без видимых изменений"_s : parts.join(u"; "_s);
    }
    QString heading(const store::RecordHistory &record) const
    {
        // A record with a present version is titled by it; a record without one (present is 0) is
        // titled by its last event's row, so its events must not be empty.
        const quint32 row = record.present ? record.present : record.events.back().row;
        const std::vector<store::PacketValue> values = store::StoredVersion(m_table, row);
        const auto text = [&](int i) {
            const int column = m_columns[size_t(i)].first;
            // A missing column or a non-byte value gives an empty name part rather than a dash.
            const auto *bytes = column >= 0 ? std::get_if<QByteArray>(&values[size_t(column)]) : nullptr;
            return bytes ? platform::FromAnsi(*bytes) : QString();
        };
        QString heading;
        if (record.table == store::JournalEmp) {
            // trimmed() drops a trailing space left by an empty middle name, e.g. "Иванов Иван "
            // becomes "Иванов Иван"; an empty first name still leaves two spaces inside.
            heading = u"Работник: "_s + QStringList { text(0), text(1), text(2) }.join(u' ').trimmed();
        } else {
            const auto date = [&](int i) {
                const int column = m_columns[size_t(i)].first;
                const auto *day
                    = column >= 0 ? std::get_if<store::PacketDate>(&values[size_t(column)]) : nullptr;
                // A missing date shows as "…", so a period without a dismissal date reads "…" at
                // its end.
                return day ? platform::FormatShortDate(platform::DateFromDay(day->day)) : u"…"_s;
            };
            heading = u"Период: "_s + text(0) + u", "_s + date(1) + u" – "_s + date(2);
        }
        // Records with no present version are marked as deleted in their heading.
        return record.present ? heading : heading + u" (удалён)"_s;
    }

private:
    const store::Table &m_table;
    std::vector<std::pair<int, QString>> m_columns;
};

// Caps the wanted size at 90% of the primary screen's free area in each direction: 900×560 on an
// 800×600 area becomes 720×540.
QSize WindowSize(QSize wanted)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    return wanted;
}

// The footer of both windows: the button that brings back, and Close.
QHBoxLayout *Footer(QPushButton *restore, QPushButton *close)
{
    auto *footer = new QHBoxLayout;
    footer->addWidget(restore);
    footer->addStretch();
    footer->addWidget(close);
    return footer;
}

} // namespace

// The history is read once here into fHistory; the tree is built from it and is not refreshed
// while the window is open.
TfHistory::TfHistory(const store::Tdm &dm, qint32 empId, QWidget *parent)
    : TModalForm(parent, Frame::Sizeable)
    , fHistory(store::HistoryOf(dm, empId))
{
    setWindowTitle(u"История изменений"_s);
    tvHistory = new QTreeWidget(this);
    tvHistory->setAccessibleName(u"История изменений работника и его периодов"_s);
    tvHistory->setColumnCount(2);
    tvHistory->setHeaderLabels({ u"Запись и изменение"_s, u"Значения"_s });
    tvHistory->setFont(ControlFont());
    tvHistory->setAllColumnsShowFocus(true);
    tvHistory->setRootIsDecorated(true);
    tvHistory->setToolTip(u"Стрелки — по записям и их версиям; «Вернуть эту версию» — Alt+В"_s);

    for (const store::RecordHistory &record : fHistory) {
        // A reader is made per record, because records of one history can belong to either table.
        const VersionReader reader(dm, record.table);
        auto *top = new QTreeWidgetItem(tvHistory, { reader.heading(record) });
        int n = 0;
        for (const store::VersionEvent &e : record.events) {
            QString what;
            QString values;
            switch (e.kind) {
            case store::VersionEvent::Inserted:
                what = u"добавлен"_s;
                values = reader.all(e.row);
                break;
            case store::VersionEvent::Modified:
                what = u"изменён"_s;
                values = reader.changes(e.before, e.row);
                break;
            case store::VersionEvent::Deleted:
                what = u"удалён"_s;
                values = reader.all(e.row);
                break;
            }
            // Only a non-deletion event whose row is the record's present row is the live version;
            // every other event, the deletion event included, can be brought back.
            const bool present = e.row == record.present && e.kind != store::VersionEvent::Deleted;
            if (present)
                what += u" (действующая версия)"_s;
            // Events are numbered from 1 within each record, in the order HistoryOf returned them.
            auto *item = new QTreeWidgetItem(top, { QString::number(++n) + u". "_s + what, values });
            item->setToolTip(1, values);
            item->setData(0, kTableRole, int(record.table));
            item->setData(0, kRowRole, e.row);
            // A deleted record comes back as it was deleted; an older
            // version as it was then.
            item->setData(0, kRestorableRole, !present);
        }
        // Expanded so every event is visible without opening records one by one.
        top->setExpanded(true);
    }
    tvHistory->header()->setStretchLastSection(true);
    tvHistory->setColumnWidth(0, 300);

    btnRestore = new QPushButton(u"&Вернуть эту версию"_s, this);
    btnRestore->setToolTip(u"Сделать выбранную версию действующей (Ctrl+Z отменит)"_s);
    btnClose = new QPushButton(u"Закрыть"_s, this);
    btnClose->setToolTip(u"Закрыть окно (Esc)"_s);
    // With auto-default off, Enter in the tree does not press either button.
    for (QPushButton *b : { btnRestore, btnClose })
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tvHistory, 1);
    layout->addLayout(Footer(btnRestore, btnClose));

    // A copy that only looks shows the versions but brings none back.
    const bool readOnly = dm.ReadOnly();
    if (readOnly)
        btnRestore->setToolTip(u"Только просмотр: вернуть версию нельзя"_s);
    // Enables "Вернуть" only on a restorable event line and never for a read-only file; it runs on
    // each change of the current line.
    const auto follow = [this, readOnly] { btnRestore->setEnabled(!readOnly && restorable().has_value()); };
    connect(tvHistory, &QTreeWidget::currentItemChanged, this, follow);
    // The read-only and restorable checks are repeated here, so a click that arrives with the
    // button in a stale state still chooses nothing.
    connect(btnRestore, &QPushButton::clicked, this, [this, readOnly] {
        if (readOnly)
            return;
        fChosen = restorable();
        if (fChosen)
            done(mrOk);
    });
    connect(btnClose, &QPushButton::clicked, this, &TModalForm::reject);
    // Sets the button's state before any line is current; with no current item restorable() is
    // empty, so it starts disabled.
    follow();
    resize(WindowSize({ 900, 560 }));
}

// Returns the table and row stored on the current line, or nothing on a record heading, on the
// present version or with no current line.
std::optional<ChosenVersion> TfHistory::restorable() const
{
    const QTreeWidgetItem *item = tvHistory->currentItem();
    // The parent check rejects record headings, which have no data roles.
    if (!item || !item->parent() || !item->data(0, kRestorableRole).toBool())
        return std::nullopt;
    return ChosenVersion { store::JournalTable(item->data(0, kTableRole).toInt()),
        item->data(0, kRowRole).toUInt() };
}

// Focuses the tree and makes the first record's last event current, or the record itself when it
// has no events; setting it fires currentItemChanged and so updates the restore button.
void TfHistory::FormShow()
{
    tvHistory->setFocus();
    if (QTreeWidgetItem *first = tvHistory->topLevelItem(0))
        tvHistory->setCurrentItem(first->childCount() ? first->child(first->childCount() - 1) : first);
}

// Lists deleted employees found by DeletedEmployees, one table row each in that order; fChosen
// later holds an index into fDeleted.
TfDeleted::TfDeleted(const store::Tdm &dm, const store::DeletedWith &known, QWidget *parent)
    : TModalForm(parent, Frame::Sizeable)
    , fDeleted(store::DeletedEmployees(dm, known))
{
    setWindowTitle(u"Удалённые работники"_s);
    grdDeleted = ListTable(this, u"Удалённые работники"_s,
        { u"Фамилия"_s, u"Имя"_s, u"Отчество"_s, u"Периодов"_s, u"Примечание"_s });
    grdDeleted->setRowCount(int(fDeleted.size()));
    grdDeleted->setToolTip(u"Последние удалённые — вверху; Enter — вернуть работника с его периодами"_s);
    for (size_t i = 0; i < fDeleted.size(); ++i) {
        const store::DeletedEmployee &e = fDeleted[i];
        // Five cells, matching the five header titles; the note is empty unless an employee with
        // the same names is still present.
        const QString cells[] = { e.lastName, e.firstName, e.middleName, QString::number(e.periods.size()),
            e.namesakePresent ? u"есть работник с такими же Ф. И. О."_s : QString() };
        for (int c = 0; c < 5; ++c)
            grdDeleted->setItem(int(i), c, new QTableWidgetItem(cells[c]));
    }
    grdDeleted->resizeColumnsToContents();

    btnRestore = new QPushButton(u"Вернуть"_s, this);
    btnRestore->setToolTip(u"Вернуть работника с периодами, какими они были при удалении (Ctrl+Z отменит)"_s);
    btnRestore->setDefault(true);
    btnClose = new QPushButton(u"Закрыть"_s, this);
    btnClose->setToolTip(u"Закрыть окно (Esc)"_s);
    btnClose->setAutoDefault(false);
    btnRestore->setEnabled(!fDeleted.empty());
    auto *layout = new QVBoxLayout(this);
    // With nothing deleted, a label says so above the empty table, and the restore button stays
    // disabled.
    if (fDeleted.empty()) {
        auto *none = new QLabel(u"Удалённых работников в файле нет."_s, this);
        none->setFont(ControlFont());
        layout->addWidget(none);
    }
    layout->addWidget(grdDeleted, 1);
    layout->addLayout(Footer(btnRestore, btnClose));
    // The current row is checked against fDeleted because the table can have no current cell,
    // which gives -1.
    connect(btnRestore, &QPushButton::clicked, this, [this] {
        const int row = grdDeleted->currentRow();
        if (row < 0 || size_t(row) >= fDeleted.size())
            return;
        fChosen = size_t(row);
        done(mrOk);
    });
    // A double-click runs the same handler as the button, so both choose the current row.
    connect(grdDeleted, &QTableWidget::cellDoubleClicked, btnRestore, &QPushButton::click);
    connect(btnClose, &QPushButton::clicked, this, &TModalForm::reject);
    resize(WindowSize({ 700, 420 }));
}

// Makes the first row current so Enter or the button acts on it at once; an empty list sets no
// cell.
void TfDeleted::FormShow()
{
    grdDeleted->setFocus();
    if (!fDeleted.empty())
        grdDeleted->setCurrentCell(0, 0);
}

// fChosen is only set by the restore button, so closing or Esc returns nothing.
std::optional<ChosenVersion> ChooseVersion(const store::Tdm &dm, qint32 empId)
{
    TfHistory form(dm, empId, QApplication::activeModalWidget());
    form.ShowModal();
    return form.chosen();
}

// The chosen employee is copied out of the form before the form is destroyed at the end of this
// function.
std::optional<store::DeletedEmployee> ChooseDeleted(const store::Tdm &dm, const store::DeletedWith &known)
{
    TfDeleted form(dm, known, QApplication::activeModalWidget());
    form.ShowModal();
    if (!form.chosen())
        return std::nullopt;
    return form.deleted()[*form.chosen()];
}
