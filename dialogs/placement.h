#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <Qt>

class QWidget;

// Window flags of a fixed dialog frame: caption and close box, no resizing,
// no minimise, maximise or context-help box.
inline constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint
    | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The program's main window: the active top-level main window, else the first
// visible one; null while none is shown yet (failures during start-up).
QWidget *FindMainWindow();

// Frame margins of a top-level window, creating its native window first so
// the platform can tell them before the window is shown (zero when it cannot).
QMargins FrameMargins(QWidget *window);

// The part of the screen a window may cover (panels and docks left out), on
// the screen the window stands on, in whole logical pixels that lie on the
// screen; empty when there is no screen.
QRect AvailableArea(const QWidget *window);

// Whether a window of this outer size, frame included, fits the area whole.
bool FitsArea(QSize outer, const QRect &area);

// Gives a top-level window this outer size, frame included, and keeps it
// there: under a window manager the frame is known only once the window is
// mapped, so the size is set again whenever the frame changes, around the
// same centre. Where the size does not fit the screen's available area, the
// window gets as much of it as fits. A negative width or height leaves that
// client side alone.
void KeepOuterSize(QWidget *window, QSize outer);

// Makes the style draw the focused control of a window as focused from the
// first frame on, as the desktop the windows were drawn for does; by default
// the focus frame shows only after a key has moved the focus.
void ShowFocusFromStart(QWidget *window);

// Moves a top-level window so that it stands centred over `owner`, or over the
// screen when `owner` is null, and keeps it so: again each time it is shown
// and whenever its frame or the screen's available area changes (the frame
// arrives only once a window manager has framed the window). The window
// always stays within the available area: one larger than the area is made
// to fit it.
void CentreOver(QWidget *window, QWidget *owner);
