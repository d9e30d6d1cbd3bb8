/*
 * Lists, for the employees in fDm.Emp and fDm.Exp, the service thresholds reached within a number
 * of days from today, and lets the clerk edit their own thresholds. TfEvents reads its settings
 * from the file at fDm.Path(). prRefresh turns the days and thresholds into an EventWindow and a
 * list of ComingEvent, then copies the rows of reports::EventsTable into the grid's model. Edits
 * to the day count restart a short single-shot timer; when it fires, a changed count is saved and
 * the table refreshed. TfThresholds edits a copy of the clerk's thresholds, which prThresholds
 * compares, saves and refreshes on change. Both windows send Enter to the focused button through
 * PressFocusedButton.
 */
#include "dialogs/Events.h"

#include "dialogs/Preview.h"
#include "dialogs/csvFile.h"
#include "dialogs/placement.h"
#include "dialogs/uMsgDlg.h"
#include "platform/clock.h"
#include "reports/comingEvents.h"
#include "reports/paper.h"
#include "reports/staffReport.h"
#include "store/settings.h"
#include "store/uDM.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *Label(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setFont(ControlFont());
    return label;
}

// A button with its tip; Enter presses it only when it has the focus.
QPushButton *Button(QWidget *parent, const QString &text, const QString &tip)
{
    auto *button = new QPushButton(text, parent);
    button->setToolTip(tip);
    button->setAutoDefault(false);
    return button;
}

// Enter presses the focused button, as in the staff report.
bool PressFocusedButton(QWidget *window, QKeyEvent *event)
{
    // Both the main Return key and the keypad Enter count.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only the keypad modifier is allowed, so Ctrl+Enter or Shift+Enter is left to the base class.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // With the focus on anything other than a push button, the key goes to the base class instead.
    auto *button = qobject_cast<QPushButton *>(window->focusWidget());
    if (!button)
        return false;
    button->click();
    return true;
}

} // namespace

TfEvents::TfEvents(store::Tdm &dm, QWidget *parent)
    : TModalForm(parent, Frame::Sizeable)
    , fDm(dm)
{
    setWindowTitle(u"Ближайшие события"_s);
    store::Settings file(fDm.Path());
    file.load(); // one that cannot be read gives the defaults
    // The in-memory settings start from the file and are the only source the window reads
    // afterwards.
    fSettings = store::EventSettings::From(file);

    seDays = new QSpinBox(this);
    seDays->setFont(ControlFont());
    seDays->setRange(0, store::EventSettings::kMaxDays);
    seDays->setValue(fSettings.days);
    seDays->setToolTip(u"На сколько дней вперёд искать события"_s);
    lblPeriod = Label(this, QString());
    auto *head = new QHBoxLayout;
    head->addWidget(LinkLabel(Label(this, u"Ближайшие"_s), seDays));
    head->addWidget(seDays);
    head->addWidget(Label(this, u"дней:"_s));
    head->addWidget(lblPeriod);
    head->addStretch();

    // The column count comes from the same title list as the headers, so the two cannot differ.
    fModel = new QStandardItemModel(0, int(reports::EventTitles().size()), this);
    fModel->setHorizontalHeaderLabels(reports::EventTitles());
    grdEvents = new QTableView(this);
    grdEvents->setAccessibleName(u"Ближайшие события"_s);
    grdEvents->setModel(fModel);
    // Tab leaves the grid instead of moving from cell to cell, as its tooltip says.
    grdEvents->setTabKeyNavigation(false);
    grdEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdEvents->verticalHeader()->hide();
    grdEvents->verticalHeader()->setDefaultSectionSize(grdEvents->fontMetrics().height() + 6);
    grdEvents->horizontalHeader()->setStretchLastSection(true);
    grdEvents->setToolTip(u"Стрелки — по строкам; Tab — к кнопкам"_s);
    // These widths cover only the first four columns; the last section stretches to the window's
    // width.
    const int widths[] = { 90, 240, 110, 70 };
    for (int c = 0; c < int(std::size(widths)); ++c)
        grdEvents->setColumnWidth(c, widths[c]);

    btnThresholds = Button(
        this, u"Пороги…"_s, u"Свои пороги стажа: сколько лет, какого стажа и что это значит (Ctrl+T)"_s);
    btnCsv = Button(
        this, u"Сохранить CSV…"_s, u"Сохранить таблицу в файл CSV для Excel или LibreOffice (Ctrl+S)"_s);
    btnPrint = Button(this, u"Печать / PDF…"_s, u"Просмотреть, напечатать или сохранить в PDF (Ctrl+P)"_s);
    btnClose = Button(this, u"Закрыть"_s, u"Закрыть окно (Esc)"_s);
    auto *footer = new QHBoxLayout;
    for (QPushButton *b : { btnThresholds, btnCsv, btnPrint })
        footer->addWidget(b);
    footer->addStretch();
    footer->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(grdEvents, 1);
    layout->addLayout(footer);

    // Only the returned actions are connected to the slots below, so a button and its shortcut
    // reach the same slot.
    acCsv = addButtonCommand(btnCsv, QKeySequence(Qt::CTRL | Qt::Key_S));
    acPrint = addButtonCommand(btnPrint, QKeySequence(Qt::CTRL | Qt::Key_P));
    acThresholds = addButtonCommand(btnThresholds, QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(acCsv, &QAction::triggered, this, &TfEvents::prSaveCsv);
    connect(acPrint, &QAction::triggered, this, &TfEvents::prPrint);
    connect(acThresholds, &QAction::triggered, this, &TfEvents::prThresholds);
    connect(btnClose, &QPushButton::clicked, this, &TModalForm::reject);

    // The number is typed digit by digit: the table follows once the clerk
    // pauses, and the number is kept for the next time.
    fRefreshSoon = new QTimer(this);
    fRefreshSoon->setSingleShot(true);
    fRefreshSoon->setInterval(300);
    connect(fRefreshSoon, &QTimer::timeout, this, [this] {
        // The settings are written only when the count differs from the one held. A pause on an
        // unchanged value refreshes without touching the file.
        if (fSettings.days != seDays->value()) {
            fSettings.days = seDays->value();
            saveSettings();
        }
        prRefresh();
    });
    // Each change restarts the 300 ms timer. Typing 3 then 0 quickly therefore gives one refresh,
    // for 30, about 300 ms after the last digit.
    connect(seDays, &QSpinBox::valueChanged, this, [this] { fRefreshSoon->start(); });

    // The window starts at 900×520, shrunk to nine tenths of the available screen. For example, an
    // 800×600 area gives 720×540, and the bound then yields 720×520.
    QSize size(900, 520);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
    prRefresh();
}

TfEvents::~TfEvents() = default;

void TfEvents::prRefresh()
{
    // A pending timer refresh is dropped, since this run already reads the spinbox's current
    // value.
    fRefreshSoon->stop();
    fWindow = store::EventWindow::Ahead(platform::Today(), seDays->value());
    const std::vector<store::ServiceThreshold> thresholds = fSettings.thresholds();
    // With no value from ComingEvents, the list is empty, so the grid empties and the label shows
    // zero events.
    fEvents = store::ComingEvents(fDm.Emp, fDm.Exp, fWindow, thresholds)
                  .value_or(std::vector<store::ComingEvent> {});
    const QList<QStringList> table = reports::EventsTable(fEvents);
    // The first row of the built table holds the column titles, which the model already has as
    // headers. That leaves one model row fewer than the table has rows.
    fModel->setRowCount(int(table.size()) - 1);
    // Starting at 1 skips the titles, so table row r becomes model row r - 1.
    for (int r = 1; r < int(table.size()); ++r) {
        for (int c = 0; c < int(table[r].size()); ++c) {
            auto *item = new QStandardItem(table[r][c]);
            item->setEditable(false);
            fModel->setItem(r - 1, c, item);
        }
    }
    lblPeriod->setText(u"с "_s + reports::DateText(fWindow.from) + u" по "_s + reports::DateText(fWindow.to)
        + u" — событий: "_s + QString::number(fEvents.size()));
}

// Rebuilds the table from what the model holds, in the same shape as reports::EventsTable: titles
// first, then each row's cell texts.
QList<QStringList> TfEvents::shownTable() const
{
    QList<QStringList> table;
    QStringList titles;
    for (int c = 0; c < fModel->columnCount(); ++c)
        titles << fModel->headerData(c, Qt::Horizontal).toString();
    table << titles;
    for (int r = 0; r < fModel->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < fModel->columnCount(); ++c)
            row << fModel->index(r, c).data().toString();
        table << row;
    }
    return table;
}

QString TfEvents::prSaveCsv()
{
    // The CSV is made from fEvents, not from the model, and its suggested name comes from the
    // current window.
    return SaveCsvAs(this, reports::EventsFileName(fWindow, u".csv"_s), reports::EventsCsv(fEvents));
}

void TfEvents::prPrint()
{
    ShowPreview(reports::EventsDocument(fEvents, fWindow), windowTitle(),
        reports::EventsFileName(fWindow, u".pdf"_s), reports::kEventsOrientation);
}

void TfEvents::prThresholds()
{
    // The dialog edits its own copy of the thresholds. exec's result is not checked, so whatever
    // the copy holds when the dialog closes is taken if it differs.
    TfThresholds thresholds(fSettings.own, this);
    CentreOver(&thresholds, this);
    thresholds.exec();
    if (thresholds.own() == fSettings.own)
        return;
    fSettings.own = thresholds.own();
    // Saving comes before refreshing, so a failed save is reported while the refreshed table still
    // uses the new thresholds held in memory.
    saveSettings();
    prRefresh();
}

void TfEvents::saveSettings()
{
    // A copy that only looks writes nothing: the thresholds hold for this window.
    if (fDm.ReadOnly())
        return;
    // Read anew, so that what another window wrote meanwhile stays.
    store::Settings file(fDm.Path());
    file.load();
    fSettings.writeTo(file);
    // If the save fails, fSettings keeps the new values; the message tells the clerk they hold
    // only until the window closes.
    const platform::FileError error = file.save();
    if (error.failed()) {
        MsgError(QString(),
            FitMessageToBox(u"Не удалось сохранить пороги стажа в файл\r\n"_s
                + QDir::toNativeSeparators(file.path()) + u"\r\n"_s + error.reason
                + u".\r\nОни действуют до закрытия окна."_s));
    }
}

void TfEvents::keyPressEvent(QKeyEvent *event)
{
    // Keys other than an Enter handled for a focused button, Esc among them, go to the base class.
    if (!PressFocusedButton(this, event))
        TModalForm::keyPressEvent(event);
}

TfThresholds::TfThresholds(std::vector<store::ServiceThreshold> own, QWidget *parent)
    : TModalForm(parent, Frame::Sizeable)
    , fOwn(std::move(own))
{
    setWindowTitle(u"Пороги стажа"_s);
    lbThresholds = new QListWidget(this);
    lbThresholds->setAccessibleName(u"Пороги стажа"_s);
    lbThresholds->setToolTip(u"Del — удалить свой порог"_s);

    seYears = new QSpinBox(this);
    seYears->setFont(ControlFont());
    // Years run from 1 to 99 and start at 3.
    seYears->setRange(1, 99);
    seYears->setValue(3);
    seYears->setAccessibleName(u"Число лет"_s);
    cbKind = new QComboBox(this);
    cbKind->setFont(ControlFont());
    cbKind->setAccessibleName(u"Вид стажа"_s);
    // The items are added in kKinds order, so prAdd can map the combo index straight back into
    // kKinds.
    for (const store::Kind kind : store::kKinds)
        cbKind->addItem(reports::StaffKindName(kind));
    edtMeaning = new QLineEdit(this);
    edtMeaning->setFont(ControlFont());
    edtMeaning->setPlaceholderText(u"что это значит, например: надбавка 10 %"_s);
    edtMeaning->setAccessibleName(u"Что это значит"_s);
    auto *fields = new QHBoxLayout;
    fields->addWidget(seYears);
    fields->addWidget(Label(this, u"лет"_s));
    fields->addWidget(cbKind);
    fields->addWidget(edtMeaning, 1);

    btnAdd = Button(this, u"Добавить"_s, u"Добавить порог (Enter в поле текста)"_s);
    btnRemove = Button(this, u"Удалить"_s, u"Удалить выбранный свой порог (Del)"_s);
    btnClose = Button(this, u"Закрыть"_s, u"Закрыть окно (Esc)"_s);
    auto *footer = new QHBoxLayout;
    footer->addWidget(btnAdd);
    footer->addWidget(btnRemove);
    footer->addStretch();
    footer->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbThresholds, 1);
    layout->addWidget(Label(this, u"Новый порог:"_s));
    layout->addLayout(fields);
    layout->addLayout(footer);

    connect(btnAdd, &QPushButton::clicked, this, &TfThresholds::prAdd);
    connect(edtMeaning, &QLineEdit::returnPressed, this, &TfThresholds::prAdd);
    connect(btnRemove, &QPushButton::clicked, this, &TfThresholds::prRemove);
    connect(btnClose, &QPushButton::clicked, this, &TModalForm::reject);
    resize(560, 340);
    fill();
}

void TfThresholds::fill()
{
    lbThresholds->clear();
    for (const store::ServiceThreshold &t : store::BuiltInThresholds()) {
        auto *item = new QListWidgetItem(reports::ThresholdMeaningText(t) + u" (встроенный)"_s, lbThresholds);
        // Built-in items cannot be selected and are greyed out. They always come first, so a list
        // row minus their count gives the index into fOwn.
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
    for (const store::ServiceThreshold &t : fOwn)
        lbThresholds->addItem(reports::ThresholdMeaningText(t));
    // Remove is enabled only while the clerk has at least one threshold of their own.
    btnRemove->setEnabled(!fOwn.empty());
}

void TfThresholds::prAdd()
{
    // A current index of -1 is clamped to 0, so the first kind is used. The meaning text is passed
    // through simplified() before it is stored.
    const store::ServiceThreshold threshold { seYears->value(),
        store::kKinds[std::max(0, cbKind->currentIndex())], edtMeaning->text().simplified(), false };
    // A threshold equal to one already in fOwn is not added, but the text is still cleared and the
    // last row still selected.
    if (std::find(fOwn.begin(), fOwn.end(), threshold) == fOwn.end()) {
        fOwn.push_back(threshold);
        fill();
    }
    edtMeaning->clear();
    lbThresholds->setCurrentRow(lbThresholds->count() - 1);
}

void TfThresholds::prRemove()
{
    const int builtIn = int(store::BuiltInThresholds().size());
    // With three built-in items, for example, list row 4 is own threshold 1, and rows 0 to 2 give
    // a negative index.
    const int row = lbThresholds->currentRow() - builtIn;
    // Nothing happens when no row is current (-1) or when a built-in row is current.
    if (row < 0 || row >= int(fOwn.size()))
        return;
    fOwn.erase(fOwn.begin() + row);
    fill();
    // The selection stays at the same list position. For example, with three built-ins and two own
    // thresholds, removing list row 4 leaves four rows, and min(4, 3) selects row 3.
    lbThresholds->setCurrentRow(std::min(builtIn + row, lbThresholds->count() - 1));
}

void TfThresholds::keyPressEvent(QKeyEvent *event)
{
    // Del removes a threshold only while the list has the focus, so in the text field it still
    // deletes characters.
    if (event->key() == Qt::Key_Delete && focusWidget() == lbThresholds) {
        prRemove();
        return;
    }
    if (!PressFocusedButton(this, event))
        TModalForm::keyPressEvent(event);
}

void ShowEvents(store::Tdm &dm)
{
    // The window is parented to the main window and centred over it. It lives on the stack, so it
    // is destroyed when exec returns.
    TfEvents events(dm, FindMainWindow());
    CentreOver(&events, FindMainWindow());
    events.exec();
}
