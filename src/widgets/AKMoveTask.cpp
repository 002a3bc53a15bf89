/*
 * Moves and resizes a widget from where it stands to NewRect along an easing curve. Event_Started
 * records the start rectangle, Perform computes each frame from it and from the elapsed time, and
 * the final frame sets NewRect itself. Windows and child controls differ only in the AKCore
 * functions that read and set their bounds.
 */
#include "widgets/AKMoveTask.h"

#include "platform/RuntimeException.h"
#include "widgets/AKCore.h"
#include "widgets/M_Easing.h"

#include <QWidget>
#include <cmath>

namespace
{
QWidget *targetWidget(QObject *item)
{
    return qobject_cast<QWidget *>(item);
}
} // namespace

AKMoveTask::AKMoveTask(QWidget *target)
{
    SetItem(target);
    NewRect = *GetCurrentRect();
}

AKMoveTask::AKMoveTask(QWidget *target, const QRect &newRect, double seconds, int curve)
{
    SetItem(target);
    NewRect = newRect;
    Duration = seconds;
    EasingMethod = curve;
}

QRect AKMoveTask::Delta() const
{
    // The QRect returned holds four differences, not an area. From (10, 20, 100 x 50) to (30, 20,
    // 80 x 50) it is (20, 0, -20 x 0), so a shrinking target has a negative width. Before the
    // start it equals NewRect.
    const QRect start = pStartRect.value_or(QRect());
    return QRect(NewRect.left() - start.left(), NewRect.top() - start.top(), NewRect.width() - start.width(),
                 NewRect.height() - start.height());
}

std::optional<QRect> AKMoveTask::GetCurrentRect() const
{
    QWidget *widget = targetWidget(Item());
    if (!widget)
        return std::nullopt;
    return widget->isWindow() ? AKCore::WindowBounds(widget) : AKCore::ControlBounds(widget);
}

std::optional<QRect> AKMoveTask::OriginalRect() const
{
    return pStartRect;
}

void AKMoveTask::SetRectNow(const QRect &rect)
{
    QWidget *widget = targetWidget(Item());
    if (!widget)
        return;
    if (widget->isWindow())
        AKCore::SetWindowBounds(widget, rect);
    else
        AKCore::SetControlBounds(widget, rect);
}

bool AKMoveTask::HasCompleted()
{
    // Duration is in seconds and is compared in microseconds: 0.25 becomes 250000.
    return RunTime() >= Duration * 1000000;
}

void AKMoveTask::Perform(bool finalFrame)
{
    if (finalFrame) {
        SetRectNow(NewRect);
        return;
    }
    if (!pStartRect) {
        // A target that is not a widget never gets a start rectangle. The exception reaches the
        // guard in AKCore::Tick, which reports it and drops the task.
        if (Item() && !targetWidget(Item()))
            throw TypeMismatchException(QStringLiteral("AKMoveTask can only animate controls and windows."));
        return;
    }
    const QRect start = *pStartRect;
    const QRect change = Delta();
    // A value that is no number (a zero duration, a curve past its end) keeps the end edge; the
    // final frame sets exactly NewRect anyway.
    auto eased = [&](int from, int by, int end, bool roundUp) {
        const double v = M_Easing::Evaluate(EasingMethod, RunTime(), from, by, Duration * 1000000);
        // The limit also keeps the cast below within int, whose largest value is 2147483647.
        if (!std::isfinite(v) || std::abs(v) > 1e9)
            return end;
        // Positions round down and sizes up: 22.5 gives a left of 22, and 112.5 a width of 113. At
        // negative positions floor goes on downwards (-3.5 to -4), where a bare cast would turn
        // towards zero.
        return static_cast<int>(roundUp ? std::ceil(v) : std::floor(v));
    };
    const int top = eased(start.top(), change.top(), NewRect.top(), false);
    const int left = eased(start.left(), change.left(), NewRect.left(), false);
    const int width = eased(start.width(), change.width(), NewRect.width(), true);
    const int height = eased(start.height(), change.height(), NewRect.height(), true);
    SetRectNow(QRect(left, top, width, height));
}

void AKMoveTask::Event_Started()
{
    // Read at the start and not in the constructors, so a task that waited behind another sets out
    // from where that one left the target.
    pStartRect = GetCurrentRect();
}
