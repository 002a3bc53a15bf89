#include "documents/M_Documents.h"

#include "core/M_Escaping.h"
#include "core/Pref_Pattwick.h"
#include "documents/DocumentWindow.h"
#include "documents/M_DocumentFile.h"
#include "menus/MNU_TemplateItem.h"
#include "platform/DialogSeams.h"
#include "platform/OffThread.h"
#include "platform/RuntimeException.h"
#include "platform/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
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

// Said on standard error too, for a start from a terminal.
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

Opened open(const QString &file, bool openModified, bool asTemplate);

// The file each window is reading in as its document, while it does: the window shows that file
// for a later open of it.
QHash<const QWidget *, QString> &readingInto()
{
    static QHash<const QWidget *, QString> files;
    return files;
}

// Opens that found the window of their file reading a large file into itself: its reading runs
// in a loop of its own below this call, so they are tried again from the event loop until it
// has ended, as the open queue waits under a modal dialog.
struct Waiting {
    QString file;
    bool openModified;
    bool asTemplate;
};

QList<Waiting> &waiting()
{
    static QList<Waiting> list;
    return list;
}

QPointer<QTimer> &waitTimer()
{
    static QPointer<QTimer> timer;
    return timer;
}

bool isReading(DocumentWindow *window)
{
    return OffThread::IsRunningFor(window->DocumentWidget());
}

struct Choice {
    DocumentWindow *reuse = nullptr;
    QString reusePath; // the reused window's own path to the file
    DocumentWindow *replace = nullptr;
};

// Front to back: the window with this file (by what it is: through links and "..", as each
// window names it), else the untitled unchanged one furthest back (not one that is reading a
// file in: the file would be lost).
Choice choose(const QString &path)
{
    Choice choice;
    const QString file = CanonicalPath(path);
    for (QWidget *widget : WindowRegistry::Windows()) {
        auto *window = dynamic_cast<DocumentWindow *>(widget);
        if (!window)
            continue;
        QString own = readingInto().value(widget);
        if (own.isEmpty())
            own = window->DocumentFolderItem();
        if (!own.isEmpty() && CanonicalPath(own) == file) {
            choice.reuse = window;
            choice.reusePath = QFileInfo(own).absoluteFilePath();
            choice.replace = nullptr;
            break;
        }
        if (own.isEmpty() && !window->IsDirty() && !isReading(window))
            choice.replace = window;
    }
    return choice;
}

bool anyDocumentWindow()
{
    for (QWidget *widget : WindowRegistry::Windows())
        if (dynamic_cast<DocumentWindow *>(widget))
            return true;
    return false;
}

// Opens under way (their failure message may be up).
int &opening()
{
    static int count = 0;
    return count;
}

void waitTick();

void wait(const QString &path, bool openModified, bool asTemplate)
{
    // One request for a document is enough.
    for (const Waiting &other : std::as_const(waiting()))
        if (other.asTemplate == asTemplate && CanonicalPath(other.file) == CanonicalPath(path))
            return;
    if (!waitTimer()) {
        waitTimer() = new QTimer(QCoreApplication::instance());
        waitTimer()->setObjectName(QStringLiteral("OpenWaitTimer"));
        waitTimer()->setInterval(100);
        waitTimer()->setSingleShot(true);
        QObject::connect(waitTimer(), &QTimer::timeout, waitTimer(), &waitTick);
    }
    waiting().append({path, openModified, asTemplate});
    waitTimer()->start();
}

void waitTick()
{
    QList<Waiting> &list = waiting();
    const auto rearm = [&list] {
        if (waitTimer() && !list.isEmpty())
            waitTimer()->start();
    };
    // A question of an opening would stack on the dialog in front.
    if (QApplication::activeModalWidget()) {
        rearm();
        return;
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Choice choice = choose(list[i].file);
        if (choice.reuse && isReading(choice.reuse))
            continue;
        const Waiting next = list.takeAt(i);
        try {
            if (next.asTemplate)
                OpenDocumentAsTemplate(next.file);
            else
                open(next.file, next.openModified, false);
        } catch (...) {
            rearm();
            throw;
        }
        break;
    }
    rearm();
}

} // namespace

void Init(WindowFactory windowFactory)
{
    factory() = std::move(windowFactory);
    MNU_TemplateItem::SetOpener([](const QString &path) { OpenDocumentAsTemplate(path); });
}

DocumentWindow *OpenDocument(const QString &file, bool openModified)
{
    return open(file, openModified, false).window;
}

bool IsWaiting()
{
    return !waiting().isEmpty();
}

bool IsOpening()
{
    return opening() > 0;
}

QString CanonicalPath(const QString &file)
{
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

void Shutdown()
{
    waiting().clear();
    if (waitTimer()) {
        waitTimer()->stop();
        waitTimer()->deleteLater();
    }
    waitTimer() = nullptr;
}

namespace
{

// Said on standard error and in the open failure message. The program never ends for want of a
// window because an open failed: with no document window left, an empty one, as at a start.
void notOpened(const QString &path, const QString &reason)
{
    reportNotOpened(path, reason);
    showOpenFailure(path, reason);
    if (!anyDocumentWindow() && factory())
        factory()();
}

Opened open(const QString &file, bool openModified, bool asTemplate)
{
    if (file.isEmpty())
        return {};
    ++opening();
    const auto opened = qScopeGuard([] { --opening(); });
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo::exists(file)) {
        notOpened(path, QStringLiteral("File does not exist."));
        return {};
    }

    const Choice choice = choose(path);
    DocumentWindow *const reuse = choice.reuse;
    DocumentWindow *const replace = choice.replace;
    if (reuse && isReading(reuse)) {
        wait(choice.reusePath, openModified, asTemplate);
        return {};
    }
    // A reused window reads its own file again (and asks in its name).
    const QString target = reuse ? choice.reusePath : path;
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
    readingInto().insert(widget, target);
    const auto read = qScopeGuard([key = widget.data()] { readingInto().remove(key); });
    const QString reason = M_DocumentFile::OpenInWindow(*window, target, openModified, &loaded);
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
    notOpened(target, reason);
    return {};
}

} // namespace

DocumentWindow *OpenDocumentAsTemplate(const QString &file)
{
    const bool clean = Pref_Pattwick::Current() && Pref_Pattwick::Current()->TemplatesAreClean();
    const Opened opened = open(file, !clean, true);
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
