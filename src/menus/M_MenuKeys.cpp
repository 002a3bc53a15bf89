#include "menus/M_MenuKeys.h"

#include "platform/MenuDispatch.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

namespace M_MenuKeys
{
namespace
{

// Shift and Alt as a key event leaves them. A modifier key's own press or release counts as
// done, whatever state the platform reported beside it.
Qt::KeyboardModifiers modifiersAfter(const QKeyEvent *event)
{
    Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier);
    const bool down = event->type() == QEvent::KeyPress;
    if (event->key() == Qt::Key_Shift)
        mods.setFlag(Qt::ShiftModifier, down);
    else if (event->key() == Qt::Key_Alt)
        mods.setFlag(Qt::AltModifier, down);
    return mods;
}

class ModifierWatch : public QObject
{
public:
    explicit ModifierWatch(QObject *parent) : QObject(parent)
    {
        mLast = QGuiApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::AltModifier);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const Qt::KeyboardModifiers now = modifiersAfter(static_cast<QKeyEvent *>(event));
            if (now != mLast) {
                mLast = now;
                MenuDispatch::EnableMenuItems();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Qt::KeyboardModifiers mLast;
};

} // namespace

bool ShiftKey()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool AltKey()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

void WatchModifierKeys()
{
    static QPointer<ModifierWatch> watch;
    if (watch || !qApp)
        return;
    watch = new ModifierWatch(qApp);
    qApp->installEventFilter(watch);
}

} // namespace M_MenuKeys
