#pragma once

#include <QAction>

// Marks a Copy Pattern As leaf that needs the replace pattern: enabled in replace mode.
class MNU_CopyReplacePattern : public QAction
{
    Q_OBJECT
public:
    using QAction::QAction;
};
