#pragma once

#include <QEvent>

// A control opens once, when it is first polished: that is before its window first shows, in
// creation order, hidden controls included, so a window's own Open finds its controls open.
class ControlOpening
{
public:
    // True for the one event at which the control opens.
    bool IsOpeningEvent(const QEvent *event)
    {
        if (mOpened || event->type() != QEvent::Polish)
            return false;
        mOpened = true;
        return true;
    }
    bool IsOpen() const { return mOpened; }

private:
    bool mOpened = false;
};
