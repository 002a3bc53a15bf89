#include "platform/MenuDispatch.h"

#include "platform/UnhandledException.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

namespace MenuDispatch
{
namespace
{

struct Registry {
    QHash<const QObject *, QHash<QString, Handler>> handlers; // keyed by the lower-case name
    QHash<const QObject *, QList<Enabler>> enablers;
    QHash<const QObject *, QMetaObject::Connection> watched;
    QPointer<QObject> app;
    // The control that had the focus before a menu bar or menu took it.
    QPointer<QWidget> commandFocus;
    Enabler automatic;
    ShortcutResolver shortcuts;
    bool enabling = false;
};

Registry &registry()
{
    static Registry r;
    return r;
}

QString key(const QString &name)
{
    return name.toLower();
}

void forget(const QObject *level)
{
    Registry &r = registry();
    r.handlers.remove(level);
    r.enablers.remove(level);
    r.watched.remove(level);
}

void watch(QObject *level)
{
    Registry &r = registry();
    if (r.watched.contains(level))
        return;
    r.watched.insert(level, QObject::connect(level, &QObject::destroyed, [level] { forget(level); }));
}

void enableSoon();

// Menu shortcuts: matched here rather than by Qt's shortcut map, so they work in every window,
// with or without a menu bar, and exactly while their entry is enabled. The focused widget keeps
// the keys it claims through ShortcutOverride (the editors decline the standard edit keys).
class Triggers : public QObject
{
public:
    explicit Triggers(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watchedObject, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            if (!mProbing) {
                // The event travels from its first receiver up the parents; act once, on the first.
                const bool propagated =
                    event == mLastOverride && mLastReceiver && isAncestor(watchedObject, mLastReceiver);
                mLastOverride = event;
                mLastReceiver = watchedObject;
                if (!propagated)
                    shortcutOverride(watchedObject, static_cast<QKeyEvent *>(event));
            }
            break;
        case QEvent::KeyRelease:
            mLastOverride = nullptr;
            break;
        case QEvent::KeyPress:
            mLastOverride = nullptr;
            if (mPending && watchedObject == mPendingTarget) {
                const auto *keyEvent = static_cast<QKeyEvent *>(event);
                QPointer<QAction> action = mPending;
                mPending = nullptr;
                mPendingTarget = nullptr;
                if (action && combination(keyEvent) == mPendingKey) {
                    if (action->isEnabled())
                        action->trigger();
                    return true;
                }
            }
            break;
        case QEvent::WindowActivate:
            if (watchedObject->isWidgetType() && static_cast<QWidget *>(watchedObject)->isWindow())
                enableSoon();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static QKeyCombination combination(const QKeyEvent *keyEvent)
    {
        return QKeyCombination(keyEvent->modifiers() & ~Qt::KeypadModifier, Qt::Key(keyEvent->key()));
    }

    static bool isAncestor(const QObject *ancestor, const QObject *object)
    {
        for (const QObject *o = object ? object->parent() : nullptr; o; o = o->parent())
            if (o == ancestor)
                return true;
        return false;
    }

    void shortcutOverride(QObject *receiver, QKeyEvent *keyEvent)
    {
        mPending = nullptr;
        mPendingTarget = nullptr;
        if (!(keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return;
        if (keyEvent->key() == Qt::Key_Control || keyEvent->key() == Qt::Key_Alt ||
            keyEvent->key() == Qt::Key_Meta || keyEvent->key() == Qt::Key_Shift)
            return;
        EnableMenuItems();
        if (!registry().shortcuts)
            return;
        QAction *action = registry().shortcuts(QKeySequence(combination(keyEvent)));
        if (!action || !action->isEnabled())
            return;
        // Ask the widget first, as Qt would before its own shortcuts.
        QKeyEvent probe(QEvent::ShortcutOverride, keyEvent->key(), keyEvent->modifiers(), keyEvent->text(),
                        keyEvent->isAutoRepeat(), keyEvent->count());
        probe.ignore();
        mProbing = true;
        QCoreApplication::sendEvent(receiver, &probe);
        mProbing = false;
        if (probe.isAccepted())
            return;
        // The key press follows; it runs the entry instead of reaching the widget.
        mPending = action;
        mPendingTarget = receiver;
        mPendingKey = combination(keyEvent);
    }

    bool mProbing = false;
    const QEvent *mLastOverride = nullptr;
    QPointer<QObject> mLastReceiver;
    QPointer<QAction> mPending;
    QPointer<QObject> mPendingTarget;
    QKeyCombination mPendingKey;
};

// Focus and activation change while widgets are being destroyed; enabling then could reach
// enablers of half-destroyed controls, so it runs from the event loop, once per burst.
void enableSoon()
{
    static bool pending = false;
    if (pending || !qApp)
        return;
    pending = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            pending = false;
            EnableMenuItems();
        },
        Qt::QueuedConnection);
}

bool isMenu(const QWidget *widget)
{
    return qobject_cast<const QMenuBar *>(widget) || qobject_cast<const QMenu *>(widget);
}

void ensureTriggers()
{
    static QPointer<Triggers> triggers;
    if (triggers || !qApp)
        return;
    triggers = new Triggers(qApp);
    qApp->installEventFilter(triggers);
    registry().commandFocus = QApplication::focusWidget();
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        QObject::connect(app, &QApplication::focusChanged, triggers, [](QWidget *old, QWidget *now) {
            // A menu bar in keyboard mode holds the focus while its menus are open; the commands
            // are still meant for the control the user was in.
            Registry &r = registry();
            if (!isMenu(now)) {
                r.commandFocus = now;
                enableSoon();
                return;
            }
            if (old && !isMenu(old))
                r.commandFocus = old;
            // The control has just lost the focus to the bar (and reset its captions) after the
            // menu opened: the open menu is brought up to date at once.
            EnableMenuItems();
        });
}

// The control commands and enabling are for: the focus widget, or while a menu bar or menu holds
// the focus, the control that had it before.
QWidget *commandFocus()
{
    QWidget *focus = QApplication::focusWidget();
    if (!isMenu(focus))
        return focus;
    QWidget *before = registry().commandFocus;
    // Only a control of the menu's own window: a bar of another window has no say over this one.
    if (before && focus && before->window() != focus->window() && !qobject_cast<QMenu *>(focus))
        return nullptr;
    return before;
}

// The levels below the window, innermost first.
QList<QObject *> controlLevels(QObject *focus, QWidget *window)
{
    QList<QObject *> levels;
    for (QObject *o = focus; o && o != window; o = o->parent()) {
        levels.append(o);
        if (o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
            break;
    }
    return levels;
}

QWidget *windowOf(QObject *focus)
{
    if (focus && focus->isWidgetType())
        return static_cast<QWidget *>(focus)->window();
    return QApplication::activeWindow();
}

bool callHandler(const QObject *level, const QString &lowerName)
{
    if (!level)
        return false;
    const auto levelIt = registry().handlers.constFind(level);
    if (levelIt == registry().handlers.cend())
        return false;
    const auto it = levelIt->constFind(lowerName);
    if (it == levelIt->cend())
        return false;
    // Copied: the handler may register or drop handlers of its level while it runs.
    const Handler handler = *it;
    if (!handler)
        return false;
    // A failing command ends here, as handled: no other level runs it a second time.
    bool handled = true;
    UnhandledException::Guard([&] { handled = handler(); });
    return handled;
}

// The text fields' own edit operations, for commands no level serves.
bool standardEdit(QObject *focus, const QString &lowerName)
{
    if (!focus)
        return false;
    if (lowerName == QLatin1String("editclear")) {
        // Delete removes the selection only, never the character after the caret.
        if (auto *line = qobject_cast<QLineEdit *>(focus)) {
            if (line->hasSelectedText())
                line->del();
            return true;
        }
        if (auto *text = qobject_cast<QTextEdit *>(focus)) {
            text->textCursor().removeSelectedText();
            return true;
        }
        if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
            plain->textCursor().removeSelectedText();
            return true;
        }
        return false;
    }
    static const QHash<QString, const char *> editSlots = {
        {QStringLiteral("editcut"), "cut"},     {QStringLiteral("editcopy"), "copy"},
        {QStringLiteral("editpaste"), "paste"}, {QStringLiteral("editselectall"), "selectAll"},
        {QStringLiteral("editundo"), "undo"},   {QStringLiteral("editredo"), "redo"},
    };
    const auto it = editSlots.constFind(lowerName);
    if (it == editSlots.cend())
        return false;
    if (!qobject_cast<QLineEdit *>(focus) && !qobject_cast<QTextEdit *>(focus) &&
        !qobject_cast<QPlainTextEdit *>(focus))
        return false;
    return QMetaObject::invokeMethod(focus, *it);
}

// The selection and the read-only flag of the text fields the standard edits serve.
struct TextFieldState {
    bool isTextField = false;
    bool readOnly = false;
    bool hasSelection = false;
};

TextFieldState textFieldState(const QObject *focus)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(focus))
        return {true, line->isReadOnly(), line->hasSelectedText()};
    if (const auto *text = qobject_cast<const QTextEdit *>(focus))
        return {true, text->isReadOnly(), text->textCursor().hasSelection()};
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus))
        return {true, plain->isReadOnly(), plain->textCursor().hasSelection()};
    return {};
}

} // namespace

bool StandardEditAvailable(const QString &itemName)
{
    const QString name = key(itemName);
    const TextFieldState field = textFieldState(commandFocus());
    if (name == QLatin1String("editcopy"))
        return field.isTextField && field.hasSelection;
    if (name == QLatin1String("editcut") || name == QLatin1String("editclear"))
        return field.isTextField && !field.readOnly && field.hasSelection;
    return false;
}

void AddMenuHandler(QObject *level, const QString &itemName, Handler handler)
{
    if (!level)
        return;
    ensureTriggers();
    watch(level);
    registry().handlers[level].insert(key(itemName), std::move(handler));
}

void RemoveMenuHandlers(QObject *level)
{
    registry().handlers.remove(level);
}

bool HasMenuHandler(const QObject *level, const QString &itemName)
{
    const auto it = registry().handlers.constFind(level);
    return it != registry().handlers.cend() && it->contains(key(itemName));
}

void SetAppLevel(QObject *app)
{
    ensureTriggers();
    registry().app = app;
}

QObject *AppLevel()
{
    return registry().app;
}

bool Dispatch(const QString &itemName)
{
    ensureTriggers();
    return DispatchFrom(commandFocus(), itemName);
}

bool DispatchFrom(QObject *focus, const QString &itemName)
{
    const QString name = key(itemName);
    QWidget *window = windowOf(focus);
    // Guarded: a handler may close its window or delete its control.
    QPointer<QObject> focusGuard = focus;
    for (QObject *level : controlLevels(focus, window))
        if (callHandler(level, name))
            return true;
    QPointer<QWidget> windowGuard = window;
    if (windowGuard && callHandler(windowGuard, name))
        return true;
    if (callHandler(registry().app, name))
        return true;
    bool handled = false;
    UnhandledException::Guard([&] { handled = standardEdit(focusGuard, name); });
    return handled;
}

void AddEnabler(QObject *level, Enabler enabler)
{
    if (!level || !enabler)
        return;
    ensureTriggers();
    watch(level);
    registry().enablers[level].append(std::move(enabler));
}

void RemoveEnablers(QObject *level)
{
    registry().enablers.remove(level);
}

void SetAutomaticEnabling(Enabler enabler)
{
    ensureTriggers();
    registry().automatic = std::move(enabler);
}

void SetShortcutResolver(ShortcutResolver resolver)
{
    ensureTriggers();
    registry().shortcuts = std::move(resolver);
}

void EnableMenuItems()
{
    Registry &r = registry();
    if (r.enabling)
        return;
    r.enabling = true;
    struct Reset {
        ~Reset() { registry().enabling = false; }
    } reset;

    QWidget *focus = commandFocus();
    QWidget *window = windowOf(focus);
    QList<QObject *> levels{r.app.data(), window};
    const QList<QObject *> controls = controlLevels(focus, window);
    for (auto it = controls.crbegin(); it != controls.crend(); ++it)
        levels.append(*it);

    // One failing enabler leaves its items as they were; the others still run.
    if (r.automatic)
        UnhandledException::Guard(r.automatic);
    QList<QPointer<QObject>> guarded;
    for (QObject *level : levels)
        guarded.append(level);
    for (const QPointer<QObject> &level : guarded) {
        if (!level)
            continue;
        // Copied: an enabler may add or drop enablers.
        const QList<Enabler> enablers = r.enablers.value(level);
        for (const Enabler &enabler : enablers)
            UnhandledException::Guard(enabler);
    }
}

} // namespace MenuDispatch
