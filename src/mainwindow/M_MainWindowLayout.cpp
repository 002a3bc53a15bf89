/*
 * Holds the main window's layout as constant tables: its controls, its timers and the names of the
 * controls that belong to replacing. Each table is a local static, built on the first call and
 * returned by reference, so all callers share one copy. Control looks up a single entry in the
 * control table.
 */
#include "mainwindow/M_MainWindowLayout.h"

#include <QStringList>

namespace M_MainWindowLayout
{
namespace
{

using L = M_LockAnchoring::Locks;
// The flags stand in the member order of Locks: Left, Top, Right, Bottom. Reordering those members
// would silently change what each constant locks.
constexpr L kLT{true, true, false, false};
constexpr L kLTR{true, true, true, false};
constexpr L kLTRB{true, true, true, true};
constexpr L kTR{false, true, true, false};
constexpr L kLRB{true, false, true, true};
constexpr L kLTB{true, true, false, true};
constexpr L kLB{true, false, false, true};

ControlEntry control(const char *name, int index, QRect frame, L locks, bool visible, int tabIndex, bool tabStop)
{
    return ControlEntry{QString::fromLatin1(name), index, frame, locks, visible, tabIndex, tabStop};
}

} // namespace

const QList<ControlEntry> &Controls()
{
    // Entries follow the order of the Ctl enumeration, with button 1 before button 0. Frames are
    // left, top, width, height, and edges line up across entries: fldSearch and fldReplace both
    // end at 717 (24 + 693 and 376 + 341), fldSource and fldReplaced both at 422 (152 + 270 and
    // 303 + 119). A change to one frame usually needs its partner changed too. Tab indexes repeat,
    // as 3 does for stxtReplace and fldSource, so they cannot identify a control.
    static const QList<ControlEntry> controls = {
        control("rrOutput", -1, {10, 21, 717, 413}, kLTRB, true, 0, true),
        control("stxtReplace", -1, {378, 38, 107, 20}, kTR, false, 3, true),
        control("stxtSearch", -1, {24, 38, 100, 20}, kLT, true, 6, true),
        control("btnOptions", -1, {645, 36, 70, 20}, kTR, true, 7, false),
        control("stxtSourceStats", -1, {118, 135, 596, 15}, kLTR, true, 8, true),
        control("stxtSource", -1, {24, 135, 100, 15}, kLT, true, 9, true),
        control("bbInsertSearchMenu", -1, {136, 41, 16, 16}, kLT, true, 10, true),
        control("bbInsertReplaceMenu", -1, {493, 41, 16, 16}, kLT, false, 11, true),
        control("stxtReplacedStats", -1, {118, 286, 597, 15}, kLRB, false, 109, true),
        control("fldSearch", -1, {24, 65, 693, 56}, kLTR, true, 1, true),
        control("sptrBetweenPatterns", -1, {362, 65, 16, 56}, kLTB, false, 0, true),
        control("fldReplace", -1, {376, 65, 341, 56}, kTR, false, 2, true),
        control("fldSource", -1, {24, 152, 693, 270}, kLTR, true, 3, true),
        control("fldReplaced", -1, {24, 303, 693, 119}, kLRB, false, 4, true),
        control("fldStatus", -1, {22, 608, 693, 55}, kLRB, true, 33, true),
        control("stxtMatches", -1, {22, 465, 100, 15}, kLB, true, 24, true),
        control("lbMatchList", -1, {22, 482, 693, 121}, kLRB, true, 5, false),
        control("sptrBeforeMatchList", -1, {233, 446, 270, 14}, kLRB, true, 12, true),
        control("btnMode", 1, {368, 9, 90, 22}, kLT, true, 104, true),
        control("btnMode", 0, {278, 9, 90, 22}, kLT, true, 105, true),
        control("cvsBackground", -1, {750, 23, 81, 73}, kLT, true, 106, false),
        // Hidden as a replace-only control: the fields it shares are not shown in the search layout.
        control("sptrBetweenOutput", -1, {233, 265, 270, 14}, kLTR, false, 107, true),
        control("sptrAfterPatterns", -1, {233, 123, 270, 14}, kLTR, true, 108, true),
        control("stxtReplaced", -1, {24, 286, 100, 15}, kLB, false, 110, true),
    };
    return controls;
}

const QList<TimerEntry> &Timers()
{
    // Only tmrCheckWindowSize has the mode Multiple; the others are Off, whatever their number.
    static const QList<TimerEntry> timers = {
        {QStringLiteral("tmrModeSwitcher"), 0, TimerMode::Off},
        {QStringLiteral("tmrCheckWindowSize"), 200, TimerMode::Multiple},
        {QStringLiteral("tmrPopulateListBox"), 1, TimerMode::Off},
        {QStringLiteral("tmrUpdateSourceHighlighting"), 1, TimerMode::Off},
        {QStringLiteral("tmrDispatch"), 200, TimerMode::Off},
        {QStringLiteral("tmrUpdateReplacedHighlighting"), 1, TimerMode::Off},
    };
    return timers;
}

// The index must match as well: "btnMode" needs 0 or 1, the other controls -1, and anything else
// gives null. The pointer leads into the shared table, so it stays valid between calls and must
// not be deleted.
const ControlEntry *Control(const QString &name, int index)
{
    for (const ControlEntry &c : Controls()) {
        if (c.Name == name && c.Index == index)
            return &c;
    }
    return nullptr;
}

const QStringList &ReplaceOnlyControls()
{
    // These are exactly the controls that Controls() lists as not visible. A name added or removed
    // here needs the same change to its visible flag there, or the two tables disagree.
    static const QStringList names = {
        QStringLiteral("stxtReplace"),       QStringLiteral("bbInsertReplaceMenu"),
        QStringLiteral("stxtReplacedStats"), QStringLiteral("sptrBetweenPatterns"),
        QStringLiteral("fldReplace"),        QStringLiteral("fldReplaced"),
        QStringLiteral("stxtReplaced"),      QStringLiteral("sptrBetweenOutput"),
    };
    return names;
}

} // namespace M_MainWindowLayout
