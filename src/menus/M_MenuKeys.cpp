#include "menus/M_MenuKeys.h"

#include "platform/MenuDispatch.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace M_MenuKeys
{
namespace
{

constexpr Qt::KeyboardModifiers kWatched = Qt::ShiftModifier | Qt::AltModifier;

// Shift and Alt as a key event leaves them. A modifier key's own press or release counts as
// done, whatever state the platform reported beside it (X11 reports the state before the key).
Qt::KeyboardModifiers modifiersAfter(const QKeyEvent *event)
{
    Qt::KeyboardModifiers mods = event->modifiers() & kWatched;
    const bool down = event->type() == QEvent::KeyPress;
    if (event->key() == Qt::Key_Shift)
        mods.setFlag(Qt::ShiftModifier, down);
    else if (event->key() == Qt::Key_Alt)
        mods.setFlag(Qt::AltModifier, down);
    return mods;
}

// Follows Shift and Alt through the application's input events and, while it is not active,
// asks the platform again when it comes back.
class ModifierWatch : public QObject
{
public:
    explicit ModifierWatch(QObject *parent) : QObject(parent)
    {
        mState = QGuiApplication::queryKeyboardModifiers() & kWatched;
    }

    Qt::KeyboardModifiers State() const { return mState; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            update(modifiersAfter(static_cast<QKeyEvent *>(event)));
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            update(static_cast<QMouseEvent *>(event)->modifiers() & kWatched);
            break;
        case QEvent::ApplicationStateChange:
            if (static_cast<QApplicationStateChangeEvent *>(event)->applicationState() ==
                Qt::ApplicationActive)
                update(QGuiApplication::queryKeyboardModifiers() & kWatched);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void update(Qt::KeyboardModifiers now)
    {
        if (now == mState)
            return;
        mState = now;
        MenuDispatch::EnableMenuItems();
    }

    Qt::KeyboardModifiers mState;
};

QPointer<ModifierWatch> &watch()
{
    static QPointer<ModifierWatch> w;
    return w;
}

Qt::KeyboardModifiers held()
{
    return watch() ? watch()->State() : QGuiApplication::queryKeyboardModifiers();
}

} // namespace

bool ShiftKey()
{
    return held().testFlag(Qt::ShiftModifier);
}

bool AltKey()
{
    return held().testFlag(Qt::AltModifier);
}

void WatchModifierKeys()
{
    if (watch() || !qApp)
        return;
    watch() = new ModifierWatch(qApp);
    qApp->installEventFilter(watch());
}

} // namespace M_MenuKeys
