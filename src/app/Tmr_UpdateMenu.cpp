/*
 * A repeating timer compares the live Alt state with the one kept at the last menu refresh, and
 * refreshes the menus only when they differ. The live state comes from a replaceable source, or
 * from M_MenuKeys when none is set. The kept state and the source are shared by the whole program,
 * not held per timer.
 */
#include "app/Tmr_UpdateMenu.h"

#include "menus/M_MenuKeys.h"
#include "platform/MenuDispatch.h"

#include <QGuiApplication>

namespace
{

std::function<bool()> &altSource()
{
    static std::function<bool()> source;
    return source;
}

bool gLastAsyncAltKey = false;

} // namespace

Tmr_UpdateMenu::Tmr_UpdateMenu(QObject *parent) : QTimer(parent)
{
    setObjectName(QStringLiteral("UpdateMenuTimer"));
    setInterval(250);
    setSingleShot(false);
    connect(this, &QTimer::timeout, this, &Tmr_UpdateMenu::Event_Action);
    start();
}

void Tmr_UpdateMenu::Event_Action()
{
    const Qt::KeyboardModifiers recorded = QGuiApplication::keyboardModifiers();
    // Stored before the early return, so both flags are renewed at each tick even when the menus
    // are not.
    zControlKeyDown = recorded.testFlag(Qt::ControlModifier);
    zAltKeyDown = recorded.testFlag(Qt::AltModifier);
    const bool live = AsyncAltKey();
    if (live == gLastAsyncAltKey)
        return;
    MenuDispatch::EnableMenuItems();
    // Set after the refresh: while EnableMenuItems runs, LastAsyncAltKey still gives the previous
    // state.
    gLastAsyncAltKey = live;
}

bool Tmr_UpdateMenu::AsyncAltKey()
{
    if (altSource())
        return altSource()();
    // From the application's key events: asking the display server four times a second would
    // wake it and this program.
    return M_MenuKeys::AltKey();
}

void Tmr_UpdateMenu::SetAsyncAltKeySource(std::function<bool()> source)
{
    altSource() = std::move(source);
}

bool Tmr_UpdateMenu::LastAsyncAltKey()
{
    return gLastAsyncAltKey;
}
