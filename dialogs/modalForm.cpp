/*
 * Base behaviour and shared helpers for the program's dialogs. Every close passes through done(),
 * which records the result before asking FormCloseQuery, so the query can read it. Showing turns
 * on the focus frame, runs FormShow, and centres the window when ShowModal opened it. Anchored
 * widgets move when their parent, filtered by the form, is resized, while the footer follows the
 * form's own resizes. Free functions supply the shared fonts, the list table and the accessible
 * names of labelled controls.
 */
#include "modalForm.h"

#include "dialogs/placement.h"
#include "resources/fonts.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// CustomizeWindowHint limits the frame to the hints listed, so a sizeable window has no minimise
// button.
constexpr Qt::WindowFlags kSizeableDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

} // namespace

TModalForm::TModalForm(QWidget *parent, Frame frame)
    : QDialog(parent, frame == Frame::Fixed ? kFixedDialogFlags : kSizeableDialogFlags)
{
    // Set before derived constructors create the children, so they inherit this font.
    setFont(FormFont());
}

void TModalForm::done(int r)
{
    // Recorded before the query, so FormCloseQuery sees the result of the pending close.
    setResult(r);
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        // On refusal QDialog::done is not called and the window stays open.
        setResult(mrNone);
        return;
    }
    QDialog::done(r);
}

void TModalForm::reject()
{
    // Routing through done makes Esc and the close box pass the close query too.
    done(mrCancel);
}

int TModalForm::ShowModal()
{
    // The flag is never cleared, so every later showing of this window centres it again.
    fCentreOnShow = true;
    return exec();
}

void TModalForm::FormCloseQuery(bool &canClose)
{
    canClose = true;
}

void TModalForm::FormShow() { }

void TModalForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window system reports the show once more after mapping the window.
    if (event->spontaneous())
        return;
    // The focus frame is drawn before any key is pressed; FormShow runs afterwards, so it may move
    // the focus.
    ShowFocusFromStart(this);
    FormShow();
    // Centred once its final size is known.
    if (fCentreOnShow)
        CentreOver(this, FindMainWindow());
}

bool TModalForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on anchored widgets' parents; the event is passed on, not consumed.
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        placeAnchored(static_cast<QWidget *>(watched));
    return QDialog::eventFilter(watched, event);
}

void TModalForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (fFooter)
        fFooter->setGeometry(0, height() - fFooter->height(), width(), fFooter->height());
}

void TModalForm::anchorRightBottom(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    const QRect r = widget->geometry();
    // Distances come from the present geometry, so the widget must already be placed; e.g. 75 x 25
    // at (300, 200) in a 400 x 260 parent gives right 25, bottom 35.
    fAnchors.append(
        { widget, parent->width() - (r.x() + r.width()), parent->height() - (r.y() + r.height()) });
    parent->installEventFilter(this);
}

void TModalForm::placeAnchored(QWidget *parent)
{
    for (const Anchor &anchor : std::as_const(fAnchors)) {
        if (anchor.widget->parentWidget() != parent)
            continue;
        const QSize size = anchor.widget->size();
        // Continuing the example, a parent grown to 500 x 300 puts the widget at (400, 240).
        anchor.widget->move(
            parent->width() - anchor.right - size.width(), parent->height() - anchor.bottom - size.height());
    }
}

void TModalForm::setOuterSize(QSize outer)
{
    KeepOuterSize(this, outer);
}

QLabel *TModalForm::addFieldLabel(const QString &text, int top)
{
    auto *label = new QLabel(text, this);
    label->setFont(ControlFont());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(8, top, 98, 24);
    return label;
}

QPushButton *TModalForm::addButton(const QString &text, QPoint topLeft, QWidget *parent)
{
    auto *button = new QPushButton(text, parent ? parent : this);
    button->setGeometry(QRect(topLeft, kButtonSize));
    return button;
}

QAction *TModalForm::addButtonCommand(QPushButton *button, const QKeySequence &key)
{
    // The shortcut works wherever the focus is in the window; handlers connect to the action,
    // which the button click also triggers.
    auto *action = new QAction(button->text(), this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return action;
}

QWidget *TModalForm::addFooter(int height)
{
    fFooter = new QWidget(this);
    // Placed at the current bottom; resizeEvent keeps it there afterwards.
    fFooter->setGeometry(0, this->height() - height, width(), height);
    return fFooter;
}

QFont FormFont()
{
    return resources::MessageFont();
}

QTableWidget *ListTable(QWidget *parent, const QString &accessibleName, const QStringList &headers)
{
    auto *table = new QTableWidget(0, int(headers.size()), parent);
    table->setAccessibleName(accessibleName);
    table->setFont(ControlFont());
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table instead of moving between cells.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

QFont ControlFont()
{
    return resources::TahomaPixels(13);
}

QFont FixedFont()
{
    QFont font;
    font.setFamilies({ u"Courier New"_s, u"Liberation Mono"_s });
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    return font;
}

void SetAccessibleName(QWidget *control, const QString &name)
{
    control->setAccessibleName(name);
    // Recursive search; only focusable parts still without a name take the control's name.
    const QList<QWidget *> parts = control->findChildren<QWidget *>();
    for (QWidget *part : parts) {
        if (part->focusPolicy() != Qt::NoFocus && part->accessibleName().isEmpty())
            part->setAccessibleName(name);
    }
}

QLabel *LinkLabel(QLabel *label, QWidget *control)
{
    label->setBuddy(control);
    // E.g. "&Date: " becomes "Date".
    QString name = label->text().remove(u'&').trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    SetAccessibleName(control, name);
    return label;
}

QString TrimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Control characters and the space go, but U+00A0 stays; e.g. "\t a b \r\n" gives "a b".
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}
