#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QAbstractButton;
class QMessageBox;
class QWidget;

// Every message box, file dialog and colour dialog is shown through these seams, so that tests
// can answer them without a person. A test installs a responder; an empty one restores the real
// dialog.
namespace DialogSeams {

// Shows a fully built message box modally; returns the button the user clicked (nullptr when
// the box was closed without one). Its texts are shown as written unless a format was chosen.
QAbstractButton *ExecMessageBox(QMessageBox &box);
using MessageBoxResponder = std::function<QAbstractButton *(QMessageBox &box)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

struct FileDialogRequest
{
    enum Kind { Open, Save, Folder };
    Kind kind = Open;
    QWidget *parent = nullptr;
    QString caption;
    // Folder only: what the user is asked to choose. Qt's own folder dialog shows it as the label
    // above its folder list; a native dialog without such a place shows the caption alone.
    QString prompt;
    QString directory; // the starting folder, or for Save the suggested path
    QString filter;    // Qt name filter, e.g. "Pattwick Document (*.pattwick)"
    // Save only: the extension (without its dot) the dialog adds to a name typed without one,
    // before it asks whether to replace an existing file.
    QString defaultSuffix;
};
// Returns the chosen path, or an empty string when the user cancelled.
QString ExecFileDialog(const FileDialogRequest &request);
using FileDialogResponder = std::function<QString(const FileDialogRequest &request)>;
void SetFileDialogResponder(FileDialogResponder responder);

// Returns the chosen colour, or an invalid colour when the user cancelled.
QColor ExecColorDialog(const QColor &initial, QWidget *parent, const QString &title);
using ColorDialogResponder = std::function<QColor(const QColor &initial, const QString &title)>;
void SetColorDialogResponder(ColorDialogResponder responder);

} // namespace DialogSeams
