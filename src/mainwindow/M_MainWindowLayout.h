#pragma once

#include "mainwindow/M_LockAnchoring.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// The document window's designed layout: its size limits, its controls in creation order with
// their client-area geometry, lock flags, visibility and tab order, and its timers. Plain data,
// read by the window when it builds itself and by tests.
namespace M_MainWindowLayout
{

inline constexpr QSize kWindowSize{735, 670};
inline constexpr QSize kMinimumSize{490, 570};
inline constexpr QSize kMaximumSize{32000, 32000};

// A control of the table. Elements of a control array carry their index (else -1).
struct ControlEntry {
    QString Name;
    int Index = -1;
    QRect Frame;
    M_LockAnchoring::Locks Locks;
    bool Visible = true;
    int TabIndex = 0;
    bool TabStop = true;
};

// Timer modes as the layout gives them.
enum class TimerMode { Off = 0, Single = 1, Multiple = 2 };

struct TimerEntry {
    QString Name;
    int Period = 0; // milliseconds
    TimerMode Mode = TimerMode::Off;
};

// The 24 visual controls in creation order (btnMode(1) before btnMode(0)).
const QList<ControlEntry> &Controls();
// The six timers in creation order.
const QList<TimerEntry> &Timers();
// The entry of that name (and array index); nullptr when there is none.
const ControlEntry *Control(const QString &name, int index = -1);
// The controls that only the replace layout shows; hidden in the search layout.
const QStringList &ReplaceOnlyControls();

} // namespace M_MainWindowLayout
