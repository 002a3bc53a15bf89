#include "documents/M_Documents.h"

#include "core/M_Escaping.h"
#include "core/Pref_Pattwick.h"
#include "documents/DocumentWindow.h"
#include "documents/M_DocumentFile.h"
#include "menus/MNU_TemplateItem.h"
#include "platform/DialogSeams.h"
#include "platform/RuntimeException.h"
#include "platform/WindowRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <cstdio>

namespace M_Documents
{
namespace
{

WindowFactory &factory()
{
    static WindowFactory f;
    return f;
}

OpenRequestHandler &requestHandler()
{
    static OpenRequestHandler h;
    return h;
}

void showOpenFailure(const QString &file, const QString &reason)
{
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("Could not open the document ") +
                M_Escaping::DoubleQuoted(QDir::toNativeSeparators(file)) + QLatin1Char('.'));
    box.setInformativeText(reason);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    DialogSeams::ExecMessageBox(box);
}

// Said on standard error too: a file named on the command line that opens no window would
// otherwise leave no trace when no box is shown.
void reportNotOpened(const QString &file, const QString &reason)
{
    const QString line = QStringLiteral("Could not open the document ") +
                         M_Escaping::DoubleQuoted(QDir::toNativeSeparators(file)) + QStringLiteral(": ") +
                         reason + QLatin1Char('\n');
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

struct Opened {
    DocumentWindow *window = nullptr;
    bool loaded = false; // false when the user declined to reload the file
};

Opened open(const QString &file, bool openModified);

} // namespace

void Init(WindowFactory windowFactory)
{
    factory() = std::move(windowFactory);
    MNU_TemplateItem::SetOpener([](const QString &path) { OpenDocumentAsTemplate(path); });
}

DocumentWindow *OpenDocument(const QString &file, bool openModified)
{
    return open(file, openModified).window;
}

namespace
{

Opened open(const QString &file, bool openModified)
{
    if (file.isEmpty())
        return {};
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo::exists(file)) {
        reportNotOpened(path, QStringLiteral("File does not exist."));
        return {};
    }

    // Front to back: the window with this path, else the untitled unchanged one furthest back.
    DocumentWindow *reuse = nullptr;
    DocumentWindow *replace = nullptr;
    for (QWidget *widget : WindowRegistry::Windows()) {
        auto *window = dynamic_cast<DocumentWindow *>(widget);
        if (!window)
            continue;
        const QString own = window->DocumentFolderItem();
        if (!own.isEmpty() && QFileInfo(own).absoluteFilePath() == path) {
            reuse = window;
            break;
        }
        if (own.isEmpty() && !window->IsDirty())
            replace = window;
    }

    DocumentWindow *window = reuse;
    if (!window) {
        if (!factory())
            throw NilObjectException(QStringLiteral("No document window can be made."));
        if (replace)
            replace->DocumentWidget()->close();
        window = factory()();
    }
    const QPointer<QWidget> widget = window->DocumentWidget();
    bool loaded = false;
    const QString reason = M_DocumentFile::OpenInWindow(*window, path, openModified, &loaded);
    if (reason.isEmpty()) {
        if (!widget || !widget->isVisible()) // closed while the file was read
            return {};
        WindowRegistry::BringToFront(widget);
        return {window, loaded};
    }
    if (!reuse && widget) {
        window->SetIsDirty(false);
        widget->close();
    }
    reportNotOpened(path, reason);
    showOpenFailure(path, reason);
    return {};
}

} // namespace

DocumentWindow *OpenDocumentAsTemplate(const QString &file)
{
    const bool clean = Pref_Pattwick::Current() && Pref_Pattwick::Current()->TemplatesAreClean();
    const Opened opened = open(file, !clean);
    // A window that kept its own document after "No" keeps its file too: unbinding it would
    // leave its document without a home.
    if (opened.window && opened.loaded)
        opened.window->SetDocumentFolderItem(QString());
    return opened.window;
}

void SetOpenRequestHandler(OpenRequestHandler handler)
{
    requestHandler() = std::move(handler);
}

void RequestOpen(const QString &file)
{
    if (requestHandler())
        requestHandler()(file);
}

} // namespace M_Documents
