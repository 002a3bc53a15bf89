/*
 * Brings text into a window's source field from a file, a drop or a menu command. The commands and
 * DropFile first turn away while the window is still reading a file, ask the user what they need
 * to, and then go through LoadSource, which reads, decodes and installs the text and binds the
 * window to the file. LoadSource reports failure by its result and an error string, and each
 * caller words its own message from that. DropText bypasses files and pastes into the field.
 */
#include "documents/M_SourceText.h"

#include "core/M_Encoding.h"
#include "core/M_Escaping.h"
#include "core/M_TextUtils.h"
#include "documents/DocumentWindow.h"
#include "documents/M_RegularFile.h"
#include "editors/EF_Searchable.h"
#include "menus/MainMenuBar.h"
#include "platform/DialogSeams.h"
#include "platform/OffThread.h"
#include "platform/WindowRegistry.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace M_SourceText
{
namespace
{

const QString kDetachSource = QStringLiteral("Detach Source");

// The boxes of the source commands: no title, shown modally over the document window.
void showBox(QWidget *parent, const QString &message, const QString &explanation)
{
    QMessageBox box(parent);
    // A window-modal box blocks just its parent's window; without a parent there is none to block,
    // so the whole application waits.
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.setText(message);
    box.setInformativeText(explanation);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    DialogSeams::ExecMessageBox(box);
}

bool askReplaceSource(QWidget *parent)
{
    QMessageBox box(parent);
    box.setWindowModality(Qt::WindowModal);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("Replace the contents of Source with the contents of the dropped file?"));
    QPushButton *yes = box.addButton(QStringLiteral("Yes"), QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    // Any other outcome counts as a refusal; Escape leads to No.
    return DialogSeams::ExecMessageBox(box) == yes;
}

} // namespace

QByteArray SaveInfoFor(const QString &file)
{
    return file.isEmpty() ? QByteArray() : QFileInfo(file).absoluteFilePath().toUtf8();
}

QString ResolveSaveInfo(const QByteArray &saveInfo)
{
    // Checked before decoding, since fromUtf8 would put replacement characters for broken bytes
    // and so yield the name of a different file.
    if (saveInfo.isEmpty() || !M_Encoding::IsValidData(saveInfo, M_Encoding::Encoding::UTF8))
        return QString();
    const QString path = QString::fromUtf8(saveInfo);
    // A NUL inside the path is refused as well: C file calls would end the name there.
    return QDir::isAbsolutePath(path) && !path.contains(QChar(0)) ? path : QString();
}

QString ReadSourceFile(const QString &file)
{
    const QByteArray bytes =
        M_RegularFile::ReadAll(file, M_RegularFile::kMaxSourceBytes, QStringLiteral("a source"));
    M_Encoding::EncodedText text = M_Encoding::DecodeWithBOM(bytes);
    // The guess saw only the start of a large file: a text that breaks further on in the guessed
    // encoding is read as a guess over the whole text reads it, as a small file would be. A
    // byte-order mark decides whatever follows.
    if (bytes.size() > M_Encoding::kGuessBytes &&
        M_Encoding::EncodingFromBOM(bytes) == M_Encoding::Encoding::None &&
        !M_Encoding::IsValidData(bytes, text.encoding))
        text.encoding = M_Encoding::GuessEncodingOfWholeText(bytes);
    return M_Encoding::Decode(text);
}

bool LoadSource(DocumentWindow &window, const QString &file, QString &error)
{
    error.clear();
    // Becomes null if the widget is destroyed during the read; the window reference itself could
    // not tell.
    const QPointer<QWidget> widget = window.DocumentWidget();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        window.SetSourceFolderItem(QString());
        return false;
    }
    // Closed while the file was read (which ends the reading): nothing left to load or to tell.
    const bool shown = widget->isVisible();
    // Visibility counts only if the window was visible at the start, so that a load into a window
    // not yet shown is not mistaken for one that was closed.
    const auto closed = [&] { return !widget || (shown && !widget->isVisible()); };
    try {
        QString text;
        // The limit is 1 << 20 bytes: a file of 1048575 bytes is read right here, one of 1048576
        // goes off the GUI thread.
        if (QFileInfo(file).size() < M_RegularFile::kOffThreadBytes)
            text = ReadSourceFile(file);
        else
            OffThread::Run([&] { text = ReadSourceFile(file); }, widget);
        if (closed())
            return true;
        window.PutSourceText(text); // the caret at the start, the first line in view
        // Bound only once the text has been read and put in: when reading throws, the window keeps
        // its old text together with its old source file.
        window.SetSourceFolderItem(file);
        return true;
    } catch (const std::exception &e) {
        if (closed())
            return true;
        error = QString::fromUtf8(e.what());
        return false;
    }
}

bool IsReadingFile(DocumentWindow &window)
{
    return OffThread::IsRunningFor(window.DocumentWidget());
}

void ShowBadSourceDialog(QWidget *parent, const QString &error)
{
    showBox(parent, QStringLiteral("Could not load source from that file."), error);
}

bool LoadSourceCommand(DocumentWindow &window)
{
    if (IsReadingFile(window))
        return true;
    DialogSeams::FileDialogRequest request;
    request.kind = DialogSeams::FileDialogRequest::Open;
    request.parent = window.DocumentWidget();
    request.caption = QStringLiteral("Select a source file:");
    const QString file = DialogSeams::ExecFileDialog(request);
    if (file.isEmpty())
        return true;
    QString error;
    // False is never given for a window found closed, so the window may still be used here. The
    // error is empty when the chosen file has vanished meanwhile.
    if (!LoadSource(window, file, error))
        ShowBadSourceDialog(window.DocumentWidget(), error);
    return true;
}

bool ReloadSourceCommand(DocumentWindow &window)
{
    if (IsReadingFile(window))
        return true;
    // The menu item's current text decides between the two commands, so its wording must stay
    // equal to kDetachSource for detaching to work.
    const QAction *item = MainMenuBar::Instance().Lookup(QStringLiteral("FileReloadSource"));
    if (item && item->text() == kDetachSource) {
        window.SetSourceFolderItem(QString());
        return true;
    }
    // Copied before the load, because LoadSource makes the window forget a missing file and the
    // message below still has to tell the cases apart.
    const QString file = window.SourceFolderItem();
    QString error;
    if (LoadSource(window, file, error))
        return true;
    QString message = QStringLiteral("Could not reload the source file");
    if (file.isEmpty())
        message += QStringLiteral(": No file specified.");
    else if (!QFileInfo::exists(file))
        message += QStringLiteral(": File does not exist.");
    else
        message += QStringLiteral(" from ") + QDir::toNativeSeparators(file);
    showBox(window.DocumentWidget(), message, error);
    return true;
}

void DropFile(DocumentWindow &window, const QString &file)
{
    if (IsReadingFile(window))
        return;
    // Only a source with text in it is worth a question; an empty one is replaced at once. The
    // window comes to the front first, as the drag may have started in another one.
    if (!window.SourceField()->Text().isEmpty()) {
        WindowRegistry::BringToFront(window.DocumentWidget());
        if (!askReplaceSource(window.DocumentWidget()))
            return;
    }
    QString error;
    if (!LoadSource(window, file, error))
        ShowBadSourceDialog(window.DocumentWidget(), error);
}

void DropText(DocumentWindow &window, const QString &text)
{
    if (text.isEmpty())
        return;
    EF_Searchable *field = window.SourceField();
    // Read-only while a text goes in: a drop would land in a part of it.
    if (field->ReadOnly())
        return;
    // Comes before the paste, so that the record holds the text as it was before the drop.
    field->SaveUndoRecord(true);
    field->Paste(text);
}

} // namespace M_SourceText
