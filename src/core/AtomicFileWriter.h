#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Writes a user's file so that an old file of that name stays intact, byte for byte, until the
// new content is complete: the bytes go to a temporary file beside it, which takes the old file's
// place only in Commit, after every byte has reached the disk. Every failure throws IOException
// naming the system's reason ("No space left on device"); a writer dropped without Commit leaves
// no trace. An existing name that is not a regular file (a folder, a pipe, a device, a socket;
// a link to a regular file is written through) is refused and never replaced.
class AtomicFileWriter
{
public:
    // what names the file in the message; by default the quoted path.
    explicit AtomicFileWriter(const QString &file, const QString &what = QString());

    void Write(const QByteArray &bytes);
    void Commit();

    // The whole content in one go.
    static void Save(const QString &file, const QByteArray &bytes, const QString &what = QString());

private:
    // code is the errno of the failed call, 0 to take the file's own error text.
    [[noreturn]] void fail(int code);
    [[noreturn]] void failInQt(int code);
    [[noreturn]] void failBecause(const QString &reason, int code);

    QSaveFile mFile;
    QString mWhat;
};
