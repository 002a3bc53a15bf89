#pragma once

// What the benchmarks share: the generated text they search, the peak-memory reset and the
// process's memory figures.
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <vector>

namespace BenchText
{

// The matcher benchmark's text: words of Latin letters with now and then an accented letter or a
// character outside the BMP, about 12 words a line. With numbers, a number every few words.
inline QString generateText(qsizetype minBytes, int numberEvery = 0)
{
    QRandomGenerator random(20261217);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");
    QString text;
    text.reserve(minBytes);
    qsizetype bytes = 0;
    while (bytes < minBytes) {
        if (numberEvery > 0 && random.bounded(numberEvery) == 0) {
            const QString number = QString::number(random.bounded(100000));
            text += number;
            bytes += number.size();
        } else {
            const int length = 1 + random.bounded(9);
            for (int i = 0; i < length; ++i)
                text += letters.at(random.bounded(letters.size()));
            bytes += length;
        }
        const int kind = random.bounded(100);
        if (kind < 3) {
            text += QStringLiteral("\u00e9t\u00e9");
            bytes += 5;
        } else if (kind < 5) {
            text += QStringLiteral(" \U0001F600");
            bytes += 5;
        }
        text += random.bounded(12) == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
        bytes += 1;
    }
    return text;
}

// Lets the high-water mark start again from the current use.
inline void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A figure of /proc/self/status in KiB (VmRSS:, VmHWM:, ...); -1 when it cannot be read.
inline long statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// The middle of the figures of several runs; 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace BenchText
