#pragma once

#include <QString>

// The standard modal message boxes, titled "Pattwick" whatever the caller. They are shown through
// DialogSeams so that tests can answer them.
namespace M_Dialogs
{

// One button ("OK" when the caption is empty); the explanation is the smaller text below.
void ShowMessage(const QString &message, const QString &buttonCaption = QString(),
                 const QString &explanation = QString());
// True when the action button ("Yes" when empty) closed the box; the cancel button ("No" when
// empty), Escape or closing the box give False. The explanation is the smaller text below.
bool AskYesNo(const QString &message, const QString &actionCaption = QString(),
              const QString &cancelCaption = QString(), const QString &explanation = QString());
// A box with a warning icon and an OK button.
void showWarning(const QString &message);

} // namespace M_Dialogs
