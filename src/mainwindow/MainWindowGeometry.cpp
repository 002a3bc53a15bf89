/*
 * Gives layout rules read and write access to the window's controls by identifier. The constructor
 * looks the widgets up once, and the other methods reach them through Widget, which throws when
 * one is absent. Set remembers the signed values it wrote, and Get returns them through frameOf
 * while the widget still stands where they put it. AnimateSwitch goes past that memory and hands
 * its moves to the animation kit.
 */
#include "mainwindow/MainWindowGeometry.h"

#include "mainwindow/Btn_ModeElement.h"
#include "mainwindow/M_ModeSwitch.h"
#include "mainwindow/Wnd_Main.h"
#include "platform/RuntimeException.h"
#include "widgets/AKMoveTask.h"

#include <algorithm>

MainWindowGeometry::MainWindowGeometry(Wnd_Main &window) : mWindow(window)
{
    for (size_t i = 0; i < mWidgets.size(); ++i) {
        const auto c = Ctl(i);
        // An index of 0 or more means a mode button; other controls are found by object name among
        // the window's direct children. A failed lookup is stored as null and shows up at the
        // first Widget call.
        if (Index(c) >= 0)
            mWidgets[i] = window.btnMode(Index(c));
        else
            mWidgets[i] = window.findChild<QWidget *>(Name(c), Qt::FindDirectChildrenOnly);
    }
}

MainWindowGeometry::~MainWindowGeometry() = default;

QWidget *MainWindowGeometry::Widget(Ctl control) const
{
    QWidget *widget = mWidgets.at(size_t(control));
    if (!widget)
        throw NilObjectException(QStringLiteral("The window has no control ") + Name(control));
    return widget;
}

int MainWindowGeometry::WindowWidth() const
{
    return mWindow.ClientSize().width();
}

int MainWindowGeometry::WindowHeight() const
{
    return mWindow.ClientSize().height();
}

std::array<int, 4> MainWindowGeometry::frameOf(Ctl control) const
{
    const QRect actual = mWindow.ClientGeometry(Widget(control));
    const Written &w = mWritten.at(size_t(control));
    // A written width of -20 is compared as 0. While the widget has that place and width 0, -20 is
    // returned, so a rule that adds 50 gets 30 and not 50.
    if (w.valid) {
        const auto &v = w.values;
        if (QRect(v[0], v[1], std::max(0, v[2]), std::max(0, v[3])) == actual)
            return v;
    }
    return {actual.left(), actual.top(), actual.width(), actual.height()};
}

int MainWindowGeometry::Get(Ctl control, Prop prop) const
{
    // Prop serves as the index, so its order must stay left, top, width, height.
    return frameOf(control).at(size_t(prop));
}

void MainWindowGeometry::Set(Ctl control, Prop prop, int value)
{
    // Starting from frameOf keeps the signed values of the three properties that are not being
    // set.
    std::array<int, 4> v = frameOf(control);
    v.at(size_t(prop)) = value;
    mWindow.SetClientGeometry(Widget(control), QRect(v[0], v[1], v[2], v[3]));
    mWritten.at(size_t(control)) = {true, v};
}

bool MainWindowGeometry::Visible(Ctl control) const
{
    // isHidden asks about the control's own state, so a control not hidden itself counts as
    // visible even while its window is not shown.
    return !Widget(control)->isHidden();
}

void MainWindowGeometry::SetVisible(Ctl control, bool visible)
{
    Widget(control)->setVisible(visible);
}

M_LockAnchoring::Locks MainWindowGeometry::Locks(Ctl control) const
{
    return mWindow.LocksOf(Widget(control));
}

void MainWindowGeometry::SetLocks(Ctl control, const M_LockAnchoring::Locks &locks)
{
    mWindow.SetLocks(Widget(control), locks);
}

void MainWindowGeometry::AnimateSwitch(const M_ModeSwitch::Moves &moves,
                                       std::function<void(const std::shared_ptr<AKTask> &)> done)
{
    // The kit may complete the three on one tick in any order: the completion waits for all.
    auto remaining = std::make_shared<int>(3);
    // The three callbacks share one counter on the heap, which outlives this call; it goes 3, 2,
    // 1, 0, and the task that brings it to 0 is passed on.
    const auto finished = [remaining, done = std::move(done)](const std::shared_ptr<AKTask> &task) {
        if (--*remaining == 0 && done)
            done(task);
    };
    // The kit places widgets in their parent's coordinates, below the menu bar.
    const QPoint client = mWindow.contentsRect().topLeft();
    const auto queue = [&](Ctl control, const QRect &target, double seconds) {
        auto task = AKCore::NewMoveTask(Widget(control));
        // With contents starting at (0, 22), a target at (10, 5) becomes (10, 27).
        task->NewRect = QRect(target.topLeft() + client,
                              QSize(std::max(0, target.width()), std::max(0, target.height())));
        task->Duration = seconds;
        task->EasingMethod = 0;
        task->OnCompleteAction = finished;
        AKCore::Run(task);
    };
    queue(Ctl::fldSearch, moves.Search, moves.FieldSeconds);
    queue(Ctl::fldSource, moves.Source, moves.FieldSeconds);
    queue(Ctl::btnOptions, moves.Options, moves.OptionsSeconds);
}
