/*
 * Keeps a window's commands in one ordered list and routes key codes to them before the focused
 * control gets the key. Each Command owns a QAction whose text, tooltip, icon and enabled state
 * syncAction copies from the command, using the list's icon function. RouteKey decides who gets a
 * key, and DispatchKey and the KeyPreview filter run the command it picks. KeyPreview filters key
 * presses and shortcut overrides of one window across the application. CommandList disables
 * handler-less commands each time the event loop is about to block.
 */
#include "widgets/commandList.h"

#include "widgets/dbGrid.h"
#include "widgets/keys.h"

#include <QAbstractEventDispatcher>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace widgets {

// Only CommandList creates commands; the list is both the QObject parent and the owner through its
// vector.
Command::Command(CommandList &list, const CommandDef &def)
    : QObject(&list)
    , m_list(list)
    , m_name(def.name)
    , m_caption(def.caption)
    , m_hint(def.hint)
    , m_imageIndex(def.imageIndex)
    , m_shortCut(def.shortCut)
    , m_onExecute(def.onExecute)
    , m_action(new QAction(this))
{
    for (const QString &text : def.secondaryShortCuts) {
        // Unknown texts parse to 0 and are left out, so m_secondary holds only usable codes.
        if (const quint16 key = TextToShortCut(text))
            m_secondary.append(key);
    }
    setObjectName(m_name);
    m_action->setObjectName(m_name);
    // Menus and buttons go through execute, so its enabled and handler checks apply to them too.
    connect(m_action, &QAction::triggered, this, [this] { execute(); });
    // Icons come from the list; if none are set yet, setImages resyncs every command later.
    syncAction();
}

const QString &Command::name() const
{
    return m_name;
}

const QString &Command::caption() const
{
    return m_caption;
}

void Command::setCaption(const QString &caption)
{
    m_caption = caption;
    syncAction();
}

const QString &Command::hint() const
{
    return m_hint;
}

void Command::setHint(const QString &hint)
{
    m_hint = hint;
    syncAction();
}

int Command::imageIndex() const
{
    return m_imageIndex;
}

quint16 Command::shortCut() const
{
    return m_shortCut;
}

void Command::setShortCut(quint16 shortCut)
{
    m_shortCut = shortCut;
    syncAction();
}

const QList<quint16> &Command::secondaryShortCuts() const
{
    return m_secondary;
}

bool Command::matches(quint16 key) const
{
    // Code 0 never matches, so a command with no key cannot take a key that has no code.
    return key != 0 && (m_shortCut == key || m_secondary.contains(key));
}

bool Command::enabled() const
{
    return m_enabled;
}

void Command::setEnabled(bool enabled)
{
    // An unchanged state returns early and leaves the action untouched.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    m_action->setEnabled(enabled);
}

bool Command::hasHandler() const
{
    return static_cast<bool>(m_onExecute);
}

bool Command::execute()
{
    // Returns false without running when the command is disabled or has no handler.
    if (!m_enabled || !m_onExecute)
        return false;
    // A copy: the handler may replace itself or the command's handler.
    const auto handler = m_onExecute;
    handler();
    return true;
}

QAction *Command::action() const
{
    return m_action;
}

void Command::syncAction()
{
    // With caption c and key 16449 the action text becomes c, a tab, then "Ctrl+A"; with no key
    // text it is the caption alone.
    QString text = m_caption;
    const QString keyText = ShortCutToText(m_shortCut);
    if (!keyText.isEmpty())
        text += u'\t' + keyText;
    m_action->setText(text);
    m_action->setIconText(m_caption);
    m_action->setToolTip(m_hint);
    // A negative index gives an empty icon from image().
    m_action->setIcon(m_list.image(m_imageIndex));
    m_action->setEnabled(m_enabled);
}

CommandList::CommandList(QObject *parent)
    : QObject(parent)
{
    // Commands without a handler turn grey the first time the program
    // waits for input, and stay so.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CommandList::updateCommands);
}

CommandList::~CommandList() = default;

Command &CommandList::add(const CommandDef &def)
{
    // Each command sits on the heap, so the reference returned here stays valid as the vector
    // grows.
    m_commands.push_back(std::unique_ptr<Command>(new Command(*this, def)));
    return *m_commands.back();
}

Command *CommandList::find(QStringView name) const
{
    for (const auto &command : m_commands) {
        // The name is compared ignoring case, and the first match in list order wins.
        if (command->name().compare(name, Qt::CaseInsensitive) == 0)
            return command.get();
    }
    return nullptr;
}

Command *CommandList::commandOf(const QAction *action) const
{
    if (!action)
        return nullptr;
    for (const auto &command : m_commands) {
        if (command->action() == action)
            return command.get();
    }
    return nullptr;
}

int CommandList::count() const
{
    return static_cast<int>(m_commands.size());
}

Command &CommandList::at(int index) const
{
    // An out-of-range index throws std::out_of_range from vector::at.
    return *m_commands.at(static_cast<size_t>(index));
}

bool CommandList::execute(QStringView name)
{
    Command *command = find(name);
    // False both for an unknown name and for a command that did not run.
    return command && command->execute();
}

void CommandList::setImages(std::function<QIcon(int)> images)
{
    m_images = std::move(images);
    // The icons of commands added earlier are refreshed as well.
    for (const auto &command : m_commands)
        command->syncAction();
}

QIcon CommandList::image(int index) const
{
    if (!m_images || index < 0)
        return {};
    return m_images(index);
}

void CommandList::updateCommands()
{
    // Only disables; a command is never enabled again here, even if it gets a handler later.
    for (const auto &command : m_commands) {
        if (!command->hasHandler())
            command->setEnabled(false);
    }
}

KeyRoute RouteKey(quint16 key, const QMenu *focusedGridMenu, const CommandList &list)
{
    // Code 0 is never consumed, so it reaches the focused control.
    if (key == 0)
        return {};
    if (focusedGridMenu) {
        const auto actions = focusedGridMenu->actions();
        for (const QAction *item : actions) {
            Command *command = list.commandOf(item);
            // Only the first key is compared here. A match consumes the key even when nothing can
            // run, in which case command is null.
            if (command && command->shortCut() == key)
                return { true, command->enabled() && command->hasHandler() ? command : nullptr };
        }
    }
    // The first matching command ends the search; if it cannot run, the key is left to the control
    // and later commands are not tried.
    for (int i = 0; i < list.count(); ++i) {
        Command &command = list.at(i);
        if (!command.matches(key))
            continue;
        if (command.enabled() && command.hasHandler())
            return { true, &command };
        return {};
    }
    return {};
}

bool DispatchKey(quint16 key, const QMenu *focusedGridMenu, CommandList &list)
{
    const KeyRoute route = RouteKey(key, focusedGridMenu, list);
    if (route.command)
        route.command->execute();
    // True whenever the route consumed the key, even if no command ran.
    return route.consumed;
}

namespace {

// A one-line field the clerk types into. Multi-line panes are left out:
// the summary pane keeps the window's keys.
bool IsTextField(const QWidget *widget)
{
    // Read-only fields are not counted, so commands get all their keys.
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    return false;
}

} // namespace

KeyPreview::KeyPreview(QWidget *window, CommandList &list)
    : QObject(window)
    , m_window(window)
    , m_list(list)
{
    // Key events go to the focused widget, so only an application-wide
    // filter sees them before the widget does.
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview()
{
    // qApp may already be gone when the window is destroyed late.
    if (qApp)
        qApp->removeEventFilter(this);
}

void KeyPreview::keepKeys(QWidget *control, const QList<quint16> &keys)
{
    // The destroyed connection is made only once per control and drops the entry, so no dangling
    // pointer stays in the table.
    if (!m_kept.contains(control))
        connect(control, &QObject::destroyed, this, [this, control] { m_kept.remove(control); });
    // A second call replaces the control's earlier key list.
    m_kept.insert(control, keys);
}

const QMenu *KeyPreview::gridMenuOf(QWidget *focused) const
{
    // Walks from the focused widget up to the window, without checking the window itself, and
    // takes the first grid's menu.
    for (QWidget *w = focused; w && w != m_window; w = w->parentWidget()) {
        if (const auto *grid = qobject_cast<const TDBGrid *>(w))
            return grid->popupMenu();
    }
    return nullptr;
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Only key presses and shortcut overrides on widgets are handled; everything else passes
    // untouched.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != m_window)
        return false;
    // An ignored key travels up to the parents; it is offered to the
    // commands only once, where it starts.
    QWidget *focused = QApplication::focusWidget();
    // With no focused widget the key is handled only at the window itself.
    if (focused ? widget != focused : widget != m_window)
        return false;

    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const quint16 key = KeyFromEvent(*keyEvent);
    // A control's kept keys, and the keys a text field uses, go straight to the control.
    if (m_kept.value(focused).contains(key) || (IsTextField(focused) && IsTextFieldKey(key)))
        return false;
    const KeyRoute route = RouteKey(key, gridMenuOf(focused), m_list);
    if (!route.consumed)
        return false;
    // Nothing runs on the override, so the command does not run twice for one key.
    if (type == QEvent::ShortcutOverride) {
        // Accepting the override keeps Qt's shortcuts off the key; the
        // command runs on the key press that follows.
        event->accept();
        return true;
    }
    // A consumed key with no runnable command is still eaten here, and the control never sees it.
    if (route.command)
        route.command->execute();
    return true;
}

} // namespace widgets
