/*
 * Sends each step through one QSaveFile and turns a failed step into an IOException that carries
 * the reason.
 */
#include "export/AtomicFileWriter.h"

#include "platform/RuntimeException.h"

AtomicFileWriter::AtomicFileWriter(const QString &file) : mFile(file)
{
    if (!mFile.open(QIODevice::WriteOnly))
        fail();
}

void AtomicFileWriter::Write(const QByteArray &bytes)
{
    if (mFile.write(bytes) != bytes.size())
        fail();
}

void AtomicFileWriter::Commit()
{
    if (!mFile.commit())
        fail();
}

void AtomicFileWriter::fail()
{
    // Read first, because cancelWriting sets an error text of its own.
    const QString reason = mFile.errorString();
    mFile.cancelWriting();
    throw IOException(QStringLiteral("Could not write %1: %2").arg(mFile.fileName(), reason));
}
