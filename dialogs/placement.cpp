#include "placement.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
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

QRect AvailableArea(const QWidget *window)
{
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry();
    // At a fractional scale the last logical pixel of a row may lie partly
    // off the screen: it is left out.
    const qreal ratio = screen->devicePixelRatio();
    return ratio == std::floor(ratio) ? area : area.adjusted(0, 0, -1, -1);
}

bool FitsArea(QSize outer, const QRect &area)
{
    return outer.width() <= area.width() && outer.height() <= area.height();
}

namespace {

// The frame moved as little as needed to lie within the area; one larger than
// the area starts at its top-left, so that its title bar stays within reach.
QRect KeepInside(QRect frame, const QRect &area)
{
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1)));
    return frame;
}

// Places a top-level window: its outer size, frame included, and, when asked,
// its place centred over its owner, both within the available area of the
// screen. What it depends on may change after the window is shown: a window
// manager tells the frame only once it has framed the window, and a screen's
// area changes with its panels. The window is placed again whenever either
// changes, and each time it is shown.
class WindowPlacer : public QObject {
public:
    static WindowPlacer &of(QWidget *window)
    {
        for (QObject *child : window->children()) {
            if (auto *placer = dynamic_cast<WindowPlacer *>(child))
                return *placer;
        }
        return *new WindowPlacer(window);
    }

    void keepOuterSize(QSize outer)
    {
        fOuter = outer;
        place();
    }

    void centreOver(QWidget *owner)
    {
        fCentred = true;
        fOwner = owner;
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // A new showing is placed afresh; the window system's own report
            // of it only counts when something changed.
            if (!event->spontaneous()) {
                place();
                break;
            }
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
        case QEvent::ScreenChangeInternal:
            if (fPlaced != conditions())
                place();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit WindowPlacer(QWidget *window)
        : QObject(window)
        , fWindow(window)
    {
        window->installEventFilter(this);
    }

    // What the placing depends on beyond the window itself.
    struct Conditions {
        QMargins frame;
        QRect area;
        bool operator==(const Conditions &) const = default;
    };

    Conditions conditions() const
    {
        return { FrameMargins(fWindow), AvailableArea(fOwner ? fOwner.data() : fWindow) };
    }

    void place()
    {
        // Resizing and moving report back through the event filter.
        if (fPlacing)
            return;
        const QScopedValueRollback placing(fPlacing, true);
        const Conditions now = conditions();
        fPlaced = now;
        if (fWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            return;
        const QSize frameSize(now.frame.left() + now.frame.right(), now.frame.top() + now.frame.bottom());
        const QPoint centreBefore = fWindow->geometry().marginsAdded(now.frame).center();

        QSize client = fWindow->size();
        if (fOuter && fOuter->width() >= 0)
            client.setWidth(fOuter->width() - frameSize.width());
        if (fOuter && fOuter->height() >= 0)
            client.setHeight(fOuter->height() - frameSize.height());
        if (!now.area.isEmpty()) {
            const QSize room = (now.area.size() - frameSize).expandedTo(QSize(1, 1));
            client = client.boundedTo(room);
            // A layout's minimum must not hold the window larger than the screen.
            const QSize minimum = fWindow->minimumSize();
            if (minimum.boundedTo(room) != minimum)
                fWindow->setMinimumSize(minimum.boundedTo(room));
        }
        // A fixed dialog frame stays fixed; other windows stay resizable.
        if (fWindow->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint))
            fWindow->setFixedSize(client);
        else if (client != fWindow->size())
            fWindow->resize(client);

        QRect frame(QPoint(), fWindow->size() + frameSize);
        if (fCentred && fOwner)
            frame.moveCenter(fOwner->frameGeometry().center());
        else if (fCentred && !now.area.isEmpty())
            frame.moveCenter(now.area.center());
        else if (fWindow->isVisible())
            frame.moveCenter(centreBefore);
        else
            return; // it stands where it will be shown
        if (!now.area.isEmpty())
            frame = KeepInside(frame, now.area);
        fWindow->move(frame.topLeft());
    }

    QWidget *fWindow;
    std::optional<QSize> fOuter;
    bool fCentred = false;
    QPointer<QWidget> fOwner;
    std::optional<Conditions> fPlaced;
    bool fPlacing = false;
};

} // namespace

void KeepOuterSize(QWidget *window, QSize outer)
{
    WindowPlacer::of(window).keepOuterSize(outer);
}

void CentreOver(QWidget *window, QWidget *owner)
{
    WindowPlacer::of(window).centreOver(owner);
}

void ShowFocusFromStart(QWidget *window)
{
    window->setAttribute(Qt::WA_KeyboardFocusChange);
}
