// The engine against a plain pcre_exec reference, and the matcher's records against ReplaceAll.
//
// Input: one byte of options, then pattern, template and subject separated by 0xFF bytes (never
// part of UTF-8; other invalid bytes decode to U+FFFD). Each input checks that
//  - RegExMBS compiles exactly when pcre_compile2 does, with the same error and offset, and its
//    ReplaceAll (binding notation) gives what a pcre_exec loop written here gives, errors included;
//  - the matcher's records (replace mode, workbench notation, split markers) keep their invariants,
//    and the replaced text built from them equals RegExMBS_HVN::ReplaceAll of each part;
//  - a pattern holding NUL characters compiles without harm.
#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"
#include "platform/RegExMBS.h"
#include "platform/Utf8.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pcre.h>
#include <vector>

namespace
{

constexpr unsigned long kMatchLimit = 100000;
constexpr unsigned long kRecursionLimit = 2000;

[[noreturn]] void mismatch(const char *what, const QString &pattern, const QString &detail)
{
    fprintf(stderr, "MISMATCH: %s\npattern: %s\n%s\n", what, pattern.toUtf8().toHex().constData(),
            detail.toUtf8().constData());
    abort();
}

int compileOptions(uint8_t bits)
{
    int options = PCRE_UTF8 | PCRE_NO_UTF8_CHECK;
    if (bits & 1)
        options |= PCRE_CASELESS;
    if (bits & 2)
        options |= PCRE_MULTILINE;
    if (bits & 4)
        options |= PCRE_DOTALL;
    if (bits & 8)
        options |= PCRE_EXTENDED;
    if (bits & 16)
        options |= PCRE_UNGREEDY;
    static const int newlines[] = {PCRE_NEWLINE_ANYCRLF, PCRE_NEWLINE_CR, PCRE_NEWLINE_LF, PCRE_NEWLINE_CRLF};
    return options | newlines[(bits >> 5) & 3];
}

// The binding's template notation, expanded for one match: \digits a substring, \\ a backslash.
void appendTemplate(const QByteArray &notation, const char *subject, const int *ovector, int count,
                    QByteArray &out)
{
    for (qsizetype i = 0; i < notation.size(); ++i) {
        const char c = notation.at(i);
        if (c != '\\' || i + 1 >= notation.size()) {
            out += c;
            continue;
        }
        const char next = notation.at(i + 1);
        if (next == '\\') {
            out += '\\';
            ++i;
        } else if (next >= '0' && next <= '9') {
            long long group = 0;
            qsizetype j = i + 1;
            for (; j < notation.size() && notation.at(j) >= '0' && notation.at(j) <= '9'; ++j)
                group = qMin<long long>(group * 10 + (notation.at(j) - '0'), 1 << 20);
            if (group < count && ovector[2 * group] >= 0 && ovector[2 * group + 1] >= ovector[2 * group])
                out.append(subject + ovector[2 * group], ovector[2 * group + 1] - ovector[2 * group]);
            i = j - 1;
        } else {
            out += c;
        }
    }
}

struct Reference {
    QString text;
    int error = 0; // 0, or the engine's code that stopped the loop
};

// Global matching as PCRE's own demonstration does it: after an empty match, a non-empty match at
// the same place first, then one character on (CR LF as one where it is a line end).
Reference referenceReplaceAll(pcre *code, pcre_extra *extra, const QByteArray &subject,
                              const QByteArray &notation, int vectorSize)
{
    unsigned long info = 0;
    pcre_fullinfo(code, nullptr, PCRE_INFO_OPTIONS, &info);
    int builtIn = 0;
    pcre_config(PCRE_CONFIG_NEWLINE, &builtIn);
    const unsigned long newline = info & (PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_CRLF |
                                          PCRE_NEWLINE_ANY | PCRE_NEWLINE_ANYCRLF);
    const bool crlf = newline == PCRE_NEWLINE_CRLF || newline == PCRE_NEWLINE_ANY ||
                      newline == PCRE_NEWLINE_ANYCRLF || (newline == 0 && (builtIn == 3338 || builtIn < 0));
    const char *s = subject.constData();
    const int length = static_cast<int>(subject.size());
    std::vector<int> ovector(static_cast<size_t>(vectorSize));
    QByteArray out;
    int copied = 0;
    int start = 0;
    bool retryNotEmpty = false;
    auto characterAfter = [&](int at) { // one character on from at, a CR LF line end as one
        int next = at + 1;
        if (crlf && s[at] == '\r' && next < length && s[next] == '\n')
            return next + 1;
        while (next < length && (s[next] & 0xC0) == 0x80)
            ++next;
        return next;
    };
    while (true) {
        // Without PCRE_NO_UTF8_CHECK: PCRE itself refuses a start inside a character (after \C).
        int options = 0;
        if (retryNotEmpty)
            options |= PCRE_NOTEMPTY_ATSTART | PCRE_ANCHORED;
        const int rc = pcre_exec(code, extra, s, length, start, options, ovector.data(), vectorSize);
        if (rc == PCRE_ERROR_NOMATCH && retryNotEmpty) {
            retryNotEmpty = false;
            start = characterAfter(start);
            continue;
        }
        if (rc == PCRE_ERROR_NOMATCH)
            break;
        retryNotEmpty = false;
        if (rc <= 0)
            return {QString(), rc == 0 ? PCRE_ERROR_NOMEMORY : rc};
        const int matchStart = ovector[0];
        const int matchEnd = ovector[1];
        if (matchStart > copied)
            out.append(s + copied, matchStart - copied);
        appendTemplate(notation, s, ovector.data(), rc, out);
        copied = qMax(copied, qMax(matchStart, matchEnd));
        if (matchStart < matchEnd) {
            start = matchEnd;
        } else {
            // Empty, or ending before its start (\K in a lookahead): the later of the two.
            const int at = qMax(matchStart, matchEnd);
            if (at >= length)
                break;
            if (matchStart == matchEnd) {
                start = at;
                retryNotEmpty = true;
            } else {
                start = characterAfter(at);
            }
        }
    }
    out.append(s + copied, length - copied);
    return {Utf8::decode(out), 0};
}

void checkBinding(int options, const QString &pattern, const QString &notation, const QString &subject)
{
    const QByteArray patternBytes = pattern.toUtf8();
    int code = 0;
    const char *message = nullptr;
    int offset = 0;
    pcre *compiled = pcre_compile2(patternBytes.constData(), options, &code, &message, &offset, nullptr);

    RegExMBS engine(0);
    engine.SetCompileOptions(options);
    engine.SetMatchLimit(kMatchLimit);
    engine.SetMatchLimitRecursion(kRecursionLimit);
    const bool ok = engine.Compile(pattern) && engine.Study();
    if (ok != (compiled != nullptr))
        mismatch("compiles", pattern,
                 QStringLiteral("binding %1, reference %2").arg(ok).arg(compiled != nullptr));
    if (!compiled) {
        if (engine.Lasterror() != code || engine.ErrorOffset() != offset)
            mismatch("compile error", pattern,
                     QStringLiteral("binding %1 at %2, reference %3 at %4")
                         .arg(engine.Lasterror())
                         .arg(engine.ErrorOffset())
                         .arg(code)
                         .arg(offset));
        return;
    }
    const char *studyError = nullptr;
    pcre_extra *extra = pcre_study(compiled, 0, &studyError);
    pcre_extra limits{};
    if (extra)
        limits = *extra;
    limits.flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    limits.match_limit = kMatchLimit;
    limits.match_limit_recursion = kRecursionLimit;
    int captures = 0;
    pcre_fullinfo(compiled, nullptr, PCRE_INFO_CAPTURECOUNT, &captures);

    const Reference expected =
        referenceReplaceAll(compiled, &limits, subject.toUtf8(), notation.toUtf8(), 3 * (captures + 1));
    const QString replaced = engine.ReplaceAll(subject, notation);
    if (expected.error != 0) {
        if (engine.Lasterror() != expected.error || replaced != subject)
            mismatch("ReplaceAll error", pattern,
                     QStringLiteral("binding %1, reference %2").arg(engine.Lasterror()).arg(expected.error));
    } else if (engine.Lasterror() != 0 || replaced != expected.text) {
        mismatch("ReplaceAll", pattern,
                 QStringLiteral("error %1\nbinding   %2\nreference %3")
                     .arg(engine.Lasterror())
                     .arg(QString::fromLatin1(replaced.toUtf8().toHex()))
                     .arg(QString::fromLatin1(expected.text.toUtf8().toHex())));
    }
    if (extra)
        pcre_free_study(extra);
    pcre_free(compiled);
}

void checkMatcher(int options, const QString &pattern, const QString &tmpl, const QString &source)
{
    auto configured = [&] {
        auto engine = std::make_shared<RegExMBS_HVN>(300);
        engine->SetCompileOptions(options);
        engine->SetMatchLimit(kMatchLimit);
        engine->SetMatchLimitRecursion(kRecursionLimit);
        return engine;
    };
    Thd_Matcher matcher;
    matcher.MyRegEx = configured();
    matcher.SearchPattern = pattern;
    matcher.SourceText = source;
    matcher.DoReplace = true;
    matcher.ReplacementPattern = tmpl;
    matcher.Event_Run();

    const bool cutsCharacters = pattern.contains(QLatin1String("\\C"));
    for (const RegExMatch_MBS &m : matcher.MatchList()) {
        if (m.NoMatch() || m.StringLen() < 0 || m.EndPos != m.StartPos + m.StringLen())
            mismatch("record span", pattern,
                     QStringLiteral("%1 %2 %3").arg(m.StartPos).arg(m.EndPos).arg(m.StringLen()));
        if (m.ReplacementString().toUcs4().size() != m.ReplacementStringLen())
            mismatch("replacement length", pattern, m.ReplacementString());
        if (!cutsCharacters && m.SubExpressionString(0).toUcs4().size() != m.StringLen())
            mismatch("match length", pattern, m.SubExpressionString(0));
        for (int g = 1; g < m.SubExpressionCount(); ++g) {
            const RegExMatch_MBS group(m, g);
            if (group.EndPos != group.StartPos + group.StringLen())
                mismatch("group span", pattern, QString::number(g));
        }
    }
    if (matcher.ErrorCode() != 0 || matcher.IncompleteSearch() || !matcher.ErrorMessage().isEmpty())
        return; // a part stopped early: ReplaceAll answers that part unchanged
    if (pattern.isEmpty() || source.isEmpty())
        return; // the matcher does not search then

    RegExMBS_HVN engine(300);
    engine.SetCompileOptions(options);
    engine.SetMatchLimit(kMatchLimit);
    engine.SetMatchLimitRecursion(kRecursionLimit);
    if (!engine.Compile(pattern) || !engine.Study())
        return;
    QStringList parts = source.split(Thd_Matcher::SplitMarker());
    for (QString &part : parts) {
        part = engine.ReplaceAll(part, tmpl);
        if (engine.Lasterror() != 0)
            mismatch("ReplaceAll failed where the matcher did not", pattern,
                     QString::number(engine.Lasterror()));
    }
    const QString expected = parts.join(Thd_Matcher::SplitMarker());
    const QString built = matcher.MatchList().ReplacedText();
    if (built != expected)
        mismatch("replaced text", pattern,
                 QStringLiteral("records   %1\nReplaceAll %2")
                     .arg(QString::fromLatin1(built.toUtf8().toHex()))
                     .arg(QString::fromLatin1(expected.toUtf8().toHex())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int options = compileOptions(data[0]);
    const QList<QByteArray> fields =
        QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1)).split('\xFF');
    QString pattern = Utf8::decode(fields.value(0));
    // Long templates only make slow inputs: the bound of a replaced text has tests of its own.
    const QString tmpl = Utf8::decode(fields.value(1).left(256));
    const QString subject = Utf8::decode(fields.value(2));

    // NUL characters cannot reach pcre_compile; the binding rewrites them, which must not harm.
    if (pattern.contains(QChar(0))) {
        RegExMBS engine(0);
        engine.SetCompileOptions(options);
        engine.SetMatchLimit(kMatchLimit);
        engine.SetMatchLimitRecursion(kRecursionLimit);
        if (engine.Compile(pattern) && engine.Study())
            engine.ReplaceAll(subject, tmpl);
        pattern.remove(QChar(0));
    }
    checkBinding(options, pattern, tmpl, subject);
    checkMatcher(options, pattern, tmpl, subject);
    return 0;
}
