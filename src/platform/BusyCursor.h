#pragma once

#include <Qt>

// Shows the busy cursor over the whole application while it lives, for a command that holds the
// GUI thread (an export, a save, the reading of a document): the cursor is put back however the
// scope is left, an exception too. Scopes nest. GUI thread only; without a GUI it does nothing.
class BusyCursor
{
public:
    explicit BusyCursor(Qt::CursorShape shape = Qt::WaitCursor);
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool mShown = false;
};
