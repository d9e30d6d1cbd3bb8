/*
 * Builds the modal window that shows the current employee's summary on a picked date. The window
 * stacks four parts: a head with the date picker and two command buttons, a text pane, a timeline
 * and a footer with Close. Picking a date, Ctrl+R or the calculate button all run prCalc. prCalc
 * writes the summary into the pane through fDm.pOutItog and gives the timeline the periods read
 * from fDm.Exp. Clicking a bar on the timeline moves fDm.Exp to that period's ID. ShowCalc sets
 * the date to now and computes once before the window is shown.
 */
#include "Calc.h"

#include "dialogs/Spravka.h"
#include "dialogs/timelineView.h"
#include "platform/clock.h"
#include "store/periodList.h"
#include "store/table.h"
#include "store/uDM.h"
#include "widgets/datePicker.h"
#include "widgets/memoPane.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The client size is used for resize and for laying out the panels. The outer size is applied in
// FormShow through setOuterSize.
constexpr QSize kClientSize { 678, 394 };
constexpr QSize kOuterSize { 700, 435 };

// Only the height is fixed; the vertical layout sets the width.
QWidget *Panel(QWidget *parent, int height)
{
    auto *panel = new QWidget(parent);
    panel->setFixedHeight(height);
    return panel;
}

} // namespace

TfCalc::TfCalc(store::Tdm &dm, QWidget *parent)
    : TModalForm(parent)
    , fDm(dm)
{
    setWindowTitle(u"Расчёт на дату"_s);
    resize(kClientSize);

    pnlHead = Panel(this, 51);
    meExp = new widgets::TMemo(this);
    pnlFooter = Panel(this, 41);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlHead);
    // Only the pane gets stretch factor 1, so all extra height goes to it while the head, timeline
    // and footer keep their fixed heights.
    layout->addWidget(meExp, 1);
    pbTimeline = new TimelineView(this);
    pbTimeline->setFont(ControlFont());
    pbTimeline->setFixedHeight(150);
    layout->addWidget(pbTimeline);
    layout->addWidget(pnlFooter);
    // Lay the panels out now, so the footer's button is anchored against
    // the footer's real width.
    layout->setGeometry(QRect(QPoint(), kClientSize));

    btnClose = addButton(u"Закрыть"_s, { 595, 8 }, pnlFooter);
    btnClose->setAutoDefault(false);
    // Close is the only way this window ends with a result, and the result is always mrCancel.
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrCancel); });
    anchorRightBottom(btnClose);

    Label1 = new QLabel(u"Укажите дату расчёта:"_s, pnlHead);
    Label1->setFont(ControlFont());
    Label1->move(13, 16);
    Label1->adjustSize();
    dtpDATE = new widgets::TDateTimePicker(pnlHead);
    dtpDATE->setFont(ControlFont());
    dtpDATE->setGeometry(154, 11, 111, 24);
    LinkLabel(Label1, dtpDATE);
    btnCalc = new QPushButton(pnlHead);
    btnCalc->setGeometry(269, 10, 100, 25);
    btnCalc->setAutoDefault(false);

    meExp->setFocusPolicy(Qt::ClickFocus);
    meExp->setAccessibleName(u"Стаж работника на дату"_s);
    meExp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meExp->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    acCalc = new QAction(u"Рассчитать"_s, this);
    acCalc->setToolTip(u"Расчитать стаж на укзанную дату"_s);
    acCalc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // A window shortcut works whichever child has the focus, including the pane and the timeline.
    acCalc->setShortcutContext(Qt::WindowShortcut);
    addAction(acCalc);
    alMain.append(acCalc);
    connect(acCalc, &QAction::triggered, this, &TfCalc::acCalcExecute);
    btnCalc->setText(acCalc->text());
    btnCalc->setToolTip(acCalc->toolTip());
    // The button only triggers the action, so a click and Ctrl+R reach acCalcExecute by the same
    // path; the button text and tip are copied from the action.
    connect(btnCalc, &QPushButton::clicked, acCalc, &QAction::trigger);

    // The certificate of the service on the picked day, beside the button
    // that computes it.
    btnSpravka = new QPushButton(pnlHead);
    btnSpravka->setGeometry(373, 10, 100, 25);
    btnSpravka->setAutoDefault(false);
    acSpravka = new QAction(u"Справка…"_s, this);
    acSpravka->setToolTip(u"Справка о стаже на указанную дату (Ctrl+P)"_s);
    acSpravka->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    acSpravka->setShortcutContext(Qt::WindowShortcut);
    addAction(acSpravka);
    alMain.append(acSpravka);
    connect(acSpravka, &QAction::triggered, this, &TfCalc::acSpravkaExecute);
    btnSpravka->setText(acSpravka->text());
    btnSpravka->setToolTip(acSpravka->toolTip());
    connect(btnSpravka, &QPushButton::clicked, acSpravka, &QAction::trigger);

    // A click on a period's bar makes it the current period of the main
    // window's list, which follows the table.
    connect(pbTimeline, &TimelineView::periodClicked, this, [this](qint32 id) { fDm.Exp.locate(u"ID", id); });

    // Both a change of the picker and the closing of its drop-down recompute, and each calls
    // prCalc on its own.
    connect(dtpDATE, &widgets::TDateTimePicker::changed, this, &TfCalc::dtpDATEChange);
    connect(dtpDATE, &widgets::TDateTimePicker::closeUp, this, &TfCalc::dtpDATECloseUp);

    setTabOrder(dtpDATE, btnCalc);
    setTabOrder(btnCalc, btnSpravka);
    setTabOrder(btnSpravka, btnClose);
}

// The summary and the timeline read the same picker value, so the two always show the same day;
// the timeline gets that value passed through platform::WholeDay.
void TfCalc::prCalc()
{
    fDm.pOutItog(dtpDATE->dateTime(), *meExp);
    pbTimeline->setPeriods(store::ReadPeriods(fDm.Exp), platform::WholeDay(dtpDATE->dateTime()));
}

// Focus goes to the picker so the date can be typed at once.
void TfCalc::FormShow()
{
    setOuterSize(kOuterSize);
    dtpDATE->setFocus();
}

void TfCalc::acCalcExecute()
{
    prCalc();
}

void TfCalc::acSpravkaExecute()
{
    // The certificate uses the picked date as it stands, without running prCalc first.
    ShowSpravka(fDm, dtpDATE->dateTime());
}

void TfCalc::dtpDATEChange()
{
    prCalc();
}

void TfCalc::dtpDATECloseUp()
{
    prCalc();
}

void ShowCalc(store::Tdm &dm)
{
    // The unique_ptr owns the window, so it is destroyed when ShowCalc returns after the modal
    // loop.
    auto calc = std::make_unique<TfCalc>(dm);
    // The date is set before the first prCalc, so the window opens already showing today's
    // figures.
    calc->dtpDATE->setDateTime(platform::Now());
    calc->prCalc();
    calc->ShowModal();
}
