// Decoding arbitrary bytes never crashes and valid UTF-8 survives the round trip unchanged; the
// bytes read as UTF-16 units (any surrogates), made long enough for the large path, encode to
// toUtf8's bytes.
#include "platform/Utf8.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = Utf8::decode(bytes);
    if (!text.contains(QChar::ReplacementCharacter) && text.toUtf8() != bytes)
        abort();
    const QString units(reinterpret_cast<const QChar *>(data), static_cast<qsizetype>(size / 2));
    if (!units.isEmpty()) {
        QString large = units.repeated(qsizetype(2 << 20) / units.size() + 1);
        large.chop(size % 3); // the end inside a pair too, where the units allow
        if (Utf8::encode(large) != large.toUtf8() || Utf8::encode(units) != units.toUtf8())
            abort();
    }
    return 0;
}
