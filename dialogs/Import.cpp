/*
 * Shows a preview of an imported work-record file before anything is written: the people in the
 * file and where each goes, the periods proposed for the selected person beside the periods
 * already stored, its warnings, and the service totals after loading. Every edit goes into the
 * ImportPlan held in fPlan. Ticking people or period cells and choosing a target employee change
 * the plan, then refresh the affected row and the totals. fFilling marks the grids' own refills so
 * that their itemChanged signals are ignored. PreviewImport returns the edited plan only when
 * "Загрузить" closes the window; ChooseImportFile picks the file, and ReadErrorText and
 * WarningText turn the reader's problems into messages.
 */
#include "dialogs/Import.h"

#include "dialogs/placement.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "store/uDM.h"
#include "store/undoHistory.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString DateText(qint32 day)
{
    return platform::FormatShortDate(platform::DateFromDay(day));
}

// An open end is shown as "по н. в." instead of a second date.
QString DatesText(qint32 begin, std::optional<qint32> end)
{
    return DateText(begin) + u" – "_s + (end ? DateText(*end) : u"по н. в."_s);
}

// The last name always comes first, even when empty; an empty first or middle name is skipped, so
// no double spaces appear between parts.
QString FullName(const importer::Person &p)
{
    QStringList parts { p.last };
    for (const QString &part : { p.first, p.middle }) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u' ');
}

// Codes outside the five known events are shown with their number, e.g. code 7 gives "мероприятие
// с кодом 7".
QString EventName(int code)
{
    switch (code) {
    case importer::event::Hire:
        return u"приём"_s;
    case importer::event::Transfer:
        return u"перевод"_s;
    case importer::event::Renaming:
        return u"переименование"_s;
    case importer::event::Assignment:
        return u"установление (присвоение)"_s;
    case importer::event::Dismissal:
        return u"увольнение"_s;
    default:
        return u"мероприятие с кодом "_s + QString::number(code);
    }
}

// Without ItemIsEditable the text cannot be changed in the grid, even though it can be selected.
QTableWidgetItem *TextItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// User-checkable cells toggle with Space or a click; each toggle emits itemChanged, which
// periodChanged and personChanged read.
QTableWidgetItem *CheckItem(bool checked, const QString &text = {})
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Shared setup of the three grids: one cell selected at a time, no in-place editing, and no row
// numbers.
QTableWidget *Table(QWidget *parent, const QStringList &titles, const QString &tip)
{
    auto *table = new QTableWidget(0, int(titles.size()), parent);
    table->setHorizontalHeaderLabels(titles);
    table->setToolTip(tip);
    table->setFont(ControlFont());
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One Tab stop each: the arrows move within it.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    // Row height follows the control font, with 6 pixels of space.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setHighlightSections(false);
    return table;
}

QLabel *Caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(ControlFont());
    return label;
}

QString EmployeeText(const importer::Employee &e)
{
    return store::ShortName(e.last, e.first, e.middle);
}

} // namespace

// A value outside the listed kinds gives an empty string.
QString FileKindText(importer::FileKind kind)
{
    switch (kind) {
    case importer::FileKind::SzvTd:
        return u"СЗВ-ТД — сведения о трудовой деятельности"_s;
    case importer::FileKind::Efs1:
        return u"ЕФС-1 — сведения о трудовой деятельности и страховом стаже"_s;
    case importer::FileKind::SzvStazh:
        return u"СЗВ-СТАЖ — сведения о страховом стаже"_s;
    case importer::FileKind::Std:
        return u"СТД-ПФР / СТД-СФР — выписка из электронной трудовой книжки"_s;
    case importer::FileKind::Csv:
        return u"таблица CSV"_s;
    }
    return {};
}

// Builds "event date (employer, position)" and adds the sentence for the problem; the brackets are
// left out when both employer and position are empty.
QString WarningText(const importer::Warning &warning)
{
    const importer::Event &e = warning.event;
    QStringList where;
    for (const QString &part : { e.employer, e.position }) {
        if (!part.isEmpty())
            where << part;
    }
    QString text = EventName(e.code) + u" "_s + DateText(e.day);
    if (!where.isEmpty())
        text += u" ("_s + where.join(u", "_s) + u")"_s;
    switch (warning.problem) {
    case importer::Warning::DismissalWithoutHire:
        return text + u": приёма на работу к этому работодателю в файле нет — период не составлен"_s;
    case importer::Warning::SecondHire:
        return text + u": предыдущий приём к этому работодателю не закрыт увольнением — приём не учтён"_s;
    case importer::Warning::BeforeElectronicBooks:
        return text + u": запись раньше 2020 года — сверьте с бумажной трудовой книжкой"_s;
    }
    return text;
}

// The message has three lines: a fixed heading, the file path in native separators, then the
// reason with an optional line number and a closing sentence saying nothing was loaded.
QString ReadErrorText(const importer::ReadError &error)
{
    using E = importer::ReadError;
    QString what;
    switch (error.what) {
    case E::CannotRead:
        // For a read failure the reader's own text is shown as it is.
        what = error.value;
        break;
    case E::TooLarge:
        what = u"файл больше 50 МБ"_s;
        break;
    case E::UnknownKind:
        what = u"это не файл XML и не таблица CSV со строкой заголовков"_s;
        break;
    case E::UnknownForm:
        what = u"файл XML не относится к известным видам (СЗВ-ТД, ЕФС-1, СЗВ-СТАЖ, СТД-ПФР, СТД-СФР)"_s;
        break;
    case E::Encoding:
        // The value "UTF-8" means the text did not decode as UTF-8; any other value is the name of
        // an encoding that is not supported.
        what = error.value == u"UTF-8"
            ? u"текст не в кодировке UTF-8"_s
            : u"кодировка «"_s + error.value + u"» не поддерживается (нужна UTF-8 или windows-1251)"_s;
        break;
    case E::Doctype:
        what = u"файл содержит объявление DOCTYPE или сущностей; такие файлы не загружаются"_s;
        break;
    case E::Malformed:
        // The element name is added only when the reader knows where the markup broke.
        what = u"нарушена разметка XML"_s
            + (error.element.isEmpty() ? QString() : u" в элементе «"_s + error.element + u"»"_s);
        break;
    case E::Truncated:
        what = u"файл XML обрывается"_s;
        break;
    case E::MissingValue:
        what = u"нет значения «"_s + error.element + u"»"_s;
        break;
    case E::BadDate:
        what = u"«"_s + error.value + u"» в «"_s + error.element + u"» — нет такой даты"_s;
        break;
    case E::EndBeforeBegin:
        what = u"дата окончания "_s + error.value + u" раньше даты начала («"_s + error.element + u"»)"_s;
        break;
    case E::MissingColumns:
        what = u"в таблице нет столбцов: "_s + error.value;
        break;
    }
    QString text = u"Не удалось загрузить файл\r\n"_s + QDir::toNativeSeparators(error.file) + u"\r\n"_s;
    if (error.line > 0)
        text += u"Строка "_s + QString::number(error.line) + u": "_s;
    return text + what + u".\r\nНичего не загружено."_s;
}

// Takes the plan by value and keeps it in fPlan; fToday is read once here, so every totals refresh
// and the caption use the same day.
TfImport::TfImport(importer::ImportPlan plan, const QString &path, QWidget *parent)
    : TModalForm(parent, Frame::Sizeable)
    , fPlan(std::move(plan))
    , fToday(platform::Today())
{
    setWindowTitle(u"Загрузка периодов из файла"_s);
    const importer::WorkBook &book = fPlan.book();

    // The caption shows only the file name, not its folder, and the kind of form it was read as.
    lblFile = Caption(u"Файл: "_s + QFileInfo(path).fileName() + u" — "_s + FileKindText(book.kind), this);
    QStringList employers;
    for (const importer::Employer &e : book.employers) {
        QStringList ids;
        if (!e.regNumber.isEmpty())
            ids << u"рег. номер "_s + e.regNumber;
        if (!e.inn.isEmpty())
            ids << u"ИНН "_s + e.inn;
        // Registration number and INN are appended in brackets only when present; an employer with
        // neither shows just its name.
        employers << (ids.isEmpty() ? e.name : e.name + u" ("_s + ids.join(u", "_s) + u")"_s);
    }
    // The label's wording is singular or plural by the employer count, and the label is hidden
    // when the file names no employer.
    lblEmployer = Caption(
        (employers.size() > 1 ? u"Работодатели: "_s : u"Работодатель: "_s) + employers.join(u"; "_s), this);
    lblEmployer->setWordWrap(true);
    lblEmployer->setVisible(!employers.isEmpty());
    lblSigned = Caption(u"Файл подписан электронной подписью; программа подпись не проверяет."_s, this);
    lblSigned->setVisible(book.signedFile);

    grdPersons = Table(this, { u"Работник из файла"_s, u"СНИЛС"_s, u"Куда"_s },
        u"Стрелки — по людям файла; Space — загружать или нет; Tab — к выбору работника"_s);
    grdPersons->setSelectionBehavior(QAbstractItemView::SelectRows);
    cbEmployee = new QComboBox(this);
    cbEmployee->setFont(ControlFont());
    cbEmployee->setPlaceholderText(u"выберите работника"_s);
    grdPeriods = Table(this,
        { u"Загрузить"_s, u"Принят"_s, u"Уволен"_s, u"Место работы"_s, u"Трудовой"_s, u"Страховой"_s,
            u"Непрерывный"_s, u"Отметка"_s, u"Сравнение"_s },
        u"Стрелки — по периодам и столбцам; Space — поставить или снять галочку в текущей клетке"_s);
    grdStored = Table(this,
        { u"Принят"_s, u"Уволен"_s, u"Место работы"_s, u"Трудовой"_s, u"Страховой"_s, u"Непрерывный"_s,
            u"*"_s },
        u"Периоды, которые уже есть у работника"_s);
    lstWarnings = new QListWidget(this);
    lstWarnings->setFont(ControlFont());
    lstWarnings->setWordWrap(true);
    meAfter = new QPlainTextEdit(this);
    meAfter->setReadOnly(true);
    meAfter->setFont(FixedFont());
    // Tall enough for four lines of the fixed font plus 12 pixels of frame.
    meAfter->setFixedHeight(QFontMetrics(FixedFont()).lineSpacing() * 4 + 12);

    btnLoad = new QPushButton(u"&Загрузить"_s, this);
    btnLoad->setToolTip(
        u"Записать отмеченные периоды и новых работников (Alt+З); Ctrl+Z отменит загрузку целиком"_s);
    btnCancel = new QPushButton(u"Отмена"_s, this);
    btnCancel->setToolTip(u"Закрыть, ничего не загружая (Esc)"_s);
    // Enter presses the focused button only, never from a list.
    for (QPushButton *b : { btnLoad, btnCancel })
        b->setAutoDefault(false);

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(LinkLabel(Caption(u"Люди в файле:"_s, left), grdPersons));
    leftLayout->addWidget(grdPersons);

    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *target = new QHBoxLayout;
    target->addWidget(LinkLabel(Caption(u"Загрузить работнику:"_s, right), cbEmployee));
    target->addWidget(cbEmployee, 1);
    rightLayout->addLayout(target);
    rightLayout->addWidget(LinkLabel(Caption(u"Периоды из файла:"_s, right), grdPeriods));
    rightLayout->addWidget(grdPeriods, 3);
    rightLayout->addWidget(LinkLabel(Caption(u"Уже есть:"_s, right), grdStored));
    rightLayout->addWidget(grdStored, 2);
    rightLayout->addWidget(LinkLabel(Caption(u"Предупреждения:"_s, right), lstWarnings));
    rightLayout->addWidget(lstWarnings, 1);
    rightLayout->addWidget(
        LinkLabel(Caption(u"Стаж после загрузки на "_s + DateText(fToday) + u":"_s, right), meAfter));
    rightLayout->addWidget(meAfter);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    // Starting widths of the two panes; with stretch factor 1 on the right pane, extra width goes
    // to it.
    split->setSizes({ 330, 670 });

    auto *footer = new QHBoxLayout;
    footer->addStretch();
    footer->addWidget(btnLoad);
    footer->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblFile);
    layout->addWidget(lblEmployer);
    layout->addWidget(lblSigned);
    layout->addWidget(split, 1);
    layout->addLayout(footer);

    // Tab goes from the people grid through the target, the grids, the warnings and the totals to
    // the buttons, in the order they appear.
    setTabOrder(grdPersons, cbEmployee);
    setTabOrder(cbEmployee, grdPeriods);
    setTabOrder(grdPeriods, grdStored);
    setTabOrder(grdStored, lstWarnings);
    setTabOrder(lstWarnings, meAfter);
    setTabOrder(meAfter, btnLoad);
    setTabOrder(btnLoad, btnCancel);

    connect(btnLoad, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, &TModalForm::reject);
    // Moving to another person's row rebuilds the right pane for that person.
    connect(grdPersons, &QTableWidget::currentCellChanged, this, [this](int row) { showPerson(row); });
    connect(grdPersons, &QTableWidget::itemChanged, this, &TfImport::personChanged);
    connect(grdPeriods, &QTableWidget::itemChanged, this, &TfImport::periodChanged);
    connect(cbEmployee, &QComboBox::activated, this, &TfImport::employeeChosen);

    // The grid is filled and the first person shown; showPerson ignores a row outside the plan, so
    // a plan without people leaves the right pane empty.
    fillPersons();
    grdPersons->setCurrentCell(0, 0);
    showPerson(0);

    // Capped at 90% of the primary screen's free area in each direction: 1020×660 on a 1000×700
    // area becomes 900×630.
    QSize size(1020, 660);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

// fFilling stays set for the whole refill, so setItem calls made while filling never reach
// personChanged.
void TfImport::fillPersons()
{
    fFilling = true;
    grdPersons->setRowCount(int(fPlan.persons.size()));
    for (int row = 0; row < grdPersons->rowCount(); ++row)
        fillPersonRow(row);
    grdPersons->resizeColumnsToContents();
    fFilling = false;
}

// The caller's fFilling is saved and restored, so a call from fillPersons keeps it set, and a call
// from a handler clears it again afterwards.
void TfImport::fillPersonRow(int row)
{
    const bool filling = fFilling;
    fFilling = true;
    const importer::PersonPlan &p = fPlan.persons[size_t(row)];
    grdPersons->setItem(row, 0, CheckItem(p.take, FullName(p.person)));
    grdPersons->setItem(row, 1, TextItem(p.person.snils));
    QString where;
    // An unticked person with several matches and no employee chosen asks for a choice, e.g. 3
    // matches shows "выберите: совпадений 3"; employee 0 otherwise means a new employee, and any
    // other id shows the matching employee's short name.
    if (!p.take && p.matches.size() > 1 && p.employee == 0)
        where = u"выберите: совпадений "_s + QString::number(p.matches.size());
    else if (p.employee == 0)
        where = u"новый работник"_s;
    else {
        for (const importer::Employee &e : p.matches) {
            if (e.id == p.employee)
                where = EmployeeText(e);
        }
    }
    grdPersons->setItem(row, 2, TextItem(where));
    fFilling = filling;
}

// Rebuilds the target list, the proposed periods, the stored periods, the warnings and the totals
// for one person; fPerson is set first because fillPeriods and fillAfter read it.
void TfImport::showPerson(int row)
{
    if (row < 0 || row >= int(fPlan.persons.size()))
        return;
    fPerson = row;
    const importer::PersonPlan &p = fPlan.persons[size_t(row)];

    cbEmployee->clear();
    for (const importer::Employee &e : p.matches)
        cbEmployee->addItem(EmployeeText(e) + u" (уже есть)"_s, e.id);
    cbEmployee->addItem(u"новый работник: "_s + FullName(p.person), 0);
    const bool undecided = !p.take && p.matches.size() > 1 && p.employee == 0;
    // An undecided person gets no current item, so the placeholder shows; otherwise the item whose
    // data equals the planned employee is current, 0 selecting "new employee".
    cbEmployee->setCurrentIndex(undecided ? -1 : cbEmployee->findData(p.employee));

    fillPeriods();

    grdStored->setRowCount(int(p.stored.size()));
    for (int r = 0; r < int(p.stored.size()); ++r) {
        const store::PeriodRow &s = p.stored[size_t(r)];
        // Empty dates and unset flags show as empty cells; set flags show "Да".
        const QString items[] = { s.begin ? DateText(*s.begin) : QString(),
            s.end ? DateText(*s.end) : QString(), s.place, s.tst ? u"Да"_s : QString(),
            s.sts ? u"Да"_s : QString(), s.nst ? u"Да"_s : QString(), s.chk ? u"Да"_s : QString() };
        for (int c = 0; c < int(std::size(items)); ++c)
            grdStored->setItem(r, c, TextItem(items[c]));
    }
    grdStored->resizeColumnsToContents();

    lstWarnings->clear();
    for (const importer::Warning &w : p.person.warnings)
        lstWarnings->addItem(WarningText(w));
    // An explicit "нет" keeps the list from looking as if it failed to fill.
    if (p.person.warnings.empty())
        lstWarnings->addItem(u"нет"_s);

    fillAfter();
}

// Rebuilds the periods grid of fPerson, keeping the current row and column where they can stay;
// fFilling blocks periodChanged meanwhile.
void TfImport::fillPeriods()
{
    const importer::PersonPlan &p = fPlan.persons[size_t(fPerson)];
    fFilling = true;
    // A grid with no current cell reports -1, which is raised to 0.
    const int current = std::max(0, grdPeriods->currentRow());
    const int column = std::max(0, grdPeriods->currentColumn());
    grdPeriods->setRowCount(int(p.periods.size()));
    for (int r = 0; r < int(p.periods.size()); ++r) {
        const importer::PlannedPeriod &planned = p.periods[size_t(r)];
        const importer::ProposedPeriod &period = planned.period;
        QString note;
        // Present periods are noted as already stored; overlapping ones name the first stored
        // period they cross; any other relation leaves the note empty.
        if (planned.relation == importer::Relation::Present) {
            note = u"уже есть"_s;
        } else if (planned.relation == importer::Relation::Overlaps) {
            const store::PeriodRow &s = p.stored[planned.stored.front()];
            note = u"пересекается с "_s + s.place + u" ("_s
                + (s.begin ? DatesText(*s.begin, s.end) : u"без даты приёма"_s) + u")"_s;
            // Further overlaps are only counted: three crossed periods add "и ещё 2".
            if (planned.stored.size() > 1)
                note += u" и ещё "_s + QString::number(planned.stored.size() - 1);
        }
        grdPeriods->setItem(r, pcTake, CheckItem(planned.ticked));
        grdPeriods->setItem(r, pcBegin, TextItem(DateText(period.begin)));
        grdPeriods->setItem(r, pcEnd, TextItem(period.end ? DateText(*period.end) : QString()));
        grdPeriods->setItem(r, pcPlace, TextItem(planned.place));
        grdPeriods->setItem(r, pcTst, CheckItem(period.tst));
        grdPeriods->setItem(r, pcSts, CheckItem(period.sts));
        grdPeriods->setItem(r, pcNst, CheckItem(period.nst));
        grdPeriods->setItem(r, pcChk, CheckItem(period.chk));
        grdPeriods->setItem(r, pcNote, TextItem(note));
    }
    grdPeriods->resizeColumnsToContents();
    // The kept row is clamped to the new list: row 5 with 3 periods becomes row 2; an empty list
    // sets no cell.
    if (!p.periods.empty())
        grdPeriods->setCurrentCell(std::min(current, int(p.periods.size()) - 1), column);
    fFilling = false;
}

void TfImport::fillAfter()
{
    meAfter->setPlainText(afterLines().join(u'\n'));
}

// Totals lines after loading the current person's ticked periods, counted to fToday; the first
// line of ItogLines is dropped, and with no current person the list is empty.
QStringList TfImport::afterLines() const
{
    if (fPerson < 0)
        return {};
    return store::Tdm::ItogLines(fPlan.after(size_t(fPerson), fToday)).mid(1);
}

// Writes a toggled checkbox of the periods grid into the plan and recomputes the totals; cells
// that carry no checkbox return before the refresh.
void TfImport::periodChanged(QTableWidgetItem *item)
{
    if (fFilling || fPerson < 0)
        return;
    importer::PlannedPeriod &planned = fPlan.persons[size_t(fPerson)].periods[size_t(item->row())];
    const bool on = item->checkState() == Qt::Checked;
    switch (item->column()) {
    case pcTake:
        planned.ticked = on;
        break;
    case pcTst:
        planned.period.tst = on;
        break;
    case pcSts:
        planned.period.sts = on;
        break;
    case pcNst:
        planned.period.nst = on;
        break;
    case pcChk:
        planned.period.chk = on;
        break;
    default:
        return;
    }
    fillAfter();
}

// Only the checkbox in column 0 changes the plan; the row is redrawn because its "Куда" text
// depends on whether the person is taken.
void TfImport::personChanged(QTableWidgetItem *item)
{
    if (fFilling || item->column() != 0)
        return;
    fPlan.persons[size_t(item->row())].take = item->checkState() == Qt::Checked;
    fillPersonRow(item->row());
    // The totals shown belong to the current person, so they are refreshed only when that person's
    // tick changed.
    if (item->row() == fPerson)
        fillAfter();
}

// A negative index arrives when no item is chosen and is ignored; the chosen item's data is an
// existing employee's id or 0 for a new one.
void TfImport::employeeChosen(int index)
{
    if (fPerson < 0 || index < 0)
        return;
    fPlan.setEmployee(size_t(fPerson), cbEmployee->itemData(index).toInt());
    // Choosing a target also takes the person, so an undecided row stops asking for a choice.
    fPlan.persons[size_t(fPerson)].take = true;
    fillPersonRow(fPerson);
    // The whole right pane is rebuilt, so the stored periods, notes and totals follow the newly
    // chosen employee.
    showPerson(fPerson);
}

void TfImport::keyPressEvent(QKeyEvent *event)
{
    // The focused control passed Enter on: a focused button is pressed.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, which is masked out, so both Enter keys count; with
    // Shift or Ctrl held the event goes to the base form.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
            return;
        }
        // Enter with focus outside a button is consumed here, so it neither loads nor closes the
        // window.
        return;
    }
    TModalForm::keyPressEvent(event);
}

// The plan is built from the book and the open data, then previewed over the main window; Esc or
// "Отмена" gives nothing.
std::optional<importer::ImportPlan> PreviewImport(
    store::Tdm &dm, importer::WorkBook book, const QString &path)
{
    TfImport preview(importer::ImportPlan(std::move(book), dm), path, FindMainWindow());
    if (preview.ShowModal() != TModalForm::mrOk)
        return std::nullopt;
    // The edited plan is moved out of the form, which is destroyed when this function returns.
    return std::move(preview.plan());
}

// Asks for one existing XML or CSV file and returns its path, or an empty string when none was
// chosen.
QString ChooseImportFile(QWidget *parent)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when no documents folder is known or it does not exist.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    QFileDialog dialog(parent, u"Загрузить периоды из файла"_s, folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({ u"Трудовые книжки и таблицы (*.xml *.csv)"_s, u"Все файлы (*)"_s });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
