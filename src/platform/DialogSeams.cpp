/*
 * Runs message, file and colour dialogs, each through one function that hands the request to an
 * installed responder or, without one, opens the Qt dialog and waits for the answer. The
 * responders are globals shared by the whole program, and installing an empty one brings the Qt
 * dialog back. The plain-text rule for boxes and the suffix rule for saved files apply on both
 * routes.
 */
#include "platform/DialogSeams.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

namespace DialogSeams {
namespace {
MessageBoxResponder gMessageBoxResponder;
FileDialogResponder gFileDialogResponder;
ColorDialogResponder gColorDialogResponder;

// Boxes carry names of files and the user's own texts: Qt would read "<b>x" in them as markup.
// No box of ours uses markup, so every text Qt would guess about is shown as written.
void showTextsAsWritten(QMessageBox &box)
{
    if (box.textFormat() == Qt::AutoText)
        box.setTextFormat(Qt::PlainText);
    // Labels are handled too, because the box's own format does not reach labels added to it; one
    // with an explicitly set format keeps it.
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->textFormat() == Qt::AutoText)
            label->setTextFormat(Qt::PlainText);
    }
}
} // namespace

QAbstractButton *ExecMessageBox(QMessageBox &box)
{
    showTextsAsWritten(box);
    if (gMessageBoxResponder)
        return gMessageBoxResponder(box);
    box.exec();
    // The button belongs to the box, so the pointer is good only while the box lives.
    return box.clickedButton();
}

void SetMessageBoxResponder(MessageBoxResponder responder)
{
    gMessageBoxResponder = std::move(responder);
}

namespace {
QString execFileDialog(const FileDialogRequest &request)
{
    if (gFileDialogResponder)
        return gFileDialogResponder(request);
    switch (request.kind) {
    case FileDialogRequest::Open:
        return QFileDialog::getOpenFileName(request.parent, request.caption, request.directory, request.filter);
    case FileDialogRequest::Save: {
        // The static call has no parameter for a default suffix, so a dialog object is built when
        // one is requested.
        if (request.defaultSuffix.isEmpty())
            return QFileDialog::getSaveFileName(request.parent, request.caption, request.directory,
                                                request.filter);
        QFileDialog dialog(request.parent, request.caption, request.directory, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(request.defaultSuffix);
        // A cancelled dialog gives an empty string, which ExecFileDialog passes on without adding
        // a suffix.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    case FileDialogRequest::Folder: {
        QFileDialog dialog(request.parent, request.caption, request.directory);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (!request.prompt.isEmpty())
            dialog.setLabelText(QFileDialog::LookIn, request.prompt);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    }
    return {};
}
} // namespace

QString ExecFileDialog(const FileDialogRequest &request)
{
    QString chosen = execFileDialog(request);
    // A dialog that leaves the suffix out (a native one, or a test's answer) still names a file of
    // the requested type.
    if (request.kind == FileDialogRequest::Save && !request.defaultSuffix.isEmpty() && !chosen.isEmpty()) {
        // With suffix "txt", "notes" becomes "notes.txt", while "notes.v2" stays because it
        // already has a suffix; the name of an existing folder is left alone.
        if (const QFileInfo named(chosen); !named.isDir() && named.suffix().isEmpty())
            chosen += QLatin1Char('.') + request.defaultSuffix;
    }
    return chosen;
}

void SetFileDialogResponder(FileDialogResponder responder)
{
    gFileDialogResponder = std::move(responder);
}

QColor ExecColorDialog(const QColor &initial, QWidget *parent, const QString &title)
{
    if (gColorDialogResponder)
        return gColorDialogResponder(initial, title);
    // A cancelled dialog returns an invalid QColor, not the initial one.
    return QColorDialog::getColor(initial, parent, title, QColorDialog::ShowAlphaChannel);
}

void SetColorDialogResponder(ColorDialogResponder responder)
{
    gColorDialogResponder = std::move(responder);
}

} // namespace DialogSeams
