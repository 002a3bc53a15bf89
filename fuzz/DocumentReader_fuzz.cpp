// Reading arbitrary bytes as a document never crashes, reads them as a parse of the whole buffer
// does, and whatever is read survives being written and read again unchanged.
#include "documents/DocumentReader.h"
#include "documents/DocumentWriter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const DocumentReader::Result read = DocumentReader::Read(bytes);
    const DocumentReader::Result whole = DocumentReader::ReadWholeForTests(bytes);
    if (read.Reason != whole.Reason || !(read.Document == whole.Document))
        abort();
    if (!read.Document) {
        if (read.Reason.isEmpty())
            abort();
        return 0;
    }
    const DocumentReader::Result again = DocumentReader::Read(DocumentWriter::ToText(*read.Document));
    if (!again.Document)
        abort();
    const DocumentReader::Result third = DocumentReader::Read(DocumentWriter::ToText(*again.Document));
    if (!third.Document || !(*third.Document == *again.Document))
        abort();
    return 0;
}
