#pragma once

#include <QAction>
#include <QPointer>
#include <QWidget>

// A Window-menu entry standing for one open document window. Choosing it brings that window
// forward, or beeps when the window is gone.
class MNU_WindowItem : public QAction
{
    Q_OBJECT
public:
    explicit MNU_WindowItem(QObject *parent = nullptr);

    // The window the entry stands for (held weakly).
    QWidget *Window() const { return mWindow; }
    void SetWindow(QWidget *window) { mWindow = window; }

    // Shows the window, or beeps when it was closed or destroyed; always true.
    virtual bool Event_Action();

private:
    QPointer<QWidget> mWindow;
};
