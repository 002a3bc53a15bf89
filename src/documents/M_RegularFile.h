#pragma once

#include <QByteArray>
#include <QString>

// Reading the files a user or a document names. Only regular files are read: a device, a pipe
// or a socket could block the program or never end, and any path may stand in a document.
namespace M_RegularFile
{

// The whole content of the file (links are followed). Throws IOException with the reason: "File
// does not exist.", "Cannot open a folder.", "This is not a regular file." or the system's.
QByteArray ReadAll(const QString &path);

// Files of this many bytes and more are read, decoded and parsed off the GUI thread.
constexpr qint64 kOffThreadBytes = 1 << 20;

} // namespace M_RegularFile
