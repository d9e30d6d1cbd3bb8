#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's artwork: SVG drawings compiled into the binary and rendered
// at exactly the pixel sizes the windows use, so nothing depends on an icon
// engine plugin being installed.
namespace resources {

// Pictures of the message box, 32 x 32 each.
inline constexpr int kMsgPictureCount = 8;
inline constexpr int kMsgPictureSize = 32;
// The message box's pictures by what they show.
namespace msgPicture {
inline constexpr qint16 Error = 0; // red prohibition sign
inline constexpr qint16 Tick = 1;
inline constexpr qint16 Warning = 2; // notices
inline constexpr qint16 Information = 3;
inline constexpr qint16 Bell = 4;
inline constexpr qint16 TrafficLight = 5;
inline constexpr qint16 Done = 6;
inline constexpr qint16 Question = 7; // delete questions
} // namespace msgPicture

// Command icons, shown at 16 pixels in menus and 24 in the tool strip.
inline constexpr int kCommandIconCount = 17;
namespace commandIcon {
inline constexpr int Add = 0; // a plus sign
inline constexpr int Calc = 1; // a calendar
inline constexpr int Delete = 2; // a red cross
inline constexpr int Copy = 3; // a page with an arrow
inline constexpr int Edit = 4; // a pencil
inline constexpr int About = 5; // a question mark
inline constexpr int Exit = 6; // a door with an arrow
inline constexpr int Find = 7; // a magnifying glass
inline constexpr int Select = 8; // a check mark
inline constexpr int SelectAll = 9; // a window with a plus
inline constexpr int UnselectAll = 10; // a window with a minus
inline constexpr int Spravka = 11; // a printer
inline constexpr int Staff = 12; // the staff list
inline constexpr int Undo = 13; // an arrow turning back
inline constexpr int Redo = 14; // an arrow turning forward
inline constexpr int Events = 15; // a calendar page with a bell
inline constexpr int Import = 16; // a page going down into a tray
} // namespace commandIcon
inline constexpr int kSmallIconSize = 16;
inline constexpr int kLargeIconSize = 24;

// Renders the SVG at a resource path (":/icons/cmd0.svg") into a square
// ARGB pixmap of the given size; a null pixmap when the file is missing or
// not a valid drawing. Results are cached.
QPixmap RenderSvg(const QString &resourcePath, int size);

// Picture 0..7 of the message box; a null pixmap for any other index.
QPixmap MsgPicture(int index);
// Command icon 0..16 with 16 and 24 pixel pixmaps; an empty icon for any other index.
QIcon CommandIcon(int index);
// The program's own icon, at the usual window and task-bar sizes.
QIcon ProgramIcon();

} // namespace resources
