// Times Find's engine with a pattern at or near the engine's size limit, set up as Find sets it (UTF-8,
// the GUI thread's limits, one budget of 20,000,000 steps and 400 ms), against one plain pcre_exec
// of the same pattern over the same UTF-8 text. Prints, per case, where each finds the match (or
// what stopped it) in the last of seven runs, in how many of them it was found, and the median time.
#include "BenchText.h"
#include "platform/RegExMBS.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <pcre.h>
#include <vector>

namespace
{

// The pattern padded with an alternative of as many q as the size limit allows, less short of it.
QString atSizeLimit(const QString &head, const QString &tail, bool caseless = false, int short_ = 0)
{
    const auto padded = [&](int length) { return head + QString(length, QLatin1Char('q')) + tail; };
    int low = 1, high = 40000;
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        RegExMBS re;
        re.SetCompileOptionUTF8(true);
        re.SetCompileOptionCaseLess(caseless);
        (re.Compile(padded(middle)) ? low : high) = middle;
    }
    return padded(low - short_);
}

QString outcome(int rc, int at)
{
    if (rc > 0)
        return QStringLiteral("found at %1").arg(at);
    return rc == -8 ? QStringLiteral("not found (budget)") : QStringLiteral("not found (%1)").arg(rc);
}

void runCase(const char *name, const QString &pattern, const QString &text, bool caseless = false,
             int rounds = 7)
{
    const QByteArray utf8 = text.toUtf8();
    std::vector<double> findMs, plainMs;
    QString findOutcome, plainOutcome;
    int findFound = 0, plainFound = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        {
            timer.start();
            RegExMBS engine;
            engine.SetCompileOptionUTF8(true);
            engine.SetCompileOptionCaseLess(caseless);
            engine.SetMatchLimitRecursion(RegExMBS::GuiThreadRecursionLimit());
            engine.SetMatchLimit(1000000);
            engine.SetStepBudget(20000000, 400000);
            engine.Compile(pattern);
            engine.Study();
            const int rc = engine.Execute(text, 0);
            findMs.push_back(timer.nsecsElapsed() / 1e6);
            findOutcome = outcome(rc, rc > 0 ? engine.OffsetCharacters(0) : -1);
            findFound += rc > 0;
        }
        {
            timer.start();
            const char *error = nullptr;
            int offset = 0;
            pcre *code = pcre_compile(pattern.toUtf8().constData(),
                                      PCRE_UTF8 | (caseless ? PCRE_CASELESS : 0), &error, &offset, nullptr);
            pcre_extra *extra = pcre_study(code, 0, &error);
            int ovector[30];
            const int rc = pcre_exec(code, extra, utf8.constData(), int(utf8.size()), 0, PCRE_NO_UTF8_CHECK,
                                     ovector, 30);
            plainMs.push_back(timer.nsecsElapsed() / 1e6);
            plainOutcome = outcome(rc, rc > 0 ? int(RegExMBS::CountCharacters(utf8.first(ovector[0]))) : -1);
            plainFound += rc > 0;
            pcre_free_study(extra);
            pcre_free(code);
        }
    }
    std::printf("%-40s Find: %-20s (found %d/%d) %6.1f ms   plain pcre_exec: %-20s (found %d/%d) %6.1f ms\n",
                name, qPrintable(findOutcome), findFound, rounds, BenchText::median(findMs),
                qPrintable(plainOutcome), plainFound, rounds, BenchText::median(plainMs));
}

} // namespace

int main()
{
    // The match at 90% of 10 MB of words.
    QString words = BenchText::generateText(10000000);
    words.insert(words.size() * 9 / 10, QStringLiteral(" kZZZEND "));
    runCase("[a-z]ZZZEND|q... at 90% of 10 MB", atSizeLimit(QStringLiteral("[a-z]ZZZEND|"), QString()),
            words);
    // Caseless, 100 q short of the limit: too large for a counting point at every item, with room
    // for one at its start.
    runCase("caseless [a-z]ZZZEND|q... less 100 q",
            atSizeLimit(QStringLiteral("[a-z]ZZZEND|"), QString(), true, 100), words, true);

    // Line starts only: 1000 lines, then the word.
    QStringList alternatives;
    for (int i = 0; i < 2000; ++i)
        alternatives << QStringLiteral("w%1x").arg(i);
    const QString lines =
        QStringLiteral("no word of them here at all, none\n").repeated(1000) + QStringLiteral("gamma");
    runCase("(*ANYCRLF)(?m)^(?:w0x|...|gamma|q...)$",
            atSizeLimit(QStringLiteral("(*ANYCRLF)(?m)^(?:") + alternatives.join(QLatin1Char('|')) +
                            QStringLiteral("|gamma|"),
                        QStringLiteral(")$")),
            lines);

    // The worst known to Find at the size limit: 20,000 start positions in one run (\G: it cannot
    // be split), each attempt short in backtracking steps but long in time (nested groups, a long
    // scan), which the backtracking limit does not see; the clock is looked at between two runs
    // only. Beside it, the same with \C (the subject is run a piece at a time).
    const QString as(20000, QLatin1Char('a'));
    for (const QString &attempt :
         {QStringLiteral("(?:a|b){0,100}?d|"), QStringLiteral("a{0,125}?a{0,125}?d|")})
        for (const QString &head : {QStringLiteral("\\Gz|"), QStringLiteral("\\Cz|")})
            runCase(qPrintable(head + attempt + QStringLiteral("q... over 20,000 a")),
                    atSizeLimit(head + attempt, QString()), as, false, 3);
    return 0;
}
