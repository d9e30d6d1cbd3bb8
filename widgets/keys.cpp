#include "widgets/keys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <array>

using namespace Qt::StringLiterals;

namespace widgets {

namespace {

// The one table of keys: the Qt key, the virtual-key code, the name a key
// text uses (empty when the key is never named), and for the main block's
// symbol keys the character Shift gives as a US layout has it (Qt reports the
// character typed, so Shift+1 arrives as '!' and must still be the key 1).
// Keypad keys are the ones Qt reports with the keypad modifier. Letters,
// function keys and keypad digits follow a rule instead (see below).
struct VirtualKey {
    int qtKey;
    quint16 code;
    QLatin1StringView name;
    char16_t shifted = 0;
    bool keypad = false;
};

constexpr std::array kVirtualKeys {
    VirtualKey { Qt::Key_Backspace, vk::Back, "BkSp"_L1 },
    VirtualKey { Qt::Key_Tab, vk::Tab, "Tab"_L1 },
    VirtualKey { Qt::Key_Backtab, vk::Tab, {} },
    VirtualKey { Qt::Key_Clear, vk::Clear, {} },
    VirtualKey { Qt::Key_Return, vk::Return, "Enter"_L1 },
    VirtualKey { Qt::Key_Enter, vk::Return, {} },
    VirtualKey { Qt::Key_Shift, vk::Shift, {} },
    VirtualKey { Qt::Key_Control, vk::Control, {} },
    VirtualKey { Qt::Key_Alt, vk::Menu, {} },
    VirtualKey { Qt::Key_Pause, vk::Pause, {} },
    VirtualKey { Qt::Key_CapsLock, vk::Capital, {} },
    VirtualKey { Qt::Key_Escape, vk::Escape, "Esc"_L1 },
    VirtualKey { Qt::Key_Space, vk::Space, "Space"_L1 },
    VirtualKey { Qt::Key_PageUp, vk::Prior, "PgUp"_L1 },
    VirtualKey { Qt::Key_PageDown, vk::Next, "PgDn"_L1 },
    VirtualKey { Qt::Key_End, vk::End, "End"_L1 },
    VirtualKey { Qt::Key_Home, vk::Home, "Home"_L1 },
    VirtualKey { Qt::Key_Left, vk::Left, "Left"_L1 },
    VirtualKey { Qt::Key_Up, vk::Up, "Up"_L1 },
    VirtualKey { Qt::Key_Right, vk::Right, "Right"_L1 },
    VirtualKey { Qt::Key_Down, vk::Down, "Down"_L1 },
    VirtualKey { Qt::Key_Print, vk::Snapshot, {} },
    VirtualKey { Qt::Key_Insert, vk::Insert, "Ins"_L1 },
    VirtualKey { Qt::Key_Delete, vk::Delete, "Del"_L1 },
    VirtualKey { Qt::Key_Help, vk::Help, {} },
    VirtualKey { Qt::Key_Meta, vk::LWin, {} },
    VirtualKey { Qt::Key_Menu, vk::Apps, {} },
    VirtualKey { Qt::Key_NumLock, vk::NumLock, {} },
    VirtualKey { Qt::Key_ScrollLock, vk::Scroll, {} },
    VirtualKey { Qt::Key_Asterisk, vk::Multiply, "Num *"_L1, 0, true },
    VirtualKey { Qt::Key_Plus, vk::Add, "Num +"_L1, 0, true },
    VirtualKey { Qt::Key_Minus, vk::Subtract, "Num -"_L1, 0, true },
    VirtualKey { Qt::Key_Period, vk::Decimal, "Num ."_L1, 0, true },
    VirtualKey { Qt::Key_Comma, vk::Decimal, {}, 0, true },
    VirtualKey { Qt::Key_Slash, vk::Divide, "Num /"_L1, 0, true },
    VirtualKey { Qt::Key_1, '1', "1"_L1, u'!' },
    VirtualKey { Qt::Key_2, '2', "2"_L1, u'@' },
    VirtualKey { Qt::Key_3, '3', "3"_L1, u'#' },
    VirtualKey { Qt::Key_4, '4', "4"_L1, u'$' },
    VirtualKey { Qt::Key_5, '5', "5"_L1, u'%' },
    VirtualKey { Qt::Key_6, '6', "6"_L1, u'^' },
    VirtualKey { Qt::Key_7, '7', "7"_L1, u'&' },
    VirtualKey { Qt::Key_8, '8', "8"_L1, u'*' },
    VirtualKey { Qt::Key_9, '9', "9"_L1, u'(' },
    VirtualKey { Qt::Key_0, '0', "0"_L1, u')' },
    VirtualKey { Qt::Key_Semicolon, vk::Oem1, ";"_L1, u':' },
    VirtualKey { Qt::Key_Equal, vk::OemPlus, "="_L1, u'+' },
    VirtualKey { Qt::Key_Comma, vk::OemComma, ","_L1, u'<' },
    VirtualKey { Qt::Key_Minus, vk::OemMinus, "-"_L1, u'_' },
    VirtualKey { Qt::Key_Period, vk::OemPeriod, "."_L1, u'>' },
    VirtualKey { Qt::Key_Slash, vk::Oem2, "/"_L1, u'?' },
    VirtualKey { Qt::Key_QuoteLeft, vk::Oem3, "`"_L1, u'~' },
    VirtualKey { Qt::Key_BracketLeft, vk::Oem4, "["_L1, u'{' },
    VirtualKey { Qt::Key_Backslash, vk::Oem5, "\\"_L1, u'|' },
    VirtualKey { Qt::Key_BracketRight, vk::Oem6, "]"_L1, u'}' },
    VirtualKey { Qt::Key_Apostrophe, vk::Oem7, "'"_L1, u'"' },
};

constexpr int kFunctionKeys = 24;

struct Modifier {
    quint16 bit;
    QLatin1StringView prefix;
};

constexpr std::array kModifiers {
    Modifier { kShiftBit, "Shift+"_L1 },
    Modifier { kCtrlBit, "Ctrl+"_L1 },
    Modifier { kAltBit, "Alt+"_L1 },
};

QString KeyName(quint16 code)
{
    if (code >= 'A' && code <= 'Z')
        return QString(QChar(code));
    if (code >= vk::F1 && code < vk::F1 + kFunctionKeys)
        return u"F"_s + QString::number(code - vk::F1 + 1);
    if (code >= vk::Numpad0 && code <= vk::Numpad0 + 9)
        return u"Num "_s + QString::number(code - vk::Numpad0);
    for (const auto &entry : kVirtualKeys) {
        if (entry.code == code && !entry.name.isEmpty())
            return entry.name;
    }
    return {};
}

// The Russian layout puts its letters on the keys of the Latin ones; Qt
// reports the Cyrillic letter, the command keys mean the key underneath.
constexpr std::array<char, 32> kCyrillicKeys { // А Б В Г Д Е Ж З И Й К Л М Н О П
    'F', ',', 'D', 'U', 'L', 'T', ';', 'P', 'B', 'Q', 'R', 'K', 'V', 'Y', 'J', 'G',
    // Р С Т У Ф Х Ц Ч Ш Щ Ъ Ы Ь Э Ю Я
    'H', 'C', 'N', 'E', 'A', '[', 'W', 'X', 'I', 'O', ']', 'S', 'M', '\'', '.', 'Z'
};

quint16 CodeOfSymbol(char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        return static_cast<quint16>(ch);
    for (const auto &entry : kVirtualKeys) {
        if (entry.shifted != 0 && entry.qtKey == ch)
            return entry.code;
    }
    return 0;
}

quint16 CodeOfQtKey(int key, bool keypad, bool shift)
{
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<quint16>(vk::Numpad0 + (key - Qt::Key_0));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<quint16>(key);
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kFunctionKeys)
        return static_cast<quint16>(vk::F1 + (key - Qt::Key_F1));
    // A keypad key first; Enter, arrows and the like on the keypad are the
    // same keys as elsewhere.
    if (keypad) {
        for (const auto &entry : kVirtualKeys) {
            if (entry.keypad && entry.qtKey == key)
                return entry.code;
        }
    }
    // With Shift, Qt gives the character typed: Shift+1 arrives as '!'.
    for (const auto &entry : kVirtualKeys) {
        if (!entry.keypad && (entry.qtKey == key || (shift && entry.shifted == key)))
            return entry.code;
    }
    if (key == 0x2116) // № is Shift+3 on the Russian layout
        return '3';
    if (key >= 0x0410 && key <= 0x042F)
        return CodeOfSymbol(kCyrillicKeys[key - 0x0410]);
    if (key == 0x0401) // Ё
        return vk::Oem3;
    // A shifted character without Shift reported (some input methods).
    for (const auto &entry : kVirtualKeys) {
        if (entry.shifted != 0 && entry.shifted == key)
            return entry.code;
    }
    return 0;
}

} // namespace

quint16 KeyFromEvent(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    quint16 code
        = CodeOfQtKey(event.key(), mods.testFlag(Qt::KeypadModifier), mods.testFlag(Qt::ShiftModifier));
    // Only Windows reports virtual-key codes as native keys; elsewhere they
    // are key symbols and mean something else.
    if (code == 0 && QGuiApplication::platformName() == "windows"_L1) {
        const quint32 native = event.nativeVirtualKey();
        if (native > 0 && native < 0xFF)
            code = static_cast<quint16>(native);
    }
    if (code == 0)
        return 0;
    if (mods.testFlag(Qt::ShiftModifier))
        code |= kShiftBit;
    if (mods.testFlag(Qt::ControlModifier))
        code |= kCtrlBit;
    if (mods.testFlag(Qt::AltModifier))
        code |= kAltBit;
    return code;
}

bool IsTextFieldKey(quint16 key)
{
    const quint16 code = key & 0xFF;
    const quint16 modifiers = key & (kShiftBit | kCtrlBit | kAltBit);
    if (code == 0 || code == vk::Escape || (code >= vk::F1 && code < vk::F1 + kFunctionKeys))
        return false;
    switch (code) {
    case vk::Back:
    case vk::Insert:
    case vk::Delete:
    case vk::Home:
    case vk::End:
    case vk::Prior:
    case vk::Next:
    case vk::Left:
    case vk::Up:
    case vk::Right:
    case vk::Down:
        return true;
    default:
        break;
    }
    switch (modifiers & ~kShiftBit) {
    case 0:
        return true;
    case kCtrlBit:
        return QByteArrayView("ACVXYZ").contains(char(code));
    default:
        return key == Alt('A');
    }
}

QString ShortCutToText(quint16 shortCut)
{
    const QString name = KeyName(shortCut & 0xFF);
    if (name.isEmpty())
        return {};
    QString text;
    for (const auto &modifier : kModifiers) {
        if (shortCut & modifier.bit)
            text += modifier.prefix;
    }
    return text + name;
}

quint16 TextToShortCut(QStringView text)
{
    quint16 modifiers = 0;
    bool found = true;
    while (found) {
        found = false;
        for (const auto &modifier : kModifiers) {
            if (text.startsWith(modifier.prefix, Qt::CaseInsensitive)) {
                modifiers |= modifier.bit;
                text = text.mid(modifier.prefix.size());
                found = true;
            }
        }
    }
    if (text.isEmpty())
        return 0;
    for (quint16 code = 1; code < 0xFF; ++code) {
        if (text.compare(KeyName(code), Qt::CaseInsensitive) == 0)
            return modifiers | code;
    }
    return 0;
}

} // namespace widgets
