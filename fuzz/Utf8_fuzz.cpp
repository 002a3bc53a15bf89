// Decoding arbitrary bytes never crashes and valid UTF-8 survives the round trip unchanged.
#include "platform/Utf8.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = Utf8::decode(bytes);
    if (!text.contains(QChar::ReplacementCharacter) && text.toUtf8() != bytes)
        abort();
    return 0;
}
