#pragma once

#include <QString>
#include <functional>

class DocumentWindow;

// Which window shows a document file, and templates opened as new untitled documents.
namespace M_Documents
{

// Makes a new document window, shown in front.
using WindowFactory = std::function<DocumentWindow *()>;
// Start-up: how new document windows are made, and the Templates menu's items opening their
// files as templates.
void Init(WindowFactory factory);

// Opens the file in the document window that shows that file already, or is reading it in
// (which reads it again from its own path, asking whether to reload it), or else in a new window,
// which takes the place of the untitled unchanged window furthest back (not one reading a file
// in). Files are compared by what they are (CanonicalPath). A document that cannot be read (or is
// missing) closes its new window and shows "Could not open the document ..." with the reason;
// when no document window is left after it, an empty one opens. Returns the window that shows
// the document, or nullptr. Each file not opened is named on standard error with the reason.
// While the window that shows the file is reading a large file into itself, the open waits
// (nullptr now; one wait per file): it is tried again every 100 ms until the reading has ended,
// and not while a modal dialog is in front.
DocumentWindow *OpenDocument(const QString &file, bool openModified);
// Opens the file as above, marked as changed unless the settings keep templates clean, and
// leaves its window untitled. A window that showed the file as its own document and kept it
// after "No" to the reload question keeps its file.
DocumentWindow *OpenDocumentAsTemplate(const QString &file);
// Opens are waiting for a window's reading to end.
bool IsWaiting();
// An open is under way (reading, asking, or showing its failure).
bool IsOpening();
// The file a path names, links and ".." resolved; a missing one by its absolute path.
QString CanonicalPath(const QString &file);
// The application's close: what waits is dropped.
void Shutdown();

// The application's request to open a document file, which File > Reload makes as well. The
// application installs where requests go (its open queue); without a handler they are dropped.
using OpenRequestHandler = std::function<void(const QString &file)>;
void SetOpenRequestHandler(OpenRequestHandler handler);
void RequestOpen(const QString &file);

} // namespace M_Documents
