#include "menus/M_InsertMenuTables.h"

namespace M_InsertMenuTables
{

namespace
{

using Kind = Entry::Kind;

constexpr Row Separator()
{
    return {"-"};
}

constexpr Row Note(const char *caption)
{
    return {caption, nullptr, false};
}

// Captions and tags are raw literals, so every backslash is one character of the text.

// Wildcards
constexpr Row kWildcards[] = {
    {R"(. [ any character ])", R"(.)"},
    Separator(),
    {R"(.* [ any character zero or more times ])", R"(.*)"},
    {R"(.+ [ any character one or more times ])", R"(.+)"},
    {R"(.? [ optional character ])", R"(.?)"},
    Separator(),
    {R"(.*? [ any character zero or more times, toggle greedy ])", R"(.*?)"},
    {R"(.+? [ any character one or more times, toggle greedy ])", R"(.+?)"},
    {R"(.?? [ optional character, toggle greedy ])", R"(.??)"},
    Separator(),
    {R"(.*+ [ any character zero or more times, possessive ])", R"(.*+)"},
    {R"(.++ [ any character one or more times, possessive ])", R"(.++)"},
    {R"(.?+ [ optional character, possessive ])", R"(.?+)"},
};

// Anchors/Positional Assertions
constexpr Row kAnchorsPositionalAssertions[] = {
    {R"(^ [ beginning of line ])", R"(^)"},
    {R"($ [ end of line])", R"($)"},
    {R"(\A [ beginning of document ])", R"(\A)"},
    {R"(\z [ end of document ])", R"(\z)"},
    {R"(\Z [ end of document, but before trailing return at end of document ])", R"(\Z)"},
    {R"(\G [ end of previous match ])", R"(\G)"},
    Separator(),
    {R"(\b [ word boundary ])", R"(\b)"},
    {R"(\B [ not a word boundary ])", R"(\B)"},
};

// Character Classes
constexpr Row kCharacterClasses[] = {
    {R"([abc] [ any character in set ])", R"([pattern])"},
    {R"([^abc] [ not a character in set ])", R"([^pattern])"},
    {R"([aeiou] [ any vowel ])", R"([aeiou])"},
    {R"([^aeiou] [ any consonant ])", R"([^aeiou])"},
    {R"([a-zA-Z] [ any letter ])", R"([a-zA-Z])"},
    {R"([0-9] [ any numeral ])", R"([0-9])"},
    {R"([a-zA-Z0-9] [ any letter or numeral ])", R"([a-zA-Z0-9])"},
    {R"([^a-zA-Z] [ not a letter ])", R"([^a-zA-Z])"},
    {R"([^0-9] [ not a numeral ])", R"([^0-9])"},
    {R"([^a-zA-Z0-9] [ not a letter or numeral ])", R"([^a-zA-Z0-9])"},
    {R"(\Q pattern \E [ literal characters ])", R"(\Qpattern\E)"},
};

// POSIX Bracket Expressions
constexpr Row kPosixBracketExpressions[] = {
    {R"([:alnum:] [ Alphanumeric characters ])", R"([:alnum:])"},
    {R"([:alpha:] [ Alphabetic characters ])", R"([:alpha:])"},
    {R"([:ascii:] [ ASCII characters ])", R"([:ascii:])"},
    {R"([:blank:] [ Space and tab ])", R"([:blank:])"},
    {R"([:cntrl:] [ Control characters ])", R"([:cntrl:])"},
    {R"([:digit:] [ Digits ])", R"([:digit:])"},
    {R"([:graph:] [ Visible characters ])", R"([:graph:])"},
    {R"([:lower:] [ Lowercase characters ])", R"([:lower:])"},
    {R"([:print:] [ Visible characters and spaces ])", R"([:print:])"},
    {R"([:punct:] [ Punctuation ])", R"([:punct:])"},
    {R"([:space:] [ Whitespace characters incl. line breaks ])", R"([:space:])"},
    {R"([:upper:] [ Uppercase characters ])", R"([:upper:])"},
    {R"([:word:] [ Word characters ])", R"([:word:])"},
    {R"([:xdigit:] [ Hexadecimal numerals ])", R"([:xdigit:])"},
};

// Special Characters
constexpr Row kSpecialCharacters[] = {
    {R"(\s [ whitespace ])", R"(\s)"},
    {R"(\S [ not whitespace ])", R"(\S)"},
    {R"(\w [ word character, same as [0-9a-zA-Z_] and some 8-bit characters ])", R"(\w)"},
    {R"(\W [ not a word character ])", R"(\W)"},
    {R"(\d [ digit ])", R"(\d)"},
    {R"(\D [ not a digit ])", R"(\D)"},
    {R"(\R [ a newline sequence ])", R"(\R)"},
    {R"(\h [ horizontal whitespace ])", R"(\h)"},
    {R"(\H [ not a horizontal whitespace ])", R"(\H)"},
    {R"(\v [ veritcal whitespace ])", R"(\v)"},
    {R"(\V [ not a vertical whitespace ])", R"(\V)"},
    {R"(\C [ one byte (avoid this) ])", R"(\C)"},
};

// Repetition
constexpr Row kRepetition[] = {
    {R"(* [ zero or more ])", R"(*)"},
    {R"(+ [ one or more ])", R"(+)"},
    {R"(? [ zero or one (optional) ])", R"(?)"},
    Separator(),
    {R"({x} [ repeat x times ])", R"({x})"},
    {R"({min,max} [ repeat from min to max times ])", R"({min,max})"},
    {R"({min,} [ repeat at least min times ])", R"({min,})"},
    Separator(),
    {R"(*? [ zero or more, toggle greedy ])", R"(*?)"},
    {R"(+? [ one or more, toggle greedy ])", R"(+?)"},
    {R"(?? [ zero or one (optional), toggle greedy ])", R"(??)"},
    Separator(),
    {R"({x}? [ repeat x times, toggle greedy ])", R"({x}?)"},
    {R"({min,max}? [ repeat from min to max times, toggle greedy ])", R"({min,max}?)"},
    {R"({min,}? [ repeat at least min times, toggle greedy ])", R"({min,}?)"},
    Separator(),
    {R"(*+ [ zero or more, possessive ])", R"(*+)"},
    {R"(++ [ one or more, possessive ])", R"(++)"},
    {R"(?+ [ zero or one (optional), possessive ])", R"(?+)"},
    Separator(),
    {R"({x}+ [ repeat x times, possessive ])", R"({x}+)"},
    {R"({min,max}+ [ repeat from min to max times, possessive ])", R"({min,max}+)"},
    {R"({min,}+ [ repeat at least min times, possessive ])", R"({min,}+)"},
};

// Invisible/Arbitrary Characters
constexpr Row kInvisibleArbitraryCharacters[] = {
    {R"(\r [ return ])", R"(\r)"},
    {R"(\n [ linefeed ])", R"(\n)"},
    {R"(\t [ tab ])", R"(\t)"},
    {R"(\f [ page break/form feed ])", R"(\f)"},
    {R"(\a [ alarm ])", R"(\a)"},
    {R"(\cX [ control character X ])", R"(\cX)"},
    {R"(\e [ escape (hex 1B) ])", R"(\e)"},
    Separator(),
    {R"(\xNN [ hex code NN ])", R"(\xNN)"},
    {R"(\x{NNNN} [ hex code NNNN (any number of N's) ])", R"(\x{NNNN})"},
    {R"(\NNN [ octal code NNN ])", R"(\NNN)"},
    {R"(\\ [ backslash ])", R"(\\)"},
};

// Groupings
constexpr Row kGroupings[] = {
    {R"((pattern) [ capturing group ])", R"((pattern))"},
    {R"((?:pattern) [ non-capturing group ])", R"((?:pattern))"},
    {R"((?>pattern) [ atomic, non-capturing group ])", R"((?>pattern))"},
    {R"((?|(pattern)|(pattern)|...) [ non-capturing group, use same index for embedded groups ])",
     R"((?|(pattern)|(pattern)))"},
    {R"((?<name>pattern) [ named group (Perl) ])", R"((?<name>pattern))"},
    {R"((?'name'pattern) [ named group (Perl) ])", R"((?'name'pattern))"},
    {R"((?P<name>pattern) [ named group (Python) ])", R"((?P<name>pattern))"},
    Separator(),
    {R"(\g{name} [ reference a named group (Perl) ])", R"(\g{name})"},
    {R"(\k<name> [ reference a named group (Perl) ])", R"(\k<name>)"},
    {R"(\k'name' [ reference a named group (Perl) ])", R"(\k'name')"},
    {R"(\k{name} [ reference a named group (.NET) ])", R"(\k{name})"},
    {R"((?P=name) [ reference a named group (Python) ])", R"((?P=name))"},
    Separator(),
    {R"(\g{NN} [ reference a group by absolute index ])", R"(\g{NN})"},
    {R"(\g{-NN} [ reference a group by relative index (+ works too) ])", R"(\g{-NN})"},
    {R"(\gN [ reference a group by absolute index ])", R"(\gN)"},
    {R"(\N [ reference a group by absolute index (potentially ambiguous, avoid) ])", R"(\N)"},
    Separator(),
    {R"((?#comment) [ comment ])", R"((?#comment))"},
};

// Lookarounds
constexpr Row kLookarounds[] = {
    {R"((?=pattern) [ positive lookahead ])", R"((?=pattern))"},
    {R"((?!pattern) [ negative lookahead ])", R"((?!pattern))"},
    {R"((?<=pattern) [ positive lookbehind ])", R"((?<=pattern))"},
    {R"((?<!pattern) [ negative lookbehind ])", R"((?<!pattern))"},
};

// Conditionals
constexpr Row kConditionals[] = {
    {R"((?(if_group_number_or_name)then) [ if/then statement ])", R"((?(if)then))"},
    {R"((?(if_group_number_or_name)then|else) [ if/then/else statement ])", R"((?(if)then|else))"},
    Separator(),
    {R"((?(?=pattern)then) [ if/then statement with positive lookahead ])", R"((?(?=pattern)then))"},
    {R"((?(?!pattern)then) [ if/then statement with negative lookahead ])", R"((?(?!pattern)then))"},
    {R"((?(?<=pattern)then) [ if/then statement with positive lookbehind ])", R"((?(?<=pattern)then))"},
    {R"((?(?<!pattern)then) [ if/then statement with negative lookbehind ])", R"((?(?<!pattern)then))"},
    Separator(),
    {R"((?(?=pattern)then|else) [ if/then/else statement with positive lookahead ])",
     R"((?(?=pattern)then|else))"},
    {R"((?(?!pattern)then|else) [ if/then/else statement with negative lookahead ])",
     R"((?(?!pattern)then|else))"},
    {R"((?(?<=pattern)then|else) [ if/then/else statement with positive lookbehind ])",
     R"((?(?<=pattern)then|else))"},
    {R"((?(?<!pattern)then|else) [ if/then/else statement with negative lookbehind ])",
     R"((?(?<!pattern)then|else))"},
};

// Unicode
constexpr Row kUnicode[] = {
    {R"(\X [ any grapheme including newline ])", R"(\X)"},
    Separator(),
    {R"(\pX [ a character with the property X ])", R"(\pX)"},
    {R"(\PX [ a character without the property X ])", R"(\PX)"},
    Separator(),
    {R"(\p{Xx} [ a character with the property Xx ])", R"(\p{Xx})"},
    {R"(\P{Xx} [ a character without the property Xx ])", R"(\P{Xx})"},
    Separator(),
    {R"(\p{^Xx} [ same as \P{Xx} ])", R"(\p{^Xx})"},
    {R"(\P{^Xx} [ same as \p{Xx} ])", R"(\P{^Xx})"},
    Separator(),
    Note(R"(See menu below for script and property names)"),
};

// Miscellaneous
constexpr Row kMiscellaneous[] = {
    {R"(\K [ restart start of match ])", R"(\K)"},
};

// Modes
constexpr Row kModes[] = {
    {R"((?x) [ free spacing ])", R"((?x))"},
    {R"((?i) [ case insensitive ])", R"((?i))"},
    {R"((?s) [ dot matches newline ])", R"((?s))"},
    {R"((?m) [ treat target as multiple lines ])", R"((?m))"},
    {R"((?J) [ allow duplicate group names ])", R"((?J))"},
    {R"((?U) [ lazy (Ungreedy) ])", R"((?U))"},
    {R"((?X) [ character following a \ must have special meaning ])", R"((?X))"},
    Separator(),
    {R"((?-x) [ turn off free spacing ])", R"((?-x))"},
    {R"((?-i) [ case sensitive ])", R"((?-i))"},
    {R"((?-s) [ dot does not match newline ])", R"((?-s))"},
    {R"((?-m) [ treat target as one line ])", R"((?-m))"},
    {R"((?-J) [ do not allow duplicate group names ])", R"((?-J))"},
    {R"((?-U) [ greedy ])", R"((?-U))"},
    {R"((?-X) [ character following a \ will be treated as literal if otherwise unknown ])", R"((?-X))"},
    Separator(),
    Note(R"(Modes can be combined, as in (?xm-i)pattern(?i-xm))"),
};

// Mode Spans
constexpr Row kModeSpans[] = {
    {R"((?x:pattern) [ free spacing ])", R"((?x:pattern))"},
    {R"((?i:pattern) [ case insensitive ])", R"((?i:pattern))"},
    {R"((?s:pattern) [ dot matches newline ])", R"((?s:pattern))"},
    {R"((?m:pattern) [ treat target as multiple lines ])", R"((?m:pattern))"},
    {R"((?J:pattern) [ allow duplicate group names ])", R"((?J:pattern))"},
    {R"((?U:pattern) [ lazy (Ungreedy) ])", R"((?U:pattern))"},
    {R"((?X:pattern) [ character following a \ must have special meaning ])", R"((?X:pattern))"},
    Separator(),
    {R"((?-x:pattern) [ turn off free spacing ])", R"((?-x:pattern))"},
    {R"((?-i:pattern) [ case sensitive ])", R"((?-i:pattern))"},
    {R"((?-s:pattern) [ dot does not match newline ])", R"((?-s:pattern))"},
    {R"((?-m:pattern) [ treat target as one line ])", R"((?-m:pattern))"},
    {R"((?-J:pattern) [ do not allow duplicate group names ])", R"((?-J:pattern))"},
    {R"((?-U:pattern) [ greedy ])", R"((?-U:pattern))"},
    {R"((?-X:pattern) [ character following a \ will be treated as literal if otherwise unknown ])",
     R"((?-X:pattern))"},
    Separator(),
    Note(R"(Modes can be combined, as in (?xm-i:pattern))"),
};

// Directives
constexpr Row kDirectives[] = {
    {R"((*CR) [ newlines are carriage returns ])", R"({^}(*CR))"},
    {R"((*LF) [ newlines are linefeeds ])", R"({^}(*LF))"},
    {R"((*CRLF) [ newlines are cr+lf ])", R"({^}(*CRLF))"},
    {R"((*ANYCRLF) [ newlines are any of the above ])", R"({^}(*ANYCRLF))"},
    {R"((*ANY) [ all Unicode newline sequences ])", R"({^}(*ANY))"},
    Separator(),
    {R"((*BSR_ANYCRLF) [ \R are cr, lf, or cr+lf only ])", R"({^}(*BSR_ANYCRLF))"},
    {R"((*BSR_UNICODE) [ \R are any Unicode newline ) ])", R"({^}(*BSR_UNICODE))"},
    Separator(),
    {R"((*UTF8) [ PCRE_UTF8 option ])", R"({^}(*UTF8))"},
    {R"((*UCP) [ PCRE_UCP option ])", R"({^}(*UCP))"},
    {R"((*NO_START_OPT) [ PCRE_NO_START_OPTIMIZE option ])", R"({^}(*NO_START_OPT))"},
};

// Verbs
constexpr Row kVerbs[] = {
    {R"((*ACCEPT) [ accept the match, skip rest of pattern ])", R"((*ACCEPT))"},
    {R"((*FAIL) [ fail the match and force backtracking; same as (?!) ])", R"((*FAIL))"},
    {R"((*MARK:NAME))", R"((*MARK:NAME))"},
    {R"((*COMMIT) [ force whole match failure if pattern to the right fails ])", R"((*COMMIT))"},
    {R"((*PRUNE) [ force match failure at current starting position if pattern to right fails ])",
     R"((*PRUNE))"},
    {R"((*SKIP) [ like PRUNE but skips to this position to resume matching ])", R"((*SKIP))"},
    {R"((*THEN) [ skip to next alternation within innermost enclosing group if pattern to right fails ])",
     R"((*THEN))"},
    {R"((*PRUNE:NAME))", R"((*PRUNE:NAME))"},
};

// Subroutines
constexpr Row kSubroutines[] = {
    {R"((?(DEFINE)(?<name>pattern)) [ define subroutine ])", R"((?(DEFINE)(?<name>pattern)))"},
    {R"((?&&name) [ call a subroutine by name (Perl) ])", R"((?&name))"},
    {R"((?P>name) [ call a subroutine by name (Python) ])", R"((?P>name))"},
    Separator(),
    {R"(\g<name> [ reference a named group as subroutine (Oniguruma) ])", R"(\g<name>)"},
    {R"(\g'name' [ reference a named group as subroutine (Oniguruma) ])", R"(\g'name')"},
    Separator(),
    {R"((?NN) [ reference a group as subroutine by absolute index ])", R"((?NN))"},
    {R"((?-NN) [ reference a group as subroutine by relative index (+ works too) ])", R"((?-NN))"},
    {R"(\g<NN> [ reference a group as subroutine by absolute index (Oniguruma) ])", R"(\g<NN>)"},
    {R"(\g<-NN> [ reference a group as subroutine by relative index (+ works too) ])", R"(\g<-NN>)"},
    {R"(\g'NN' [ reference a group as subroutine by absolute index (Oniguruma) ])", R"(\g'NN')"},
    {R"(\g'-NN' [ reference a group as subroutine by relative index (+ works too) ])", R"(\g'-NN')"},
    Separator(),
    {R"((?R) [ recurse whole pattern ])", R"((?R))"},
};

// Callouts
constexpr Row kCallouts[] = {
    {R"((?C) [ callout ])", R"((?C))"},
    {R"((?CN) [ callout with data N, a number ])", R"((?CN))"},
};

constexpr Entry Submenu(const char *caption, std::span<const Row> rows)
{
    return {Kind::Submenu, caption, nullptr, rows};
}

constexpr Entry Item(const char *caption, const char *tag)
{
    return {Kind::Item, caption, tag};
}

constexpr Entry kSearchRoot[] = {
    Submenu("Wildcards", kWildcards),
    Submenu("Anchors/Positional Assertions", kAnchorsPositionalAssertions),
    Submenu("Character Classes", kCharacterClasses),
    Submenu("POSIX Bracket Expressions", kPosixBracketExpressions),
    Submenu("Special Characters", kSpecialCharacters),
    Submenu("Repetition", kRepetition),
    Submenu("Invisible/Arbitrary Characters", kInvisibleArbitraryCharacters),
    Submenu("Groupings", kGroupings),
    Submenu("Lookarounds", kLookarounds),
    Submenu("Conditionals", kConditionals),
    Submenu("Unicode", kUnicode),
    {Kind::UnicodeScripts},
    Submenu("Miscellaneous", kMiscellaneous),
    {Kind::Separator, "-"},
    Submenu("Modes", kModes),
    Submenu("Mode Spans", kModeSpans),
    {Kind::Separator, "-"},
    {Kind::Disabled, "Advanced"},
    Submenu("Directives", kDirectives),
    Submenu("Verbs", kVerbs),
    Submenu("Subroutines", kSubroutines),
    Submenu("Callouts", kCallouts),
};

constexpr Entry kReplaceRoot[] = {
    Item(R"($&& [ complete match ])", R"($&)"),
    Item(R"($` [ string before first match ])", R"($`)"),
    Item(R"($' [ string after match ])", R"($')"),
    Item(R"(\xnn [ hex character nn ])", R"(\xnn)"),
    Item(R"(\nnn [ octal character nnn ])", R"(\nnn)"),
    Item(R"(\cX [ control character X ])", R"(\cX)"),
    Item(R"(\\ [ backslash ])", R"(\\)"),
    {Kind::Separator, "-"},
    Submenu(kSubexpressionsCaption, {}),
};

} // namespace

std::span<const Entry> SearchRoot()
{
    return kSearchRoot;
}

std::span<const Entry> ReplaceRoot()
{
    return kReplaceRoot;
}

const char *ScriptList()
{
    return "Arabic, Armenian, Avestan, Balinese, Bamum, Batak, Bengali, Bopomofo, Brahmi, Braille, "
           "Buginese, Buhid, Canadian_Aboriginal, Carian, Chakma, Cham, Cherokee, Common, Coptic, "
           "Cuneiform, Cypriot, Cyrillic, Deseret, Devanagari, Egyptian_Hieroglyphs, Ethiopic, "
           "Georgian, Glagolitic, Gothic, Greek, Gujarati, Gurmukhi, Han, Hangul, Hanunoo, Hebrew, "
           "Hiragana, Imperial_Aramaic, Inherited, Inscriptional_Pahlavi, Inscriptional_Parthian, "
           "Javanese, Kaithi, Kannada, Katakana, Kayah_Li, Kharoshthi, Khmer, Lao, Latin, Lepcha, "
           "Limbu, Linear_B, Lisu, Lycian, Lydian, Malayalam, Mandaic, Meetei_Mayek, "
           "Meroitic_Cursive, Meroitic_Hieroglyphs, Miao, Mongolian, Myanmar, New_Tai_Lue, Nko, "
           "Ogham, Old_Italic, Old_Persian, Old_South_Arabian, Old_Turkic, Ol_Chiki, Oriya, "
           "Osmanya, Phags_Pa, Phoenician, Rejang, Runic, Samaritan, Saurashtra, Sharada, Shavian, "
           "Sinhala, Sora_Sompeng, Sundanese, Syloti_Nagri, Syriac, Tagalog, Tagbanwa, Tai_Le, "
           "Tai_Tham, Tai_Viet, Takri, Tamil, Telugu, Thaana, Thai, Tibetan, Tifinagh, Ugaritic, "
           "Vai, Yi";
}

const char *PropertyList()
{
    return "L     Letter\r"
           "Ll    Lower case letter\r"
           "Lm    Modifier letter\r"
           "Lo    Other letter\r"
           "Lt    Title case letter\r"
           "Lu    Upper case letter\r"
           "L&   Lu, Ll, or Lt\r\r"
           "M     Mark\r"
           "Mc    Spacing mark\r"
           "Me    Enclosing mark\r"
           "Mn    Non-spacing mark\r\r"
           "N     Number\r"
           "Nd    Decimal number\r"
           "Nl    Letter number\r"
           "No    Other number\r\r"
           "P     Punctuation\r"
           "Pc    Connector punctuation\r"
           "Pd    Dash punctuation\r"
           "Pe    Close punctuation\r"
           "Pf    Final punctuation\r"
           "Pi    Initial punctuation\r"
           "Po    Other punctuation\r"
           "Ps    Open punctuation\r\r"
           "S     Symbol\r"
           "Sc    Currency symbol\r"
           "Sk    Modifier symbol\r"
           "Sm    Mathematical symbol\r"
           "So    Other symbol\r\r"
           "Z     Separator\r"
           "Zl    Line separator\r"
           "Zp    Paragraph separator\r"
           "Zs    Space separator\r\r"
           "C     Other\r"
           "Cc    Control\r"
           "Cf    Format\r"
           "Cn    Unassigned\r"
           "Co    Private use\r"
           "Cs    Surrogate";
}

} // namespace M_InsertMenuTables
