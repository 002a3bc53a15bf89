/*
 * Declares a small widget with two buttons and one signal for both.
 */
#pragma once

#include <QWidget>

class Btn_Platform_Pushbutton;
class QPushButton;

// Temporary OK/Cancel bar until the shared dialog button bar lands.
class PrefsBarStandIn : public QWidget
{
    Q_OBJECT
public:
    explicit PrefsBarStandIn(QWidget *parent = nullptr);
    Btn_Platform_Pushbutton *btnAccept() const { return mAccept; }
    Btn_Platform_Pushbutton *btnCancel() const { return mCancel; }

signals:
    // The argument is the clicked button, to be compared with btnAccept() or btnCancel().
    void ButtonPressed(QPushButton *button);

private:
    // Both are children of the bar, which deletes them.
    Btn_Platform_Pushbutton *mAccept = nullptr;
    Btn_Platform_Pushbutton *mCancel = nullptr;
};
