// The code that Copy Pattern As writes, run by the languages' own interpreters (node, perl, php,
// ruby) over real texts, finds what the window's engine finds; and what Paste Pattern From reads
// back out of a copied literal is the pattern again, or one that finds the same.
//
// Line ends: the fixtures under data/ have LF line ends, but crlf.c, whose are CR LF. The window's
// field hands its engine CR line ends: over an LF file it finds what it finds over the file's own
// bytes, which every row checks; a CR LF file's results are compared as the window counts them
// (a CR for each pair).

#include "code/CopyAsCodeState.h"
#include "code/M_CodeLiterals.h"
#include "code/M_CopyAsCode.h"
#include "code/M_PasteFromCode.h"
#include "code/M_PatternTranslation.h"
#include "core/M_TextUtils.h"
#include "core/Pref_Pattwick.h"
#include "editors/PatternColorizer.h"
#include "engine/RegExMBS_HVN.h"
#include "mainwindow/M_RegExOptionsMenu.h"
#include "menus/M_InsertMenuTables.h"
#include "platform/RegExOptions.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

enum Language { JavaScript, Perl, PHP, Ruby, LanguageCount };

const char *const kReadBackWithQuotes =
    "the Ruby replace reading keeps the literal's quotes and its other escapes";

// A row: a pattern (and a replacement) over a fixture, copied as each language's code. Where a
// language cannot do what the window does, the row names the limit (a part of the sentence the
// copy tells the user), and the language's result is not compared.
struct Row {
    // The insert-menu entry the row tries (its tag as the menu inserts it), or none.
    QString token = {};
    QString pattern = {};
    const char *fixture = "services.txt";
    std::optional<QString> replace = std::nullopt;
    bool caseSensitive = false;
    bool dotMatchAll = false;
    bool greedy = true;
    bool oneLine = false;
    // The window's Line End Type: 2 makes a replacement's \n a CR.
    int lineEndType = 0;
    std::array<const char *, LanguageCount> limits{};
    // Whether the limit changes what this row finds (a possessive {2}+ finds what {2} finds).
    bool limitShows = true;
    // Whether the window's CR line ends find the same as the file's. A row whose pattern names its
    // line ends ("\n", "(*LF)") is compared over the file's own bytes.
    bool sameOverCR = true;
    // Whether the window finds something (a verb that ends the search may find nothing).
    bool findsSomething = true;
    // The limit that keeps the Ruby reading from giving the replacement back, or none.
    const char *rubyReadBackLimit = nullptr;
    // The language whose copy the window does not read back as it was (Ruby needs no (?J) for
    // duplicate names, so its copy has none).
    std::optional<Language> readBackLimit = std::nullopt;
    const char *name = nullptr;

    std::string title() const
    {
        return name ? std::string(name)
                    : (token.isEmpty() ? QString() : token + QStringLiteral(": ")).toStdString() +
                          pattern.toStdString() +
                          (replace ? " -> " + replace->toStdString() : std::string()) + " over " + fixture;
    }
};

const char *const kPossessive = "possessive";
const char *const kAtomic = "atomic";
const char *const kCalls = "subroutine calls";
const char *const kVerbs = "backtracking control verbs";
const char *const kBranchReset = "number their alternatives";
const char *const kConditionOnGroup = "conditions on a group";
const char *const kOneByte = "one byte";
const char *const kAroundInPHP = "before or after the match";
const char *const kEmptyMatch = "after an empty match";
const char *const kCaptureKept = "captures kept from an earlier repeat";

// The real patterns of the round before: every language does what the window does.
const Row kPatternRows[] = {
    {.pattern = R"-(^([\w-]+)\s+(\d+)/(tcp|udp)(?:\s+([\w -]+))?)-",
     .name = "services: name, port, protocol, aliases"},
    {.pattern = R"-("name": "([^"]*(?:é|\x{F6}|\x{159})[^"]*)")-",
     .fixture = "places.json",
     .name = "places: a name with a character given three ways"},
    {.pattern = R"-("name": "[^"]{4}")-",
     .fixture = "places.json",
     .name = "places: names of four characters"},
    {.pattern = R"-(\x{1F600}(\w*))-",
     .fixture = "places.json",
     .name = "places: a character outside the BMP by its escape"},
    {.pattern = R"-("name": "(\w+)")-",
     .fixture = "places.json",
     .name = "places: word characters beyond ASCII"},
    {.pattern = R"-("(\p{Lu}\p{Ll}+))-",
     .fixture = "places.json",
     .caseSensitive = true,
     .name = "places: letters by property, case sensitive"},
    {.pattern = R"-(\b\p{Lu}\p{Ll}+)-",
     .fixture = "places.json",
     .caseSensitive = true,
     .name = "places: word boundaries beside letters beyond ASCII"},
    {.pattern = R"-("note": "((?:[^"\\]|\\.)*)")-",
     .fixture = "places.json",
     .name = "places: escaped quotes inside a value"},
    {.pattern = R"-("(?:[^"\\\n]|\\.)*")-",
     .fixture = "minified.js",
     .name = "minified code: double-quoted strings"},
    {.pattern = R"-('((?:[^'\\\n]|\\.)*)')-",
     .fixture = "minified.js",
     .name = "minified code: single-quoted strings"},
    {.pattern = R"-(\\\\?x[0-9a-f]{2}|\\u([0-9a-f]{4}))-",
     .fixture = "minified.js",
     .name = "minified code: escaped backslashes and hex escapes"},
    {.pattern = R"-(/\\?/g|\{"class":"(\w+)")-",
     .fixture = "minified.js",
     .name = "minified code: a slash and braces"},
    {.pattern = R"-(^extern\s+((?:const\s+)?\w+(?: \w+)?\s*\**)\s*(\w+)\(([^)]*)\);)-",
     .fixture = "declarations.txt",
     .name = "declarations: return type, name, parameters"},
    {.pattern = R"-(/\*.*?\*/)-",
     .fixture = "declarations.txt",
     .dotMatchAll = true,
     .name = "declarations: comments across lines, dot matches newline"},
    {.pattern = R"-(squeeze_\w+)-",
     .fixture = "declarations.txt",
     .greedy = false,
     .name = "declarations: lazy by the window's Greedy option"},
    {.pattern = "\t# ([A-Z]{2,}) ",
     .caseSensitive = true,
     .name = "services: a tab and capitals, case sensitive"},
    {.pattern = R"-(^\w+)-", .oneLine = true, .name = "services: the first line only, as one line"},
    {.pattern = R"-(^(\S+) (\S+) (?<action>install|upgrade|remove) (?<package>[^:\s]+):(\w+))-",
     .fixture = "dpkg.log",
     .name = "dpkg log: named and numbered groups"},
    {.pattern = R"-((?<date>\d{4}-\d\d-\d\d) \S+ status (?<state>[\w-]+))-",
     .fixture = "dpkg.log",
     .name = "dpkg log: named groups only"},
    {.pattern = R"-(^([\w-]+)\s+(\d+)/(tcp|udp))-",
     .replace = QStringLiteral("$3:$2 \\1"),
     .rubyReadBackLimit = kReadBackWithQuotes,
     .name = "replace: groups reordered"},
    {.pattern = R"-("name": "([^"]+)")-",
     .fixture = "places.json",
     .replace = QStringLiteral(R"-([$&] \\ $1\n)-"),
     .rubyReadBackLimit = kReadBackWithQuotes,
     .name = "replace: the whole match, a backslash and a line end"},
    {.pattern = R"-('([^']*)')-",
     .fixture = "minified.js",
     .replace = QStringLiteral(R"-(«\1» "$1" 😀)-"),
     .rubyReadBackLimit = kReadBackWithQuotes,
     .name = "replace: quotes and characters beyond ASCII"},
    {.pattern = R"-((?:(\d+)|/)+tcp)-",
     .limits = {kCaptureKept},
     .name = "a group's capture kept from an earlier repeat that a later one passes by"},
    {.pattern = R"-((?:(\d+)/)+tcp|(?:(\w)\w|\w)?/)-",
     .name = "captures a repeat always takes, or in a group repeated once"},
};

// A row for every entry of the Insert Into Search menu (the tag it inserts, in a small pattern),
// and the escapes only PCRE reads.
const Row kSearchTokenRows[] = {
    // Wildcards
    {.token = ".", .pattern = "t.p"},
    {.token = ".*", .pattern = "#.*"},
    {.token = ".*", .pattern = ".*;$", .fixture = "crlf.c"},
    {.token = ".+", .pattern = "\\t.+"},
    {.token = ".+", .pattern = ".+", .fixture = "spaces.txt"},
    {.token = ".?", .pattern = "ft.?p"},
    {.token = ".*?", .pattern = "#.*?s"},
    {.token = ".+?", .pattern = "\\t.+?/"},
    {.token = ".??", .pattern = "s.??h"},
    {.token = ".*+", .pattern = "#.*+|\\d+.*+/", .limits = {kPossessive}},
    {.token = ".++", .pattern = "#.++|\\d.++/", .limits = {kPossessive}},
    {.token = ".?+", .pattern = "\\d.?+/", .limits = {kPossessive}},
    // Anchors/Positional Assertions
    {.token = "^", .pattern = "^[a-z]+"},
    {.token = "^", .pattern = "^$", .fixture = "declarations.txt"},
    {.token = "^", .pattern = "^\\s*", .fixture = "declarations.txt"},
    {.token = "^",
     .pattern = "^(\\s*)return (\\w+);$",
     .fixture = "crlf.c",
     .replace = QStringLiteral("$1return ($2);")},
    {.token = "$", .pattern = "\\w+$"},
    {.token = "$", .pattern = "$", .fixture = "declarations.txt"},
    {.token = "$", .pattern = "\\)$", .fixture = "crlf.c"},
    {.token = "$", .pattern = "$", .fixture = "crlf.c"},
    {.token = "^", .pattern = "^", .fixture = "crlf.c"},
    {.token = "$", .pattern = "^\\s*$", .fixture = "crlf.c"},
    {.token = "$", .pattern = "\\w+$", .oneLine = true},
    {.token = "\\A", .pattern = "\\A\\w+"},
    {.token = "\\z", .pattern = "\\*/\\s*\\z", .fixture = "declarations.txt"},
    {.token = "\\Z", .pattern = "\\*/\\Z", .fixture = "declarations.txt"},
    {.token = "\\Z", .pattern = "}\\Z", .fixture = "crlf.c"},
    {.token = "\\G", .pattern = "\\G\\S", .limits = {"\\G"}},
    {.token = "\\b", .pattern = "\\b\\w{3}\\b"},
    {.token = "\\b", .pattern = "\\b\\w", .fixture = "places.json"},
    {.token = "\\B", .pattern = "e\\B"},
    {.token = "\\B", .pattern = "\\B.", .fixture = "places.json"},
    {.token = "\\B",
     .pattern = "\\B",
     .fixture = "places.json",
     .name = "\\B beside characters outside the BMP"},
    {.token = "(?!pattern)",
     .pattern = "(?!\\p{L})",
     .fixture = "places.json",
     .name = "a negative lookahead beside characters outside the BMP"},
    {.token = "$",
     .pattern = "$|\\z",
     .fixture = "places.json",
     .name = "$ beside characters outside the BMP"},
    {.token = "(?(?=pattern)then)",
     .pattern = "(?(?=\\p{Lu})\\p{Lu}\\p{Ll})",
     .fixture = "places.json",
     .caseSensitive = true},
    // Character Classes
    {.token = "[pattern]", .pattern = "[tu][cd]p"},
    {.token = "[^pattern]", .pattern = "/[^t]\\w+"},
    {.token = "[aeiou]", .pattern = "[aeiou]{2}"},
    {.token = "[^aeiou]", .pattern = "\\b[^aeiou\\W]{4,}\\b"},
    {.token = "[a-zA-Z]", .pattern = "[a-zA-Z]+-[a-zA-Z]+"},
    {.token = "[0-9]", .pattern = "[0-9]{3,}"},
    {.token = "[a-zA-Z0-9]", .pattern = "[a-zA-Z0-9]+/"},
    {.token = "[^a-zA-Z]", .pattern = "[^a-zA-Z\\s]+", .fixture = "places.json"},
    {.token = "[^0-9]", .pattern = "\\d+[^0-9]"},
    {.token = "[^a-zA-Z0-9]", .pattern = "[^a-zA-Z0-9\\s]+", .fixture = "places.json"},
    {.token = "\\Qpattern\\E", .pattern = "\\Q(0 to 9).\\E", .fixture = "declarations.txt"},
    {.token = "\\Qpattern\\E", .pattern = "[\\Q]-\\E]+", .fixture = "minified.js"},
    // POSIX Bracket Expressions
    {.token = "[:alnum:]", .pattern = "[[:alnum:]]+", .fixture = "places.json"},
    {.token = "[:alpha:]", .pattern = "[[:alpha:]]+", .fixture = "places.json"},
    {.token = "[:ascii:]", .pattern = "[[:ascii:]]+", .fixture = "places.json"},
    {.token = "[:blank:]", .pattern = "[[:blank:]]+", .fixture = "spaces.txt"},
    {.token = "[:cntrl:]", .pattern = "[[:cntrl:]]+", .fixture = "spaces.txt"},
    {.token = "[:digit:]", .pattern = "[[:digit:]]+"},
    {.token = "[:graph:]", .pattern = "[[:graph:]]+", .fixture = "places.json"},
    {.token = "[:lower:]", .pattern = "[[:lower:]]+", .fixture = "places.json", .caseSensitive = true},
    {.token = "[:lower:]", .pattern = "[[:lower:]]+", .fixture = "places.json"},
    {.token = "[:print:]", .pattern = "[[:print:]]+", .fixture = "spaces.txt"},
    {.token = "[:punct:]", .pattern = "[[:punct:]]+", .fixture = "minified.js"},
    {.token = "[:space:]", .pattern = "[[:space:]]+", .fixture = "spaces.txt"},
    {.token = "[:upper:]", .pattern = "[[:upper:]]+", .fixture = "places.json", .caseSensitive = true},
    {.token = "[:upper:]", .pattern = "[[:^upper:][:digit:]]+", .fixture = "places.json"},
    {.token = "[:word:]", .pattern = "[[:word:]]+", .fixture = "places.json"},
    {.token = "[:xdigit:]", .pattern = "[[:xdigit:]]+", .fixture = "minified.js"},
    {.token = "[:alpha:]", .pattern = "[[:^alpha:]]+", .fixture = "declarations.txt"},
    // Special Characters
    {.token = "\\s", .pattern = "\\s+#"},
    {.token = "\\s", .pattern = "\\s", .fixture = "spaces.txt"},
    {.token = "\\S", .pattern = "\\S+", .fixture = "spaces.txt"},
    {.token = "\\w", .pattern = "\\w+", .fixture = "places.json"},
    {.token = "\\W", .pattern = "\\W+", .fixture = "places.json"},
    {.token = "\\d", .pattern = "\\d+\\D"},
    {.token = "\\D", .pattern = "[\\D]{2}\\d"},
    {.token = "\\R", .pattern = "7/tcp\\R"},
    {.token = "\\R", .pattern = "\\R", .fixture = "spaces.txt"},
    {.token = "\\R", .pattern = "\\R\\R", .fixture = "crlf.c"},
    {.token = "\\h", .pattern = "/tcp\\h+#"},
    {.token = "\\h", .pattern = "\\h+", .fixture = "spaces.txt"},
    {.token = "\\H", .pattern = "\\d\\H"},
    {.token = "\\H", .pattern = "[\\H]+", .fixture = "spaces.txt"},
    {.token = "\\v", .pattern = "7/udp\\v"},
    {.token = "\\v", .pattern = "[\\v]", .fixture = "spaces.txt"},
    {.token = "\\V", .pattern = "\\V+", .fixture = "spaces.txt"},
    {.token = "\\C",
     .pattern = "\\C\\C/",
     .limits = {kOneByte, kOneByte, kOneByte, kOneByte},
     .limitShows = false},
    // Repetition
    {.token = "*", .pattern = "\\d*/"},
    {.token = "+", .pattern = "\\d+/"},
    {.token = "?", .pattern = "fsp?d?"},
    {.token = "{x}", .pattern = "\\d{3}/"},
    {.token = "{min,max}", .pattern = "\\d{2,3}/"},
    {.token = "{min,}", .pattern = "\\d{3,}"},
    {.token = "{min,}", .pattern = "\\w{,2}|y{3}", .fixture = "spaces.txt"},
    {.token = "*?", .pattern = "\\t.*?\\d"},
    {.token = "*?",
     .pattern = "\\d*?",
     .limits = {kEmptyMatch, nullptr, nullptr, kEmptyMatch},
     .name = "a lazy pattern that can match nothing"},
    {.token = "*",
     .pattern = "\\w*",
     .greedy = false,
     .limits = {kEmptyMatch, nullptr, nullptr, kEmptyMatch},
     .name = "a pattern that can match nothing with Greedy off"},
    {.token = "+?", .pattern = "\\w+?/"},
    {.token = "??", .pattern = R"(\d??/)"},
    {.token = "{x}?", .pattern = "\\d{2}?"},
    {.token = "{min,max}?", .pattern = "\\d{1,3}?/"},
    {.token = "{min,}?", .pattern = "\\d{2,}?"},
    {.token = "*+", .pattern = "\\w*+p|#", .limits = {kPossessive}},
    {.token = "++", .pattern = "\\w++p|#", .limits = {kPossessive}},
    {.token = "?+", .pattern = "\\d?+\\d/", .limits = {kPossessive}},
    {.token = "{x}+", .pattern = "\\d{2}+", .limits = {kPossessive}, .limitShows = false},
    {.token = "{min,max}+", .pattern = "\\d{1,2}+\\d/", .limits = {kPossessive}},
    {.token = "{min,}+", .pattern = "\\d{2,}+\\d/|#", .limits = {kPossessive}},
    // Invisible/Arbitrary Characters
    {.token = "\\r", .pattern = ";\\r", .fixture = "crlf.c", .sameOverCR = false},
    {.token = "\\n", .pattern = "\\n\\n", .fixture = "declarations.txt", .sameOverCR = false},
    {.token = "\\t", .pattern = "\\t+\\d"},
    {.token = "\\f", .pattern = "\\f", .fixture = "spaces.txt"},
    {.token = "\\a", .pattern = "\\a", .fixture = "spaces.txt"},
    {.token = "\\cX", .pattern = "\\cK", .fixture = "spaces.txt"},
    {.token = "\\e", .pattern = "\\e\\[\\d+m", .fixture = "spaces.txt"},
    {.token = "\\xNN", .pattern = "\\x2F\\x74"},
    {.token = "\\x{NNNN}", .pattern = "\\x{F6}|\\x{1F600}", .fixture = "places.json"},
    {.token = "\\NNN", .pattern = "\\124\\103\\120", .caseSensitive = true},
    {.token = "\\NNN", .pattern = "(\\d)\\8|\\9\\057"},
    {.token = "\\\\", .pattern = "\\\\\\\\|\\\\", .fixture = "minified.js"},
    // Groupings
    {.token = "(pattern)", .pattern = "(\\d+)/(tcp|udp)"},
    {.token = "(?:pattern)", .pattern = "(?:tcp|udp)\\s+(\\w+)"},
    {.token = "(?>pattern)", .pattern = "(?>\\w+)p|#", .limits = {kAtomic}},
    {.token = "(?|(pattern)|(pattern))",
     .pattern = "(?|(\\d+)/tcp|(\\d+)/udp)",
     .limits = {kBranchReset, nullptr, nullptr, kBranchReset}},
    {.token = "(?<name>pattern)", .pattern = "(?<port>\\d+)/(?<proto>\\w+)"},
    {.token = "(?'name'pattern)", .pattern = "(?'port'\\d+)/udp"},
    {.token = "(?P<name>pattern)", .pattern = "(?P<port>\\d+)/tcp"},
    {.token = "\\g{name}", .pattern = "(?<c>[a-z])\\g{c}"},
    {.token = "\\k<name>", .pattern = "(?<c>[a-z])\\k<c>"},
    {.token = "\\k'name'", .pattern = "(?<c>[a-z])\\k'c'"},
    {.token = "\\k{name}", .pattern = "(?<c>[a-z])\\k{c}"},
    {.token = "(?P=name)", .pattern = "(?P<c>[a-z])(?P=c)"},
    {.token = "\\g{NN}", .pattern = "([a-z])\\g{1}"},
    {.token = "\\g{-NN}", .pattern = "([a-z])\\g{-1}"},
    {.token = "\\gN", .pattern = "([a-z])\\g1"},
    {.token = "\\N", .pattern = "([a-z])\\1"},
    {.token = "\\N", .pattern = "(1)\\1\\d", .name = "a reference followed by a digit"},
    {.token = "(?#comment)", .pattern = "\\d+(?#port)/tcp"},
    // Lookarounds
    {.token = "(?=pattern)", .pattern = "\\w+(?=\\t+\\d+/udp)"},
    {.token = "(?!pattern)", .pattern = "\\d+(?!\\d|/tcp)"},
    {.token = "(?<=pattern)", .pattern = "(?<=/)\\w+"},
    {.token = "(?<!pattern)", .pattern = "(?<![\\d/])\\b\\w{3}\\b"},
    // Conditionals
    {.token = "(?(if)then)",
     .pattern = "(\\()?\\w+(?(1)\\))",
     .fixture = "declarations.txt",
     .limits = {kConditionOnGroup}},
    {.token = "(?(if)then|else)",
     .pattern = "(\\()?\\w+(?(1)\\)|;)",
     .fixture = "declarations.txt",
     .limits = {kConditionOnGroup}},
    {.token = "(?(if)then|else)",
     .pattern = "(?<p>\\()?\\w+(?(<p>)\\)|;)",
     .fixture = "declarations.txt",
     .limits = {kConditionOnGroup}},
    {.token = "(?(?=pattern)then)", .pattern = "(?(?=\\d)\\d+/)\\w+"},
    {.token = "(?(?!pattern)then)", .pattern = "\\t(?(?!\\d)\\w+)"},
    {.token = "(?(?<=pattern)then)", .pattern = "(?(?<=\\t)\\d+)/\\w+"},
    {.token = "(?(?<!pattern)then)", .pattern = "(?(?<!\\t)\\w+)/"},
    {.token = "(?(?=pattern)then|else)", .pattern = "\\t(?(?=\\d)\\d+/\\w+|\\w+)"},
    {.token = "(?(?!pattern)then|else)", .pattern = "\\t(?(?!\\d)\\w+|\\d+)"},
    {.token = "(?(?<=pattern)then|else)", .pattern = "(?(?<=\\t)\\d+|[a-z]+)/"},
    {.token = "(?(?<!pattern)then|else)", .pattern = "(?(?<!\\t)[a-z]+|\\d+)/"},
    // Unicode
    {.token = "\\X", .pattern = "\\X\\X\"", .fixture = "places.json", .limits = {"\\X"}, .limitShows = false},
    {.token = "\\pX", .pattern = "\\pL+", .fixture = "places.json"},
    {.token = "\\pX",
     .pattern = "\\pL\\D\\S{2,}?c",
     .name = "a letter case-insensitive, where Ruby takes \"st\" for one"},
    {.token = "\\PX", .pattern = "\\PL+", .fixture = "places.json"},
    {.token = "\\p{Xx}", .pattern = "\"\\p{Lu}", .fixture = "places.json"},
    {.token = "\\p{Xx}", .pattern = "[\\p{Lu}\\d]+", .fixture = "places.json"},
    {.token = "\\P{Xx}", .pattern = "\\P{Ll}+", .fixture = "places.json"},
    {.token = "\\p{^Xx}", .pattern = "\\p{^Lu}+", .fixture = "places.json"},
    {.token = "\\P{^Xx}", .pattern = "\\P{^Lu}+", .fixture = "places.json", .caseSensitive = true},
    // Miscellaneous
    {.token = "\\K", .pattern = "\\d+/\\Ktcp", .limits = {"\\K"}},
    // Modes
    {.token = "(?x)", .pattern = "(?x) \\d+ / (tcp|udp) # port and protocol"},
    {.token = "(?i)", .pattern = "(?i)TCP", .caseSensitive = true},
    {.token = "(?s)", .pattern = "(?s)/\\*.*?\\*/", .fixture = "declarations.txt"},
    {.token = "(?m)", .pattern = "(?m)^\\w+", .oneLine = true},
    {.token = "(?J)",
     .pattern = "(?J)(?<p>tcp)|(?<p>udp)",
     .limits = {"duplicate group names"},
     .readBackLimit = Ruby},
    {.token = "(?U)", .pattern = "(?U)\\t.+\\d"},
    {.token = "(?X)", .pattern = "(?X)\\d+/tcp"},
    {.token = "(?-x)", .pattern = "(?x) \\# (?-x) TCP"},
    {.token = "(?-i)", .pattern = "(?-i)TCP|tcp(?-i:mux)"},
    {.token = "(?-s)", .pattern = "/\\*(?-s).*", .fixture = "declarations.txt", .dotMatchAll = true},
    {.token = "(?-m)", .pattern = "(?-m)^\\w+|\\w+$"},
    {.token = "(?-J)", .pattern = "(?-J)(?<p>\\d+)/tcp"},
    {.token = "(?-U)", .pattern = "\\t.+(?-U)\\t.+\\d", .greedy = false},
    {.token = "(?-X)", .pattern = "(?-X)\\d+/tcp"},
    {.token = "(?i)",
     .pattern = "a(?i)B|(?-i:C)",
     .fixture = "places.json",
     .caseSensitive = true,
     .name = "case-insensitive parts beside case-sensitive ones"},
    // Mode Spans
    {.token = "(?x:pattern)", .pattern = "(?x: \\d+ / tcp )\\t"},
    {.token = "(?i:pattern)", .pattern = "(?i:TCP) port", .caseSensitive = true},
    {.token = "(?s:pattern)", .pattern = "(?s:/\\*.*?\\*/)", .fixture = "declarations.txt"},
    {.token = "(?m:pattern)", .pattern = "(?m:^\\w+)", .oneLine = true},
    {.token = "(?J:pattern)", .pattern = "(?J:(?<p>\\d+))/tcp"},
    {.token = "(?U:pattern)", .pattern = "(?U:\\t.+)\\d"},
    {.token = "(?X:pattern)", .pattern = "(?X:\\d+)/tcp"},
    {.token = "(?-x:pattern)", .pattern = "(?x) \\# (?-x: TCP)"},
    {.token = "(?-i:pattern)", .pattern = "(?-i:TCP) port"},
    {.token = "(?-s:pattern)", .pattern = "(?-s:/\\*.*)", .fixture = "declarations.txt", .dotMatchAll = true},
    {.token = "(?-m:pattern)", .pattern = "(?-m:^\\w+)"},
    {.token = "(?-J:pattern)", .pattern = "(?-J:(?<p>\\d+))/udp"},
    {.token = "(?-U:pattern)", .pattern = "(?-U:\\t.+)\\d", .greedy = false},
    {.token = "(?-X:pattern)", .pattern = "(?-X:\\d+)/udp"},
    // Directives
    {.token = "(*CR)", .pattern = "(*CR)^\\w+", .sameOverCR = false},
    {.token = "(*LF)", .pattern = "(*LF)^\\w+", .sameOverCR = false},
    {.token = "(*CRLF)", .pattern = "(*CRLF)^\\s*\\w+.$", .fixture = "crlf.c", .sameOverCR = false},
    {.token = "(*ANYCRLF)", .pattern = "(*ANYCRLF)^\\w+", .fixture = "crlf.c"},
    {.token = "(*ANY)", .pattern = "(*ANY)^\\S+$", .fixture = "spaces.txt"},
    {.token = "(*BSR_ANYCRLF)", .pattern = "(*BSR_ANYCRLF)\\R", .fixture = "spaces.txt"},
    {.token = "(*BSR_UNICODE)", .pattern = "(*BSR_UNICODE)\\R", .fixture = "spaces.txt"},
    {.token = "(*UTF8)", .pattern = "(*UTF8)\\x{F6}.", .fixture = "places.json"},
    {.token = "(*UCP)", .pattern = "(*UCP)\\b\\w+\\b", .fixture = "places.json"},
    {.token = "(*UCP)", .pattern = "(*UCP)[[:alpha:]\\d]+\\s", .fixture = "places.json"},
    {.token = "(*NO_START_OPT)", .pattern = "(*NO_START_OPT)\\d+/tcp"},
    // Verbs
    {.token = "(*ACCEPT)", .pattern = "\\d+(*ACCEPT)/tcp", .limits = {kVerbs, nullptr, nullptr, kVerbs}},
    {.token = "(*FAIL)", .pattern = "\\d+/(?:udp|tcp(*FAIL))"},
    {.token = "(*MARK:NAME)", .pattern = "(*MARK:m)\\d+/tcp"},
    {.token = "(*COMMIT)",
     .pattern = "[a-z]+(*COMMIT)\\t+\\d+/tcp",
     .limits = {kVerbs, nullptr, nullptr, kVerbs}},
    {.token = "(*PRUNE)", .pattern = "\\d+(*PRUNE)\\d/|#", .limits = {kVerbs, nullptr, nullptr, kVerbs}},
    {.token = "(*SKIP)", .pattern = "\\d+(*SKIP)\\d/|#", .limits = {kVerbs, nullptr, nullptr, kVerbs}},
    {.token = "(*THEN)", .pattern = "(?:\\d+(*THEN)\\d|\\d)/", .limits = {kVerbs, nullptr, nullptr, kVerbs}},
    {.token = "(*PRUNE:NAME)",
     .pattern = "\\d+(*PRUNE:p)\\d/|#",
     .limits = {kVerbs, nullptr, nullptr, kVerbs}},
    // Subroutines
    {.token = "(?(DEFINE)(?<name>pattern))",
     .pattern = "(?(DEFINE)(?<port>\\d+))(?&port)/tcp",
     .limits = {kCalls, nullptr, nullptr, kCalls}},
    {.token = "(?&name)", .pattern = "(?<p>\\d)(?&p)/", .limits = {kCalls, nullptr, nullptr, kCalls}},
    {.token = "(?P>name)", .pattern = "(?P<p>\\d)(?P>p)/", .limits = {kCalls, nullptr, nullptr, kCalls}},
    {.token = "\\g<name>", .pattern = "(?<p>\\d)\\g<p>/", .limits = {kCalls, nullptr, nullptr, kCalls}},
    {.token = "\\g'name'", .pattern = "(?<p>\\d)\\g'p'/", .limits = {kCalls, nullptr, nullptr, kCalls}},
    {.token = "(?NN)", .pattern = "(\\d)(?1)/", .limits = {kCalls, nullptr, nullptr, kCalls}},
    {.token = "(?-NN)", .pattern = "(\\d)(?-1)/", .limits = {kCalls, nullptr, nullptr, kCalls}},
    {.token = "\\g<NN>", .pattern = "(\\d)\\g<1>/", .limits = {kCalls, nullptr, nullptr, kCalls}},
    {.token = "\\g<-NN>", .pattern = "(\\d)\\g<-1>/", .limits = {kCalls, nullptr, nullptr, kCalls}},
    {.token = "\\g'NN'", .pattern = "(\\d)\\g'1'/", .limits = {kCalls, nullptr, nullptr, kCalls}},
    {.token = "\\g'-NN'", .pattern = "(\\d)\\g'-1'/", .limits = {kCalls, nullptr, nullptr, kCalls}},
    {.token = "(?R)", .pattern = "\\((?:[^()]|(?R))*\\)", .fixture = "minified.js", .limits = {kCalls}},
    {.token = "(?R)",
     .pattern = "(\\d)(?:(?1)|x)*+/",
     .limits = {kCalls, nullptr, nullptr, kCalls},
     .name = "a call that backtracks"},
    // Callouts
    {.token = "(?C)", .pattern = "\\d+(?C)/tcp"},
    {.token = "(?CN)", .pattern = "\\d+(?C1)/tcp"},
};

// A row for every entry of the Insert Into Replace menu and every form of the README's table.
const Row kReplaceTokenRows[] = {
    {.token = "$&", .pattern = "\\d+/tcp", .replace = QStringLiteral("[$&]")},
    {.token = "$`",
     .pattern = "remove",
     .fixture = "dpkg.log",
     .replace = QStringLiteral("<$`>"),
     .limits = {nullptr, nullptr, kAroundInPHP}},
    {.token = "$'",
     .pattern = "remove",
     .fixture = "dpkg.log",
     .replace = QStringLiteral("<$'>"),
     .limits = {nullptr, nullptr, kAroundInPHP}},
    {.token = "\\xnn", .pattern = "/", .replace = QStringLiteral("\\x41\\x5c\\x24\\x7")},
    {.token = "\\nnn", .pattern = "/", .replace = QStringLiteral("\\101\\134\\044")},
    {.token = "\\cX", .pattern = "/", .replace = QStringLiteral("\\cJ\\c@\\ca")},
    {.token = "\\\\", .pattern = "(\\d+)/", .replace = QStringLiteral("\\\\\\1\\\\$1\\\\")},
    {.token = "$1", .pattern = "^(\\w+)\\s+(\\d+)", .replace = QStringLiteral("$2:$1 $0$01")},
    // The README's table.
    {.pattern = "^(\\w+)\\s+(\\d+)", .replace = QStringLiteral("$2\\t$1 \\\\ [$&]"), .caseSensitive = true},
    {.pattern = "^(\\w+)\\s+(\\d+)",
     .replace = QStringLiteral("$2\\r$1|\\101|\\9|\\x41"),
     .caseSensitive = true},
    {.pattern = "(\\d+)/tcp", .replace = QStringLiteral("<\\9|\\101|\\x41|\\q|\\$1>"), .caseSensitive = true},
    {.pattern = "(\\d+)/(tcp)",
     .replace = QStringLiteral("\\0\\1\\2\\3\\12\\$&\\$`$9$x$ \\"),
     .limits = {nullptr, nullptr, kAroundInPHP}},
    {.pattern = "(\\d)(\\d)(\\d)(\\d)-(\\d)(\\d)-(\\d)(\\d) (\\d)(\\d):(\\d)(\\d):(\\d)(\\d)",
     .fixture = "dpkg.log",
     .replace = QStringLiteral("$13$14|\\12|$10\\10|\\13$2")},
    {.pattern = "(?<y>\\d{4})-(\\d\\d)", .fixture = "dpkg.log", .replace = QStringLiteral("$2/$1 \\2")},
    {.pattern = "(\\w+)\\t", .replace = QStringLiteral("$1\\n\\f\\e\\t\\r")},
    {.pattern = "(\\w+)\\t", .replace = QStringLiteral("$1\\n"), .lineEndType = 2, .sameOverCR = false},
    {.pattern = "\\d+", .replace = QStringLiteral("\"'#{x}@y$z\\u0041\\x{41}«$&»")},
    // \N is a group where the match took part in it or a later group, else an octal code: the
    // copies decide it match by match.
    {.pattern = "(tcp)|(udp)", .replace = QStringLiteral("[\\2\\x30|\\1|\\9|$2]")},
    {.pattern = "^[a-z]+(-[a-z]+)?", .replace = QStringLiteral("<\\1>")},
    {.pattern = "^(\\d)(\\d)(\\d)(\\d)-(\\d)(\\d)-(\\d)(\\d) (\\d)(\\d):(\\d)\\d:\\d\\d (install)?",
     .fixture = "dpkg.log",
     .replace = QStringLiteral("\\12|\\11|\\10\\1")},
    {.pattern = "(?<t>tcp)|(?<u>udp)(x)?", .replace = QStringLiteral("[\\2\\3]")},
    {.pattern = "(remove)|(upgrade)",
     .fixture = "dpkg.log",
     .replace = QStringLiteral("<\\2$`>"),
     .limits = {nullptr, nullptr, kAroundInPHP}},
};

// The script names and the general-category properties of the Unicode submenu, each as a
// property over the fixture that holds a few characters of each (and characters that several
// scripts share, which PCRE2 and Perl read as each of them for a bare name).
std::vector<Row> unicodeRows()
{
    std::vector<Row> rows;
    const QStringList scripts =
        QString::fromLatin1(M_InsertMenuTables::ScriptList()).split(QStringLiteral(", "));
    QStringList names = scripts;
    for (const QString &line :
         QString::fromLatin1(M_InsertMenuTables::PropertyList()).split(QLatin1Char('\r'))) {
        if (!line.isEmpty())
            names << line.section(QLatin1Char(' '), 0, 0);
    }
    for (const QString &name : names) {
        Row row;
        row.token = name;
        row.pattern = QStringLiteral("\\p{") + name + QStringLiteral("}+");
        row.fixture = scripts.contains(name) ? "scripts.txt" : "categories.txt";
        row.caseSensitive = true;
        // No character is a surrogate in UTF-8 text.
        row.findsSomething = name != QLatin1String("Cs");
        rows.push_back(row);
    }
    return rows;
}

const std::vector<Row> &allRows()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> all(std::begin(kPatternRows), std::end(kPatternRows));
        all.insert(all.end(), std::begin(kSearchTokenRows), std::end(kSearchTokenRows));
        all.insert(all.end(), std::begin(kReplaceTokenRows), std::end(kReplaceTokenRows));
        const std::vector<Row> unicode = unicodeRows();
        all.insert(all.end(), unicode.begin(), unicode.end());
        return all;
    }();
    return rows;
}

// The tags the insert menus insert ("{^}" marks one that goes before the whole pattern), the
// Unicode submenu's names and codes, and "$1" for the Subexpressions the replace menu lists.
QStringList insertMenuTags()
{
    QStringList tags;
    const auto add = [&tags](const char *tag) {
        if (tag)
            tags << QString::fromUtf8(tag).remove(QStringLiteral("{^}"));
    };
    for (const M_InsertMenuTables::Entry &entry : M_InsertMenuTables::SearchRoot()) {
        add(entry.tag);
        for (const M_InsertMenuTables::Row &row : entry.rows)
            add(row.tag);
    }
    for (const M_InsertMenuTables::Entry &entry : M_InsertMenuTables::ReplaceRoot())
        add(entry.tag);
    tags << QStringLiteral("$1");
    for (const Row &row : unicodeRows())
        tags << row.token;
    tags.removeDuplicates();
    return tags;
}

QString fixturePath(const char *name)
{
    // __FILE__ is absolute, or relative to the build folder, which holds the test programs.
    const QFileInfo source(QDir(QCoreApplication::applicationDirPath()), QStringLiteral(__FILE__));
    return source.dir().absoluteFilePath(QStringLiteral("data/") + QLatin1String(name));
}

QString readFixture(const char *name)
{
    QFile file(fixturePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

CopyAsCodeState stateFor(const Row &row)
{
    CopyAsCodeState s;
    s.pattern = s.patternWithoutComments = row.pattern;
    s.dotMatchAllPattern = s.dotMatchAllPatternWithoutComments =
        PatternColorizer::colorize(row.pattern)->results().dotMatchAllPattern;
    s.replacePattern = row.replace.value_or(QString());
    s.doReplace = row.replace.has_value();
    s.setOption(CopyOption::CaseSensitive, row.caseSensitive);
    s.setOption(CopyOption::DotMatchAll, row.dotMatchAll);
    s.setOption(CopyOption::Greedy, row.greedy);
    s.setOption(CopyOption::TreatTargetAsOneLine, row.oneLine);
    s.lineEndType = row.lineEndType;
    return s;
}

// The settings whose limits the window gives its engine; they live while the tests run.
std::unique_ptr<Pref_Pattwick> gPrefs;

// The window's engine, set up from the row's options as a window sets up its own.
std::unique_ptr<RegExMBS_HVN> windowEngine(const Row &row, const QString &pattern)
{
    RegExOptions options;
    options.CaseSensitive = row.caseSensitive;
    options.DotMatchAll = row.dotMatchAll;
    options.Greedy = row.greedy;
    options.TreatTargetAsOneLine = row.oneLine;
    auto engine = std::make_unique<RegExMBS_HVN>(300);
    M_RegExOptionsMenu::SetRegExMBSOptionsFromRegExOptions(*engine, options, row.lineEndType, *gPrefs);
    EXPECT_TRUE(engine->Compile(pattern))
        << pattern.toStdString() << ": " << engine->ErrorMessage().toStdString();
    return engine;
}

// What the window finds: every match's groups as character positions (null for a group that did
// not take part), the texts of the first and the last match; or the replaced text.
QJsonObject windowResult(const Row &row, const QString &pattern, const QString &text,
                         const std::optional<QString> &replace)
{
    const auto engine = windowEngine(row, pattern);
    if (replace)
        return {{"replaced", engine->ReplaceAll(text, *replace)}};
    QJsonArray matches;
    QJsonValue first, last;
    for (int rc = engine->Execute(text, 0); rc > 0; rc = engine->ExecuteNext()) {
        QJsonArray groups, texts;
        for (int g = 0; g <= engine->InfoCaptureCount(); ++g) {
            const bool set = engine->Offset(2 * g) >= 0;
            groups.append(set ? QJsonValue(QJsonArray{engine->OffsetCharacters(2 * g),
                                                      engine->OffsetCharacters(2 * g + 1)})
                              : QJsonValue());
            texts.append(set ? QJsonValue(engine->Substring(g)) : QJsonValue());
        }
        matches.append(groups);
        if (matches.size() == 1)
            first = texts;
        last = texts;
    }
    return {{"matches", matches}, {"first", first}, {"last", last}};
}

QString shortJson(const QJsonValue &value)
{
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.size() > 300 ? json.left(300) + "..." : json);
}

// Where two results part: the count, the first match that differs, or the texts.
QString difference(const QJsonObject &got, const QJsonObject &expected)
{
    if (got.contains("error"))
        return QStringLiteral("error: ") + got.value("error").toString();
    if (expected.contains("replaced"))
        return QStringLiteral("replaced text ") + shortJson(got.value("replaced")) +
               QStringLiteral(", window ") + shortJson(expected.value("replaced"));
    const QJsonArray a = got.value("matches").toArray(), b = expected.value("matches").toArray();
    QString out = QStringLiteral("%1 matches, window %2").arg(a.size()).arg(b.size());
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            return out +
                   QStringLiteral("; match %1 is %2, window %3").arg(i).arg(shortJson(a[i]), shortJson(b[i]));
    }
    for (const char *key : {"first", "last"}) {
        if (got.value(key) != expected.value(key))
            return out +
                   QStringLiteral("; %1 texts %2, window %3")
                       .arg(QLatin1String(key), shortJson(got.value(key)), shortJson(expected.value(key)));
    }
    return out;
}

// Each program reads the rows (the generated code, the source file, the mode) from a JSON file,
// runs every row's code as the language's own code, and prints one JSON result per row: the
// matches with character positions, or the replaced text, or the error.
struct Interpreter {
    const char *program;
    const char *codeItem;
    const char *suffix;
    const char *wrapper;
};

const Interpreter kInterpreters[LanguageCount] = {
    {"node", "CopyAsJavaScriptCode", ".js", R"JS('use strict';
const fs = require('fs');
const rows = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
// Characters before a UTF-16 index: the window counts a pair of surrogates once.
function positions(s) {
  let unit = 0, chars = 0;
  return (index) => {
    if (index < unit) { unit = 0; chars = 0; }
    while (unit < index) {
      const c = s.charCodeAt(unit);
      unit += c >= 0xD800 && c < 0xDC00 ? 2 : 1;
      ++chars;
    }
    return chars;
  };
}
const results = rows.map((row) => {
  const sourceText = fs.readFileSync(row.source, 'utf8');
  try {
    const run = new Function('sourceText', "'use strict';\n" + row.code +
      "\nreturn [rx, typeof replacedText === 'undefined' ? null : replacedText];");
    const [rx, replaced] = run(sourceText);
    if (row.replace) return {replaced};
    const at = positions(sourceText);
    const matches = [], texts = [];
    // The snippet's own expression; "d" only adds the groups' positions.
    for (const m of sourceText.matchAll(new RegExp(rx.source, rx.flags + 'd'))) {
      matches.push(m.indices.map((g) => g === undefined ? null : [at(g[0]), at(g[1])]));
      texts.push(Array.from(m, (g) => g === undefined ? null : g));
    }
    return {matches, first: texts.length ? texts[0] : null, last: texts.length ? texts[texts.length - 1] : null};
  } catch (e) {
    return {error: String(e)};
  }
});
process.stdout.write(JSON.stringify(results));
)JS"},
    {"perl", "CopyAsPerlCode", ".pl", R"PL(use strict;
use warnings;
use utf8;
use open qw(:std :encoding(UTF-8));
use JSON::PP;
sub slurp { open(my $f, '<', $_[0]) or die "$_[0]: $!"; local $/; return scalar <$f>; }
my $json = JSON::PP->new;
my @results;
for my $row (@{$json->decode(slurp($ARGV[0]))}) {
    my $source = slurp($row->{source});
    local $_ = $source;
    if ($row->{replace}) {
        push @results, eval($row->{code} . '; 1') ? {replaced => $_} : {error => "$@"};
        next;
    }
    my (@matches, @texts);
    my $ok = eval('while (' . $row->{code} . ') {
        push @matches, [map { defined $-[$_] ? [$-[$_], $+[$_]] : undef } 0 .. $#+];
        push @texts, [map { defined $-[$_] ? substr($source, $-[$_], $+[$_] - $-[$_]) : undef } 0 .. $#+];
    } 1');
    push @results, $ok ? {matches => \@matches, first => $texts[0], last => $texts[-1]} : {error => "$@"};
}
print $json->encode(\@results);
)PL"},
    {"php", "CopyAsPHPCode", ".php", R"PHP(<?php
namespace Probe;
// The snippet's call, given flags that add the positions of every group.
function preg_match_all($pattern, $subject, &$matches)
{
    return \preg_match_all($pattern, $subject, $matches, PREG_SET_ORDER | PREG_OFFSET_CAPTURE | PREG_UNMATCHED_AS_NULL);
}
function characters($text, $bytes)
{
    return $bytes - \preg_match_all('/[\x80-\xBF]/', substr($text, 0, $bytes));
}
set_error_handler(function ($number, $message) { throw new \ErrorException($message); });
$results = [];
foreach (json_decode(file_get_contents($argv[1]), true) as $row) {
    $sourceText = file_get_contents($row['source']);
    $limit = -1;
    $count = 0;
    $rxMatches = null;
    try {
        $value = eval('namespace Probe; return ' . $row['code']);
        if ($value === false || $value === null)
            throw new \Exception(preg_last_error_msg());
        if ($row['replace']) {
            $results[] = ['replaced' => $value];
            continue;
        }
        $matches = [];
        $texts = [];
        foreach ($rxMatches as $set) {
            $groups = array_values(array_filter($set, 'is_int', ARRAY_FILTER_USE_KEY));
            $matches[] = array_map(fn($g) => $g[0] === null ? null
                : [characters($sourceText, $g[1]), characters($sourceText, $g[1] + strlen($g[0]))], $groups);
            $texts[] = array_map(fn($g) => $g[0], $groups);
        }
        $results[] = ['matches' => $matches, 'first' => $texts[0] ?? null, 'last' => $texts ? end($texts) : null];
    } catch (\Throwable $e) {
        $results[] = ['error' => $e->getMessage()];
    }
}
echo json_encode($results, JSON_UNESCAPED_UNICODE | JSON_INVALID_UTF8_SUBSTITUTE);
)PHP"},
    {"ruby", "CopyAsRubyCode", ".rb", R"RB(require 'json'
rows = JSON.parse(File.read(ARGV[0], encoding: 'UTF-8'))
results = rows.map do |row|
  sourceText = File.read(row['source'], encoding: 'UTF-8')
  begin
    if row['replace']
      eval(row['code'])
      next { 'replaced' => sourceText }
    end
    rx = eval(row['code'])
    matches = []
    texts = []
    sourceText.scan(rx) do
      m = Regexp.last_match
      matches << (0...m.size).map { |g| m.begin(g) ? [m.begin(g), m.end(g)] : nil }
      texts << (0...m.size).map { |g| m[g] }
    end
    { 'matches' => matches, 'first' => texts.first, 'last' => texts.last }
  rescue SyntaxError, StandardError => e
    { 'error' => e.message }
  end
end
print JSON.generate(results)
)RB"},
};

const char *const kLanguageNames[LanguageCount] = {"JavaScript", "Perl", "PHP", "Ruby"};

// Starts the language's program over the rows (each with its code, source file and mode); none
// when the interpreter is missing, which fails the test: the install step puts it there.
std::unique_ptr<QProcess> startRows(Language language, const QJsonArray &rows, const QTemporaryDir &dir)
{
    const Interpreter &interpreter = kInterpreters[language];
    const QString program = QStandardPaths::findExecutable(QLatin1String(interpreter.program));
    if (program.isEmpty()) {
        ADD_FAILURE() << interpreter.program << " is not installed; scripts/packages.txt lists it";
        return nullptr;
    }
    const QString base = dir.filePath(QLatin1String(interpreter.program));
    QFile rowsFile(base + QStringLiteral(".json")), script(base + QLatin1String(interpreter.suffix));
    if (!rowsFile.open(QIODevice::WriteOnly) || !script.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << base.toStdString();
        return nullptr;
    }
    rowsFile.write(QJsonDocument(rows).toJson());
    script.write(interpreter.wrapper);
    rowsFile.close();
    script.close();
    auto process = std::make_unique<QProcess>();
    process->start(program, {script.fileName(), rowsFile.fileName()});
    return process;
}

// The program's results, one per row; empty after a failure, which it reports.
QJsonArray finishRows(Language language, QProcess *process, qsizetype rowCount)
{
    if (!process)
        return {};
    const char *name = kLanguageNames[language];
    if (!process->waitForFinished(120000)) {
        ADD_FAILURE() << name << " did not finish";
        process->kill();
        process->waitForFinished();
        return {};
    }
    const QByteArray errors = process->readAllStandardError();
    const QJsonArray results = QJsonDocument::fromJson(process->readAllStandardOutput()).array();
    if (process->exitCode() != 0 || results.size() != rowCount) {
        ADD_FAILURE() << name << " exited with " << process->exitCode() << ", " << results.size() << " of "
                      << rowCount << " results: " << errors.toStdString();
        return {};
    }
    return results;
}

class CopyAsCodeInterpreters : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gPrefs = std::make_unique<Pref_Pattwick>(QStringLiteral("Interpreter Test Preferences"));
    }
    static void TearDownTestSuite() { gPrefs.reset(); }
};

} // namespace

// Every entry the insert menus offer has a row, so a token added to a menu cannot be missed.
TEST_F(CopyAsCodeInterpreters, EveryInsertMenuTokenHasARow)
{
    QStringList covered;
    for (const Row &row : allRows())
        covered << row.token;
    QStringList missing;
    for (const QString &tag : insertMenuTags()) {
        if (!covered.contains(tag))
            missing << tag;
    }
    EXPECT_TRUE(missing.isEmpty()) << "no row for: " << missing.join(QStringLiteral("  ")).toStdString();
}

// The text the window searches: a file with CR LF line ends is in the window with a CR for each
// pair (the window's own line ends); a file with LF line ends as it is, since the window's CR
// line ends find the same there (which the rows check).
QString windowText(const QString &file)
{
    return file.contains(QStringLiteral("\r\n")) ? M_TextUtils::ReplaceLineEndings(file, QStringLiteral("\r"))
                                                 : file;
}

// A language's result over a file with CR LF line ends as the window counts it: positions without
// the LF of each pair, texts with a CR for each pair.
QJsonObject asInTheWindow(const QJsonObject &result, const QString &file)
{
    if (!file.contains(QStringLiteral("\r\n")) || result.contains("error"))
        return result;
    const QList<uint> c = file.toUcs4();
    std::vector<int> position(size_t(c.size()) + 1, 0);
    for (qsizetype i = 0; i < c.size(); ++i)
        position[size_t(i) + 1] = position[size_t(i)] + (c[i] == '\n' && i > 0 && c[i - 1] == '\r' ? 0 : 1);
    const auto text = [](const QJsonValue &v) {
        return v.isString() ? QJsonValue(v.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\r")))
                            : v;
    };
    const auto texts = [&text](const QJsonValue &v) {
        if (!v.isArray())
            return v;
        QJsonArray out;
        for (const QJsonValue &t : v.toArray())
            out.append(text(t));
        return QJsonValue(out);
    };
    QJsonObject out = result;
    if (result.contains("replaced")) {
        out["replaced"] = text(result.value("replaced"));
        return out;
    }
    QJsonArray matches;
    for (const QJsonValue &match : result.value("matches").toArray()) {
        QJsonArray groups;
        for (const QJsonValue &g : match.toArray()) {
            if (!g.isArray()) {
                groups.append(g);
                continue;
            }
            const QJsonArray span = g.toArray();
            groups.append(QJsonArray{position[size_t(span[0].toInt())], position[size_t(span[1].toInt())]});
        }
        matches.append(groups);
    }
    out["matches"] = matches;
    out["first"] = texts(result.value("first"));
    out["last"] = texts(result.value("last"));
    return out;
}

// What the window finds in its text; and over its own CR line ends where the file has LF ones,
// the same.
std::vector<QJsonObject> windowResults()
{
    std::vector<QJsonObject> expected;
    for (const Row &row : allRows()) {
        const QString file = readFixture(row.fixture);
        const QString text = row.sameOverCR ? windowText(file) : file;
        expected.push_back(windowResult(row, row.pattern, text, row.replace));
        const QJsonObject found = windowResult(row, row.pattern, text, std::nullopt);
        EXPECT_TRUE(!row.findsSomething || !found.value("matches").toArray().isEmpty())
            << row.title() << ": a row that finds nothing shows nothing";
        if (!row.sameOverCR || text.contains(QLatin1Char('\r')))
            continue;
        const QString overCR = M_TextUtils::ReplaceLineEndings(text, QStringLiteral("\r"));
        const QJsonObject foundOverCR = windowResult(row, row.pattern, overCR, std::nullopt);
        EXPECT_EQ(foundOverCR.value("matches"), found.value("matches")) << row.title();
        if (row.replace) {
            const QString replaced =
                windowResult(row, row.pattern, overCR, row.replace).value("replaced").toString();
            EXPECT_EQ(QString(replaced).replace('\r', '\n'), expected.back().value("replaced").toString())
                << row.title();
        }
    }
    return expected;
}

TEST_F(CopyAsCodeInterpreters, CopiedCodeFindsWhatTheWindowFinds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<Row> &rows = allRows();
    const std::vector<QJsonObject> expected = windowResults();

    // One run per language, all four at once.
    std::array<std::unique_ptr<QProcess>, LanguageCount> processes;
    for (int l = 0; l < LanguageCount; ++l) {
        QJsonArray input;
        for (const Row &row : rows) {
            const std::optional<QString> code =
                M_CopyAsCode::TextFor(QLatin1String(kInterpreters[l].codeItem), stateFor(row));
            input.append(QJsonObject{{"code", code.value_or(QString())},
                                     {"source", fixturePath(row.fixture)},
                                     {"replace", row.replace.has_value()}});
        }
        processes[size_t(l)] = startRows(Language(l), input, dir);
    }
    for (int l = 0; l < LanguageCount; ++l) {
        const char *language = kLanguageNames[l];
        const QJsonArray results =
            finishRows(Language(l), processes[size_t(l)].get(), qsizetype(rows.size()));
        for (size_t r = 0; r < size_t(results.size()); ++r) {
            const Row &row = rows[r];
            const QJsonObject result = results[qsizetype(r)].toObject();
            const QJsonObject got = row.sameOverCR ? asInTheWindow(result, readFixture(row.fixture)) : result;
            const CopyAsCodeState state = stateFor(row);
            const QLatin1String item(kInterpreters[l].codeItem);
            const QString code = *M_CopyAsCode::TextFor(item, state);
            const QStringList told = M_CopyAsCode::LimitsFor(item, state);
            if (const char *limit = row.limits[size_t(l)]) {
                // The copy tells the user, in the code and when it copies.
                EXPECT_TRUE(told.join(QLatin1Char(' ')).contains(QLatin1String(limit)))
                    << language << ", " << row.title() << ": not told of " << limit << "; told "
                    << told.join(QStringLiteral(" | ")).toStdString();
                EXPECT_TRUE(code.contains(QStringLiteral("Not as in the window: "))) << code.toStdString();
                // The limit still shows; once it no longer does, the row loses it.
                if (row.limitShows) {
                    EXPECT_NE(got, expected[r])
                        << language << ", " << row.title() << " agrees despite: " << limit;
                }
                continue;
            }
            EXPECT_TRUE(told.isEmpty()) << language << ", " << row.title() << ": told "
                                        << told.join(QStringLiteral(" | ")).toStdString();
            EXPECT_FALSE(got.contains("error")) << language << ", " << row.title() << ": "
                                                << got.value("error").toString().toStdString() << "\n"
                                                << code.toStdString();
            EXPECT_EQ(got, expected[r]) << language << ", " << row.title() << ": "
                                        << difference(got, expected[r]).toStdString() << "\n"
                                        << code.toStdString();
        }
    }
}

// String literals as they stand in minified code, read by Paste Pattern From JavaScript, find in
// the window what node's RegExp of the same string finds (case sensitive, one line, as the
// flags "gu" have it).
TEST_F(CopyAsCodeInterpreters, PastedJavaScriptFindsWhatNodeFinds)
{
    const QString code = readFixture("minified.js");
    const QStringList literals = {
        QStringLiteral(R"-("[^\0-\\x7f]")-"),       QStringLiteral(R"-("[\\x20\\t\\r\\n\\f]")-"),
        QStringLiteral(R"-("\"quoted\" text")-"),   QStringLiteral(R"-("\u00e9t\u00e9")-"),
        QStringLiteral(R"-("\ud83d\ude00")-"),      QStringLiteral(R"-("\\/")-"),
        QStringLiteral(R"-("a\u{1F600}b\u00F6")-"), QStringLiteral(R"-("\x41\b\v\0")-"),
    };
    const Row options{.fixture = "minified.js", .caseSensitive = true, .oneLine = true};
    QJsonArray rows;
    for (const QString &literal : literals) {
        EXPECT_TRUE(code.contains(literal)) << literal.toStdString() << " is not in the fixture";
        for (const char *fixture : {"places.json", "minified.js"})
            rows.append(QJsonObject{{"code", "var rx = new RegExp(" + literal + ", \"gu\") ;"},
                                    {"source", fixturePath(fixture)},
                                    {"replace", false}});
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto process = startRows(JavaScript, rows, dir);
    const QJsonArray results = finishRows(JavaScript, process.get(), rows.size());
    for (qsizetype r = 0; r < results.size(); ++r) {
        const QString literal = literals[r / 2];
        const QJsonObject row = rows[r].toObject();
        const QString pasted = M_PasteFromCode::FromJavaScript(literal);
        QFile source(row.value("source").toString());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QJsonObject expected =
            windowResult(options, pasted, QString::fromUtf8(source.readAll()), std::nullopt);
        const QJsonObject got = results[r].toObject();
        EXPECT_EQ(got, expected) << literal.toStdString() << " pasted as " << pasted.toStdString() << ": "
                                 << difference(got, expected).toStdString();
    }
}

// Copy Pattern As, then Paste Pattern From for the same language, in the field it was copied
// from: the pattern comes back, or one that finds the same (replaces alike) in the window.
TEST_F(CopyAsCodeInterpreters, PasteFromGivesThePatternBack)
{
    using Reader = std::function<std::optional<QString>(const QString &)>;
    const auto plain = [](QString (*read)(const QString &)) {
        return Reader([read](const QString &text) { return std::optional<QString>(read(text)); });
    };
    struct Target {
        const char *name;
        const char *searchItem, *replaceItem;
        Reader searchReader, replaceReader;
        // The language whose limits keep the pattern from coming back, or none.
        std::optional<Language> language;
    };
    const Target targets[] = {
        {"JavaScript", "CopyAsJavaScriptSearchPattern", "CopyAsJavaScriptReplacePattern",
         plain(M_PasteFromCode::FromJavaScript), plain(M_PasteFromCode::FromJavaScript), JavaScript},
        {"Objective-C", "CopyAsObjectiveCSearchPattern", "CopyAsObjectiveCReplacePattern",
         plain(M_PasteFromCode::FromObjectiveC), plain(M_PasteFromCode::FromObjectiveC), std::nullopt},
        {"PHP", "CopyAsPHPSearchPattern", "CopyAsPHPReplacePattern", plain(M_PasteFromCode::FromPHPSearch),
         plain(M_PasteFromCode::FromPHP), PHP},
        {"Ruby", "CopyAsRubySearchPattern", "CopyAsRubyReplacePattern",
         plain(M_PasteFromCode::FromRubySearch), plain(M_PasteFromCode::FromRubyReplace), Ruby},
        {"Xojo", "CopyAsXojoSearchPattern", "CopyAsXojoReplacePattern", M_PasteFromCode::FromXojo,
         M_PasteFromCode::FromXojo, std::nullopt},
    };
    for (const Row &row : allRows()) {
        const QString text = row.sameOverCR ? windowText(readFixture(row.fixture)) : readFixture(row.fixture);
        const CopyAsCodeState state = stateFor(row);
        const QJsonObject found = windowResult(row, row.pattern, text, std::nullopt);
        for (const Target &target : targets) {
            if (target.language &&
                (row.limits[size_t(*target.language)] || row.readBackLimit == *target.language))
                continue;
            const QString copied = *M_CopyAsCode::TextFor(QLatin1String(target.searchItem), state);
            const std::optional<QString> pasted = target.searchReader(copied);
            ASSERT_TRUE(pasted) << target.name << ", " << row.title() << ": " << copied.toStdString();
            if (*pasted != row.pattern) {
                // JavaScript and Ruby get the ungreedy mode as lazy quantifiers; JavaScript's
                // case-insensitivity is its flag's.
                Row readBack = row;
                if (target.language == JavaScript || target.language == Ruby)
                    readBack.greedy = true;
                if (target.language == JavaScript)
                    readBack.caseSensitive = !M_PatternTranslation::Translate(
                                                  row.pattern, M_PatternTranslation::Language::JavaScript,
                                                  M_CodeLiterals::TranslationModes(state))
                                                  .caseInsensitiveFlag;
                EXPECT_EQ(windowResult(readBack, *pasted, text, std::nullopt), found)
                    << target.name << ", " << row.title() << ": " << copied.toStdString() << " reads back as "
                    << pasted->toStdString();
            }
            // The readers read a literal's string escapes, not the language's replacement
            // notation: the replacements of the plain rows come back.
            if (!row.replace || !row.name)
                continue;
            const QString copiedReplace = *M_CopyAsCode::TextFor(QLatin1String(target.replaceItem), state);
            const std::optional<QString> pastedReplace = target.replaceReader(copiedReplace);
            ASSERT_TRUE(pastedReplace)
                << target.name << ", " << row.title() << ": " << copiedReplace.toStdString();
            const QJsonObject replaced = windowResult(row, row.pattern, text, *pastedReplace);
            const QJsonObject expected = windowResult(row, row.pattern, text, row.replace);
            if (target.name == QLatin1String("Ruby") && row.rubyReadBackLimit) {
                EXPECT_NE(replaced, expected) << row.title() << " agrees despite: " << row.rubyReadBackLimit;
            } else {
                EXPECT_EQ(replaced, expected)
                    << target.name << ", " << row.title() << ": " << copiedReplace.toStdString()
                    << " reads back as " << pastedReplace->toStdString();
            }
        }
    }
}
