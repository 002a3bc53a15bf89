/*
 * Maps each Ctl value to its layout name and array index and back, and changes single lock flags
 * through the virtual Locks and SetLocks.
 */
#include "mainwindow/LayoutGeometry.h"

#include <array>

namespace
{

// Indexed by Ctl, so the order must match the enumeration. The two "btnMode" entries stand for
// btnMode1 and then btnMode0; only Index tells them apart.
constexpr std::array<const char *, size_t(Ctl::Count)> kNames = {
    "rrOutput",
    "stxtReplace",
    "stxtSearch",
    "btnOptions",
    "stxtSourceStats",
    "stxtSource",
    "bbInsertSearchMenu",
    "bbInsertReplaceMenu",
    "stxtReplacedStats",
    "fldSearch",
    "sptrBetweenPatterns",
    "fldReplace",
    "fldSource",
    "fldReplaced",
    "fldStatus",
    "stxtMatches",
    "lbMatchList",
    "sptrBeforeMatchList",
    "btnMode",
    "btnMode",
    "cvsBackground",
    "sptrBetweenOutput",
    "sptrAfterPatterns",
    "stxtReplaced",
};

} // namespace

LayoutGeometry::~LayoutGeometry() = default;

void LayoutGeometry::SetLock(Ctl c, bool M_LockAnchoring::Locks::*flag, bool on)
{
    M_LockAnchoring::Locks l = Locks(c);
    l.*flag = on;
    SetLocks(c, l);
}

QString LayoutGeometry::Name(Ctl control)
{
    return QString::fromLatin1(kNames.at(size_t(control)));
}

int LayoutGeometry::Index(Ctl control)
{
    switch (control) {
    case Ctl::btnMode0:
        return 0;
    case Ctl::btnMode1:
        return 1;
    default:
        return -1;
    }
}

std::optional<Ctl> LayoutGeometry::FromName(const QString &name, int index)
{
    for (size_t i = 0; i < kNames.size(); ++i) {
        const auto c = Ctl(i);
        // Name and index must both match: "btnMode" with 0 gives btnMode0, but with the default -1
        // it gives nothing.
        if (name == QLatin1String(kNames[i]) && Index(c) == index)
            return c;
    }
    return std::nullopt;
}
