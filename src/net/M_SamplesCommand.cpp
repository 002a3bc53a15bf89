/*
 * Asks where the samples should go and starts the download through M_WebServices. The templates
 * choice downloads at once; the other opens a folder dialog that comes back until the user
 * cancels, picks a folder without a samples item or agrees to overwrite. gRunning is set for this
 * whole time, so a command triggered from a dialog's event loop does nothing.
 */
#include "net/M_SamplesCommand.h"

#include "core/M_AppFolders.h"
#include "core/M_Dialogs.h"
#include "core/M_Escaping.h"
#include "net/M_WebServices.h"
#include "platform/DialogSeams.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace M_SamplesCommand
{
namespace
{

bool gRunning = false;

bool isThere(const QString &path)
{
    // exists() is false for a broken link, which still occupies the name, so links are tested for
    // separately.
    const QFileInfo info(path);
    return info.isSymLink() || info.exists();
}

} // namespace

bool Run()
{
    if (gRunning)
        return true;
    gRunning = true;
    // Clears the flag on every return below and when an exception passes through.
    struct Reset {
        ~Reset() { gRunning = false; }
    } reset;

    QMessageBox question;
    question.setText(
        QStringLiteral("Would you like to save the Samples to the Templates folder, replacing it if "
                       "it's already there, or choose another location?"));
    QPushButton *toTemplates =
        question.addButton(QStringLiteral("Save To Templates"), QMessageBox::AcceptRole);
    QPushButton *choose = question.addButton(QStringLiteral("I'll Choose..."), QMessageBox::ActionRole);
    question.addButton(QMessageBox::Cancel);
    QAbstractButton *pressed = DialogSeams::ExecMessageBox(question);
    if (pressed == toTemplates) {
        M_WebServices::DownloadSamples(M_AppFolders::TemplatesFolder());
        return true;
    }
    // Cancel and closing the box end up here.
    if (pressed != choose)
        return true;

    DialogSeams::FileDialogRequest folderDialog;
    folderDialog.kind = DialogSeams::FileDialogRequest::Folder;
    folderDialog.caption = QStringLiteral("Save Samples");
    folderDialog.prompt = QStringLiteral("Choose a folder to save the Samples:");
    folderDialog.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString overwrite = QStringLiteral("The folder ") +
                              M_Escaping::DoubleQuoted(M_WebServices::SamplesFolderName()) +
                              QStringLiteral(" already exists in that location. Overwrite it?");
    for (;;) {
        const QString chosen = DialogSeams::ExecFileDialog(folderDialog);
        if (chosen.isEmpty())
            return true;
        // The overwrite question is asked only when something is there. Answering no goes back to
        // the folder dialog instead of ending the command.
        if (!isThere(QDir(chosen).filePath(M_WebServices::SamplesFolderName())) ||
            M_Dialogs::AskYesNo(overwrite)) {
            M_WebServices::DownloadSamples(chosen);
            return true;
        }
    }
}

} // namespace M_SamplesCommand
