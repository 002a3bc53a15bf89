/*
 * Turns a command name and a window state into clipboard text by way of a table that pairs names
 * with producer functions. CommandNames lists this table and TextFor searches it, so the two
 * cannot drift apart. LimitsFor has a smaller table of its own for JavaScript, Perl, PHP and Ruby,
 * whose names must be kept in step by hand. Literals and code come from M_CodeLiterals and
 * M_CodeSnippets; only the backslash-escaped forms are made here.
 */
#include "code/M_CopyAsCode.h"

#include "code/M_CodeLiterals.h"
#include "code/M_CodeQuoting.h"
#include "code/M_CodeSnippets.h"
#include "core/M_Escaping.h"

#include <functional>
#include <utility>

namespace M_CopyAsCode
{

namespace
{

using Producer = std::function<QString(const CopyAsCodeState &)>;

QString escaped(const QString &text, const QString &quote)
{
    // The order of the three steps matters. Invisible characters go first, so that the backslashes
    // of their escapes are doubled with the pattern's own. The quote goes last, or its backslash
    // would be doubled and the quote left bare. For the double quote, a "b becomes a\s"b, then
    // a\\s"b, then a\\s\"b.
    QString out = M_Escaping::EscapeInvisibles(text, QStringLiteral("\\s"), {}, false);
    out.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return out.replace(quote, QStringLiteral("\\") + quote);
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid and callers loop over it without a copy.
const QList<std::pair<QString, Producer>> &commands()
{
    using namespace M_CodeLiterals;
    using namespace M_CodeSnippets;
    // CodeXojo and CodeRegExMBS need a lambda although their second parameter has a default:
    // default arguments are not part of a function's type, so the bare functions would not fit
    // Producer.
    static const QList<std::pair<QString, Producer>> table = {
        {QStringLiteral("CopyAsSearchPatternRaw"), CopySearchPattern},
        {QStringLiteral("CopyAsSearchPatternEscapedDoubleQuote"),
         [](const CopyAsCodeState &s) { return EscapedForDoubleQuote(CopySearchPattern(s)); }},
        {QStringLiteral("CopyAsSearchPatternEscapedSingleQuote"),
         [](const CopyAsCodeState &s) { return EscapedForSingleQuote(CopySearchPattern(s)); }},
        {QStringLiteral("CopyAsReplacePatternRaw"),
         [](const CopyAsCodeState &s) { return s.replacePattern; }},
        {QStringLiteral("CopyAsReplacePatternEscapedDoubleQuote"),
         [](const CopyAsCodeState &s) { return EscapedForDoubleQuote(s.replacePattern); }},
        {QStringLiteral("CopyAsReplacePatternEscapedSingleQuote"),
         [](const CopyAsCodeState &s) { return EscapedForSingleQuote(s.replacePattern); }},
        {QStringLiteral("CopyAs4DSearchPattern"), SearchPattern4D},
        {QStringLiteral("CopyAs4DCode"), [](const CopyAsCodeState &s) { return Code4D(s, false); }},
        {QStringLiteral("CopyAs4DCodeFrench"), [](const CopyAsCodeState &s) { return Code4D(s, true); }},
        {QStringLiteral("CopyAsAppleScriptSearchPattern"), SearchPatternAppleScript},
        {QStringLiteral("CopyAsAppleScriptReplacePattern"), ReplacePatternAppleScript},
        {QStringLiteral("CopyAsAppleScriptCode"), CodeAppleScript},
        {QStringLiteral("CopyAsJavaScriptSearchPattern"), SearchPatternJavaScript},
        {QStringLiteral("CopyAsJavaScriptReplacePattern"), ReplacementJavaScript},
        {QStringLiteral("CopyAsJavaScriptCode"), CodeJavaScript},
        {QStringLiteral("CopyAsObjectiveCSearchPattern"), SearchPatternObjectiveC},
        {QStringLiteral("CopyAsObjectiveCReplacePattern"), ReplacePatternObjectiveC},
        {QStringLiteral("CopyAsObjectiveCCode"), CodeObjectiveC},
        {QStringLiteral("CopyAsPerlSearchPattern"), SearchPatternPerl},
        {QStringLiteral("CopyAsPerlReplacePattern"), ReplacementPerl},
        {QStringLiteral("CopyAsPerlCode"), CodePerl},
        {QStringLiteral("CopyAsPHPSearchPattern"), SearchPatternPHP},
        {QStringLiteral("CopyAsPHPReplacePattern"), ReplacementPHP},
        {QStringLiteral("CopyAsPHPCode"), CodePHP},
        {QStringLiteral("CopyAsRubySearchPattern"), SearchPatternRuby},
        {QStringLiteral("CopyAsRubyReplacePattern"),
         [](const CopyAsCodeState &s) { return M_Escaping::DoubleQuoted(ReplacementRuby(s)); }},
        {QStringLiteral("CopyAsRubyCode"), CodeRuby},
        {QStringLiteral("CopyAsXojoSearchPattern"), SearchPatternXojo},
        {QStringLiteral("CopyAsXojoReplacePattern"), ReplacePatternXojo},
        {QStringLiteral("CopyAsXojoCode"), [](const CopyAsCodeState &s) { return CodeXojo(s); }},
        {QStringLiteral("CopyAsRegExMBSCode"), [](const CopyAsCodeState &s) { return CodeRegExMBS(s); }},
    };
    return table;
}

} // namespace

QStringList CommandNames()
{
    QStringList names;
    // The names keep the order of the table.
    for (const auto &command : commands())
        names << command.first;
    return names;
}

std::optional<QString> TextFor(const QString &commandName, const CopyAsCodeState &state)
{
    // An empty text is not the same as no command: CopyAsReplacePatternRaw with an empty
    // replacement returns an optional that holds an empty string, and only an unknown name returns
    // nullopt.
    for (const auto &command : commands()) {
        if (command.first.compare(commandName, Qt::CaseInsensitive) == 0)
            return command.second(state);
    }
    return std::nullopt;
}

QStringList LimitsFor(const QString &commandName, const CopyAsCodeState &state)
{
    using M_PatternTranslation::Language;
    struct Item {
        const char *name;
        Language language;
        // The three limit functions share this signature, which lets a row choose one by pointer.
        QStringList (*limits)(const CopyAsCodeState &, Language);
    };
    // The Code rows use CodeLimits, the same function the snippets call for their comment lines,
    // so the message and the copied code name the same limits.
    static const Item items[] = {
        {"CopyAsJavaScriptSearchPattern", Language::JavaScript, M_CodeSnippets::SearchLimits},
        {"CopyAsJavaScriptReplacePattern", Language::JavaScript, M_CodeSnippets::ReplaceLimits},
        {"CopyAsJavaScriptCode", Language::JavaScript, M_CodeSnippets::CodeLimits},
        {"CopyAsPerlSearchPattern", Language::Perl, M_CodeSnippets::SearchLimits},
        {"CopyAsPerlReplacePattern", Language::Perl, M_CodeSnippets::ReplaceLimits},
        {"CopyAsPerlCode", Language::Perl, M_CodeSnippets::CodeLimits},
        {"CopyAsPHPSearchPattern", Language::PHP, M_CodeSnippets::SearchLimits},
        {"CopyAsPHPReplacePattern", Language::PHP, M_CodeSnippets::ReplaceLimits},
        {"CopyAsPHPCode", Language::PHP, M_CodeSnippets::CodeLimits},
        {"CopyAsRubySearchPattern", Language::Ruby, M_CodeSnippets::SearchLimits},
        {"CopyAsRubyReplacePattern", Language::Ruby, M_CodeSnippets::ReplaceLimits},
        {"CopyAsRubyCode", Language::Ruby, M_CodeSnippets::CodeLimits},
    };
    for (const Item &item : items) {
        if (QLatin1String(item.name).compare(commandName, Qt::CaseInsensitive) == 0)
            return item.limits(state, item.language);
    }
    // An unknown name gets the same empty list as a command without limits; the caller cannot tell
    // them apart here.
    return {};
}

QString LimitsMessage()
{
    return QStringLiteral("The code is copied, but where its language cannot do what the pattern asks, "
                          "it finds or replaces something else than the window:");
}

QString EscapedForDoubleQuote(const QString &text)
{
    // Single quotes pass through unchanged: it's stays it's here, while EscapedForSingleQuote
    // turns it into it\'s.
    return escaped(text, QStringLiteral("\""));
}

QString EscapedForSingleQuote(const QString &text)
{
    return escaped(text, QStringLiteral("'"));
}

} // namespace M_CopyAsCode
