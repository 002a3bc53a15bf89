/*
 * Keeps a front-to-back list of the application's windows by watching their events. Install puts
 * one Registry on the application object as an event filter, and the filter reorders the list on
 * show, activation and close. The query functions all go through Windows(), which fetches the
 * registry, drops destroyed windows and returns a copy. BringToFront also updates the list
 * directly, without waiting for an activation event.
 */
#include "platform/WindowRegistry.h"

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace
{

// Child widgets fail the isWindow test; pop-ups, tool tips and splash screens are windows to Qt
// but fall to the default case.
bool isListedKind(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

class Registry : public QObject
{
public:
    QList<QPointer<QWidget>> windows;
    // Windows whose close event is being handled: the hide that follows an accepted close
    // takes them off the list.
    QSet<QWidget *> closing;

    void prune()
    {
        windows.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
    }

    void toFront(QWidget *window)
    {
        prune();
        const qsizetype at = windows.indexOf(window);
        if (at == 0)
            return;
        // A window not listed yet (indexOf gives -1) is also connected to destroyed. Its QPointer
        // already reads null when that signal comes, so prune finds the entry.
        if (at > 0)
            windows.removeAt(at);
        else
            connect(window, &QObject::destroyed, this, [this] { prune(); });
        windows.prepend(window);
    }

    void remove(QWidget *window) { windows.removeAll(window); }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (!object->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(object);
        if (!isListedKind(widget))
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // A hidden window is still listed, so showing it again keeps its old place; only
            // activation moves it.
            if (!windows.contains(widget))
                toFront(widget);
            break;
        case QEvent::WindowActivate:
            // Some window systems activate a closed window when the front one goes away.
            if (widget->isVisible())
                toFront(widget);
            break;
        case QEvent::Close: {
            // Marks the window until control returns to the event loop. The pointer serves only as
            // a key here and in the timer's lambda, so the window may be deleted before the timer
            // fires.
            closing.insert(widget);
            // A refused close leaves the window listed.
            QTimer::singleShot(0, this, [this, widget] { closing.remove(widget); });
            break;
        }
        case QEvent::Hide:
            // Only a hide during a close finds the mark; a plain hide() leaves the window in the
            // list.
            if (closing.remove(widget))
                remove(widget);
            break;
        default:
            break;
        }
        // The filter only observes: false lets the event go on to its receiver.
        return false;
    }
};

// Becomes null when the application object deletes its child, so registry() can return null and
// callers check for it.
QPointer<Registry> gRegistry;

Registry *registry()
{
    WindowRegistry::Install();
    return gRegistry.data();
}

void installOnStartUp()
{
    WindowRegistry::Install();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installOnStartUp)

namespace WindowRegistry
{

bool gClosingAllWindows = false;

void Install()
{
    if (gRegistry || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    gRegistry = new Registry;
    gRegistry->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(gRegistry);
    // Windows already showing when the watch starts join in Qt's order.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (isListedKind(widget) && widget->isVisible())
            gRegistry->windows.append(widget);
    }
    // Done last, so that the active window ends up at index 0 whatever order Qt listed the windows
    // in.
    if (QWidget *active = QApplication::activeWindow(); active && isListedKind(active))
        gRegistry->toFront(active);
}

int WindowCount()
{
    return static_cast<int>(Windows().size());
}

QWidget *Window(int index)
{
    const QList<QWidget *> list = Windows();
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

QList<QWidget *> Windows()
{
    QList<QWidget *> list;
    if (Registry *r = registry()) {
        r->prune();
        // A copy of the pointers lets a caller close windows while walking the result, though a
        // pointer in it can dangle once its window is deleted.
        for (const auto &w : std::as_const(r->windows))
            list << w.data();
    }
    return list;
}

QWidget *FrontWindow()
{
    return Window(0);
}

void BringToFront(QWidget *window)
{
    if (!window)
        return;
    // show() leaves a minimized window minimized; a maximized one comes back maximized.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    if (Registry *r = registry(); r && isListedKind(window))
        r->toFront(window);
}

} // namespace WindowRegistry
