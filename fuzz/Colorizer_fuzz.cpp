// The colourizer numbers and names capture groups as the engine does: for every pattern that
// PCRE compiles with the search's standard options, the group-name list has one entry per
// capture group and each named group's entry holds its name. The tokens always spell the pattern.
#include "editors/PatternColorizer.h"
#include "platform/Utf8.h"

#include <pcre.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

[[noreturn]] void mismatch(const QString &pattern, const char *what, const QString &expected,
                           const QString &actual)
{
    std::fprintf(stderr, "MISMATCH (%s) for pattern %s\n  engine:     %s\n  colourizer: %s\n", what,
                 pattern.toUtf8().toHex(' ').constData(), expected.toUtf8().constData(),
                 actual.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The engine takes the pattern as a C string; the field rewrites a NUL before it gets there.
    if (bytes.contains('\0'))
        return 0;
    const QString pattern = Utf8::decode(bytes);
    const QByteArray utf8 = pattern.toUtf8();

    const char *error = nullptr;
    int errorOffset = 0;
    const int options = PCRE_UTF8 | PCRE_NEWLINE_ANYCRLF | PCRE_BSR_UNICODE | PCRE_MULTILINE | PCRE_CASELESS;
    pcre *code = pcre_compile(utf8.constData(), options, &error, &errorOffset, nullptr);
    if (!code)
        return 0;
    int captures = 0;
    int nameCount = 0;
    int entrySize = 0;
    const unsigned char *table = nullptr;
    pcre_fullinfo(code, nullptr, PCRE_INFO_CAPTURECOUNT, &captures);
    pcre_fullinfo(code, nullptr, PCRE_INFO_NAMECOUNT, &nameCount);
    pcre_fullinfo(code, nullptr, PCRE_INFO_NAMEENTRYSIZE, &entrySize);
    pcre_fullinfo(code, nullptr, PCRE_INFO_NAMETABLE, &table);
    std::vector<QString> expected(size_t(captures) + 1);
    for (int n = 0; n < nameCount; ++n) {
        const unsigned char *entry = table + size_t(n) * size_t(entrySize);
        const int number = (entry[0] << 8) | entry[1];
        if (number >= 0 && number <= captures)
            expected[size_t(number)] =
                "'" + QString::fromUtf8(reinterpret_cast<const char *>(entry + 2)) + "'";
    }
    pcre_free(code);

    const auto colorizer = PatternColorizer::colorize(pattern);
    const auto &results = colorizer->results();
    if (results.tokenList->StringValue() != pattern)
        mismatch(pattern, "tokens", pattern, results.tokenList->StringValue());
    QStringList engineNames;
    for (const QString &name : expected)
        engineNames << name;
    QStringList names = results.groupNames;
    // A name defined inside a DEFINE group is marked so; the engine knows it by the name alone.
    for (QString &name : names) {
        if (name.startsWith(QLatin1String("def ")))
            name.remove(0, 4);
    }
    if (names != engineNames)
        mismatch(pattern, "group names", engineNames.join(QLatin1Char(',')), names.join(QLatin1Char(',')));
    return 0;
}
