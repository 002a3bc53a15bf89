#pragma once

#include <QAction>

// Marks a Copy Pattern As leaf that needs the search pattern: enabled while it is not empty.
class MNU_CopySearchPattern : public QAction
{
    Q_OBJECT
public:
    using QAction::QAction;
};
