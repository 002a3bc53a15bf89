#pragma once

#include <QByteArray>
#include <QString>

// Reading the files a user or a document names. Only regular files are read: a device, a pipe
// or a socket could block the program or never end, and any path may stand in a document.
namespace M_RegularFile
{

// The whole content of the file (links are followed). Throws IOException with the reason: "File
// does not exist.", "Cannot open a folder.", "This is not a regular file.", TooLarge(what,
// maxBytes) for a file of more than maxBytes (-1: any size) or the system's. Read on a thread
// asked to stop (QThread::requestInterruption), it stops between two pieces and throws.
QByteArray ReadAll(const QString &path, qint64 maxBytes = -1, const QString &what = QString());
// "The file is too large: a source can have at most 256 MB." for what "a source".
QString TooLarge(const QString &what, qint64 maxBytes);

// Files of this many bytes and more are read, decoded and parsed off the GUI thread.
constexpr qint64 kOffThreadBytes = 1 << 20;
// The largest source file: its text goes into a field whose positions are ints, and it is held
// several times over (the field, the search's UTF-8, the undo steps share one copy).
constexpr qint64 kMaxSourceBytes = qint64(256) << 20;
// The largest document: the source is in it as hex, twice its UTF-8 bytes, and the patterns.
constexpr qint64 kMaxDocumentBytes = 2 * kMaxSourceBytes + (qint64(64) << 20);

} // namespace M_RegularFile
