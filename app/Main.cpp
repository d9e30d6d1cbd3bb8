#include "app/Main.h"
#include "app/storeMessages.h"
#include "store/columns.h"

#include "core/serviceLength.h"

#include "dialogs/About.h"
#include "dialogs/Calc.h"
#include "dialogs/Emp.h"
#include "dialogs/Events.h"
#include "dialogs/Exp.h"
#include "dialogs/History.h"
#include "dialogs/Import.h"
#include "dialogs/Restore.h"
#include "dialogs/Spravka.h"
#include "dialogs/StaffReport.h"
#include "dialogs/placement.h"
#include "dialogs/uMsgDlg.h"
#include "importer/importPlan.h"
#include "platform/clock.h"
#include "resources/fonts.h"
#include "resources/resources.h"
#include "store/backups.h"
#include "store/comingEvents.h"
#include "store/empFinder.h"
#include "store/recordHistory.h"
#include "store/settings.h"
#include "store/startup.h"
#include "store/storeError.h"
#include "store/uDM.h"
#include "store/undoHistory.h"
#include "widgets/commandList.h"
#include "widgets/dbGrid.h"
#include "widgets/drawFrame.h"
#include "widgets/findBar.h"
#include "widgets/keys.h"
#include "widgets/memoPane.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The find bar searches the employee list by name.
class EmployeeFinder : public widgets::RowFinder {
public:
    explicit EmployeeFinder(store::Table &emp)
        : m_finder(emp)
    {
    }
    std::vector<int> matches(QStringView text) override { return m_finder.matches(text); }
    int firstByPrefix(QStringView text) override { return m_finder.firstBySurname(text); }
    bool blank(QStringView text) const override { return store::FoldForSearch(text).isEmpty(); }

private:
    store::EmpFinder m_finder;
};

QFont Tahoma(int pixelSize)
{
    return resources::TahomaPixels(pixelSize);
}

constexpr int kToolButtonSize = 34;
constexpr int kSeparatorWidth = 8;
// The outer size of the window, frame included, where the screen has room for it.
constexpr QSize kOuterSize { 1024, 768 };

// A splitter filling the whole of `page`, whose panes cannot be collapsed.
QSplitter *PageSplitter(Qt::Orientation orientation, QWidget *page, const QString &name)
{
    auto *splitter = new QSplitter(orientation, page);
    splitter->setObjectName(name);
    splitter->setHandleWidth(5);
    splitter->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    return splitter;
}

widgets::TDBGrid *BoundGrid(
    const QString &name, int fontPixels, const QString &toolTip, store::DataSource *source)
{
    auto *grid = new widgets::TDBGrid;
    grid->setObjectName(name);
    grid->setFont(Tahoma(fontPixels));
    grid->setTitleFont(Tahoma(11));
    grid->setToolTip(toolTip);
    // Screen readers find no label beside the lists: they read the tooltip.
    grid->setAccessibleName(toolTip);
    grid->setDataSource(source);
    return grid;
}

} // namespace

TfMain::TfMain(store::Tdm &dm, const QString &executableDir, QWidget *parent)
    : QMainWindow(parent)
    , fDm(dm)
{
    fStarted = FormCreate(executableDir);
}

TfMain::~TfMain()
{
    // The data module outlives the window: it must not call back into it.
    fDm.setOutItog({});
}

bool TfMain::FormCreate(const QString &executableDir)
{
    setObjectName(u"fMain"_s);
    setWindowTitle(u"Тарвик"_s);
    setWindowIcon(resources::ProgramIcon());
    setFont(Tahoma(11));
    setAcceptDrops(true);

    CreateCommands();
    CreateLayout();
    CreateToolStrip();
    CreateMenu();

    PlaceWindow();

    if (!StartStore(executableDir))
        return false;

    fDm.setOnJournalFailure([this](const store::JournalFailure &failure) {
        if (!fTerminating)
            MsgError(QString(), FitMessageToBox(StoreMessage(failure)));
    });
    fDm.setOnJournalState([this] { prJournalState(); });
    prJournalState();
    for (const store::StartNotice &notice : fDm.StartNotices())
        MsgBox(u" Внимание ! "_s, FitMessageToBox(StoreMessage(notice)), resources::msgPicture::Warning,
            { u"Закрыть"_s }, 1);

    fDm.setOutItog([this] { prOutItog(); });
    // Undo reaches back to here, never into an earlier run.
    if (!fDm.ReadOnly())
        fHistory = std::make_unique<store::UndoHistory>(fDm);
    prReadOnlyLine();
    prOutItog();
    prUpdateActions();
    prUpdateUndo();
    return true;
}

bool TfMain::StartStore(const QString &executableDir)
{
    store::StartupResult startup = store::StartStore(fDm, executableDir);
    using Outcome = store::StartupResult::Outcome;
    while (startup.outcome == Outcome::HeldByOther || startup.outcome == Outcome::HeldElsewhere) {
        const bool elsewhere = startup.outcome == Outcome::HeldElsewhere;
        QStringList choices { u"Открыть только для просмотра"_s };
        if (elsewhere)
            choices << u"Занять базу"_s;
        choices << u"Закрыть"_s;
        const int choice = MsgBox(u" Внимание ! "_s, FitMessageToBox(LockHeldQuestion(startup)),
            resources::msgPicture::Warning, choices, 1);
        if (choice == 1) {
            fReadOnlyHint = ReadOnlyHint(startup.holder);
            startup = store::StartReadOnly(fDm, executableDir);
            break;
        }
        if (!elsewhere || choice != 2)
            return false;
        if (MsgBox(u" Внимание ! "_s, FitMessageToBox(TakeOverQuestion(startup.holder)),
                resources::msgPicture::Question, { u"Занять базу"_s, u"Отмена"_s }, 2)
            == 1)
            startup = store::StartStore(fDm, executableDir, startup.holder);
    }
    if (!startup.ok()) {
        // A system reason can make it longer than the box is wide.
        MsgError(QString(), FitMessageToBox(StoreMessage(startup)));
        return false;
    }
    if (fDm.ReadOnly())
        setWindowTitle(u"Тарвик — только просмотр"_s);
    return true;
}

bool TfMain::Writable()
{
    if (!fDm.ReadOnly())
        return true;
    sbMain->showMessage(fReadOnlyHint, 5000);
    return false;
}

void TfMain::prReadOnlyLine()
{
    const bool readOnly = fDm.ReadOnly();
    acRefresh->action()->setVisible(readOnly);
    lbReadOnly->setVisible(readOnly);
    if (!readOnly) {
        fLookAround->stop();
        return;
    }
    if (!fLookAround->isActive())
        fLookAround->start();
    // "Только просмотр: базу изменяет ivanova", as the hints say it.
    QString text = fReadOnlyHint;
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    if (!fDm.LockHolder())
        text
            = u"Только просмотр: другая копия закрыта. F5 — обновить; чтобы изменять данные, запустите программу заново"_s;
    else if (fDm.ChangedSinceRead())
        text = u"Только просмотр: данные изменены, F5 — обновить"_s;
    lbReadOnly->setText(text);
    lbReadOnly->setToolTip(fReadOnlyHint);
}

void TfMain::prRefresh()
{
    if (!fDm.ReadOnly())
        return;
    // The clerk stays where he was, as far as the new data allow.
    const QVariant emp = fDm.Emp.fieldByName(store::col::Id).value();
    const QVariant exp = fDm.Exp.fieldByName(store::col::Id).value();
    fDm.CloseDB();
    if (!fDm.OpenReadOnly()) {
        MsgError(QString(),
            FitMessageToBox(StoreMessage(store::StartupResult {
                store::StartupResult::Outcome::OpenFailed, fDm.Path(), fDm.lastError() })));
        close();
        return;
    }
    if (!emp.isNull())
        fDm.Emp.locate(store::col::Id, emp);
    if (!exp.isNull())
        fDm.Exp.locate(store::col::Id, exp);
    prReadOnlyLine();
    prOutItog();
    prUpdateActions();
    fEventsSoon->start();
}

void TfMain::prJournalState()
{
    const QString state = JournalStateLine(fDm.JournalState());
    lbJournal->setText(state);
    lbJournal->setToolTip(state);
    lbJournal->setVisible(!state.isEmpty());
    if (state.isEmpty())
        fJournalRetry->stop();
    else if (!fJournalRetry->isActive())
        fJournalRetry->start();
}

void TfMain::PlaceWindow()
{
    // Outer size 1024 x 768, frame included, centred on the screen. A screen
    // too small for that (a small or a scaled one) gets the window maximised,
    // and its normal size within the screen, title bar in reach.
    KeepOuterSize(this, kOuterSize);
    CentreOver(this, nullptr);
    const QRect area = AvailableArea(this);
    if (!area.isEmpty() && !FitsArea(kOuterSize, area))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfMain::CreateCommands()
{
    alMain = new widgets::CommandList(this);
    alMain->setObjectName(u"alMain"_s);
    alMain->setImages([](int index) { return resources::CommandIcon(index); });

    auto add = [this](const QString &name, const QString &caption, const QString &hint, quint16 key,
                   const QStringList &secondKeys, int icon, std::function<void()> run) {
        return &alMain->add({ name, caption, hint, icon, key, secondKeys, std::move(run) });
    };
    using widgets::Alt;
    using widgets::Ctrl;
    namespace vk = widgets::vk;
    namespace commandIcon = resources::commandIcon;
    // The order decides which command takes a key that several name.
    acAdd = add(
        u"acAdd"_s, u"Добавить"_s, u"Добавить"_s, vk::Insert, {}, commandIcon::Add, [this] { prAdd(); });
    acDel = add(u"acDel"_s, u"Удалить"_s, u"Удалить"_s, Ctrl(vk::Delete), {}, commandIcon::Delete,
        [this] { prDel(); });
    acEdit = add(u"acEdit"_s, u"Изменить"_s, u"Изменить"_s, Ctrl(vk::Return), {}, commandIcon::Edit,
        [this] { prEdit(); });
    acFind = add(u"acFind"_s, u"Найти"_s, u"Найти"_s, Ctrl('F'), { u"Ctrl+Space"_s }, commandIcon::Find,
        [this] { prFind(); });
    acAbout = add(u"acAbout"_s, u"О программке"_s, u"О программке, краткая помощь"_s, vk::F1, {},
        commandIcon::About, [] { ShowAbout(); });
    acExit = add(u"acExit"_s, u"Выйти"_s, u"Выйти из программы"_s, Alt('X'), { u"F10"_s }, commandIcon::Exit,
        [this] { close(); });
    acCalc = add(u"acCalc"_s, u"Расчитать на дату"_s, u"Расчитать на дату"_s, Ctrl('R'), {},
        commandIcon::Calc, [this] { acCalcExecute(); });
    acCopy = add(u"acCopy"_s, u"Добавить копированием"_s, u"Добавить копированием"_s, Ctrl(vk::Insert), {},
        commandIcon::Copy, [this] { prCopy(); });
    acSel = add(u"acSel"_s, u"Выбрать"_s, u"Выбрать"_s, Ctrl(vk::Space), { u"SPACE"_s }, commandIcon::Select,
        [this] { prSel(); });
    acSelAll = add(u"acSelAll"_s, u"Выбрать всё"_s, u"Выбрать всё"_s, Ctrl('A'), {}, commandIcon::SelectAll,
        [this] { prSelAll(true); });
    acUnSelAll = add(u"acUnSelAll"_s, u"Отменить выбор всех"_s, u"Отменить выбор всех"_s, Alt('A'), {},
        commandIcon::UnselectAll, [this] { prSelAll(false); });
    // Added after the original commands: the keys above keep their dispatch.
    acSpravka = add(u"acSpravka"_s, u"Справка о стаже"_s, u"Справка о стаже"_s, Ctrl('P'), {},
        commandIcon::Spravka, [this] { acSpravkaExecute(); });
    acStaff = add(u"acStaff"_s, u"Стаж всех работников"_s, u"Стаж всех работников на дату"_s, Ctrl('L'), {},
        commandIcon::Staff, [this] { acStaffExecute(); });
    acHelp = add(u"acHelp"_s, u"Руководство"_s, u"Руководство пользователя"_s, widgets::Shift(vk::F1), {},
        commandIcon::About, [] { OpenHelpPage(); });
    acUndo = add(
        u"acUndo"_s, u"Отменить"_s, u"Отменить"_s, Ctrl('Z'), {}, commandIcon::Undo, [this] { prUndo(); });
    acRedo = add(u"acRedo"_s, u"Повторить"_s, u"Повторить"_s, Ctrl('Y'), { u"Shift+Ctrl+Z"_s },
        commandIcon::Redo, [this] { prRedo(); });
    acHistory = add(u"acHistory"_s, u"История изменений…"_s, u"История изменений работника и его периодов"_s,
        Ctrl('H'), {}, -1, [this] { prHistory(); });
    acDeleted = add(u"acDeleted"_s, u"Удалённые работники…"_s, u"Удалённые работники: вернуть с периодами"_s,
        Ctrl('U'), {}, -1, [this] { prDeleted(); });
    acEvents
        = add(u"acEvents"_s, u"Ближайшие события"_s, u"Ближайшие события: пороги стажа в ближайшие дни"_s,
            Ctrl('E'), {}, commandIcon::Events, [this] { acEventsExecute(); });
    acImport = add(u"acImport"_s, u"Загрузить периоды из файла…"_s, u"Загрузить периоды из файла…"_s,
        Ctrl('I'), {}, commandIcon::Import, [this] { prImport(); });
    acRestoreCopy = add(u"acRestoreCopy"_s, u"Восстановить из копии…"_s,
        u"Восстановить данные из копии, сделанной при закрытии"_s, Ctrl('K'), {}, -1,
        [this] { prRestoreCopy(); });
    acRefresh = add(u"acRefresh"_s, u"Обновить"_s, u"Перечитать базу, которую изменяет другая копия"_s,
        vk::F5, {}, -1, [this] { prRefresh(); });

    fKeyPreview = new widgets::KeyPreview(this, *alMain);
}

void TfMain::CreateLayout()
{
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(u"pcMain"_s);
    pcMain->tabBar()->hide();
    pcMain->setDocumentMode(true);
    pcMain->setFocusPolicy(Qt::NoFocus);
    tsMain = new QWidget;
    tsMain->setObjectName(u"tsMain"_s);
    pcMain->addTab(tsMain, QString());
    pcMain->setCurrentWidget(tsMain);
    setCentralWidget(pcMain);

    splWorker = PageSplitter(Qt::Horizontal, tsMain, u"splWorker"_s);

    grdEmp = BoundGrid(u"grdEmp"_s, 13, u"Список работников (Shift+1)"_s, &fDm.DS_EMP);
    grdEmp->setColumns(
        { { store::col::Fio.toString(), u"Фамилия И.О."_s, Qt::AlignCenter, 285, std::nullopt } });
    // The find bar opens above the employee list.
    auto *empPane = new QWidget;
    auto *empLayout = new QVBoxLayout(empPane);
    empLayout->setContentsMargins(0, 0, 0, 0);
    empLayout->setSpacing(0);
    pnlFind = new widgets::FindBar(fDm.Emp, *grdEmp, std::make_unique<EmployeeFinder>(fDm.Emp));
    empLayout->addWidget(pnlFind);
    empLayout->addWidget(grdEmp);
    splWorker->addWidget(empPane);
    // A space typed there is text; Select acts only in the period grid.
    fKeyPreview->keepKeys(pnlFind->field(), { widgets::vk::Space });

    pnlExp = new QWidget;
    pnlExp->setObjectName(u"pnlExp"_s);
    splWorker->addWidget(pnlExp);
    splWorker->setStretchFactor(0, 0);
    splWorker->setStretchFactor(1, 1);
    splWorker->setSizes({ 320, 1024 - 320 - 5 });

    Splitter1 = PageSplitter(Qt::Vertical, pnlExp, u"Splitter1"_s);

    grdExp = BoundGrid(u"grdExp"_s, 11, u"Стаж работника (Shift+F2)"_s, &fDm.DS_EXP);
    // The flag column fits its title, which is wider than its two-letter values.
    const int tstWidth = QFontMetrics(Tahoma(11)).horizontalAdvance(u"Трудовой"_s) + 4;
    grdExp->setColumns({
        { store::col::CChk.toString(), u"*"_s, Qt::AlignCenter, 30, std::nullopt,
            store::col::Chk.toString() },
        { store::col::Place.toString(), u"Место работы"_s, Qt::AlignCenter, 224, Tahoma(13) },
        { store::col::DateBeg.toString(), u"Принят"_s, Qt::AlignCenter, 75, Tahoma(13) },
        { store::col::DateEnd.toString(), u"Уволен"_s, Qt::AlignCenter, 75, Tahoma(13) },
        { store::col::CTst.toString(), u"Трудовой"_s, Qt::AlignLeft | Qt::AlignVCenter, tstWidth,
            std::nullopt },
        { store::col::CSts.toString(), u"Страховой"_s, Qt::AlignLeft | Qt::AlignVCenter, 64, std::nullopt },
        { store::col::CNst.toString(), u"Непрерывный"_s, Qt::AlignLeft | Qt::AlignVCenter, 64, std::nullopt },
    });
    grdExp->setOnDrawColumnCell(
        [this](QPainter *painter, const QRect &rect, int column, store::Field &field, bool selected) {
            grdExpDrawColumnCell(painter, rect, column, field, selected);
        });
    Splitter1->addWidget(grdExp);

    meExp = new widgets::TMemo;
    meExp->setObjectName(u"meExp"_s);
    meExp->setAccessibleName(u"Стаж работника на сегодня"_s);
    Splitter1->addWidget(meExp);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({ 768 - 155, 155 });

    sbMain = new QStatusBar(this);
    sbMain->setObjectName(u"sbMain"_s);
    sbMain->setFixedHeight(19);
    sbMain->setSizeGripEnabled(true);
    setStatusBar(sbMain);
    // Empty while every change reaches the disk; otherwise it says, for as
    // long as that lasts, how many changes live in memory only.
    lbJournal = new QLabel(sbMain);
    lbJournal->setObjectName(u"lbJournal"_s);
    lbJournal->setStyleSheet(u"color: #C00000; font-weight: bold;"_s);
    lbJournal->hide();
    sbMain->addWidget(lbJournal, 1);
    // While the journal cannot be written, the pending changes are tried
    // again now and then: space freed by the clerk protects them at once.
    fJournalRetry = new QTimer(this);
    fJournalRetry->setInterval(3000);
    connect(fJournalRetry, &QTimer::timeout, this, [this] { fDm.RetryJournal(); });
    // How many thresholds of service fall within the next days: counted
    // after the window is first painted and after every change, never on
    // the way of a key press.
    // Read-only: whose the data are, and that a refresh would show more.
    lbReadOnly = new QLabel(sbMain);
    lbReadOnly->setObjectName(u"lbReadOnly"_s);
    lbReadOnly->setStyleSheet(u"color: #000080; font-weight: bold;"_s);
    lbReadOnly->hide();
    sbMain->addWidget(lbReadOnly, 1);
    fLookAround = new QTimer(this);
    fLookAround->setInterval(2000);
    connect(fLookAround, &QTimer::timeout, this, &TfMain::prReadOnlyLine);
    lbEvents = new QLabel(sbMain);
    lbEvents->setObjectName(u"lbEvents"_s);
    lbEvents->hide();
    sbMain->addPermanentWidget(lbEvents);
    fEventsSoon = new QTimer(this);
    fEventsSoon->setSingleShot(true);
    fEventsSoon->setInterval(0);
    connect(fEventsSoon, &QTimer::timeout, this, &TfMain::prEventsLine);

    setTabOrder(pnlFind->field(), grdEmp);
    setTabOrder(grdEmp, grdExp);

    connect(grdEmp, &widgets::TDBGrid::controlEntered, this, &TfMain::grdEnterExit);
    connect(grdEmp, &widgets::TDBGrid::controlExited, this, &TfMain::grdEnterExit);
    connect(grdExp, &widgets::TDBGrid::controlEntered, this, &TfMain::grdEnterExit);
    connect(grdExp, &widgets::TDBGrid::controlExited, this, &TfMain::grdEnterExit);
    connect(grdEmp, &widgets::TDBGrid::dblClicked, this, &TfMain::grdEmpDblClick);
    connect(grdExp, &widgets::TDBGrid::dblClicked, this, &TfMain::grdExpDblClick);
}

void TfMain::CreateToolStrip()
{
    cbMain = new QWidget(this);
    cbMain->setObjectName(u"cbMain"_s);
    auto *band = new QHBoxLayout(cbMain);
    band->setContentsMargins(2, 2, 2, 2);
    tbMain = new QToolBar(cbMain);
    tbMain->setObjectName(u"tbMain"_s);
    tbMain->setAccessibleName(u"Панель инструментов"_s);
    tbMain->setIconSize(QSize(24, 24));
    tbMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbMain->setMovable(false);
    tbMain->setFloatable(false);
    tbMain->setFocusPolicy(Qt::NoFocus);
    // Buttons stand side by side; only the separators leave a gap.
    tbMain->layout()->setSpacing(0);
    band->addWidget(tbMain);
    band->addStretch();
    setMenuWidget(cbMain);

    auto button = [this](const QString &name, QAction *action) {
        tbMain->addAction(action);
        auto *b = qobject_cast<QToolButton *>(tbMain->widgetForAction(action));
        b->setObjectName(name);
        b->setFixedSize(kToolButtonSize, kToolButtonSize);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    auto separator = [this] {
        auto *gap = new QWidget(tbMain);
        gap->setFixedWidth(kSeparatorWidth);
        tbMain->addWidget(gap);
    };

    button(u"btnAdd"_s, acAdd->action());
    button(u"btnCopy"_s, acCopy->action());
    button(u"btnEdit"_s, acEdit->action());
    button(u"btnDel"_s, acDel->action());
    separator();
    // This button's tooltip differs from its command's hint; a button takes
    // its tooltip from its action, so it gets an action of its own that
    // follows the command.
    auto *calcAction = new QAction(acCalc->action()->icon(), acCalc->caption(), this);
    calcAction->setToolTip(u"Рассчитать на дату"_s);
    calcAction->setEnabled(acCalc->action()->isEnabled());
    connect(acCalc->action(), &QAction::changed, calcAction, [this, calcAction] {
        calcAction->setEnabled(acCalc->action()->isEnabled());
        calcAction->setIcon(acCalc->action()->icon());
    });
    connect(calcAction, &QAction::triggered, this, [this] { acCalc->execute(); });
    button(u"btnCalc"_s, calcAction);
    button(u"btnSpravka"_s, acSpravka->action());
    button(u"btnStaff"_s, acStaff->action());
    button(u"btnFind"_s, acFind->action());
    separator();
    button(u"btnSel"_s, acSel->action());
    button(u"btnSelAll"_s, acSelAll->action());
    button(u"btnUnSelAll"_s, acUnSelAll->action());
    separator();
    // Added later: every earlier button keeps its place.
    button(u"btnUndo"_s, acUndo->action());
    button(u"btnRedo"_s, acRedo->action());
    button(u"btnEvents"_s, acEvents->action());
    separator();
    button(u"btnImport"_s, acImport->action());
    separator();
    button(u"btnAbout"_s, acAbout->action());
    button(u"btnExit"_s, acExit->action());
}

void TfMain::CreateMenu()
{
    pmMain = new QMenu(this);
    pmMain->setObjectName(u"pmMain"_s);
    // Tahoma 8 pt like the rest of the program, not the desktop's menu font.
    pmMain->setFont(resources::MessageFont());
    auto item = [this](const QString &name, widgets::Command *command) {
        pmMain->addAction(command->action());
        command->action()->setObjectName(name);
    };
    auto separator = [this](const QString &name) { pmMain->addSeparator()->setObjectName(name); };
    item(u"miAdd"_s, acAdd);
    item(u"N2"_s, acCopy);
    item(u"miEdit"_s, acEdit);
    item(u"miDel"_s, acDel);
    separator(u"N1"_s);
    item(u"miFind"_s, acFind);
    item(u"miCalc"_s, acCalc);
    item(u"miSpravka"_s, acSpravka);
    item(u"miStaff"_s, acStaff);
    separator(u"N3"_s);
    item(u"miSel"_s, acSel);
    item(u"miSelAll"_s, acSelAll);
    item(u"miUnSelAll"_s, acUnSelAll);
    separator(u"N4"_s);
    item(u"miUndo"_s, acUndo);
    item(u"miRedo"_s, acRedo);
    item(u"miHistory"_s, acHistory);
    item(u"miDeleted"_s, acDeleted);
    separator(u"N5"_s);
    item(u"miEvents"_s, acEvents);
    separator(u"N6"_s);
    item(u"miImport"_s, acImport);
    separator(u"N7"_s);
    item(u"miRestoreCopy"_s, acRestoreCopy);
    item(u"miRefresh"_s, acRefresh);
    grdEmp->setPopupMenu(pmMain);
    grdExp->setPopupMenu(pmMain);
}

QWidget *TfMain::activeControl() const
{
    return focusWidget();
}

bool TfMain::EmpHasRow() const
{
    return !fDm.Emp.fieldByName(store::col::Id).isNull();
}

bool TfMain::ExpHasRow() const
{
    return !fDm.Exp.fieldByName(store::col::Id).isNull();
}

void TfMain::prOutItog()
{
    fDm.pOutItog(platform::Now(), *meExp);
}

void TfMain::prUpdateActions()
{
    const QWidget *active = activeControl();
    const bool emp = EmpHasRow();
    const bool exp = ExpHasRow();
    const bool inEmp = active && active == grdEmp;
    const bool inExp = active && active == grdExp;

    acDel->setEnabled((inEmp && emp) || (inExp && exp));
    acEdit->setEnabled(acDel->enabled());
    acAdd->setEnabled(inEmp || (inExp && emp));
    acCopy->setEnabled(inExp && exp);
    acCalc->setEnabled(emp);
    acSpravka->setEnabled(acCalc->enabled());
    acStaff->setEnabled(fDm.Emp.active() && fDm.Emp.recordCount() > 0);
    acHistory->setEnabled(emp);
    acDeleted->setEnabled(fDm.Emp.active());
    acEvents->setEnabled(acStaff->enabled());
    acRestoreCopy->setEnabled(fDm.Emp.active());
    acRefresh->setEnabled(fDm.ReadOnly());
    if (fDm.ReadOnly()) {
        // Every command that would change the data says why it cannot.
        for (widgets::Command *command : { acAdd, acDel, acEdit, acCopy, acSel, acSelAll, acUnSelAll, acUndo,
                 acRedo, acDeleted, acImport, acRestoreCopy }) {
            command->setEnabled(false);
            command->setHint(command->caption() + u" ("_s + fReadOnlyHint + u")"_s);
        }
    }
}

void TfMain::grdEnterExit()
{
    prUpdateActions();
}

void TfMain::grdEmpDblClick()
{
    prEdit();
}

void TfMain::grdExpDblClick()
{
    prEdit();
}

template <typename Change> void TfMain::Guarded(Change change, std::optional<store::StepSummary::Kind> kind)
{
    // Nothing reaches a read-only copy's tables, whatever asks.
    if (!Writable())
        return;
    // A step holds what this command changes and nothing else.
    if (fHistory)
        fHistory->begin();
    try {
        change();
    } catch (const store::StoreError &error) {
        // Nothing the program posts is refused by the store; if it ever is,
        // the half-done change is dropped and the user learns why.
        for (store::Table *table : { &fDm.Emp, &fDm.Exp }) {
            if (table->state() == store::Table::State::Insert || table->state() == store::Table::State::Edit)
                table->cancel();
        }
        MsgError(QString(), error.message());
    }
    // What the command changed, if anything, is one step to undo.
    if (fHistory)
        fHistory->capture(kind);
    prUpdateUndo();
    fEventsSoon->start();
}

template <typename Dialog> void TfMain::Confirm(Dialog *dialog, store::Table &table, bool insert)
{
    // The dialog is closed and read before the table leaves browsing.
    std::unique_ptr<Dialog> dlg(dialog);
    if (dlg->modalResult() != TModalForm::mrOk)
        return;
    Guarded([&] {
        if (insert)
            table.insert();
        else
            table.edit();
        if (dlg->SaveToDS(&table))
            table.post();
        else
            table.cancel();
    });
}

void TfMain::prAdd()
{
    if (!Writable())
        return;
    const QWidget *active = activeControl();
    if (active && active == grdEmp)
        Confirm(AddEmpDlg(), fDm.Emp, true);
    else if (active && active == grdExp)
        Confirm(AddExpDlg(&fDm.Exp), fDm.Exp, true);
    prOutItog();
    prUpdateActions();
}

void TfMain::prCopy()
{
    if (!Writable())
        return;
    const QWidget *active = activeControl();
    if (active && active == grdExp)
        Confirm(CopyExpDlg(&fDm.Exp), fDm.Exp, true);
    prOutItog();
    prUpdateActions();
}

void TfMain::prEdit()
{
    if (!Writable())
        return;
    const QWidget *active = activeControl();
    if (active && active == grdEmp && EmpHasRow()) {
        Confirm(EditEmpDlg(&fDm.Emp), fDm.Emp, false);
        prOutItog();
        return;
    }
    if (active && active == grdExp && ExpHasRow())
        Confirm(EditExpDlg(&fDm.Exp), fDm.Exp, false);
    prOutItog();
}

namespace {

bool AskDelete(const QString &text)
{
    return MsgBox(
               u"Удалить запись?!"_s, text, resources::msgPicture::Question, { u"Удалить"_s, u"Отмена"_s }, 2)
        == 1;
}

} // namespace

void TfMain::prDel()
{
    if (!Writable())
        return;
    const QWidget *active = activeControl();
    if (active && active == grdEmp) {
        if (!EmpHasRow())
            return;
        const QString text = ExpHasRow() ? u"Удалить запись о работнике и его стаже ?!"_s
                                         : u"Удалить запись о работнике ?!"_s;
        // The summary follows through the store's notification of the move.
        if (AskDelete(text))
            Guarded([&] { fDm.EmpDel(); });
    } else if (active && active == grdExp) {
        if (!ExpHasRow())
            return;
        if (AskDelete(u"Удалить запись о стаже ?!"_s)) {
            Guarded([&] { fDm.Exp.del(); });
            prOutItog();
        }
    }
    prUpdateActions();
}

void TfMain::prSel()
{
    if (!Writable())
        return;
    const QWidget *active = activeControl();
    if (!(active && active == grdExp) || !ExpHasRow())
        return;
    Guarded([&] {
        fDm.Exp.edit();
        store::Field &chk = fDm.Exp.fieldByName(store::col::Chk);
        chk.setAsBoolean(!chk.asBoolean());
        fDm.Exp.post();
    });
    prOutItog();
}

void TfMain::prSelAll(bool f)
{
    if (!Writable())
        return;
    if (!ExpHasRow())
        return;
    Guarded([&] { fDm.ExpSelAll(f); });
    prOutItog();
}

bool TfMain::CalcDataPresent()
{
    const QString title = u" Внимание ! "_s;
    if (!EmpHasRow()) {
        MsgBox(title, u"Укажите или введите работника для расчёта стажа!"_s, resources::msgPicture::Warning,
            { u"Закрыть"_s }, 1);
        return false;
    }
    if (!ExpHasRow()) {
        MsgBox(title, u"По выбраному работнику нет данных для расчёта стажа!"_s,
            resources::msgPicture::Warning, { u"Закрыть"_s }, 1);
        return false;
    }
    return true;
}

void TfMain::acCalcExecute()
{
    if (CalcDataPresent())
        ShowCalc(fDm);
}

void TfMain::acSpravkaExecute()
{
    if (CalcDataPresent())
        ShowSpravka(fDm, platform::Now());
}

void TfMain::acStaffExecute()
{
    if (fDm.Emp.active() && fDm.Emp.recordCount() > 0)
        ShowStaff(fDm);
}

void TfMain::acEventsExecute()
{
    if (!(fDm.Emp.active() && fDm.Emp.recordCount() > 0))
        return;
    ShowEvents(fDm);
    // The clerk may have changed the days or the thresholds.
    fEventsSoon->start();
}

void TfMain::prEventsLine()
{
    store::Settings file(fDm.Path());
    file.load(); // one that cannot be read gives the defaults
    const store::EventSettings settings = store::EventSettings::From(file);
    const std::vector<store::ServiceThreshold> thresholds = settings.thresholds();
    const std::optional<std::vector<store::ComingEvent>> events = store::ComingEvents(
        fDm.Emp, fDm.Exp, store::EventWindow::Ahead(platform::Today(), settings.days), thresholds);
    const size_t count = events ? events->size() : 0;
    const QString text = count == 0
        ? QString()
        : u"Ближайшие события: "_s + QString::number(count) + u" за "_s + QString::number(settings.days)
            + u' ' + QString::fromStdString(core::WrDays(settings.days)) + u" (Ctrl+E)"_s;
    lbEvents->setText(text);
    lbEvents->setVisible(count > 0);
}

void TfMain::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // The thresholds are counted once the window is up, so that the start
    // is as quick with them as without.
    if (!fPainted && fStarted) {
        fPainted = true;
        fEventsSoon->start();
    }
}

namespace {

// What a step did, as the hints of undo and redo name it.
QString StepText(const store::StepSummary &step)
{
    using K = store::StepSummary;
    static const struct {
        K::Kind kind;
        const char16_t *one; // one period, or not about periods
        const char16_t *many;
    } kTexts[] = {
        { K::AddEmployee, u"добавление работника", nullptr },
        { K::EditEmployee, u"изменение работника", nullptr },
        { K::DeleteEmployee, u"удаление работника", nullptr },
        { K::AddPeriod, u"добавление периода работы", nullptr },
        { K::EditPeriod, u"изменение периода работы", nullptr },
        { K::DeletePeriod, u"удаление периода работы", nullptr },
        { K::MarkPeriods, u"отметка периода работы", u"отметка периодов работы" },
        { K::UnmarkPeriods, u"снятие отметки периода работы", u"снятие отметок периодов работы" },
        { K::Restore, u"возврат прежней версии", nullptr },
        { K::BringBack, u"возврат удалённого работника", nullptr },
        { K::Changes, u"изменения", nullptr },
        { K::Import, u"загрузка периодов из файла", nullptr },
        { K::RestoreCopy, u"восстановление из копии", nullptr },
    };
    QString text;
    for (const auto &t : kTexts) {
        if (t.kind == step.kind)
            text = QString::fromUtf16(step.periods != 1 && t.many ? t.many : t.one);
    }
    if (step.employee.isEmpty())
        return text;
    const bool ofEmployee = step.kind == store::StepSummary::AddEmployee
        || step.kind == store::StepSummary::EditEmployee || step.kind == store::StepSummary::DeleteEmployee
        || step.kind == store::StepSummary::BringBack;
    return ofEmployee ? text + u" "_s + step.employee : text + u" ("_s + step.employee + u")"_s;
}

} // namespace

void TfMain::prUpdateUndo()
{
    // A read-only copy keeps its commands disabled with the reason why.
    if (fDm.ReadOnly())
        return;
    const std::optional<store::StepSummary> undo = fHistory ? fHistory->nextUndo() : std::nullopt;
    const std::optional<store::StepSummary> redo = fHistory ? fHistory->nextRedo() : std::nullopt;
    acUndo->setEnabled(undo.has_value());
    acUndo->setHint(undo ? u"Отменить: "_s + StepText(*undo) : u"Отменить"_s);
    acRedo->setEnabled(redo.has_value());
    acRedo->setHint(redo ? u"Повторить: "_s + StepText(*redo) : u"Повторить"_s);
}

void TfMain::prUndo()
{
    prStep(false);
}

void TfMain::prRedo()
{
    prStep(true);
}

void TfMain::prStep(bool redo)
{
    if (!Writable())
        return;
    if (!fHistory || !(redo ? fHistory->canRedo() : fHistory->canUndo()))
        return;
    Guarded([&] { redo ? fHistory->redo() : fHistory->undo(); });
    prOutItog();
    prUpdateActions();
}

namespace {

// What the clerk chose in a window that reads the stored versions; a change
// log that does not fit its rows (a damaged file) is reported, not fatal.
template <typename Choose> auto Chosen(Choose choose) -> decltype(choose())
{
    try {
        return choose();
    } catch (const store::StoreError &error) {
        MsgError(QString(), error.message());
        return std::nullopt;
    }
}

} // namespace

void TfMain::prHistory()
{
    if (!EmpHasRow())
        return;
    const qint32 empId = fDm.Emp.fieldByName(store::col::Id).asInteger();
    const std::optional<ChosenVersion> chosen = Chosen([&] { return ChooseVersion(fDm, empId); });
    if (!chosen)
        return;
    Guarded(
        [&] { store::RestoreVersion(fDm, chosen->table, chosen->row, empId); }, store::StepSummary::Restore);
    prOutItog();
    prUpdateActions();
}

void TfMain::prImport(const QString &path)
{
    if (!Writable())
        return;
    const QString file = path.isEmpty() ? ChooseImportFile(this) : path;
    if (file.isEmpty())
        return;
    importer::ReadResult read = importer::ReadWorkBookFile(file);
    if (!read.ok()) {
        MsgError(QString(), FitMessageToBox(ReadErrorText(*read.error)));
        return;
    }
    const std::optional<importer::ImportPlan> plan = PreviewImport(fDm, std::move(read.book), file);
    if (!plan || !plan->writesAnything())
        return;
    // One step, one journal record: Ctrl+Z takes the whole file back.
    Guarded([&] { importer::Apply(fDm, *plan); }, store::StepSummary::Import);
    prOutItog();
    prUpdateActions();
}

void TfMain::prDeleted()
{
    if (!Writable())
        return;
    // Periods this run deleted with an employee are known exactly.
    const std::optional<store::DeletedEmployee> chosen = Chosen(
        [&] { return ChooseDeleted(fDm, [this](qint32 id) { return fHistory->periodsDeletedWith(id); }); });
    if (!chosen)
        return;
    Guarded([&] { store::BringBack(fDm, *chosen); }, store::StepSummary::BringBack);
    prOutItog();
    prUpdateActions();
}

void TfMain::prRestoreCopy()
{
    if (!Writable() || !fDm.Emp.active())
        return;
    const std::unique_ptr<store::Tdm> copy = ChooseCopy(fDm);
    if (!copy)
        return;
    // One step, one journal record: Ctrl+Z brings back the data as they were.
    Guarded([&] { store::RestoreCopy(fDm, *copy); }, store::StepSummary::RestoreCopy);
    prOutItog();
    prUpdateActions();
}

void TfMain::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile())
        event->acceptProposedAction();
}

void TfMain::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return;
    event->acceptProposedAction();
    // The preview is a modal window: it opens once the drop has ended.
    QTimer::singleShot(0, this, [this, path = urls.front().toLocalFile()] { prImport(path); });
}

void TfMain::prFind()
{
    pnlFind->toggle();
}

void TfMain::grdExpDrawColumnCell(
    QPainter *painter, const QRect &rect, int /*column*/, store::Field &field, bool /*selected*/)
{
    if (field.fieldName().compare(store::col::CChk, Qt::CaseInsensitive) != 0)
        return;
    QRect box = rect;
    widgets::InflateRect(box, -1, -1);
    // The grid made the drawn row the active record.
    const bool checked = fDm.Exp.fieldByName(store::col::Chk).asBoolean();
    painter->fillRect(rect, painter->brush());
    unsigned state = widgets::DFCS_BUTTONCHECK | widgets::DFCS_ADJUSTRECT;
    if (checked)
        state |= widgets::DFCS_CHECKED;
    widgets::DrawFrameControl(painter, box, widgets::DFC_BUTTON, state, grdExp);
}

void TfMain::FormClose()
{
    if (fClosed)
        return;
    fClosed = true;
    ++fCloseDbCalls;
    // A file that could not be written must not go unnoticed; the previous
    // file on disk is still whole and the changes wait in the journal. When
    // the system ends the program nobody is there to answer a box.
    const bool closed = fDm.CloseDB();
    // A copy that could not be made only leaves a line in the program's
    // error output: the files are written, and the clerk is leaving.
    if (const QString copy = StoreMessage(fDm.lastCopy()); !copy.isEmpty())
        qWarning().noquote() << copy;
    if (!closed && !fTerminating)
        MsgError(QString(), FitMessageToBox(StoreMessage(fDm.closeFailure())));
}

void TfMain::prTerminate()
{
    fTerminating = true;
    // Each cancelled box returns into the command that opened it; the next
    // round sees what that command may have opened after it.
    if (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
        QTimer::singleShot(0, this, &TfMain::prTerminate);
        return;
    }
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(0, this, &TfMain::prTerminate);
        return;
    }
    close();
}

void TfMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TfMain::keyPressEvent(QKeyEvent *event)
{
    // The system's close key, where no window manager takes it first.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !fActivated) {
        fActivated = true;
        // Some window systems tell the frame's size only once the window is up.
        if (!isMaximized() && frameGeometry().size() != kOuterSize)
            PlaceWindow();
        // The first control in tab order takes the focus on first activation.
        grdEmp->setFocus(Qt::ActiveWindowFocusReason);
    }
}
