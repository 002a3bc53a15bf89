#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// A search pattern in the window's PCRE syntax written in the regex syntax of a copy-as-code
// language, so that the copied code finds there what the window finds: the window reads its
// pattern in UTF-8 with ASCII classes (\w, \d, \s, \b and the POSIX classes), CR, LF and CR LF as
// line ends, and its options. Every construct is written in the language's own terms where it
// has them (\h as the set of horizontal spaces, \A as an assertion at the text's start, \Q...\E
// as the characters escaped); what the language cannot express is named in the limits, which
// the copy tells the user.
//
// JavaScript, Perl and Ruby get the window's modes built into the pattern: the dot, ^ and $ as
// what they match, lazy quantifiers for the ungreedy mode, no free-spacing text; PHP, whose
// engine is PCRE's successor, keeps the pattern as it is but for what PCRE2 reads otherwise.
namespace M_PatternTranslation
{

enum class Language { JavaScript, Perl, PHP, Ruby };

// The window's options that decide what a pattern means.
struct Modes {
    bool caseless = true;
    bool dotAll = false;
    bool multiline = true;
    bool ungreedy = false;
};

struct Translation {
    // The pattern, without delimiters or quoting; JavaScript's for RegExp, the others' for
    // their regex literals.
    QString pattern;
    // JavaScript: whether the RegExp takes the "i" flag (the pattern is case-insensitive
    // throughout) and the "u" flag (always wanted; characters count as the window counts them).
    bool caseInsensitiveFlag = false;
    bool unicodeFlag = true;
    // What the language cannot do of this pattern, one sentence each.
    QStringList limits;
    // The pattern's capturing groups, as the window's engine counts them, and the names of its
    // named ones, by number.
    int groups = 0;
    QHash<int, QString> groupNames;
    // Every match takes part in this group or a later one, as far as the pattern shows (0 where
    // it shows none): the window's replacement reads a \N up to it as a group for every match.
    int reached = 0;
};

Translation Translate(const QString &pattern, Language language, const Modes &modes);

// The number of capturing groups of a pattern as the window's engine counts them.
int CaptureCount(const QString &pattern);

// The language's name as the limits name it.
QString LanguageName(Language language);

} // namespace M_PatternTranslation
