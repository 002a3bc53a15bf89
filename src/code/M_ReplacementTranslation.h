#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// The window's replacement notation ($1, $&, $`, \1, \n, \x41, \\, \$1 ...) read as the window's
// engine reads it, and written as the replacement text of a copy-as-code language, so that the
// copied code gives the window's replaced text byte for byte wherever the language can say it.
namespace M_ReplacementTranslation
{

// What the reading depends on besides the text: the pattern's groups (\12 is a group where the
// match took part in group 12 or a later one, else the octal code 012), the line end \n writes,
// and the names of the pattern's groups (Ruby refers to groups by name once a pattern has named
// ones).
struct Context {
    int groups = 0;
    // Every match takes part in this group or a later one: a \N up to it is a group for every
    // match (M_PatternTranslation's reached).
    int reached = 0;
    bool newlineIsCR = false;
    QHash<int, QString> names;
};

// One unit of the replacement as the engine applies it. GroupIfReached is a \N that a match may
// or may not reach: the group where the match took part in it or a later one, else the text (the
// digits read as octal).
struct Piece {
    enum Kind { Text, Group, Before, After, GroupIfReached };
    Kind kind = Text;
    QString text; // Text, GroupIfReached: the characters the replacement gives
    int group = 0;
};

std::vector<Piece> Read(const QString &replacement, const Context &context);

struct Written {
    // The replacement, as the body of the string literal the language's code holds: JavaScript's
    // double-quoted string for String.replace, Perl's s/// replacement, PHP's single-quoted
    // string for preg_replace, Ruby's double-quoted string for gsub.
    QString text;
    // What the language cannot give of this replacement, one sentence each.
    QStringList limits;
    // Where a \N is a group for some matches only, the text is the language's per-match form
    // instead: JavaScript's function for String.replace, PHP's callback for
    // preg_replace_callback, Ruby's block for gsub. (Perl's s/// string says it as it is.)
    bool perMatch = false;
};

// Where the replacement goes: a string (the Replace Pattern items; PHP's and Ruby's cannot hold
// a per-match form), or the Code item's call, which can.
enum class Use { String, Code };

Written ForJavaScript(const QString &replacement, const Context &context);
Written ForPerl(const QString &replacement, const Context &context);
Written ForPHP(const QString &replacement, const Context &context, Use use = Use::String);
Written ForRuby(const QString &replacement, const Context &context, Use use = Use::String);

} // namespace M_ReplacementTranslation
