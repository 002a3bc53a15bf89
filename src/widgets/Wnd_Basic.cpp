/*
 * Gives a window its close, zoom and minimize actions and remembers the ordinary frame that a zoom
 * returns to. Window events pass through event(), which sorts them into maximize, restore, resize
 * and move steps before the base class handles them. Two flags link these steps: zUserResizing
 * carries a user's resize from Event_Resizing to Event_Resized, and zSkipZoomCaption keeps the
 * geometry changes of a zoom from counting as the user's. The caption chosen on the way is written
 * to the menu by Event_EnableMenuItems.
 */
#include "widgets/Wnd_Basic.h"

#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "platform/WindowRegistry.h"

#include <QAction>
#include <QTimer>
#include <QWindowStateChangeEvent>

namespace
{

std::function<void(QWidget *)> &basicWindowClosing()
{
    static std::function<void(QWidget *)> handler;
    return handler;
}

bool isNormalState(const QWidget *window)
{
    return !(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

} // namespace

Wnd_Basic::Wnd_Basic(QWidget *parent, Qt::WindowFlags flags) : Wnd_HelpTagDisabler(parent, flags)
{
    MenuDispatch::AddMenuHandlers(this, {{"FileClose", &Wnd_Basic::_FileClose_Action},
                                         {"WindowZoom", &Wnd_Basic::_WindowZoom_Action},
                                         {"WindowMinimize", &Wnd_Basic::_WindowMinimize_Action}});
    MenuDispatch::AddEnabler(this, [this] { Event_EnableMenuItems(); });
}

Wnd_Basic::~Wnd_Basic() = default;

void Wnd_Basic::SetBasicWindowClosing(std::function<void(QWidget *closing)> handler)
{
    basicWindowClosing() = std::move(handler);
}

QRect Wnd_Basic::RecordedFrame() const
{
    return QRect(int(zRecordedLeft), int(zRecordedTop), int(zRecordedWidth), int(zRecordedHeight));
}

bool Wnd_Basic::_FileClose_Action()
{
    close();
    return true;
}

bool Wnd_Basic::_WindowZoom_Action()
{
    DoWindowZoom();
    return true;
}

bool Wnd_Basic::_WindowMinimize_Action()
{
    showMinimized();
    return true;
}

void Wnd_Basic::DoWindowZoom()
{
    // The window's own state decides, not a menu caption that may be stale or translated.
    if (!isMaximized()) {
        // Must come before maximizing, after which geometry() would give the maximized frame.
        pRecordWindowPosition();
        showMaximized();
        return;
    }
    // Set before the two calls below, whose resizes and moves would otherwise reset the caption
    // and record a new frame.
    zSkipZoomCaption = true;
    showNormal();
    pRestoreWindowPosition();
    zWindowZoomCaption = QStringLiteral("Zoom");
}

void Wnd_Basic::Event_Open()
{
    // RecordedFrame already holds the opening frame when Open runs.
    pRecordWindowPosition();
    Open();
}

void Wnd_Basic::Event_Close()
{
    Close();
    // The window's own Close comes first; the shared handler is left out while all windows are
    // closing together.
    if (!WindowRegistry::gClosingAllWindows && basicWindowClosing())
        basicWindowClosing()(this);
}

bool Wnd_Basic::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowStateChange: {
        // The event carries the old state, while windowState() already gives the new one.
        // Minimized to maximized therefore counts as a maximize, and minimized to ordinary as a
        // restore.
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const Qt::WindowStates now = windowState();
        if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized))
            Event_Maximize();
        else if ((before & (Qt::WindowMaximized | Qt::WindowMinimized)) && isNormalState(this))
            Event_Restore();
        break;
    }
    case QEvent::Resize:
        // Only the window system resizes spontaneously; right after a zoom or restore that is
        // the zoom itself, not the user dragging the frame.
        if (event->spontaneous() && isNormalState(this) && !zSkipZoomCaption)
            Event_Resizing();
        // Runs for programmed resizes too; zUserResizing, set just above, tells them apart.
        Event_Resized();
        break;
    case QEvent::Move:
        Event_Moved();
        break;
    default:
        break;
    }
    return Wnd_HelpTagDisabler::event(event);
}

void Wnd_Basic::Event_EnableMenuItems()
{
    // The menu bar is shared by the windows, so the item takes this window's caption at each
    // enabling.
    if (QAction *zoom = MainMenuBar::Instance().Lookup(QStringLiteral("WindowZoom")))
        zoom->setText(zWindowZoomCaption);
    EnableMenuItems();
}

void Wnd_Basic::Event_Maximize()
{
    zWindowZoomCaption = QStringLiteral("Restore");
    zSkipZoomCaption = true;
    Maximize();
}

void Wnd_Basic::Event_Restore()
{
    zWindowZoomCaption = QStringLiteral("Zoom");
    zSkipZoomCaption = true;
    Restore();
}

void Wnd_Basic::Event_Resizing()
{
    zUserResizing = true;
    Resizing();
}

void Wnd_Basic::Event_Resized()
{
    if (zUserResizing) {
        zUserResizing = false;
        zSkipZoomCaption = false;
        recordWhenSettled();
        zWindowZoomCaption = QStringLiteral("Zoom");
    }
    Resized();
}

void Wnd_Basic::Event_Moved()
{
    // The first move after a zoom is taken as part of it and just uses up the flag; the next one
    // counts as a real move.
    if (zSkipZoomCaption) {
        zSkipZoomCaption = false;
    } else {
        zWindowZoomCaption = QStringLiteral("Zoom");
        recordWhenSettled();
    }
    Moved();
}

void Wnd_Basic::pRecordWindowPosition()
{
    // geometry() leaves out the title bar and borders, as setGeometry does, so a restored window
    // does not drift.
    const QRect frame = geometry();
    zRecordedLeft = frame.left();
    zRecordedTop = frame.top();
    zRecordedWidth = frame.width();
    zRecordedHeight = frame.height();
}

void Wnd_Basic::recordWhenSettled()
{
    // Only the ordinary frame is worth going back to, and some window systems report a
    // maximize's new geometry before its new state: a moved or resized frame is recorded once
    // the pending window events are through, if the window is still in its ordinary state.
    QTimer::singleShot(0, this, [this] {
        // The window is the timer's context, so a window destroyed first never gets this call.
        if (isNormalState(this))
            pRecordWindowPosition();
    });
}

void Wnd_Basic::pRestoreWindowPosition()
{
    setGeometry(RecordedFrame());
}
