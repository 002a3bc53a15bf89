#pragma once

#include "widgets/AKTask.h"

#include <QRect>
#include <optional>

class QWidget;

// Moves and resizes a control or a window from where it is when the task starts to NewRect,
// over Duration seconds along the easing curve EasingMethod.
class AKMoveTask : public AKTask
{
public:
    // A control (a child widget) or a window (a top-level widget); the new rectangle starts as
    // the target's current one.
    explicit AKMoveTask(QWidget *target);
    AKMoveTask(QWidget *target, const QRect &newRect, double seconds, int curve);

    double Duration = 0;
    int EasingMethod = 0;
    QRect NewRect;

    QRect Delta() const;
    std::optional<QRect> GetCurrentRect() const;
    std::optional<QRect> OriginalRect() const;
    void SetRectNow(const QRect &rect);

    bool HasCompleted() override;
    void Perform(bool finalFrame) override;

protected:
    void Event_Started() override;

private:
    std::optional<QRect> pStartRect;
};
