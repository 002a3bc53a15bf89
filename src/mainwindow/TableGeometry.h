#pragma once

#include "mainwindow/LayoutGeometry.h"

#include <QRect>
#include <QSize>
#include <array>

// The document window's geometry as plain data: the designed layout (M_MainWindowLayout) at a
// given client size, with signed values kept as written. It counts the geometry values read and
// written, so a test can tell that a routine touched nothing.
class TableGeometry : public LayoutGeometry
{
public:
    explicit TableGeometry(QSize window = QSize(735, 670));

    void SetWindowSize(QSize window) { mWindow = window; }
    // Sets a control's whole frame at once (not counted).
    void SetFrame(Ctl control, int left, int top, int width, int height);
    QRect Frame(Ctl control) const;

    int WindowWidth() const override { return mWindow.width(); }
    int WindowHeight() const override { return mWindow.height(); }
    int Get(Ctl control, Prop prop) const override;
    void Set(Ctl control, Prop prop, int value) override;
    bool Visible(Ctl control) const override;
    void SetVisible(Ctl control, bool visible) override;
    M_LockAnchoring::Locks Locks(Ctl control) const override;
    void SetLocks(Ctl control, const M_LockAnchoring::Locks &locks) override;

    int Reads() const { return mReads; }
    int Writes() const { return mWrites; }

private:
    struct Entry {
        std::array<int, 4> values{}; // Left, Top, Width, Height
        bool visible = true;
        M_LockAnchoring::Locks locks;
    };
    QSize mWindow;
    std::array<Entry, size_t(Ctl::Count)> mEntries{};
    mutable int mReads = 0;
    int mWrites = 0;
};
