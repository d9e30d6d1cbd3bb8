#include "placement.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

#include <optional>

QWidget *FindMainWindow()
{
    if (auto *active = qobject_cast<QMainWindow *>(QApplication::activeWindow()))
        return active;
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (QWidget *widget : topLevels) {
        if (qobject_cast<QMainWindow *>(widget) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

QMargins FrameMargins(QWidget *window)
{
    if (!window->testAttribute(Qt::WA_WState_Created))
        window->winId(); // creates the native window of a top-level widget
    QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

namespace {

// Sets the client size that gives the wanted outer size with the frame the
// window system reports now, each time that frame changes.
class OuterSizeKeeper : public QObject {
public:
    explicit OuterSizeKeeper(QWidget *window)
        : QObject(window)
        , fWindow(window)
    {
        window->installEventFilter(this);
    }

    void keep(QSize outer)
    {
        fOuter = outer;
        fApplied.reset();
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
            apply();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        const QMargins frame = FrameMargins(fWindow);
        if (fApplied == frame)
            return;
        fApplied = frame;
        QSize client = fWindow->size();
        if (fOuter.width() >= 0)
            client.setWidth(fOuter.width() - frame.left() - frame.right());
        if (fOuter.height() >= 0)
            client.setHeight(fOuter.height() - frame.top() - frame.bottom());
        if (client == fWindow->size())
            return;
        const QPoint centre = fWindow->geometry().marginsAdded(frame).center();
        // A fixed dialog frame stays fixed; other windows stay resizable.
        if (fWindow->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint))
            fWindow->setFixedSize(client);
        else
            fWindow->resize(client);
        if (!fWindow->isVisible())
            return;
        QRect outer = fWindow->geometry().marginsAdded(frame);
        outer.moveCenter(centre);
        fWindow->move(outer.topLeft());
    }

    QWidget *fWindow;
    QSize fOuter;
    std::optional<QMargins> fApplied;
};

} // namespace

void KeepOuterSize(QWidget *window, QSize outer)
{
    OuterSizeKeeper *keeper = nullptr;
    for (QObject *child : window->children()) {
        if ((keeper = dynamic_cast<OuterSizeKeeper *>(child)))
            break;
    }
    if (!keeper)
        keeper = new OuterSizeKeeper(window);
    keeper->keep(outer);
}

void CentreOver(QWidget *window, QWidget *owner)
{
    QRect area;
    if (owner) {
        area = owner->frameGeometry();
    } else {
        QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        area = screen->availableGeometry();
    }
    const QMargins margins = FrameMargins(window);
    QRect frame = QRect(QPoint(), window->size()).marginsAdded(margins);
    frame.moveCenter(area.center());
    window->setGeometry(QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), window->size()));
}

void ShowFocusFromStart(QWidget *window)
{
    window->setAttribute(Qt::WA_KeyboardFocusChange);
}
