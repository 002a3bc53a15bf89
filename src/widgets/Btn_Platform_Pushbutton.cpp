/*
 * Lets QPushButton handle each event first and then raises Open at the first polish, so handlers
 * meet a polished button.
 */
#include "widgets/Btn_Platform_Pushbutton.h"

Btn_Platform_Pushbutton::Btn_Platform_Pushbutton(QWidget *parent) : QPushButton(parent) {}

Btn_Platform_Pushbutton::Btn_Platform_Pushbutton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
}

bool Btn_Platform_Pushbutton::event(QEvent *event)
{
    const bool result = QPushButton::event(event);
    if (mOpening.IsOpeningEvent(event))
        emit Open();
    return result;
}
