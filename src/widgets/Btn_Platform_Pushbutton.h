#pragma once

#include "widgets/ControlOpening.h"

#include <QPushButton>

// The dialogs' push button: Qt's own, raising Open once when it opens.
class Btn_Platform_Pushbutton : public QPushButton
{
    Q_OBJECT

public:
    explicit Btn_Platform_Pushbutton(QWidget *parent = nullptr);
    explicit Btn_Platform_Pushbutton(const QString &text, QWidget *parent = nullptr);

signals:
    void Open();

protected:
    bool event(QEvent *event) override;

private:
    ControlOpening mOpening;
};
