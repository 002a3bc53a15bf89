/*
 * Holds the frames, visibility and locks of the window's controls in one array indexed by control,
 * filled from the designed layout on construction, so that layout routines can run on plain
 * numbers through the LayoutGeometry interface. Get and Set count the values they read and write;
 * the whole-frame, visibility and lock accessors leave both counters alone.
 */
#include "mainwindow/TableGeometry.h"

#include "mainwindow/M_MainWindowLayout.h"

TableGeometry::TableGeometry(QSize window) : mWindow(window)
{
    for (const M_MainWindowLayout::ControlEntry &entry : M_MainWindowLayout::Controls()) {
        const std::optional<Ctl> c = FromName(entry.Name, entry.Index);
        // A designed entry that FromName maps to no Ctl is passed over. A control without a
        // designed entry keeps the defaults: a zero frame, visible, default locks.
        if (!c)
            continue;
        Entry &e = mEntries.at(size_t(*c));
        e.values = {entry.Frame.left(), entry.Frame.top(), entry.Frame.width(), entry.Frame.height()};
        e.visible = entry.Visible;
        e.locks = entry.Locks;
    }
}

void TableGeometry::SetFrame(Ctl control, int left, int top, int width, int height)
{
    mEntries.at(size_t(control)).values = {left, top, width, height};
}

QRect TableGeometry::Frame(Ctl control) const
{
    const auto &v = mEntries.at(size_t(control)).values;
    return QRect(v[0], v[1], v[2], v[3]);
}

int TableGeometry::Get(Ctl control, Prop prop) const
{
    ++mReads;
    return mEntries.at(size_t(control)).values.at(size_t(prop));
}

void TableGeometry::Set(Ctl control, Prop prop, int value)
{
    ++mWrites;
    mEntries.at(size_t(control)).values.at(size_t(prop)) = value;
}

bool TableGeometry::Visible(Ctl control) const
{
    return mEntries.at(size_t(control)).visible;
}

void TableGeometry::SetVisible(Ctl control, bool visible)
{
    mEntries.at(size_t(control)).visible = visible;
}

M_LockAnchoring::Locks TableGeometry::Locks(Ctl control) const
{
    return mEntries.at(size_t(control)).locks;
}

void TableGeometry::SetLocks(Ctl control, const M_LockAnchoring::Locks &locks)
{
    mEntries.at(size_t(control)).locks = locks;
}
