#pragma once

// Long lines of the kinds a user opens, for the benchmarks of long lines.
#include <QRandomGenerator>
#include <QString>

#include <iterator>

namespace BenchLongLines
{

// A line of about n characters of minified code: statements of identifiers, numbers, strings
// and operators, with a space only after a keyword now and then (runs of up to some hundreds of
// characters without white space) and a string beyond ASCII once in a while.
inline QString minifiedLine(qsizetype n)
{
    QRandomGenerator random(17);
    static const char *const kPieces[] = {"(", ")", "{", "}",  "[", "]",  ";",  ",", ".", "=",   "+=",  "-",
                                          "*", "/", "<", ">=", "!", "&&", "||", "?", ":", "===", "!==", "=>"};
    QString line;
    line.reserve(n + 64);
    while (line.size() < n) {
        const int kind = random.bounded(100);
        if (kind < 40) {
            const int length = 1 + random.bounded(8);
            for (int i = 0; i < length; ++i)
                line += QChar(u'a' + random.bounded(26));
        } else if (kind < 50) {
            line += QString::number(random.bounded(100000));
        } else if (kind < 54) {
            line += QStringLiteral("\"") + QString(random.bounded(1, 12), QLatin1Char('s')) +
                    (random.bounded(200) == 0 ? QStringLiteral("caf\u00e9") : QString()) +
                    QStringLiteral("\"");
        } else if (kind < 55) {
            line += QLatin1String(random.bounded(2) ? "return " : "var ");
        } else {
            line += QLatin1String(kPieces[random.bounded(int(std::size(kPieces)))]);
        }
    }
    line.truncate(n);
    return line;
}

// A line of n characters of words whose letters carry combining marks now and then.
inline QString markedWordsLine(qsizetype n)
{
    QRandomGenerator random(18);
    static const char16_t kMarks[] = {0x301, 0x300, 0x308, 0x302, 0x327};
    QString line;
    line.reserve(n + 16);
    while (line.size() < n) {
        const int length = 1 + random.bounded(9);
        for (int i = 0; i < length; ++i) {
            line += QChar(u'a' + random.bounded(26));
            if (random.bounded(4) == 0)
                line += QChar(kMarks[random.bounded(int(std::size(kMarks)))]);
        }
        line += QLatin1Char(' ');
    }
    line.truncate(n);
    return line;
}

} // namespace BenchLongLines
