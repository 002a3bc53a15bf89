#include "platform/Utf8.h"

#include <QStringDecoder>

namespace Utf8 {

QString decode(QByteArrayView bytes)
{
    // Without ConvertInitialBom the decoder swallows a leading U+FEFF; Stateless turns a cut
    // sequence at the end into U+FFFD instead of keeping it for a next call that never comes.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString fromCodePoint(char32_t codePoint)
{
    if (codePoint < 0x10000)
        return QString(QChar(static_cast<char16_t>(codePoint)));
    const char16_t pair[2] = {QChar::highSurrogate(codePoint), QChar::lowSurrogate(codePoint)};
    return QString(reinterpret_cast<const QChar *>(pair), 2);
}

qsizetype charCount(const char *data, qsizetype from, qsizetype to)
{
    qsizetype count = 0;
    for (qsizetype i = from; i < to; ++i)
        count += !isContinuation(static_cast<unsigned char>(data[i]));
    return count;
}

} // namespace Utf8
