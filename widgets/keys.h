#pragma once

#include <QString>
#include <QStringView>

class QKeyEvent;

namespace widgets {

// A key combination as the command table stores it: the Windows
// virtual-key code in the low byte plus modifier bits.
constexpr quint16 kShiftBit = 0x2000;
constexpr quint16 kCtrlBit = 0x4000;
constexpr quint16 kAltBit = 0x8000;

// Virtual-key codes the program refers to by name; letters and digits are
// their own upper-case characters ('A', '1').
namespace vk {
constexpr quint16 Back = 8;
constexpr quint16 Tab = 9;
constexpr quint16 Clear = 12;
constexpr quint16 Return = 13;
constexpr quint16 Shift = 16;
constexpr quint16 Control = 17;
constexpr quint16 Menu = 18; // Alt
constexpr quint16 Pause = 19;
constexpr quint16 Capital = 20;
constexpr quint16 Escape = 27;
constexpr quint16 Space = 32;
constexpr quint16 Prior = 33;
constexpr quint16 Next = 34;
constexpr quint16 End = 35;
constexpr quint16 Home = 36;
constexpr quint16 Left = 37;
constexpr quint16 Up = 38;
constexpr quint16 Right = 39;
constexpr quint16 Down = 40;
constexpr quint16 Snapshot = 44;
constexpr quint16 Insert = 45;
constexpr quint16 Delete = 46;
constexpr quint16 Help = 47;
constexpr quint16 LWin = 91;
constexpr quint16 Apps = 93;
constexpr quint16 Numpad0 = 96;
constexpr quint16 Multiply = 106;
constexpr quint16 Add = 107;
constexpr quint16 Subtract = 109;
constexpr quint16 Decimal = 110;
constexpr quint16 Divide = 111;
constexpr quint16 F1 = 112;
constexpr quint16 F5 = 116;
constexpr quint16 F10 = 121;
constexpr quint16 NumLock = 144;
constexpr quint16 Scroll = 145;
constexpr quint16 Oem1 = 186; // ;
constexpr quint16 OemPlus = 187;
constexpr quint16 OemComma = 188;
constexpr quint16 OemMinus = 189;
constexpr quint16 OemPeriod = 190;
constexpr quint16 Oem2 = 191; // /
constexpr quint16 Oem3 = 192; // `
constexpr quint16 Oem4 = 219; // [
constexpr quint16 Oem5 = 220; // backslash
constexpr quint16 Oem6 = 221; // ]
constexpr quint16 Oem7 = 222; // '
} // namespace vk

// Key combinations written as they read: Ctrl(vk::Delete), Alt('X').
constexpr quint16 Shift(quint16 key)
{
    return key | kShiftBit;
}
constexpr quint16 Ctrl(quint16 key)
{
    return key | kCtrlBit;
}
constexpr quint16 Alt(quint16 key)
{
    return key | kAltBit;
}

// The combination of a key press; 0 when the key has no virtual-key code.
quint16 KeyFromEvent(const QKeyEvent &event);

// Whether a one-line text field has a use for the key, so that it belongs
// to the field and no command may take it there: any key alone or with
// Shift but the function keys and Esc (typing, Enter, Ins); the keys that
// move, select and delete with any modifiers (arrows, Home, End, PgUp, PgDn,
// Ins, Del, Backspace); Ctrl's select all, clipboard, undo and redo (A, C,
// V, X, Z, Y, also with Shift); and Alt+A, the twin of Ctrl+A, which must
// not clear the records' marks when the clerk means the field's text.
bool IsTextFieldKey(quint16 key);

// "Ctrl+Del", "Alt+X", "F10", "Space"; empty for 0 or an unnamed key.
QString ShortCutToText(quint16 shortCut);

// The inverse of ShortCutToText, ignoring letter case ("ctrl+space",
// "SPACE"); 0 when the text names no key.
quint16 TextToShortCut(QStringView text);

} // namespace widgets
