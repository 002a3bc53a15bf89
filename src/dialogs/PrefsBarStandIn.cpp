/*
 * Places OK and Cancel at fixed positions and relays both clicks through one signal that carries
 * the button. The bar must be at least 270 x 27 to show both.
 */
#include "dialogs/PrefsBarStandIn.h"

#include "widgets/Btn_Platform_Pushbutton.h"

PrefsBarStandIn::PrefsBarStandIn(QWidget *parent) : QWidget(parent)
{
    mAccept = new Btn_Platform_Pushbutton(QStringLiteral("OK"), this);
    mAccept->setGeometry(85, 2, 85, 25);
    mAccept->setDefault(true);
    mCancel = new Btn_Platform_Pushbutton(QStringLiteral("Cancel"), this);
    mCancel->setGeometry(185, 2, 85, 25);
    connect(mAccept, &QPushButton::clicked, this, [this] { emit ButtonPressed(mAccept); });
    connect(mCancel, &QPushButton::clicked, this, [this] { emit ButtonPressed(mCancel); });
}
