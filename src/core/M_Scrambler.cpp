#include "core/M_Scrambler.h"

#include "platform/RuntimeException.h"
#include "platform/Utf8.h"

#include <QByteArray>

namespace M_Scrambler
{

namespace
{

// Both directions derive the first chain's seed from the byte count alone.
unsigned char startByte(qsizetype n)
{
    return static_cast<unsigned char>((n * 0x6D + 0x3B) & 0xFF);
}

QByteArray scrambleBytes(const QByteArray &a)
{
    const qsizetype n = a.size();
    QByteArray c(n, Qt::Uninitialized);
    QByteArray d(n, Qt::Uninitialized);
    if (n == 0)
        return d;
    // First chain: each byte combined with the plain byte before it.
    c[0] = static_cast<char>(startByte(n) ^ static_cast<unsigned char>(a[0]));
    for (qsizetype i = 1; i < n; ++i)
        c[i] = static_cast<char>(a[i - 1] ^ a[i]);
    // Second chain: the last byte seeds the front, so a change at the end shows at the start.
    if (n == 1) {
        d[0] = c[0];
        return d;
    }
    d[0] = static_cast<char>(c[n - 1] ^ c[0]);
    for (qsizetype j = 1; j <= n - 2; ++j)
        d[j] = static_cast<char>(c[j - 1] ^ c[j]);
    d[n - 1] = c[n - 1];
    return d;
}

QByteArray unscrambleBytes(const QByteArray &d)
{
    const qsizetype n = d.size();
    QByteArray c(n, Qt::Uninitialized);
    QByteArray a(n, Qt::Uninitialized);
    if (n == 0)
        return a;
    c[n - 1] = d[n - 1];
    char x = d[n - 1];
    for (qsizetype i = 0; i <= n - 2; ++i) {
        x = static_cast<char>(x ^ d[i]);
        c[i] = x;
    }
    char y = static_cast<char>(startByte(n));
    for (qsizetype j = 0; j < n; ++j) {
        y = static_cast<char>(y ^ c[j]);
        a[j] = y;
    }
    return a;
}

} // namespace

QString Scramble(const QString &plain)
{
    try {
        return QString::fromLatin1(scrambleBytes(plain.toUtf8()));
    } catch (...) {
        throw RuntimeException(QStringLiteral("An error occurred in the Scramble method."), 0);
    }
}

QString Unscramble(const QString &scrambled)
{
    try {
        return Utf8::decode(unscrambleBytes(scrambled.toLatin1()));
    } catch (...) {
        throw RuntimeException(QStringLiteral("An error occurred in the Unscramble method."), 0);
    }
}

} // namespace M_Scrambler
