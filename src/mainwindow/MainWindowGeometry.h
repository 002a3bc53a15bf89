#pragma once

#include "mainwindow/LayoutGeometry.h"

#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class AKTask;
class QWidget;
class Wnd_Main;
namespace M_ModeSwitch
{
struct Moves;
}

// The document window's geometry over its widgets, in client coordinates. A widget cannot be
// narrower or lower than nothing, so the signed values a rule writes are kept and read back as
// long as the widget still stands where they put it; a widget moved by anything else reads as it
// stands.
class MainWindowGeometry : public LayoutGeometry
{
public:
    explicit MainWindowGeometry(Wnd_Main &window);
    ~MainWindowGeometry() override;

    QWidget *Widget(Ctl control) const;

    int WindowWidth() const override;
    int WindowHeight() const override;
    int Get(Ctl control, Prop prop) const override;
    void Set(Ctl control, Prop prop, int value) override;
    bool Visible(Ctl control) const override;
    void SetVisible(Ctl control, bool visible) override;
    M_LockAnchoring::Locks Locks(Ctl control) const override;
    void SetLocks(Ctl control, const M_LockAnchoring::Locks &locks) override;

    // Queues the three moves of a mode switch with the animation kit (the search field, the
    // source, the options button); `done` runs once, after the last of them has had its final
    // frame, with that task.
    void AnimateSwitch(const M_ModeSwitch::Moves &moves,
                       std::function<void(const std::shared_ptr<AKTask> &)> done);

private:
    struct Written {
        bool valid = false;
        std::array<int, 4> values{};
    };
    std::array<int, 4> frameOf(Ctl control) const;

    Wnd_Main &mWindow;
    std::array<QPointer<QWidget>, size_t(Ctl::Count)> mWidgets;
    std::array<Written, size_t(Ctl::Count)> mWritten;
};
