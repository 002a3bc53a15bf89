/*
 * Builds each message box on the stack, fills it through prepare, adds its buttons and hands it to
 * DialogSeams::ExecMessageBox. Only AskYesNo uses the answer.
 */
#include "core/M_Dialogs.h"

#include "platform/DialogSeams.h"

#include <QMessageBox>
#include <QPushButton>

namespace M_Dialogs
{
namespace
{

void prepare(QMessageBox &box, const QString &message)
{
    box.setWindowTitle(QStringLiteral("Pattwick"));
    box.setText(message);
    // The boxes have no parent window, so application modality is what blocks the program's other
    // windows.
    box.setWindowModality(Qt::ApplicationModal);
}

} // namespace

void ShowMessage(const QString &message, const QString &buttonCaption, const QString &explanation)
{
    QMessageBox box;
    prepare(box, message);
    box.setInformativeText(explanation);
    QPushButton *ok = box.addButton(buttonCaption.isEmpty() ? QStringLiteral("OK") : buttonCaption,
                                    QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Escape and the title bar's close button then count as a press of OK.
    box.setEscapeButton(ok);
    DialogSeams::ExecMessageBox(box);
}

bool AskYesNo(const QString &message, const QString &actionCaption, const QString &cancelCaption,
              const QString &explanation)
{
    QMessageBox box;
    prepare(box, message);
    box.setInformativeText(explanation);
    QPushButton *action = box.addButton(actionCaption.isEmpty() ? QStringLiteral("Yes") : actionCaption,
                                        QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(cancelCaption.isEmpty() ? QStringLiteral("No") : cancelCaption,
                                        QMessageBox::RejectRole);
    // Return presses the action button, so a plain Return answers yes, even when the action cannot
    // be undone.
    box.setDefaultButton(action);
    box.setEscapeButton(cancel);
    // Compared with the button object itself, so the captions play no part in the answer.
    return DialogSeams::ExecMessageBox(box) == action;
}

void showWarning(const QString &message)
{
    QMessageBox box;
    prepare(box, message);
    box.setIcon(QMessageBox::Warning);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    DialogSeams::ExecMessageBox(box);
}

} // namespace M_Dialogs
