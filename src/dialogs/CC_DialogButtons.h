#pragma once

#include "widgets/ControlOpening.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

class Btn_Platform_Pushbutton;
class QPushButton;

// The accept / cancel bar of the dialogs. It holds two buttons, "OK" (the default button) and
// "Cancel", and places them once, when it opens: Cancel 5 in from the bar's right and bottom
// edges, the accept button 15 to its left on the same top. Return presses the accept button;
// Escape and closing the window press Cancel. A press is only reported through ButtonPressed:
// the bar itself never hides or closes anything. Qt's QDialogButtonBox is not used, since it
// orders the buttons by the platform's conventions.
class CC_DialogButtons : public QWidget
{
    Q_OBJECT
public:
    explicit CC_DialogButtons(QWidget *parent = nullptr);

    Btn_Platform_Pushbutton *btnAccept() const { return mAccept; }
    Btn_Platform_Pushbutton *btnCancel() const { return mCancel; }

    // Where the bar puts its buttons (top-left corners in the bar): from the bar's size and the
    // buttons' sizes, with plain integer arithmetic; nothing is clamped.
    struct Placement {
        QPoint accept;
        QPoint cancel;
    };
    static Placement PlaceButtons(QSize bar, QSize accept, QSize cancel);

signals:
    // Either button was pressed (a click, Return, Escape or a close of the window).
    void ButtonPressed(QPushButton *button);
    // Raised once, when the bar opens, after it has placed its buttons.
    void Open();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void Event_Open();
    void btnAccept_Open(Btn_Platform_Pushbutton *button);
    void pPress(QPushButton *button);

    Btn_Platform_Pushbutton *mAccept = nullptr;
    Btn_Platform_Pushbutton *mCancel = nullptr;
    ControlOpening mOpening;
    // While a press is reported: the window may close itself then without that being a Cancel.
    bool mPressing = false;
};
