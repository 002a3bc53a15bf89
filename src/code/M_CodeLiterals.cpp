/*
 * Turns a window's search and replace patterns into literal text for source code in several
 * languages. AppleScript, Objective-C, 4D and Xojo take the pattern as copied, while JavaScript,
 * Perl, PHP and Ruby take it from SearchTranslation, which rewrites it for the language first.
 * Either way the text is escaped before quotes, joiners or delimiters go around it, because
 * escaping afterwards would damage them. 4D, PHP and Xojo also get the window's options as a group
 * inside the pattern. The one thing kept between calls is SearchTranslation's per-thread cache.
 */
#include "code/M_CodeLiterals.h"

#include "code/M_CodeQuoting.h"
#include "code/M_PatternHeader.h"
#include "core/M_Escaping.h"
#include "core/M_TextUtils.h"

#include <array>

namespace M_CodeLiterals
{

namespace
{

constexpr int kWrapLimit = 120;
// A backslash in the character-class syntax the wrapping takes.
const QString kBackslashClass = QStringLiteral("\\\\");

// Every CR and LF of an escaped Objective-C text ends one literal and opens the next.
QString objectiveCLiteral(const QString &escaped)
{
    // Adjacent literals are concatenated by the compiler, so a single @ in front is enough. CR LF
    // counts as two breaks: a, CR, LF, b gives the three literals "a\r", "\n" and "b". The text
    // must be escaped already, or the quotes and backslashes added here would be escaped too.
    QString out;
    out.reserve(escaped.size() + 8);
    for (const QChar c : escaped) {
        if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r\"\n\"");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n\"\n\"");
        else
            out += c;
    }
    return QStringLiteral("@") + M_Escaping::DoubleQuoted(out);
}

// Splits at the line end, wraps each line and joins them with lineJoiner, all in double quotes.
QString wrappedLines(const QString &text, const QString &lineEnd, const QString &pieceJoiner,
                     const QString &breakClass, const QString &lineJoiner)
{
    // Only lineEnd separates lines, so callers bring the text's line ends to that form first.
    // Wrapping follows the split, so each line is measured on its own and lineJoiner is not
    // counted.
    QStringList lines = text.split(lineEnd);
    M_Escaping::WrapLongLines(lines, kWrapLimit, pieceJoiner, breakClass);
    return M_Escaping::DoubleQuoted(lines.join(lineJoiner));
}

QString xojoPieceJoiner(const QString &lineEnd)
{
    // Closes the literal, continues the statement on the next source line with "_" and opens a new
    // literal.
    return QStringLiteral("\" + _") + lineEnd + QLatin1Char('"');
}

} // namespace

QString CopySearchPattern(const CopyAsCodeState &state)
{
    const QString &text = state.alt ? state.patternWithoutComments : state.pattern;
    return M_TextUtils::ReplaceLineEndings(text, state.platformLineEnd);
}

QString CopySearchPatternDotMatchAll(const CopyAsCodeState &state)
{
    if (state.option(CopyOption::DotMatchAll))
        return state.alt ? state.dotMatchAllPatternWithoutComments : state.dotMatchAllPattern;
    return state.alt ? state.patternWithoutComments : state.pattern;
}

// CaseSensitive, TreatTargetAsOneLine and Greedy mean the opposite of their letters, so a checked
// item puts the letter in offLetters; only DotMatchAll maps directly. A letter lands in one list,
// never both. With the default options and all letters asked for, onLetters is i, m and offLetters
// is s, U.
void ModeStringsFromOptions(const CopyAsCodeState &state, QStringList &onLetters, QStringList &offLetters,
                            bool withDotAll, bool withGreedy, bool withMultiline)
{
    onLetters.clear();
    offLetters.clear();
    (state.option(CopyOption::CaseSensitive) ? offLetters : onLetters) << QStringLiteral("i");
    if (withDotAll)
        (state.option(CopyOption::DotMatchAll) ? onLetters : offLetters) << QStringLiteral("s");
    if (withMultiline)
        (state.option(CopyOption::TreatTargetAsOneLine) ? offLetters : onLetters) << QStringLiteral("m");
    if (withGreedy)
        (state.option(CopyOption::Greedy) ? offLetters : onLetters) << QStringLiteral("U");
}

QString InsertOptionsIntoSearchPattern(const CopyAsCodeState &state, const QString &pattern, bool withDotAll,
                                       bool withGreedy, bool withMultiline)
{
    if (pattern.isEmpty())
        return pattern;
    QStringList windowOn, windowOff;
    ModeStringsFromOptions(state, windowOn, windowOff, withDotAll, withGreedy, withMultiline);
    QStringList directives, on, off;
    QString rest;
    M_PatternHeader::ParsePattern(pattern, directives, on, off, rest);
    // A letter that the pattern already sets on or off is skipped, which is how its own choice
    // wins. The walk runs backwards, so the default options in front of a pattern without any give
    // (?mi-Us).
    const auto merge = [&on, &off](const QStringList &letters, QStringList &into) {
        for (auto it = letters.crbegin(); it != letters.crend(); ++it) {
            if (!on.contains(*it) && !off.contains(*it))
                into << *it;
        }
    };
    merge(windowOn, on);
    merge(windowOff, off);
    if (on.isEmpty() && off.isEmpty())
        return directives.join(QString()) + rest;
    QString group = QStringLiteral("(?") + on.join(QString());
    if (!off.isEmpty())
        group += QLatin1Char('-') + off.join(QString());
    return directives.join(QString()) + group + QLatin1Char(')') + rest;
}

QString AppleScriptJoiner()
{
    return QStringLiteral("\" & ") + QChar(0x00AC) + QStringLiteral("\r\t\"");
}

QString SearchPatternAppleScript(const CopyAsCodeState &state)
{
    const QString lineEnd = state.platformLineEnd;
    const QString escaped = M_CodeQuoting::Base::FixStringForAppleScript(CopySearchPattern(state));
    return wrappedLines(escaped, lineEnd, AppleScriptJoiner(), kBackslashClass, lineEnd);
}

QString ReplacePatternAppleScript(const CopyAsCodeState &state)
{
    // Unlike the search pattern, the replacement is wrapped as one single line, line breaks
    // included, and these are CR whatever the platform's line end is.
    const QString text = M_TextUtils::ReplaceLineEndings(state.replacePattern, QStringLiteral("\r"));
    const QString escaped = M_CodeQuoting::Base::FixStringForAppleScript(text);
    return M_Escaping::DoubleQuoted(
        M_Escaping::WrapLongLine(escaped, kWrapLimit, AppleScriptJoiner(), kBackslashClass));
}

QString SearchPatternObjectiveC(const CopyAsCodeState &state)
{
    return objectiveCLiteral(M_CodeQuoting::Base::FixStringForObjectiveC(CopySearchPattern(state)));
}

QString ReplacePatternObjectiveC(const CopyAsCodeState &state)
{
    QString escaped = M_CodeQuoting::Base::FixStringForObjectiveC(state.replacePattern);
    // Tabs are replaced after the escaping; done earlier, the backslash of \t would be doubled and
    // the literal would hold a backslash and a t.
    return objectiveCLiteral(escaped.replace(QLatin1Char('\t'), QStringLiteral("\\t")));
}

QString SearchPattern4D(const CopyAsCodeState &state)
{
    const QString lineEnd = state.platformLineEnd;
    QString text = M_CodeQuoting::Search::FixStringFor4D(CopySearchPattern(state));
    text = InsertOptionsIntoSearchPattern(state, text, true, false);
    text = M_TextUtils::ReplaceLineEndings(text, lineEnd);
    // A line break in the pattern becomes CR plus LF in the 4D string, whichever line end the
    // copied code itself uses.
    return wrappedLines(text, lineEnd, QStringLiteral("\"+\\") + lineEnd + QLatin1Char('"'), kBackslashClass,
                        QStringLiteral("\"+Char(Carriage return)+Char(Line feed)+\\") + lineEnd +
                            QLatin1Char('"'));
}

M_PatternTranslation::Modes TranslationModes(const CopyAsCodeState &state)
{
    M_PatternTranslation::Modes modes;
    modes.caseless = !state.option(CopyOption::CaseSensitive);
    modes.dotAll = state.option(CopyOption::DotMatchAll);
    modes.multiline = !state.option(CopyOption::TreatTargetAsOneLine);
    modes.ungreedy = !state.option(CopyOption::Greedy);
    return modes;
}

M_PatternTranslation::Translation SearchTranslation(const CopyAsCodeState &state,
                                                    M_PatternTranslation::Language language)
{
    // A command reads the translation several times (the code, its limits, the replacement's
    // groups): the last one of each language is kept.
    struct Last {
        QString pattern;
        M_PatternTranslation::Modes modes;
        M_PatternTranslation::Translation translation;
        bool valid = false;
    };
    // One cache per thread, so no lock is needed. The language's value is the index and must stay
    // below the array's size.
    thread_local std::array<Last, 4> last;
    const QString pattern = CopySearchPattern(state);
    const M_PatternTranslation::Modes modes = TranslationModes(state);
    Last &kept = last[size_t(language)];
    const auto same = [](const M_PatternTranslation::Modes &a, const M_PatternTranslation::Modes &b) {
        return a.caseless == b.caseless && a.dotAll == b.dotAll && a.multiline == b.multiline &&
               a.ungreedy == b.ungreedy;
    };
    // Alt and the line ends are already worked into pattern, so pattern and modes cover everything
    // Translate receives. A field added to Modes must be compared in same() too, or a stale
    // translation comes back. The valid flag keeps an empty pattern from matching a slot that was
    // never filled.
    if (!kept.valid || kept.pattern != pattern || !same(kept.modes, modes)) {
        kept.translation = M_PatternTranslation::Translate(pattern, language, modes);
        kept.pattern = pattern;
        kept.modes = modes;
        kept.valid = true;
    }
    return kept.translation;
}

M_ReplacementTranslation::Context ReplacementContext(const CopyAsCodeState &state,
                                                     M_PatternTranslation::Language language)
{
    const M_PatternTranslation::Translation translation = SearchTranslation(state, language);
    M_ReplacementTranslation::Context context;
    context.groups = translation.groups;
    context.reached = translation.reached;
    // Only an explicit CR (2) counts; the platform's type (1) does not, whatever platformLineEnd
    // holds.
    context.newlineIsCR = state.lineEndType == 2;
    context.names = translation.groupNames;
    return context;
}

QString CopyReplacePattern(const CopyAsCodeState &state)
{
    return M_TextUtils::ReplaceLineEndings(state.replacePattern, state.platformLineEnd);
}

QString SearchPatternJavaScript(const CopyAsCodeState &state)
{
    const M_PatternTranslation::Translation translation =
        SearchTranslation(state, M_PatternTranslation::Language::JavaScript);
    return M_Escaping::DoubleQuoted(
        M_CodeQuoting::Search::FixStringForJavaScript(translation.pattern, state.platformLineEnd));
}

// The window's modes are built into the translated pattern; no option group.
QString SearchPatternPerl(const CopyAsCodeState &state)
{
    const QString pattern = SearchTranslation(state, M_PatternTranslation::Language::Perl).pattern;
    // The guard copies a backslash and the character after it unchanged, so slashes escaped first
    // survive it. A translated a@b$c ends as a\@b(?:$)c; the enclosing slashes are not added here.
    return M_CodeQuoting::PerlGuardPattern(M_CodeQuoting::Base::FixStringForPerl(pattern));
}

QString SearchPatternPHP(const CopyAsCodeState &state)
{
    const QString pattern = SearchTranslation(state, M_PatternTranslation::Language::PHP).pattern;
    // FixStringForPHP picks its delimiter from the same text with the same function, so both must
    // be given pattern itself. A pattern a|b gets "/", one without a bar gets "|".
    const QString delimiter = M_CodeQuoting::Search::PHPDelimiter(pattern);
    const QString text =
        InsertOptionsIntoSearchPattern(state, M_CodeQuoting::Search::FixStringForPHP(pattern), true, true);
    // "u": the subject is UTF-8 and \x{...} names a character, as in the window's search.
    return delimiter + text + delimiter + QLatin1Char('u');
}

QString SearchPatternRuby(const CopyAsCodeState &state)
{
    const QString pattern = SearchTranslation(state, M_PatternTranslation::Language::Ruby).pattern;
    // The escaping keeps the pattern from ending the literal or interpolating: a/b#{c} becomes
    // /a\/b\#{c}/.
    return QLatin1Char('/') + M_CodeQuoting::Search::FixStringForRuby(pattern) + QLatin1Char('/');
}

QString SearchPatternXojo(const CopyAsCodeState &state)
{
    const QString lineEnd = state.platformLineEnd;
    QString text = M_TextUtils::ReplaceLineEndings(CopySearchPattern(state), lineEnd);
    text = InsertOptionsIntoSearchPattern(state, M_CodeQuoting::Base::FixStringForXojo(text), true, true);
    return wrappedLines(text, lineEnd, xojoPieceJoiner(lineEnd), QStringLiteral("\""),
                        QStringLiteral("\" + EndOfLine + _") + lineEnd + QLatin1Char('"'));
}

QString ReplacePatternXojo(const CopyAsCodeState &state)
{
    const QString lineEnd = state.platformLineEnd;
    // Line breaks turn into the characters \r and \n here, so one line is left to wrap, where the
    // search pattern joins its lines with EndOfLine.
    const QString text = M_CodeQuoting::Replace::FixStringForXojo(
        M_TextUtils::ReplaceLineEndings(state.replacePattern, lineEnd));
    return M_Escaping::DoubleQuoted(
        M_Escaping::WrapLongLine(text, kWrapLimit, xojoPieceJoiner(lineEnd), QStringLiteral("\"")));
}

} // namespace M_CodeLiterals
