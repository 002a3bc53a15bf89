#pragma once

#include <QByteArray>
#include <QString>

class DocumentWindow;
class QWidget;

// The source text read from a file: loading, reloading and detaching it, the drop of a file on
// the source field, and the File-menu items of the source and of the document file.
namespace M_SourceText
{

// The save-info of a file as a document stores it: its absolute path in UTF-8; "" for none.
QByteArray SaveInfoFor(const QString &file);
// The file a save-info names: "" when it is empty, or when it is not an absolute path of this
// system (a reference written elsewhere, which is kept as it is but names no file here).
QString ResolveSaveInfo(const QByteArray &saveInfo);

// The text of a source file: regular files only, the encoding guessed and a byte-order mark
// dropped. Throws IOException.
QString ReadSourceFile(const QString &file);

// Replaces the window's source text with the file's, puts the caret at the start and remembers
// the file. A missing file (or "") makes the window forget its source file and gives false
// with an empty error; any other failure gives false with its message in error. A large file is
// read off the GUI thread and goes into the field in slices (see DocumentWindow::PutSourceText);
// a window closed meanwhile gives true and must not be used any more. A file of more than
// M_RegularFile::kMaxSourceBytes is refused before it is read.
bool LoadSource(DocumentWindow &window, const QString &file, QString &error);
// Whether the window is reading a large file (a source or its document) off the GUI thread:
// meanwhile the commands that would read another into it do nothing (the one read last would go
// in first).
bool IsReadingFile(DocumentWindow &window);
// "Could not load source from that file.", with the error as explanation.
void ShowBadSourceDialog(QWidget *parent, const QString &error);

// File > Load Source: asks for any file and loads it. Always true.
bool LoadSourceCommand(DocumentWindow &window);
// File > Reload Source, or Detach Source when the item reads so. Always true.
bool ReloadSourceCommand(DocumentWindow &window);
// A file dropped on the source field: asks before it replaces a source text, then loads it.
void DropFile(DocumentWindow &window, const QString &file);
// Text dropped on the source field: it replaces the selection, wherever it was dropped.
void DropText(DocumentWindow &window, const QString &text);

} // namespace M_SourceText
