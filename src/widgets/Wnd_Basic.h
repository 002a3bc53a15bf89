#pragma once

#include "widgets/Wnd_HelpTagDisabler.h"

#include <QRect>
#include <functional>

// Base of the ordinary windows: answers File > Close, Window > Zoom and Window > Minimize,
// zooms to the full screen and back to the frame it had before, keeps the Zoom item's caption
// in step, and lets the window list close all windows when one closes with Alt held.
//
// Hooks for the class below, called after this class's own work (Close: before it):
// Open, EnableMenuItems, Maximize, Restore, Resizing, Resized, Moved, Close.
class Wnd_Basic : public Wnd_HelpTagDisabler
{
    Q_OBJECT

public:
    explicit Wnd_Basic(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~Wnd_Basic() override;

    // Maximizes the window, or when it is maximized puts back the frame recorded before.
    virtual void DoWindowZoom();

    bool _FileClose_Action();
    bool _WindowZoom_Action();
    bool _WindowMinimize_Action();

    // "Zoom" or "Restore": the Zoom item's caption while this window's menus are enabled.
    QString WindowZoomCaption() const { return zWindowZoomCaption; }
    QRect RecordedFrame() const;

    // What a closing window calls, with itself, to let the window list close all others (Alt
    // held); the application installs it. Not called while the list itself closes all windows.
    static void SetBasicWindowClosing(std::function<void(QWidget *closing)> handler);

protected:
    virtual void Open() {}
    virtual void EnableMenuItems() {}
    virtual void Maximize() {}
    virtual void Restore() {}
    virtual void Resizing() {}
    virtual void Resized() {}
    virtual void Moved() {}
    virtual void Close() {}

    void Event_Open() override;
    void Event_Close() override;
    bool event(QEvent *event) override;

private:
    void Event_EnableMenuItems();
    void Event_Maximize();
    void Event_Restore();
    void Event_Resizing();
    void Event_Resized();
    void Event_Moved();
    void pRecordWindowPosition();
    void recordWhenSettled();
    void pRestoreWindowPosition();

    QString zWindowZoomCaption = QStringLiteral("Zoom");
    qint64 zRecordedLeft = 0;
    qint64 zRecordedTop = 0;
    qint64 zRecordedWidth = 0;
    qint64 zRecordedHeight = 0;
    bool zSkipZoomCaption = false;
    bool zUserResizing = false;
};
