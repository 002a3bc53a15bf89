/*
 * Builds source text for a target language as one string, out of patterns that M_CodeLiterals,
 * M_CodeQuoting and M_ReplacementTranslation have already quoted or translated. Nothing is kept
 * between calls: the result depends on the state and the defaults passed in. For JavaScript, Perl,
 * PHP and Ruby the replacement goes through one helper that picks the translator, and the limits
 * it reports become comment lines ahead of the code. The other targets take ready literals and
 * write no limit comments. Lines end as the state's platform does, except in AppleScript (CR) and
 * Objective-C (LF).
 */
#include "code/M_CodeSnippets.h"

#include "code/M_CodeLiterals.h"
#include "code/M_CodeQuoting.h"
#include "code/M_ReplacementTranslation.h"
#include "core/M_Escaping.h"

#include <QStringList>

namespace M_CodeSnippets
{

namespace
{

const QString kSatImageAddress = QStringLiteral("https://www.satimage.fr/software/en/downloads/");

// Looks for either character instead of the platform's line end, so a lone LF counts as a line
// break even where the platform writes CR LF.
bool spansLines(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A variable assignment whose value moves to the next line behind "_" when it spans lines.
QString xojoAssignment(const QString &head, const QString &value, bool multiLine, const QString &lineEnd)
{
    // The head brings its own trailing space, which keeps the "_" apart from the "=". With
    // multiLine set, "rx.SearchPattern = " becomes "rx.SearchPattern = _" and the value follows on
    // the next line.
    return head + (multiLine ? QStringLiteral("_") + lineEnd : QString()) + value + lineEnd;
}

// The window's replacement as the language writes it for a Replace Pattern item (a string) or
// the Code item (which may hold the language's per-match form).
M_ReplacementTranslation::Written replacement(const CopyAsCodeState &state,
                                              M_PatternTranslation::Language language,
                                              M_ReplacementTranslation::Use use)
{
    using namespace M_ReplacementTranslation;
    const QString text = M_CodeLiterals::CopyReplacePattern(state);
    const Context context = M_CodeLiterals::ReplacementContext(state, language);
    // Only PHP and Ruby receive the use; for JavaScript and Perl a String and a Code request take
    // the same path. There is no default label, so a compiler that checks enum coverage can point
    // out a language added without a case.
    switch (language) {
    case M_PatternTranslation::Language::JavaScript:
        return ForJavaScript(text, context);
    case M_PatternTranslation::Language::Perl:
        return ForPerl(text, context);
    case M_PatternTranslation::Language::PHP:
        return ForPHP(text, context, use);
    case M_PatternTranslation::Language::Ruby:
        return ForRuby(text, context, use);
    }
    // Reached only for a value outside the four cases, which then gets a value-initialised result.
    return {};
}

// A comment line for each limit, so the code says where it does not do what the window does.
QString limitComment(const QStringList &limits, const QString &marker, const QString &lineEnd)
{
    // No limits give an empty string, so callers put the result in front without a test. The
    // marker is written once per limit, so a limit has to be a single line to stay inside its
    // comment. Each one ends with lineEnd, which leaves the code itself on a fresh line.
    QString out;
    for (const QString &limit : limits)
        out += marker + QStringLiteral(" Not as in the window: ") + limit + lineEnd;
    return out;
}

} // namespace

QString Code4D(const CopyAsCodeState &state, bool french)
{
    const QString lineEnd = state.platformLineEnd;
    const QString pattern = M_CodeLiterals::SearchPattern4D(state);
    // Only the command names depend on the language; variables and argument order are the same in
    // both. The two arrays are declared with size 0 because the match command fills them with
    // positions and lengths.
    QString out = french ? QStringLiteral("TABLEAU ENTIER LONG($rxPositions;0)")
                         : QStringLiteral("ARRAY LONGINT($rxPositions;0)");
    out += lineEnd;
    out += french ? QStringLiteral("TABLEAU ENTIER LONG($rxLengths;0)")
                  : QStringLiteral("ARRAY LONGINT($rxLengths;0)");
    out += lineEnd + QStringLiteral("$rxPattern:=");
    // A literal that holds a line end starts on a line of its own, and the backslash behind ":="
    // carries the statement over to it.
    if (pattern.contains(lineEnd))
        out += QStringLiteral("\\") + lineEnd;
    out += pattern + lineEnd;
    out += french
               ? QStringLiteral("$rxMatch:=Trouver Regex($rxPattern;$sourceText;1;$rxPositions;$rxLengths)")
               : QStringLiteral("$rxMatch:=Match regex($rxPattern;$sourceText;1;$rxPositions;$rxLengths)");
    return out;
}

QString CodeAppleScript(const CopyAsCodeState &state)
{
    const QString cr = QStringLiteral("\r");
    // U+00AC is AppleScript's continuation character and has to be the last one before the line
    // break. The tab only indents the literal.
    const QString continuation = QChar(0x00AC) + cr + QLatin1Char('\t');
    const QString search = M_CodeLiterals::SearchPatternAppleScript(state);
    QString out = QStringLiteral("-- Requires the SatImage OSAX from SatImage.") + cr;
    out += QStringLiteral("-- ") + kSatImageAddress + cr;
    // A literal of several lines (CR or the platform's LF) starts on a line of its own.
    out += QStringLiteral("set rxSearchPattern to ") + (spansLines(search) ? continuation : QString()) +
           search + cr;
    if (state.doReplace) {
        const QString replace = M_CodeLiterals::ReplacePatternAppleScript(state);
        out += QStringLiteral("set rxReplacePattern to ") + (spansLines(replace) ? continuation : QString()) +
               replace + cr;
        // The command is left without a CR, here and in the search branch, because the case and
        // flag parameters below are appended to the same statement.
        out += QStringLiteral(
            "set replacedText to change rxSearchPattern into rxReplacePattern in sourceText regexp true");
    } else {
        out += QStringLiteral(
            "set rxResult to find text rxSearchPattern in sourceText regexp true all occurrences true");
    }
    // Nothing is written for a case-sensitive search, which then rests on the command's own
    // default.
    if (!state.option(CopyOption::CaseSensitive))
        out += QStringLiteral(" case sensitive false");
    // The polarity is mixed: MULTILINE and SINGLELINE are added when their option is on, the other
    // three when theirs is off. With DotMatchAll on, AllowEmptyMatches off, both String options on
    // and TreatTargetAsOneLine off, the list is MULTILINE, FIND_NOT_EMPTY.
    QStringList flags;
    // MULTILINE is the right partner for DotMatchAll in Oniguruma's naming, where it lets the dot
    // match line breaks; it does not concern "^" and "$".
    if (state.option(CopyOption::DotMatchAll))
        flags << QStringLiteral("MULTILINE");
    if (!state.option(CopyOption::AllowEmptyMatches))
        flags << QStringLiteral("FIND_NOT_EMPTY");
    if (!state.option(CopyOption::StringBeginIsLineBegin))
        flags << QStringLiteral("NOTBOL");
    if (!state.option(CopyOption::StringEndIsLineEnd))
        flags << QStringLiteral("NOTEOL");
    if (state.option(CopyOption::TreatTargetAsOneLine))
        flags << QStringLiteral("SINGLELINE");
    // The separator holds only the inner quotes, the outer ones come from the braces' pieces: two
    // flags give {"NOTBOL", "NOTEOL"}. An empty list would come out as {""}, hence the test.
    if (!flags.isEmpty())
        out +=
            QStringLiteral(" regexpflag {\"") + flags.join(QStringLiteral("\", \"")) + QStringLiteral("\"}");
    return out;
}

QString CodeJavaScript(const CopyAsCodeState &state)
{
    const QString lineEnd = state.platformLineEnd;
    // The whole translation is fetched, not just a finished literal, because two of the flags
    // below depend on what the translator decided and not directly on the window's options.
    const M_PatternTranslation::Translation translation =
        M_CodeLiterals::SearchTranslation(state, M_PatternTranslation::Language::JavaScript);
    // "g" is always set; without it replace would stop after the first match.
    QString flags = QStringLiteral("g");
    if (translation.caseInsensitiveFlag)
        flags += QLatin1Char('i');
    // "m" makes "^" and "$" match at every line, so it is left out when the target counts as one
    // line.
    if (!state.option(CopyOption::TreatTargetAsOneLine))
        flags += QLatin1Char('m');
    // Characters, not UTF-16 units, as the window counts them.
    if (translation.unicodeFlag)
        flags += QLatin1Char('u');
    // The pattern is quoted after its translation, since the RegExp constructor receives a string:
    // \d is written as \\d, which JavaScript reads back as \d before the constructor sees it. Only
    // the body is returned here; the quotes are added below.
    const QString search = M_CodeQuoting::Search::FixStringForJavaScript(translation.pattern, lineEnd);
    QString out = limitComment(CodeLimits(state, M_PatternTranslation::Language::JavaScript),
                               QStringLiteral("//"), lineEnd);
    out += QStringLiteral("var searchPattern = ") + M_Escaping::DoubleQuoted(search) + QStringLiteral(" ;");
    out += lineEnd + QStringLiteral("var rx = new RegExp( searchPattern, ") +
           M_Escaping::DoubleQuoted(flags) + QStringLiteral(" ) ;");
    if (state.doReplace) {
        // No quotes are added here, as ReplacementJavaScript returns either a quoted literal or a
        // function. JavaScript's replace takes both as its second argument.
        out += lineEnd + QStringLiteral("var replacePattern = ") + ReplacementJavaScript(state) +
               QStringLiteral(" ;");
        out += lineEnd + QStringLiteral("var replacedText = sourceText.replace( rx, replacePattern ) ;");
    }
    return out;
}

QString CodeObjectiveC(const CopyAsCodeState &state)
{
    const QString lf = QStringLiteral("\n");
    const QString search = M_CodeLiterals::SearchPatternObjectiveC(state);
    const QString replace = M_CodeLiterals::ReplacePatternObjectiveC(state);
    // A literal with a line break moves to the next line without any continuation mark, because
    // the statement runs on to its semicolon.
    QString out = QStringLiteral("NSString* rxSearchPattern = ") + (search.contains(lf) ? lf : QString()) +
                  search + QStringLiteral(" ;") + lf;
    if (state.doReplace)
        out += QStringLiteral("NSString* rxReplacePattern = ") + (replace.contains(lf) ? lf : QString()) +
               replace + QStringLiteral(" ;") + lf;
    out += QStringLiteral("NSError* error = NULL ;") + lf;
    out += QStringLiteral("NSRegularExpression* rx = [NSRegularExpression regularExpressionWithPattern: "
                          "rxSearchPattern options: 0 error: &error] ;") +
           lf;
    // The brace opened here is closed by the return below. All use of rx stands between the two,
    // so a pattern that fails to compile and sets error skips the matching.
    out += QStringLiteral("if (!error)") + lf + QStringLiteral("{") + lf;
    // The length of an NSString counts UTF-16 units, the same units an NSRange uses, so the range
    // covers the whole text.
    out += QStringLiteral("NSRange rng = NSMakeRange( 0, sourceText.length ) ;") + lf;
    if (state.doReplace)
        out += QStringLiteral(
                   "NSString* replacedText = [rx stringByReplacingMatchesInString: sourceText options: 0 "
                   "range: rng withTemplate: rxReplacePattern] ;") +
               lf;
    else
        out += QStringLiteral("NSArray* matches = [rx matchesInString: sourceText options: 0 range: rng] ;") +
               lf;
    return out + QStringLiteral("}") + lf;
}

QString ReplacementJavaScript(const CopyAsCodeState &state)
{
    const M_ReplacementTranslation::Written w =
        replacement(state, M_PatternTranslation::Language::JavaScript, M_ReplacementTranslation::Use::String);
    // A per-match text is JavaScript code and must stay bare; inside quotes the function's source
    // would itself become the replacement.
    return w.perMatch ? w.text : M_Escaping::DoubleQuoted(w.text);
}

QString ReplacementPerl(const CopyAsCodeState &state)
{
    // CodePerl puts this same text between its slashes, so a change here alters both Perl items
    // that carry a replacement.
    return replacement(state, M_PatternTranslation::Language::Perl, M_ReplacementTranslation::Use::String)
        .text;
}

QString ReplacementPHP(const CopyAsCodeState &state)
{
    // Use::String asks for the form that fits in a literal, so perMatch is not looked at. CodePHP
    // asks with Use::Code and has to check it.
    return replacement(state, M_PatternTranslation::Language::PHP, M_ReplacementTranslation::Use::String)
        .text;
}

QString ReplacementRuby(const CopyAsCodeState &state)
{
    // The body comes back without quotes. The Ruby Replace Pattern command in M_CopyAsCode adds
    // double quotes around it, while the PHP one hands out its body as it is.
    return replacement(state, M_PatternTranslation::Language::Ruby, M_ReplacementTranslation::Use::String)
        .text;
}

QStringList SearchLimits(const CopyAsCodeState &state, M_PatternTranslation::Language language)
{
    return M_CodeLiterals::SearchTranslation(state, language).limits;
}

QStringList ReplaceLimits(const CopyAsCodeState &state, M_PatternTranslation::Language language)
{
    // Asks with Use::String, so the limits are those of the literal the Replace Pattern item
    // copies, not those of a callback or block.
    return replacement(state, language, M_ReplacementTranslation::Use::String).limits;
}

QStringList CodeLimits(const CopyAsCodeState &state, M_PatternTranslation::Language language)
{
    // Search limits come first, then those of the replacement. They are asked for with Use::Code,
    // because in PHP and Ruby the callback or block may have other limits than the string
    // ReplaceLimits describes. Nothing is merged: a sentence present in both lists appears twice.
    QStringList limits = SearchLimits(state, language);
    if (state.doReplace)
        limits += replacement(state, language, M_ReplacementTranslation::Use::Code).limits;
    return limits;
}

QString CodePerl(const CopyAsCodeState &state)
{
    // The pattern is placed between slashes as it is, so it must arrive with its own slashes
    // escaped. Pattern a and replacement b give s/a/b/g in replace mode; a search gives /a/g.
    const QString pattern = M_CodeLiterals::SearchPatternPerl(state);
    const QString comment = limitComment(CodeLimits(state, M_PatternTranslation::Language::Perl),
                                         QStringLiteral("#"), state.platformLineEnd);
    if (state.doReplace)
        return comment + QStringLiteral("s/") + pattern + QLatin1Char('/') + ReplacementPerl(state) +
               QStringLiteral("/g");
    return comment + QLatin1Char('/') + pattern + QStringLiteral("/g");
}

// No "A" or "D" modifiers: they mean anchored and dollar-end-only in PHP, not the window's
// String Begin/End Is Line Begin/End, which PHP cannot express.
QString CodePHP(const CopyAsCodeState &state)
{
    // Only the single quotes are added below, so the pattern has to bring its delimiters and
    // modifiers and be escaped for a single-quoted string.
    const QString pattern = M_CodeLiterals::SearchPatternPHP(state);
    const QString comment = limitComment(CodeLimits(state, M_PatternTranslation::Language::PHP),
                                         QStringLiteral("//"), state.platformLineEnd);
    if (state.doReplace) {
        // One flag decides both the function name and the quoting, and the two must agree:
        // preg_replace_callback takes the bare text as its callback, preg_replace a quoted string.
        // The remaining arguments have the same order in both functions.
        const M_ReplacementTranslation::Written w =
            replacement(state, M_PatternTranslation::Language::PHP, M_ReplacementTranslation::Use::Code);
        return comment +
               (w.perMatch ? QStringLiteral("preg_replace_callback( '") : QStringLiteral("preg_replace( '")) +
               pattern + QStringLiteral("', ") + (w.perMatch ? w.text : M_Escaping::SingleQuoted(w.text)) +
               QStringLiteral(", $sourceText, $limit, $count) ;");
    }
    return comment + QStringLiteral("preg_match_all( '") + pattern +
           QStringLiteral("', $sourceText, $rxMatches) ;");
}

QString CodeRuby(const CopyAsCodeState &state)
{
    const QString pattern = M_CodeLiterals::SearchPatternRuby(state);
    const QString comment = limitComment(CodeLimits(state, M_PatternTranslation::Language::Ruby),
                                         QStringLiteral("#"), state.platformLineEnd);
    // A search is just the regex literal. The pattern brings its own slashes, since none are added
    // here.
    if (!state.doReplace)
        return comment + pattern;
    const M_ReplacementTranslation::Written w =
        replacement(state, M_PatternTranslation::Language::Ruby, M_ReplacementTranslation::Use::Code);
    // The text follows the closing parenthesis as a block, so it must carry its own braces or do
    // and end. gsub! changes sourceText in place, here and in the string form below.
    if (w.perMatch)
        return comment + QStringLiteral("sourceText.gsub!( ") + pattern + QStringLiteral(" ) ") + w.text;
    return comment + QStringLiteral("sourceText.gsub!( ") + pattern + QStringLiteral(", ") +
           M_Escaping::DoubleQuoted(w.text) + QStringLiteral(" )");
}

QString CodeXojo(const CopyAsCodeState &state, const RegExDefaults &defaults)
{
    const QString lineEnd = state.platformLineEnd;
    const QString search = M_CodeLiterals::SearchPatternXojo(state);
    QString out = QStringLiteral("dim rx as new RegEx") + lineEnd;
    out += xojoAssignment(QStringLiteral("rx.SearchPattern = "), search, spansLines(search), lineEnd);
    if (state.doReplace) {
        const QString replace = M_CodeLiterals::ReplacePatternXojo(state);
        out += xojoAssignment(QStringLiteral("rx.ReplacementPattern = "), replace, replace.contains(lineEnd),
                              lineEnd);
    }
    // Collected apart from the main text, so that the declaration of rxOptions is written only if
    // at least one option line follows it.
    QString options;
    // Writes a line only where the option differs from a new object's value. With matchEmpty true
    // by default, AllowEmptyMatches off gives "rxOptions.MatchEmpty = false" and on gives nothing.
    const auto optionLine = [&](const char *label, CopyOption item, bool defaultValue) {
        if (state.option(item) != defaultValue)
            options += QLatin1String(label) + boolText(state.option(item)) + lineEnd;
    };
    optionLine("rxOptions.MatchEmpty = ", CopyOption::AllowEmptyMatches, defaults.matchEmpty);
    optionLine("rxOptions.StringBeginIsLineBegin = ", CopyOption::StringBeginIsLineBegin,
               defaults.stringBeginIsLineBegin);
    optionLine("rxOptions.StringEndIsLineEnd = ", CopyOption::StringEndIsLineEnd,
               defaults.stringEndIsLineEnd);
    if (state.lineEndType != defaults.lineEndType)
        options += QStringLiteral("rxOptions.LineEndType = ") + QString::number(state.lineEndType) + lineEnd;
    // Written without comparing, as RegExDefaults has no field for it. In replace mode the options
    // are therefore never empty and rxOptions is always declared.
    if (state.doReplace)
        options += QStringLiteral("rxOptions.ReplaceAllMatches = true") + lineEnd;
    if (!options.isEmpty())
        out += lineEnd + QStringLiteral("dim rxOptions as RegExOptions = rx.Options") + lineEnd + options;
    out += lineEnd;
    if (state.doReplace) {
        out += QStringLiteral("dim replacedText as string = rx.Replace( sourceText )");
    } else {
        // The first Search takes the text, the one before "wend" takes no argument and goes on
        // from the last match. Without that second call the loop would test the same match
        // forever.
        const QStringList loop = {QStringLiteral("dim match as RegExMatch = rx.Search( sourceText )"),
                                  QStringLiteral("while match isa RegExMatch"),
                                  QStringLiteral("//"),
                                  QStringLiteral("// Do something"),
                                  QStringLiteral("//"),
                                  QString(),
                                  QStringLiteral("match = rx.Search // Fetch the next match"),
                                  QStringLiteral("wend")};
        out += loop.join(lineEnd);
    }
    return out + lineEnd;
}

QString CodeRegExMBS(const CopyAsCodeState &state, const RegExMBSDefaults &defaults)
{
    const QString lineEnd = state.platformLineEnd;
    const QString search = M_CodeLiterals::SearchPatternXojo(state);
    QStringList lines;
    QString out = QStringLiteral("dim rx as new RegExMBS") + lineEnd;
    out += xojoAssignment(QStringLiteral("dim rxSearchPattern as string = "), search, spansLines(search),
                          lineEnd);
    if (state.doReplace) {
        const QString replace = M_CodeLiterals::ReplacePatternXojo(state);
        out += xojoAssignment(QStringLiteral("dim rxReplacementPattern as string = "), replace,
                              replace.contains(lineEnd), lineEnd);
    }
    // A line is due where the wanted value (the negated check mark) differs from the default.
    const auto optionLine = [&](const char *label, CopyOption item, bool defaultValue) {
        // These options are negations of the window's, so the test is for equality, unlike in
        // CodeXojo. With a default of false, AllowEmptyMatches off equals the default and writes
        // "rx.ExecuteOptionNotEmpty = true"; on differs from it and writes nothing.
        if (defaultValue == state.option(item))
            out += QLatin1String(label) + boolText(!state.option(item)) + lineEnd;
    };
    optionLine("rx.ExecuteOptionNotEmpty = ", CopyOption::AllowEmptyMatches, defaults.executeOptionNotEmpty);
    optionLine("rx.ExecuteOptionNotBOL = ", CopyOption::StringBeginIsLineBegin, defaults.executeOptionNotBOL);
    optionLine("rx.ExecuteOptionNotEOL = ", CopyOption::StringEndIsLineEnd, defaults.executeOptionNotEOL);

    // Uses the numbering of the names table below: 2 for CR, 3 for CR LF, 4 for anything else.
    const int platformType = lineEnd == QLatin1String("\r") ? 2 : lineEnd == QLatin1String("\r\n") ? 3 : 4;
    // The first option set wins. With none set the result is 0, the number of AnyCRLF too, so a
    // wanted type 0 then writes no line.
    const int defaultType = defaults.compileOptionNewLineAnyCRLF ? 0
                            : defaults.compileOptionNewLineCR    ? 2
                            : defaults.compileOptionNewLineCRLF  ? 3
                            : defaults.compileOptionNewLineLF    ? 4
                                                                 : 0;
    // Type 1 names the option of this platform's line end.
    const int wanted = state.lineEndType == 1 ? platformType : state.lineEndType;
    // Indexed by line end type, so the order must follow the numbers above. Slot 1 is empty
    // because type 1 has already been turned into 2, 3 or 4.
    static const char *const names[] = {"rx.CompileOptionNewLineAnyCRLF", nullptr,
                                        "rx.CompileOptionNewLineCR", "rx.CompileOptionNewLineCRLF",
                                        "rx.CompileOptionNewLineLF"};
    // The range test has to come before the lookup; a type outside 0 to 4 writes nothing. For type
    // 1 on a CR LF platform wanted is 3, and with the standard defaults the line is
    // "rx.CompileOptionNewLineCRLF = true".
    if (wanted != defaultType && wanted >= 0 && wanted <= 4 && names[wanted])
        out += QLatin1String(names[wanted]) + QStringLiteral(" = true") + lineEnd;

    out += lineEnd;
    // Compile comes after the option lines because it works with the options set by then. A Xojo
    // integer starts at 0, so rxErrCode still being 0 later on means that Compile and Study both
    // succeeded.
    lines = {QStringLiteral("dim rxErrCode as integer"),
             QStringLiteral("dim rxErrMessage as string"),
             QStringLiteral("if not ( rx.Compile( rxSearchPattern ) and rx.Study() ) then"),
             QStringLiteral("rxErrCode = rx.Lasterror"),
             QStringLiteral("rxErrMessage = rx.ErrorMessage"),
             QStringLiteral("end if"),
             QString()};
    // Both forms run only while rxErrCode is 0. After ReplaceAll the error is read from Lasterror,
    // whereas Execute reports it as a negative count, which is copied to rxErrCode before the
    // count is reset to 0.
    if (state.doReplace)
        lines << QStringLiteral("dim replacedText as string") << QStringLiteral("if rxErrCode = 0 then")
              << QStringLiteral("replacedText = rx.ReplaceAll( sourceText, rxReplacementPattern )")
              << QStringLiteral("if rx.Lasterror <> 0 then") << QStringLiteral("rxErrCode = rx.Lasterror")
              << QStringLiteral("rxErrMessage = rx.ErrorMessage") << QStringLiteral("end if")
              << QStringLiteral("end if");
    else
        lines << QStringLiteral("dim rxSubExpressionCount as integer")
              << QStringLiteral("if rxErrCode = 0 then")
              << QStringLiteral("rxSubExpressionCount = rx.Execute( sourceText, 0 )")
              << QStringLiteral("if rxSubExpressionCount < 0 then")
              << QStringLiteral("rxErrCode = rxSubExpressionCount")
              << QStringLiteral("rxErrMessage = rx.ErrorMessage")
              << QStringLiteral("rxSubExpressionCount = 0") << QStringLiteral("end if")
              << QStringLiteral("end if");
    for (const QString &line : lines)
        out += line + lineEnd;
    return out;
}

} // namespace M_CodeSnippets
