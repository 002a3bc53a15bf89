#pragma once

#include "mainwindow/M_LockAnchoring.h"

#include <QString>
#include <optional>

// The controls of the document window that its relayout, splitter moves and mode switch place, in
// the layout's creation order.
enum class Ctl {
    rrOutput,
    stxtReplace,
    stxtSearch,
    btnOptions,
    stxtSourceStats,
    stxtSource,
    bbInsertSearchMenu,
    bbInsertReplaceMenu,
    stxtReplacedStats,
    fldSearch,
    sptrBetweenPatterns,
    fldReplace,
    fldSource,
    fldReplaced,
    fldStatus,
    stxtMatches,
    lbMatchList,
    sptrBeforeMatchList,
    btnMode1,
    btnMode0,
    cvsBackground,
    sptrBetweenOutput,
    sptrAfterPatterns,
    stxtReplaced,
    Count
};

// The geometry of the document window as its layout rules see it: the client area's size and
// each control's signed Left/Top/Width/Height, visibility and lock flags, read and written one
// value at a time. The window implements it over its widgets; a plain table implements it for
// tests, so every rule runs without a window.
class LayoutGeometry
{
public:
    enum class Prop { Left, Top, Width, Height };

    virtual ~LayoutGeometry();

    virtual int WindowWidth() const = 0;
    virtual int WindowHeight() const = 0;
    virtual int Get(Ctl control, Prop prop) const = 0;
    virtual void Set(Ctl control, Prop prop, int value) = 0;
    virtual bool Visible(Ctl control) const = 0;
    virtual void SetVisible(Ctl control, bool visible) = 0;
    virtual M_LockAnchoring::Locks Locks(Ctl control) const = 0;
    virtual void SetLocks(Ctl control, const M_LockAnchoring::Locks &locks) = 0;

    int Left(Ctl c) const { return Get(c, Prop::Left); }
    int Top(Ctl c) const { return Get(c, Prop::Top); }
    int Width(Ctl c) const { return Get(c, Prop::Width); }
    int Height(Ctl c) const { return Get(c, Prop::Height); }
    int Bottom(Ctl c) const { return Top(c) + Height(c); }
    void SetLeft(Ctl c, int v) { Set(c, Prop::Left, v); }
    void SetTop(Ctl c, int v) { Set(c, Prop::Top, v); }
    void SetWidth(Ctl c, int v) { Set(c, Prop::Width, v); }
    void SetHeight(Ctl c, int v) { Set(c, Prop::Height, v); }
    // Reads the value and writes it back changed by `by` (also when `by` is 0).
    void Add(Ctl c, Prop prop, int by) { Set(c, prop, Get(c, prop) + by); }

    // One lock flag; the others stay.
    void SetLock(Ctl c, bool M_LockAnchoring::Locks::*flag, bool on);
    void SetLockLeft(Ctl c, bool on) { SetLock(c, &M_LockAnchoring::Locks::Left, on); }
    void SetLockTop(Ctl c, bool on) { SetLock(c, &M_LockAnchoring::Locks::Top, on); }
    void SetLockRight(Ctl c, bool on) { SetLock(c, &M_LockAnchoring::Locks::Right, on); }
    void SetLockBottom(Ctl c, bool on) { SetLock(c, &M_LockAnchoring::Locks::Bottom, on); }

    // The control's name in the layout ("btnMode" for both mode buttons) and its array index.
    static QString Name(Ctl control);
    static int Index(Ctl control);
    static std::optional<Ctl> FromName(const QString &name, int index = -1);
};
