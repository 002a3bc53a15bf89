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
// pattern has twelve, else the octal code 012), the line end \n writes, and the names of the
// pattern's groups (Ruby refers to groups by name once a pattern has named ones).
struct Context {
    int groups = 0;
    bool newlineIsCR = false;
    QHash<int, QString> names;
};

// One unit of the replacement as the engine applies it.
struct Piece {
    enum Kind { Text, Group, Before, After };
    Kind kind = Text;
    QString text; // Text: the characters the replacement gives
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
};

Written ForJavaScript(const QString &replacement, const Context &context);
Written ForPerl(const QString &replacement, const Context &context);
Written ForPHP(const QString &replacement, const Context &context);
Written ForRuby(const QString &replacement, const Context &context);

} // namespace M_ReplacementTranslation
