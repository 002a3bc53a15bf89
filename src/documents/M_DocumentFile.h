#pragma once

#include <QString>

class DocumentWindow;

// Opening a document file into a window and saving a window's document.
namespace M_DocumentFile
{

// Reads the file into the window: when the window shows a document file that exists, it comes
// to the front and asks "Really reload from" first ("No" ends here with ""). Then the file is
// read (regular files only), parsed and checked; a document that passes is applied, the window
// is bound to the file and marked unchanged (changed with openModified). Returns "" when loaded
// or declined, otherwise the reason (also while the window is reading a large file into itself);
// the window is changed only when the document was read.
// loaded, when given, tells whether the document was applied ("" also means declined).
QString OpenInWindow(DocumentWindow &window, const QString &file, bool openModified, bool *loaded = nullptr);

// Writes the window's document to the file ("" for its own file; a window without one asks
// with SaveAs). The old file stays whole until the new one is complete, and the window is bound
// to the file only once it was written. A file that cannot be written asks for another place.
// A document too large to be opened again is not written: the user is told the limit.
// 0 when written, 2 when a dialog was cancelled or the document was too large.
int Save(DocumentWindow &window, const QString &file = QString());
// Asks for a file ("Save this document as:" for an empty prompt), suggesting the window's title
// as a document name in initialFolder ("" for the dialog's own). A name typed without an
// extension gets ".pattwick". 2 when cancelled, otherwise Save's result.
int SaveAs(DocumentWindow &window, const QString &prompt = QString(),
           const QString &initialFolder = QString());

} // namespace M_DocumentFile
