#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Writes an export file so that an old file of that name stays intact until the new content is
// complete: the bytes go to a temporary file beside it, which takes the old file's place only in
// Commit. Every failure throws IOException; a writer dropped without Commit leaves no trace.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const QString &file);

    void Write(const QByteArray &bytes);
    void Commit();

private:
    [[noreturn]] void fail();

    QSaveFile mFile;
};
