#include "menus/M_WindowList.h"

#include "menus/MNU_WindowItem.h"
#include "menus/M_MenuCaptions.h"
#include "menus/M_MenuKeys.h"
#include "menus/MainMenuBar.h"
#include "platform/RuntimeException.h"
#include "platform/WindowName.h"
#include "platform/WindowRegistry.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace M_WindowList
{
namespace
{

QList<QPointer<QWidget>> &openMainWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

QPointer<QWidget> &lastActive()
{
    static QPointer<QWidget> window;
    return window;
}

// Back-most first: each window to its place and to the front in turn.
void placeInCascade(const QList<QPointer<QWidget>> &windows)
{
    int i = 0;
    for (const QPointer<QWidget> &window : windows) {
        if (!window)
            continue;
        window->setGeometry(5 + 10 * i, 45 + 20 * i, window->width(), window->height());
        WindowRegistry::BringToFront(window);
        ++i;
    }
}

// A minimized window comes back when the window system maps it again, and a window manager raises
// and activates it then, after any raise made meanwhile: the restored window would end in front.
// So the cascade waits until the window system has shown every restored window (or a second has
// passed), then places and raises the windows from the event loop.
class CascadeAfterRestore : public QObject
{
public:
    CascadeAfterRestore(QList<QPointer<QWidget>> windows, const QList<QWindow *> &restored,
                        std::function<void()> done)
        : mWindows(std::move(windows)), mDone(std::move(done))
    {
        for (QWindow *window : restored) {
            mWaiting.append(window);
            window->installEventFilter(this);
        }
        mLimit.setSingleShot(true);
        connect(&mLimit, &QTimer::timeout, this, &CascadeAfterRestore::place);
        mLimit.start(1000);
        check();
    }

    static QPointer<CascadeAfterRestore> &pending()
    {
        static QPointer<CascadeAfterRestore> cascade;
        return cascade;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose)
            QMetaObject::invokeMethod(this, &CascadeAfterRestore::check, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    void check()
    {
        mWaiting.removeIf([](const QPointer<QWindow> &w) { return !w || w->isExposed(); });
        // A turn of the event loop after the last exposure: the window system's own reaction to
        // the restore is handled before the cascade's raises.
        if (mWaiting.isEmpty())
            QMetaObject::invokeMethod(this, &CascadeAfterRestore::place, Qt::QueuedConnection);
    }

    void place()
    {
        if (mPlaced)
            return;
        mPlaced = true;
        mLimit.stop();
        deleteLater();
        placeInCascade(mWindows);
        if (mDone)
            mDone();
    }

    QList<QPointer<QWidget>> mWindows;
    QList<QPointer<QWindow>> mWaiting;
    std::function<void()> mDone;
    QTimer mLimit;
    bool mPlaced = false;
};

// What one entry of the Window menu shows.
struct Entry {
    QString caption;
    QPointer<QWidget> window;
    QString shortcut;
    bool checked = false;
    bool enabled = false;

    bool operator==(const Entry &other) const = default;
};

QList<Entry> wantedEntries(bool enabled)
{
    const QList<QWidget *> windows = OpenMainWindows();
    if (windows.isEmpty())
        return {{QStringLiteral("No Windows"), nullptr, QString(), false, false}};
    QWidget *last = LastActiveMainWindow();
    QList<Entry> entries;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QString shortcut;
        if (i <= 8)
            shortcut = QString::number(i + 1);
        else if (i == 9)
            shortcut = QStringLiteral("0");
        entries.append({M_MenuCaptions::FromName(WindowName::Of(windows[i])), windows[i], shortcut,
                        windows[i] == last, enabled});
    }
    return entries;
}

Entry entryOf(const MNU_WindowItem *item)
{
    return {item->text(), item->Window(), MainMenuBar::KeyboardShortcut(item), item->isChecked(),
            item->isEnabled()};
}

bool holds(const QRect &area, qint64 x, qint64 y)
{
    return area.x() <= x && x <= qint64(area.x()) + area.width() && area.y() <= y &&
           y <= qint64(area.y()) + area.height();
}

QList<QRect> areas(bool available)
{
    QList<QRect> list;
    for (const Screen &screen : Screens())
        list.append(available ? screen.Available : screen.Bounds);
    return list;
}

} // namespace

void RegisterMainWindow(QWidget *window)
{
    if (window)
        openMainWindows().append(window);
}

void UnregisterMainWindow(QWidget *window)
{
    QList<QPointer<QWidget>> &windows = openMainWindows();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows[i] == window) {
            windows.removeAt(i);
            return;
        }
    }
}

QList<QWidget *> OpenMainWindows()
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &window : std::as_const(openMainWindows()))
        if (window)
            list.append(window);
    return list;
}

void SetLastActiveMainWindow(QWidget *window)
{
    lastActive() = window;
}

QWidget *LastActiveMainWindow()
{
    return lastActive();
}

void RebuildWindowMenu(bool enabled)
{
    QMenu *menu = MainMenuBar::Instance().LookupMenu(QStringLiteral("WindowMenu"));
    if (!menu)
        throw NilObjectException(QStringLiteral("No menu named WindowMenu"));
    const QList<Entry> wanted = wantedEntries(enabled);
    QList<MNU_WindowItem *> current;
    for (QAction *action : menu->actions())
        if (auto *item = qobject_cast<MNU_WindowItem *>(action))
            current.append(item);

    // The menu may be open while the keys change: entries that would come back the same stay, so
    // the highlighted one is not pulled away under the user.
    QList<Entry> present;
    for (const MNU_WindowItem *item : std::as_const(current))
        present.append(entryOf(item));
    if (present == wanted)
        return;

    for (MNU_WindowItem *item : std::as_const(current)) {
        menu->removeAction(item);
        // It may be the entry whose choice is being handled.
        item->deleteLater();
    }
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const Entry &entry = wanted[i];
        auto *item = new MNU_WindowItem(menu);
        item->setText(entry.caption);
        if (entry.window) {
            item->setObjectName(QStringLiteral("WindowWindowSelection"));
            item->setProperty("Index", int(i));
            item->setCheckable(true);
            item->setChecked(entry.checked);
            item->SetWindow(entry.window);
            if (!entry.shortcut.isEmpty())
                MainMenuBar::SetKeyboardShortcut(item, entry.shortcut);
        }
        item->setEnabled(entry.enabled);
        menu->addAction(item);
    }
}

void BasicWindowClosing(QWidget *closing)
{
    if (!M_MenuKeys::AltKey() || WindowRegistry::gClosingAllWindows)
        return;
    CloseAllWindows(closing);
    if (QAction *close = MainMenuBar::Instance().Lookup(QStringLiteral("FileClose")))
        close->setText(QStringLiteral("Close"));
}

void CloseAllWindows(QWidget *except)
{
    if (WindowRegistry::gClosingAllWindows)
        return;
    WindowRegistry::gClosingAllWindows = true;
    const auto done = qScopeGuard([] { WindowRegistry::gClosingAllWindows = false; });

    // The closing window is left out by identity: it need not be the front one (a close box
    // behind the front window, a window closed by code).
    const QList<QWidget *> windows = WindowRegistry::Windows();
    QList<QPointer<QWidget>> toClose;
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        if (windows[i] != except && windows[i]->isVisible())
            toClose.append(windows[i]);
    }
    for (const QPointer<QWidget> &window : std::as_const(toClose))
        if (window)
            window->close();
}

void CascadeWindows(const std::function<void()> &done)
{
    // A later cascade replaces one still waiting for its restored windows.
    delete CascadeAfterRestore::pending().data();
    const QList<QWidget *> windows = WindowRegistry::Windows();
    QList<QPointer<QWidget>> visible;
    QList<QWindow *> restored;
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        QWidget *window = windows[i];
        if (!window->isVisible())
            continue;
        visible.append(window);
        if (window->isMinimized()) {
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            if (window->windowHandle())
                restored.append(window->windowHandle());
        }
    }
    if (restored.isEmpty()) {
        placeInCascade(visible);
        if (done)
            done();
        return;
    }
    CascadeAfterRestore::pending() = new CascadeAfterRestore(visible, restored, done);
}

QList<Screen> Screens()
{
    QList<Screen> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append({screen->geometry(), screen->availableGeometry()});
    return screens;
}

bool PointIsOnScreen(qint64 x, qint64 y, const QList<QRect> &availableAreas)
{
    for (const QRect &area : availableAreas) {
        if (holds(area, x, y))
            return true;
    }
    return false;
}

bool PointIsOnScreen(qint64 x, qint64 y)
{
    return PointIsOnScreen(x, y, areas(true));
}

int ScreenIndexForPoint(qint64 x, qint64 y, const QList<QRect> &bounds)
{
    for (qsizetype i = 0; i < bounds.size(); ++i) {
        if (holds(bounds[i], x, y))
            return int(i);
    }
    return -1;
}

int ScreenIndexForPoint(qint64 x, qint64 y)
{
    return ScreenIndexForPoint(x, y, areas(false));
}

QScreen *ScreenForPoint(qint64 x, qint64 y)
{
    const int index = ScreenIndexForPoint(x, y);
    return index >= 0 ? QGuiApplication::screens().value(index) : nullptr;
}

QRect NewRect(int top, int left, int height, int width)
{
    return QRect(left, top, width, height);
}

} // namespace M_WindowList
