#include "documents/M_DocumentFile.h"

#include "core/M_Escaping.h"
#include "documents/DocumentReader.h"
#include "documents/DocumentWindow.h"
#include "documents/DocumentWriter.h"
#include "documents/FT_Documents.h"
#include "documents/M_RegularFile.h"
#include "platform/BusyCursor.h"
#include "platform/DialogSeams.h"
#include "platform/OffThread.h"
#include "platform/RuntimeException.h"
#include "platform/WindowName.h"
#include "platform/WindowRegistry.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace M_DocumentFile
{
namespace
{

bool askReload(QWidget *window, const QString &file)
{
    QMessageBox box(window);
    box.setWindowModality(Qt::WindowModal);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("Really reload from ") +
                M_Escaping::DoubleQuoted(QDir::toNativeSeparators(file)) + QLatin1Char('?'));
    QPushButton *yes = box.addButton(QStringLiteral("Yes"), QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    return DialogSeams::ExecMessageBox(box) == yes;
}

void showSaveRefused(QWidget *window, const QString &reason)
{
    QMessageBox box(window);
    box.setWindowModality(Qt::WindowModal);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("Could not save the document."));
    box.setInformativeText(reason);
    box.setStandardButtons(QMessageBox::Ok);
    DialogSeams::ExecMessageBox(box);
}

} // namespace

QString OpenInWindow(DocumentWindow &window, const QString &file, bool openModified, bool *loaded)
{
    if (loaded)
        *loaded = false;
    // A file being read into the window meanwhile would go in after this one (M_Documents waits
    // for the reading to end before it gets here).
    if (OffThread::IsRunningFor(window.DocumentWidget()))
        return QStringLiteral("The window is still reading a file.");
    bool reload = false;
    const QString current = window.DocumentFolderItem();
    if (!current.isEmpty() && QFileInfo::exists(current)) {
        WindowRegistry::BringToFront(window.DocumentWidget());
        if (!askReload(window.DocumentWidget(), file))
            return QString();
        reload = true;
    }

    const QPointer<QWidget> widget = window.DocumentWidget();
    // Closed while the file was read (which ends the reading).
    const auto closed = [&] { return !widget || !widget->isVisible(); };
    DocumentReader::Result read;
    try {
        const auto readFile = [&] {
            read = DocumentReader::Read(
                M_RegularFile::ReadAll(file, M_RegularFile::kMaxDocumentBytes, QStringLiteral("a document")));
        };
        if (QFileInfo(file).size() < M_RegularFile::kOffThreadBytes) {
            readFile();
        } else {
            // The window serves its input meanwhile: the cursor says the program is at work.
            const BusyCursor busy(Qt::BusyCursor);
            OffThread::Run(readFile, widget);
        }
    } catch (const std::exception &e) {
        if (closed())
            return QString();
        // Any file the queue is given may fail to read; the caller tells the user why.
        return QString::fromUtf8(e.what());
    }
    if (closed())
        return QString();
    if (!read.Document)
        return read.Reason;

    try {
        window.FromDocument(*read.Document, reload);
        window.SetDocumentFolderItem(file);
        if (openModified) {
            // Cleared first: while it is set, the window cannot be marked as changed.
            window.SetJustOpened(false);
            window.SetIsDirty(true);
        } else {
            window.SetIsDirty(false);
        }
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    if (loaded)
        *loaded = true;
    return QString();
}

int Save(DocumentWindow &window, const QString &file)
{
    const QString target = file.isEmpty() ? window.DocumentFolderItem() : file;
    if (target.isEmpty())
        return SaveAs(window);
    try {
        const BusyCursor busy;
        DocumentWriter::Save(window.ToDocument(), target);
    } catch (const DocumentWriter::TooLargeException &error) {
        // Another place would not help. Nothing was written; the window keeps its changes.
        showSaveRefused(window.DocumentWidget(), error.Message());
        return 2;
    } catch (const IOException &error) {
        // Not written (the old file is whole): the window stays bound to what it was; the user is
        // told why (the message names the file and the system's reason) and picks another place.
        qWarning().noquote() << error.Message();
        showSaveRefused(window.DocumentWidget(), error.Message());
        return SaveAs(window);
    }
    window.SetDocumentFolderItem(target);
    window.SetIsDirty(false);
    return 0;
}

int SaveAs(DocumentWindow &window, const QString &prompt, const QString &initialFolder)
{
    const FileType &type = FT_Documents::PattwickDocument();
    const QString name = WindowName::Of(window.DocumentWidget()) + type.Extension;
    DialogSeams::FileDialogRequest request;
    request.kind = DialogSeams::FileDialogRequest::Save;
    request.parent = window.DocumentWidget();
    request.caption = prompt.isEmpty() ? QStringLiteral("Save this document as:") : prompt;
    request.directory = initialFolder.isEmpty() ? name : QDir(initialFolder).filePath(name);
    request.filter = type.Filter();
    request.defaultSuffix = type.Extension.mid(1);
    const QString chosen = DialogSeams::ExecFileDialog(request);
    if (chosen.isEmpty())
        return 2;
    return Save(window, chosen);
}

} // namespace M_DocumentFile
