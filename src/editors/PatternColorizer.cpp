/*
 * Reads a regular expression pattern once from start to end and turns it into coloured paint runs,
 * a token list, pairs of matching brackets and group names. The constructor loads the text, and
 * runSlice is then called until it returns true, each call working for a limited time and keeping
 * its place in the record. Within a slice, pass reads the construct at one index and answers the
 * index to go on from, so what is known of open groups, classes and names has to live in the
 * record. When the characters are done, deriveResults makes the further texts from the tokens, and
 * endRun publishes them.
 */
#include "editors/PatternColorizer.h"

#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/GuiThread.h"
#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using TokenType = RegExTokenList_HVN::TokenType;
using Color = RegExTokenList_HVN::Color;

namespace
{

constexpr Color DefineColor = 0x008040;

// The validators recognise multi-character constructs at one character. They are compiled
// anchored (and without the leading "^" that a copy of the rest of the text would need), so a
// check matches only at its start offset in the run's UTF-8 text. A verb begins with a letter or,
// as the engine's shorthand for (*MARK:NAME), with a colon.
enum Validator { CurlyBraces, Verb, CommentGroup, ValidatorCount };

// Compiled on first use and kept; used from the GUI thread only.
RegExMBS &validator(Validator which)
{
    // The cache below is filled and handed out by reference without a lock, so two threads here at
    // once could both compile into the same slot.
    Q_ASSERT(GuiThread::IsCurrent());
    static std::unique_ptr<RegExMBS> compiled[ValidatorCount];
    // The order must be that of the enum, which is the index. The first takes "{2}", "{2,}" and
    // "{2,5}" but not "{,5}". A verb or comment group that is still unclosed matches too, up to
    // the end of the text, so it is coloured while it is being typed.
    static const char *const patterns[ValidatorCount] = {
        "(?mi-Us)\\{\\d+(?:,\\d*)?\\}",
        "(?mi-Us)\\(\\*[a-z:][^)]*(?:\\)|$)",
        "(?mi-Us)\\(\\?#[^)]*\\)?",
    };
    auto &re = compiled[which];
    if (!re) {
        auto made = std::make_unique<RegExMBS>(3);
        made->SetCompileOptionUTF8(true);
        made->SetCompileOptionAnchored(true);
        if (!made->Compile(QString::fromLatin1(patterns[which])))
            throw RuntimeException(made->ErrorMessage(), made->Lasterror());
        made->Study();
        // The slot is filled only after a successful compile, so a throw above leaves it empty and
        // the next call tries again.
        re = std::move(made);
    }
    return *re;
}

bool isDigit(char32_t c)
{
    // ASCII digits only; a digit of another script counts as an ordinary character in references
    // and escapes.
    return c >= '0' && c <= '9';
}
bool isHexDigit(char32_t c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool isUpperAscii(char32_t c)
{
    return c >= 'A' && c <= 'Z';
}
bool isAlnumAscii(char32_t c)
{
    return isDigit(c) || isUpperAscii(c) || (c >= 'a' && c <= 'z');
}
bool isLineBreak(char32_t c)
{
    return c == '\r' || c == '\n';
}
bool isClassWhitespace(char32_t c)
{
    // The vertical tab (11) is not in this set, so in a class it is read as a normal member.
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
// A group name may begin with a letter, a digit or an underscore.
bool isNameStart(char32_t c)
{
    return isAlnumAscii(c) || c == '_';
}

} // namespace

PatternColorizer::AppearanceColors PatternColorizer::AppearanceColors::For(bool darkMode)
{
    if (darkMode)
        return {0xFFFEFE, 0xA8A8A8, 0xA00906};
    return {0x000000, 0x333333, 0x800000};
}

Color PatternColorizer::LevelColor(qsizetype level)
{
    static const Color colors[3] = {0xFF0000, 0xCC66FF, 0xF6C462};
    // The colours repeat every three levels: levels 0, 1 and 2 take one each and level 3 takes the
    // first again. A negative level counts as 0.
    return colors[std::max<qsizetype>(level, 0) % 3];
}

// One slice's view of the run: the construct steps, each answering the index at which the loop
// goes on.
struct PatternColorizer::Step {
    PatternColorizer &colorizer;
    RegExSearchPatternColorizeRecord_HVN &record;
    RegExTokenList_HVN &tokens;
    const std::vector<char32_t> &chars;
    // Index of the last character, inclusive. It is at least 0 here, because runSlice ends an
    // empty run before it makes a Step.
    const qsizetype last;
    const AppearanceColors colors;

    bool has(qsizetype i) const { return i >= 0 && i <= last; }
    // Past either end this gives 0, which a NUL character in the pattern gives too. Where the two
    // must be told apart, callers ask has() as well.
    char32_t at(qsizetype i) const { return has(i) ? chars[size_t(i)] : 0; }
    bool is(qsizetype i, char32_t c) const { return has(i) && chars[size_t(i)] == c; }
    QString ch(qsizetype i) const { return Utf8::fromCodePoint(chars[size_t(i)]); }
    // The character at i ends the name or reference being read (CloseGroupChar, such as ">").
    bool isCloseChar(qsizetype i) const
    {
        return record.CloseGroupChar.size() == 1 && has(i) &&
               chars[size_t(i)] == record.CloseGroupChar.front().unicode();
    }

    // Clips the length to the text and drops a start outside it, so callers may pass positions
    // just past the end. With last 4, a start of 3 and a length of 5 paint two characters.
    void paint(qsizetype start, qsizetype length, Color color)
    {
        if (start < 0 || start > last || length <= 0)
            return;
        length = std::min(length, last + 1 - start);
        colorizer.addPaint({start, length, color, false});
    }
    // Callers paint the closing character before they call this, and the opening one was painted
    // when it was read, so both emphasis operations come after the colour operations for the same
    // characters.
    void emphasise(qsizetype open, qsizetype close)
    {
        colorizer.addPaint({open, 1, 0, true});
        colorizer.addPaint({close, 1, 0, true});
        colorizer.mBracePairs.push_back({open, close});
    }
    // Appends the characters index..index+count-1 as one token.
    void put(qsizetype index, qsizetype count, TokenType kind, Color color)
    {
        // Token positions are one-based, hence index + 1. The index itself must lie in the text,
        // as nothing is clipped here, unlike in putRange.
        tokens.Append(&chars[size_t(index)], count, index + 1, kind, color);
    }
    // Appends the characters first..lastIndex (clipped to the text) as one token.
    void putRange(qsizetype first, qsizetype lastIndex, TokenType kind, Color color)
    {
        lastIndex = std::min(lastIndex, last);
        tokens.Append(&chars[size_t(first)], std::max<qsizetype>(lastIndex - first + 1, 0), first + 1, kind,
                      color);
    }

    qsizetype pass(qsizetype i);

    // --- Validated constructs ---------------------------------------------------------------
    qsizetype matchLength(Validator which, qsizetype i);
    qsizetype validated(qsizetype i, Validator which, TokenType kind, Color color);
    qsizetype freeSpaceComment(qsizetype i);
    bool newlineAt(qsizetype i) const;
    qsizetype posixLength(qsizetype i) const;

    // --- One-character steps ----------------------------------------------------------------
    qsizetype lineBreak(qsizetype i);
    qsizetype groupNameChar(qsizetype i);
    qsizetype nameReferenceChar(qsizetype i);
    qsizetype defineLabel(qsizetype i);
    qsizetype plainLiteral(qsizetype i);

    // --- Classes --------------------------------------------------------------------------
    qsizetype openClass(qsizetype i);
    qsizetype closeClass(qsizetype i);

    // --- Groups ---------------------------------------------------------------------------
    qsizetype openGroup(qsizetype i);
    qsizetype groupExit(qsizetype first, qsizetype lastIndex, Color color, qsizetype next)
    {
        // The whole prefix, such as "(?:", is painted as one run, while its tokens were put one by
        // one by the caller.
        paint(first, lastIndex - first + 1, color);
        return next;
    }
    qsizetype scanPrefix(qsizetype i, Color color, bool freeze);
    qsizetype closeGroup(qsizetype i);
    qsizetype addCaptureEntry(bool freeze);
    void endGroupName();

    qsizetype escape(qsizetype i);
};

// Reads what starts at i and returns where to go on. The order of the checks carries meaning:
// constructs that need several characters come before the single characters they begin with, and
// the states for classes, names and references are tested before the general characters they would
// otherwise be taken for. The same index may come back once, after a state has been left.
qsizetype PatternColorizer::Step::pass(qsizetype i)
{
    const char32_t c = chars[size_t(i)];
    const char32_t next = at(i + 1);

    // A comment is always followed by the line end that ended it; one that is no carriage
    // return or line feed (a newline setting such as "(*ANY)") ends the comment state at once.
    if (record.InComment && !isLineBreak(c))
        record.InComment = false;
    // In a class, a name or a reference these openers have no special meaning: in "[{2}]" the
    // braces and the digit are three members, not a quantifier.
    if (!record.InComment && !record.InSquareBracket && !record.InGroupName && !record.InGroupNameRef) {
        if (c == '{') {
            // A result of 0 means the text only looks like the construct. The character then falls
            // through to the general checks, so the "{" of "a{x}" becomes a literal.
            if (const qsizetype resume =
                    validated(i, CurlyBraces, TokenType::CountedQuantifier, colors.bracket))
                return resume;
        } else if (c == '(' && next == '*') {
            if (const qsizetype resume = validated(i, Verb, TokenType::Verb, VerbColor))
                return resume;
        } else if (c == '(' && next == '?' && is(i + 2, '#')) {
            if (const qsizetype resume = validated(i, CommentGroup, TokenType::Comment, CommentColor))
                return resume;
        } else if (record.CurrentFreeSpaceMode == 1 && c == '#') {
            return freeSpaceComment(i);
        }
    }
    if (record.InSquareBracket && c == '[' && next == ':') {
        if (const qsizetype length = posixLength(i)) {
            paint(i, length, colors.classMember);
            putRange(i, i + length - 1, TokenType::PosixClass, colors.classMember);
            return i + length;
        }
    }
    // This comes before the line break check, so a line break in a class is a Literal even in
    // free-space mode. As a FreeSpaceNewline it would be dropped from the pattern without
    // comments, and the class would lose a member.
    if (record.InSquareBracket && isClassWhitespace(c)) {
        put(i, 1, TokenType::Literal, EscapeColor);
        return i + 1;
    }
    if (isLineBreak(c))
        return lineBreak(i);
    if (record.InGroupName)
        return groupNameChar(i);
    // The "(" is let through because a condition such as "(?(1)" sets the reference state before
    // its own bracket is read; openGroup must still count that bracket as a level so that its ")"
    // has a partner.
    if (record.InGroupNameRef && c != '(')
        return nameReferenceChar(i);
    // scanPrefix sets InDefineLabel only after it has seen the complete "(DEFINE)", so the "D" met
    // here is the start of that word.
    if (record.InDefineLabel && c == 'D')
        return defineLabel(i);

    const bool inClass = record.InSquareBracket;
    if (!inClass && (c == '^' || c == '$')) {
        put(i, 1, TokenType::Anchor, AnchorColor);
        paint(i, 1, AnchorColor);
        return i + 1;
    }
    // Only outside a class: in "[\b]" the pair goes on to escape and becomes an Escape token.
    if (!inClass && c == '\\' &&
        (next == 'b' || next == 'B' || next == 'z' || next == 'Z' || next == 'A' || next == 'G' ||
         next == 'K')) {
        putRange(i, i + 1, TokenType::Anchor, AnchorColor);
        paint(i, 2, AnchorColor);
        return i + 2;
    }
    if (!inClass) {
        if (c == '?' || c == '*' || c == '+') {
            put(i, 1, TokenType::Quantifier, QuantifierColor);
            paint(i, 1, QuantifierColor);
            return i + 1;
        }
        if (c == '|') {
            put(i, 1, TokenType::Alternation, AlternationColor);
            paint(i, 1, AlternationColor);
            // Each alternative of a branch-reset group numbers its groups from the same start.
            if (!record.BranchResets.empty() && record.BranchResets.back().level == record.ParenLevel) {
                // The level test keeps a "|" in a nested group from resetting the count. In
                // "(?|(a)(b)|(c))(d)" the base is 0; at the outer "|" the count is 2, so maxCount
                // becomes 2 and the count returns to 0. The group (c) is then number 1, and (d)
                // becomes 3 once closeGroup has restored the 2.
                auto &frame = record.BranchResets.back();
                frame.maxCount = std::max(frame.maxCount, record.GroupCount);
                record.GroupCount = frame.base;
            }
            return i + 1;
        }
        if (c == '.') {
            put(i, 1, TokenType::AnyChar, QuantifierColor);
            paint(i, 1, QuantifierColor);
            return i + 1;
        }
        if (c == '\\' && next == 'X') {
            putRange(i, i + 1, TokenType::AnyChar, QuantifierColor);
            paint(i, 2, QuantifierColor);
            return i + 2;
        }
    }
    // Carriage returns and line feeds were taken by lineBreak above, and blanks in a class by the
    // class check. These tokens are not among those deriveResults drops, so the blanks remain in
    // the pattern without comments.
    if (record.CurrentFreeSpaceMode == 1 && (c == 9 || c == 12 || c == 32)) {
        put(i, 1, TokenType::FreeSpaceWhitespace, EscapeColor);
        return i + 1;
    }
    // A "-" directly before "]" stands for itself and falls through to the member case; one at the
    // start of the class was already taken by openClass.
    if (inClass && c == '-' && next != ']') {
        put(i, 1, TokenType::ClassRange, EscapeColor);
        paint(i, 1, EscapeColor);
        return i + 1;
    }
    if (inClass && c == ']')
        return closeClass(i);
    if (!inClass && c == '(')
        return openGroup(i);
    // A ")" with no open group has ParenLevel -1 and falls through to a literal; closeGroup would
    // index the level arrays with -1.
    if (!inClass && c == ')' && record.ParenLevel >= 0)
        return closeGroup(i);
    if (!inClass && c == '[')
        return openClass(i);
    // A backslash that is the last character has nothing to escape and becomes a literal; escape
    // reads the character after it without a check.
    if (c == '\\' && i < last)
        return escape(i);
    if (!inClass || c == '\\')
        return plainLiteral(i);
    put(i, 1, TokenType::Literal, colors.classMember);
    paint(i, 1, colors.classMember);
    return i + 1;
}

// Returns how many characters the construct at i takes, or 0 if it does not match there. The
// engine counts in bytes and the rest of the code in characters, so mByteOffsets holds the byte at
// which each character starts.
qsizetype PatternColorizer::Step::matchLength(Validator which, qsizetype i)
{
    // An empty table means it has not been made yet. Once made it has at least the end entry, so a
    // run builds it at most once, and a pattern without such constructs does not pay for it.
    if (colorizer.mByteOffsets.empty()) {
        // The run's text in UTF-8, made once; a lone surrogate becomes U+FFFD so offsets stay
        // in step with the characters.
        colorizer.mByteOffsets.reserve(chars.size() + 1);
        for (const char32_t c : chars) {
            colorizer.mByteOffsets.push_back(int(colorizer.mUtf8.size()));
            Utf8::append(colorizer.mUtf8, c);
        }
        // The extra entry is the end of the text, so that a match reaching it can be turned back
        // into a character index.
        colorizer.mByteOffsets.push_back(int(colorizer.mUtf8.size()));
    }
    RegExMBS &re = validator(which);
    const int start = colorizer.mByteOffsets[size_t(i)];
    const int rc = re.ExecuteMemory(colorizer.mUtf8, start);
    // -1 is the engine's answer for no match; any other negative code is a failure and ends the
    // run through the catch in runSlice.
    if (rc < 0 && rc != -1)
        throw RuntimeException(QStringLiteral("The pattern validator failed (%1)").arg(rc), rc);
    if (rc < 1 || re.Offset(0) != start)
        return 0;
    // The offsets rise, so a binary search finds the character. For "é{2}" they are 0, 2, 3, 4, 5:
    // the quantifier at index 1 starts at byte 2 and ends at byte 5, which is entry 4, so the
    // length is 4 - 1 = 3.
    const auto end =
        std::lower_bound(colorizer.mByteOffsets.begin(), colorizer.mByteOffsets.end(), re.Offset(1));
    return qsizetype(end - colorizer.mByteOffsets.begin()) - i;
}

qsizetype PatternColorizer::Step::validated(qsizetype i, Validator which, TokenType kind, Color color)
{
    const qsizetype length = matchLength(which, i);
    if (length <= 0)
        return 0;
    paint(i, length, color);
    // Groups and classes find their pair when they are closed, but a quantifier is read whole, so
    // both braces are known here. In "a{2,3}" with mClosingBracePos 5, i is 1 and the length 5,
    // and the pair is 1 and 5.
    if (which == CurlyBraces && i + length - 1 == colorizer.mClosingBracePos)
        emphasise(i, i + length - 1);
    putRange(i, i + length - 1, kind, color);
    return i + length;
}

// Decides where a "#" comment ends, which depends on the pattern's setting, while isLineBreak is
// fixed to CR and LF. Under CrLf a lone CR does not end a comment. Past the end at() gives 0,
// which no setting accepts.
bool PatternColorizer::Step::newlineAt(qsizetype i) const
{
    const char32_t c = at(i);
    switch (colorizer.mNewline) {
    case Newline::Cr:
        return c == '\r';
    case Newline::Lf:
        return c == '\n';
    case Newline::CrLf:
        return c == '\r' && at(i + 1) == '\n';
    case Newline::AnyCrLf:
        return c == '\r' || c == '\n';
    case Newline::Any:
        return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    }
    return false;
}

qsizetype PatternColorizer::Step::freeSpaceComment(qsizetype i)
{
    // "#" and everything up to, not including, the next line end of the pattern's newline setting.
    qsizetype end = i + 1;
    while (end <= last && !newlineAt(end))
        ++end;
    paint(i, end - i, CommentColor);
    putRange(i, end - 1, TokenType::Comment, CommentColor);
    record.InComment = true;
    // The line end is left for the next pass, so it gets a token of its own and is not part of the
    // comment.
    return end;
}

// Returns the length of the class name with its brackets, or 0. In "[[:alpha:]]" i is 1, the
// closing ":" is found at k = 8, and the result is 8 + 2 - 1 = 9.
qsizetype PatternColorizer::Step::posixLength(qsizetype i) const
{
    // As the engine reads "[:name:]": a "]" or another "[:" before the closing ":]" makes it no
    // POSIX class; a backslash takes a following "]" or backslash with it.
    for (qsizetype k = i + 2; k <= last; ++k) {
        const char32_t current = chars[size_t(k)];
        const char32_t next = at(k + 1);
        if (current == '\\' && (next == ']' || next == '\\'))
            ++k;
        else if ((current == '[' && next == ':') || current == ']')
            return 0;
        else if (current == ':' && next == ']')
            return k + 2 - i;
    }
    return 0;
}

qsizetype PatternColorizer::Step::lineBreak(qsizetype i)
{
    // In free-space mode the break means nothing to the engine and is dropped with the comments;
    // in the normal mode it is a character to match and has to stay.
    put(i, 1, record.CurrentFreeSpaceMode != 0 ? TokenType::FreeSpaceNewline : TokenType::Literal,
        EscapeColor);
    // The comment state lasts through a run of CR and LF characters, so both halves of a CR LF
    // pair are read in it.
    if (!isLineBreak(at(i + 1)))
        record.InComment = false;
    return i + 1;
}

qsizetype PatternColorizer::Step::groupNameChar(qsizetype i)
{
    put(i, 1, TokenType::GroupName, NameColor);
    paint(i, 1, NameColor);
    // The closing character is collected as well, because endGroupName replaces the last piece by
    // a quote.
    record.GroupNameBuilder.append(ch(i));
    if (isCloseChar(i))
        endGroupName();
    return i + 1;
}

// Turns the collected pieces into the group's entry. The first piece is the opening character and
// the last the closing one, so "<", "y", "r", ">" becomes 'yr', the same as for a name written
// between single quotes.
void PatternColorizer::Step::endGroupName()
{
    record.InGroupName = false;
    record.CloseGroupChar.clear();
    auto &builder = record.GroupNameBuilder;
    builder.front() = QStringLiteral("'");
    if (builder.size() > 1)
        builder.back() = QStringLiteral("'");
    QString entry = builder.join(QString());
    if (record.ParenLevel >= 0 && size_t(record.ParenLevel) < record.InSubArr.size() &&
        record.InSubArr[size_t(record.ParenLevel)])
        entry.prepend(QLatin1String("def "));
    // The width comes from a caller's function. Values that are not finite or are 1e9 and above
    // are left out, since converting them to int could overflow.
    if (colorizer.mMeasure) {
        const double width = colorizer.mMeasure(entry);
        if (std::isfinite(width) && width < 1e9)
            colorizer.mResults.longestGroupNameWidth =
                std::max(colorizer.mResults.longestGroupNameWidth, int(std::trunc(width)));
    }
    const auto &names = colorizer.mResults.groupNames;
    // The number was kept when the group was opened. If it does not point into the list, the last
    // entry is taken instead.
    const qsizetype number = record.NamedGroupNumber;
    colorizer.setGroupName(number > 0 && number < names.size() ? number : names.size() - 1, entry);
    record.NamedGroupNumber = -1;
    builder.clear();
}

// A reference ends in one of two ways. The form in an escape, such as "\k<a>", ends with its
// closing character, which belongs to it; the form in a group, such as "(?&a)", ends before the
// ")" that closes the group. Returning i unchanged cannot repeat for ever, as the reference state
// is off by then.
qsizetype PatternColorizer::Step::nameReferenceChar(qsizetype i)
{
    if (chars[size_t(i)] == ')') {
        // The ")" ends the reference and is read again outside it.
        record.InGroupNameRef = false;
        record.CloseGroupChar.clear();
        return i;
    }
    put(i, 1, TokenType::NameReference, NameColor);
    paint(i, 1, NameColor);
    if (isCloseChar(i)) {
        record.InGroupNameRef = false;
        record.CloseGroupChar.clear();
    }
    return i + 1;
}

qsizetype PatternColorizer::Step::defineLabel(qsizetype i)
{
    // Six characters are the length of DEFINE, whose presence scanPrefix has checked.
    putRange(i, i + 5, TokenType::DefineLabel, DefineColor);
    paint(i, 6, DefineColor);
    return i + 6;
}

qsizetype PatternColorizer::Step::plainLiteral(qsizetype i)
{
    put(i, 1, TokenType::Literal, colors.ordinary);
    paint(i, 1, colors.ordinary);
    return i + 1;
}

// Reads the "[" and whatever has special meaning only at the start of a class. In "[^]a]" the "^"
// becomes the negation, the "]" at index 2 a leading literal, and the loop goes on at the "a";
// without this the class would end at index 2.
qsizetype PatternColorizer::Step::openClass(qsizetype i)
{
    put(i, 1, TokenType::ClassOpen, colors.bracket);
    record.InSquareBracket = true;
    record.CurrentColor = colors.classMember;
    paint(i, 1, colors.bracket);
    // One saved position is enough, since a "[" inside a class opens no further class.
    record.OpenSquareBracketPos = i;
    // As the engine reads a class: a "^" and any empty quotes ("\E", "\Q\E") before the first
    // member are skipped, so a "]" after them is still a member.
    qsizetype j = i + 1;
    bool negated = false;
    for (;;) {
        if (is(j, '\\') && (is(j + 1, 'E') || (is(j + 1, 'Q') && is(j + 2, '\\') && is(j + 3, 'E')))) {
            j = escape(j);
        } else if (!negated && is(j, '^')) {
            put(j, 1, TokenType::ClassNegation, EscapeColor);
            paint(j, 1, EscapeColor);
            negated = true;
            ++j;
        } else {
            break;
        }
    }
    // j may be just past the end, as in a pattern that stops after "[^"; paint ignores it then.
    paint(j, 1, colors.classMember);
    if (is(j, ']') || is(j, '-')) {
        put(j, 1, TokenType::ClassLeadingLiteral, EscapeColor);
        return j + 1;
    }
    return j;
}

qsizetype PatternColorizer::Step::closeClass(qsizetype i)
{
    put(i, 1, TokenType::ClassClose, colors.bracket);
    record.InSquareBracket = false;
    record.CurrentColor = colors.ordinary;
    paint(i, 1, colors.bracket);
    if (i == colorizer.mClosingBracePos && record.OpenSquareBracketPos >= 0)
        emphasise(record.OpenSquareBracketPos, i);
    return i + 1;
}

qsizetype PatternColorizer::Step::addCaptureEntry(bool freeze)
{
    // Entries follow PCRE's group numbers: a group that reuses a number inside a branch-reset
    // group shares that number's entry.
    const qsizetype number = ++record.GroupCount;
    // The list grows by at most one entry for each group. An unnamed group keeps the empty string,
    // and a named one gets its text later from endGroupName through the number returned here.
    if (number >= colorizer.mResults.groupNames.size())
        colorizer.mResults.groupNames.append(QString());
    if (freeze)
        record.AddedFrozenGroupName = true;
    return number;
}

// Names must be set through this method: it keeps mDefineLikeNames in step, which lets
// groupNamedDefineExists answer without going through the names.
void PatternColorizer::setGroupName(qsizetype number, const QString &entry)
{
    static const QString define = QStringLiteral("'DEFINE'");
    mResults.groupNames[number] = entry;
    if (entry.compare(define, Qt::CaseInsensitive) == 0)
        mDefineLikeNames.insert(number);
    else
        mDefineLikeNames.erase(number);
}

bool PatternColorizer::groupNamedDefineExists() const
{
    // The first entry that reads DEFINE in any case decides: only the exact 'DEFINE' names a group.
    return !mDefineLikeNames.empty() &&
           mResults.groupNames[*mDefineLikeNames.begin()] == QLatin1String("'DEFINE'");
}

qsizetype PatternColorizer::Step::openGroup(qsizetype i)
{
    // Both flags are inherited from the enclosing level, so they have to be read before ParenLevel
    // goes up.
    const bool freeze = record.ParenLevel >= 0 && record.FreezeIndexArr[size_t(record.ParenLevel)];
    if (!freeze)
        record.AddedFrozenGroupName = false;
    const bool inSub = record.ParenLevel >= 0 && record.InSubArr[size_t(record.ParenLevel)];
    const qsizetype level = ++record.ParenLevel;
    const Color color = record.InDefineLabel ? DefineColor : LevelColor(level);
    put(i, 1, TokenType::GroupOpen, color);
    // These four arrays are indexed by level, and their slots are used again: in "(a)(b)" both
    // groups are at level 0 and the second overwrites the first. They do not shrink when a group
    // closes.
    if (size_t(level) >= record.OpenParenPosArr.size()) {
        record.OpenParenPosArr.push_back(i);
        record.FreezeIndexArr.push_back(freeze);
        record.InSubArr.push_back(inSub);
        record.ParenColorArr.push_back(color);
    } else {
        record.OpenParenPosArr[size_t(level)] = i;
        record.FreezeIndexArr[size_t(level)] = freeze;
        record.InSubArr[size_t(level)] = inSub;
        record.ParenColorArr[size_t(level)] = color;
    }
    // These three are true stacks, in contrast to the arrays above. They must grow together,
    // because closeGroup tests only the first for being empty before it pops all of them.
    record.ParenSavedFreeSpaceModeArr.push_back(record.CurrentFreeSpaceMode);
    record.ParenColonFoundArr.push_back(false);
    record.ParenOptionSettingArr.push_back(false);

    if (is(i + 1, '?')) {
        put(i + 1, 1, TokenType::GroupOpen, color);
        // With nothing after "(?" there is no prefix to scan, and scanPrefix reads its first
        // character without a check.
        if (i + 2 > last)
            return groupExit(i, i + 1, color, i + 2);
        return scanPrefix(i, color, freeze);
    }
    // The bracket was put as a plain GroupOpen; its kind is known only now that no "?" follows.
    tokens.SetLastType(record.InGroupNameRef ? TokenType::NameReference : TokenType::CaptureGroup);
    // The "(" of a "(DEFINE)" condition reads like a group but captures nothing.
    if (!record.InGroupNameRef && !record.InDefineLabel)
        addCaptureEntry(freeze);
    return groupExit(i, i, color, i + 1);
}

// Finds what kind of group follows "(?". Only option letters and "-" go round the loop; everything
// else leaves it. The order of the tests matters: "(DEFINE)" comes before a reference by name,
// which it also resembles, and a signed number before the "-" that switches options off.
qsizetype PatternColorizer::Step::scanPrefix(qsizetype i, Color color, bool freeze)
{
    static const char32_t define[8] = {'(', 'D', 'E', 'F', 'I', 'N', 'E', ')'};
    const size_t level = size_t(record.ParenLevel);
    bool switchOff = false;
    bool options = false;
    qsizetype k = i + 2;
    for (;;) {
        const char32_t current = chars[size_t(k)];
        const char32_t next = at(k + 1);
        const bool hasNext = has(k + 1);

        // The length is tested before the eight characters are compared. If a group is itself
        // named DEFINE, the condition is a reference to that group and is taken by the next test.
        if (current == '(' && k + 7 <= last && std::equal(define, define + 8, chars.begin() + k) &&
            !record.InDefineLabel && !colorizer.groupNamedDefineExists()) {
            record.InDefineLabel = true;
            // Marks this level as a definition. Groups opened inside inherit the mark, and
            // endGroupName puts "def " before their names.
            record.InSubArr[level] = true;
            record.ParenColorArr[level] = DefineColor;
            return groupExit(i, k - 1, DefineColor, k);
        }
        // A condition that refers to a group: by number, relative number or name, also in the
        // forms (<name>) and ('name').
        if (current == '(' && !record.InGroupNameRef && hasNext &&
            (next == '+' || next == '-' || isNameStart(next) || next == '<' || next == '\'')) {
            // The "(" at k is left for the next pass. In "(?(1)a)" it opens level 1 without a
            // capture number, the "1" is read as a reference, and the ")" at index 4 first ends
            // the reference and then, read again, closes level 1.
            record.InGroupNameRef = true;
            record.CloseGroupChar.clear();
            return groupExit(i, k - 1, color, k);
        }
        if (current == '&' || current == 'C') {
            put(k, 1, TokenType::NameReference, color);
            record.InGroupNameRef = true;
            // With no closing character set, isCloseChar matches nothing, and the reference runs
            // to the ")" of the group.
            record.CloseGroupChar.clear();
            return groupExit(i, k, color, k + 1);
        }
        if (current == 'R') {
            put(k, 1, TokenType::Recursion, color);
            return groupExit(i, k, color, k + 1);
        }
        // "(?-1)" refers to a group while "(?-i)" switches an option off, so the character after
        // the sign decides.
        if (isDigit(current) || ((current == '-' || current == '+') && isDigit(next))) {
            record.InGroupNameRef = true;
            record.CloseGroupChar.clear();
            return groupExit(i, k - 1, color, k);
        }
        if (current == '|') {
            put(k, 1, TokenType::BranchReset, color);
            record.FreezeIndexArr[level] = true;
            // The count at this point is the base each alternative starts from, and also the first
            // value for the largest count reached.
            record.BranchResets.push_back({record.ParenLevel, record.GroupCount, record.GroupCount});
            return groupExit(i, k, color, k + 1);
        }
        if (current == ':') {
            // The colon takes its kind from what came before: straight after "(?" it makes a
            // non-capturing group, while in "(?i:" it continues the option token.
            const TokenType lastType = tokens.LastType();
            put(k, 1, lastType == TokenType::GroupOpen ? TokenType::NonCaptureGroup : lastType, color);
            record.ParenColonFoundArr.back() = true;
            return groupExit(i, k, color, k + 1);
        }
        if (current == 'P' && next == '<') {
            record.InGroupName = true;
            put(k, 1, TokenType::GroupName, color);
            record.CloseGroupChar = QStringLiteral(">");
            // Here the "<" is left for groupNameChar, which adds it as the first piece of the
            // name; in the form without "P" that is done further below.
            record.NamedGroupNumber = addCaptureEntry(freeze);
            return groupExit(i, k, color, k + 1);
        }
        if (current == 'P' && (next == '=' || next == '>')) {
            record.InGroupNameRef = true;
            put(k, 1, TokenType::NameReference, color);
            put(k + 1, 1, TokenType::NameReference, color);
            record.CloseGroupChar.clear();
            return groupExit(i, k + 1, color, k + 2);
        }
        if ((current == '<' && isNameStart(next)) || current == '\'') {
            record.InGroupName = true;
            record.CloseGroupChar = current == '<' ? QStringLiteral(">") : QStringLiteral("'");
            record.NamedGroupNumber = addCaptureEntry(freeze);
            // The loop goes on behind the opening character, so it is added here; endGroupName
            // counts on it being the first piece.
            record.GroupNameBuilder.append(ch(k));
            put(k, 1, TokenType::GroupName, NameColor);
            paint(k, 1, NameColor);
            return groupExit(i, k - 1, color, k + 1);
        }
        if (current == '=' || current == '!') {
            put(k, 1, TokenType::Lookaround, color);
            return groupExit(i, k, color, k + 1);
        }
        if (current == '<' && (next == '=' || next == '!' || !hasNext)) {
            put(k, 1, TokenType::Lookaround, color);
            if (!hasNext)
                return groupExit(i, k, color, k + 1);
            put(k + 1, 1, TokenType::Lookaround, color);
            return groupExit(i, k + 1, color, k + 2);
        }
        if (current == '>') {
            put(k, 1, TokenType::AtomicGroup, color);
            return groupExit(i, k, color, k + 1);
        }
        if (current == '-') {
            put(k, 1, tokens.LastType(), color);
            switchOff = true;
            options = true;
        } else if (current == 'x' || current == 'm' || current == 's' || current == 'i' || current == 'J' ||
                   current == 'U' || current == 'X') {
            put(k, 1, TokenType::ModeModifier, color);
            // Takes effect at once, as the earlier mode was saved when the group was opened. In
            // "(?x)" the ")" then leads to the last branch, which marks an option setting, and
            // closeGroup keeps mode 1; in "(?x:a)" the colon leaves before that, and closeGroup
            // restores the saved mode.
            if (current == 'x')
                record.CurrentFreeSpaceMode = switchOff ? 0 : 1;
            options = true;
        } else {
            // No construct: "(?" stays open and the character is read by the loop.
            if (options)
                record.ParenOptionSettingArr.back() = true;
            return groupExit(i, k - 1, color, k);
        }
        ++k;
        if (k > last) {
            record.ParenOptionSettingArr.back() = true;
            return groupExit(i, k - 1, color, k);
        }
    }
}

// Needs an open group, which pass checks. The ")" takes the colour stored at opening, or the one
// scanPrefix put in its place for a definition, so both brackets are painted alike.
qsizetype PatternColorizer::Step::closeGroup(qsizetype i)
{
    const qsizetype level = record.ParenLevel;
    const Color color = record.ParenColorArr[size_t(level)];
    put(i, 1, TokenType::GroupClose, color);
    paint(i, 1, color);
    if (i == colorizer.mClosingBracePos && size_t(level) < record.OpenParenPosArr.size())
        emphasise(record.OpenParenPosArr[size_t(level)], i);
    if (!record.ParenSavedFreeSpaceModeArr.empty()) {
        const int saved = record.ParenSavedFreeSpaceModeArr.back();
        record.ParenSavedFreeSpaceModeArr.pop_back();
        record.ParenColonFoundArr.pop_back();
        const bool optionSetting = record.ParenOptionSettingArr.back();
        record.ParenOptionSettingArr.pop_back();
        // As in PCRE, an option set inside a group lasts to the group's end; only the ")" of an
        // option setting such as "(?x)" leaves it to the enclosing group.
        if (!optionSetting)
            record.CurrentFreeSpaceMode = saved;
    }
    --record.ParenLevel;
    // The label ends with the ")" of "(DEFINE)" itself. The group around it remains a definition
    // through InSubArr.
    record.InDefineLabel = false;
    if (record.ParenLevel == -1 || !record.FreezeIndexArr[size_t(record.ParenLevel)])
        record.AddedFrozenGroupName = false;
    if (!record.BranchResets.empty() && record.BranchResets.back().level == level) {
        // A branch-reset group takes as many numbers as its largest alternative.
        record.GroupCount = std::max(record.BranchResets.back().maxCount, record.GroupCount);
        record.BranchResets.pop_back();
    }
    return i + 1;
}

// Reads an escape that has at least one character after the backslash. Two ends are kept: colorEnd
// is the last character painted in the escape colour, and next is where reading goes on. The token
// covers everything before next, including name characters painted in another colour.
qsizetype PatternColorizer::Step::escape(qsizetype i)
{
    const char32_t letter = chars[size_t(i + 1)];
    const char32_t after = at(i + 2);
    const bool hasAfter = has(i + 2);
    qsizetype colorEnd = i + 1;
    qsizetype next = i + 2;

    // Only the opening character is taken here; the name after it is read by nameReferenceChar
    // until the given closing character. This also works in a class, as pass tests the reference
    // state before the class members.
    auto enterReference = [&](const char *close) {
        record.CloseGroupChar = QString::fromLatin1(close);
        record.InGroupNameRef = true;
        paint(i + 2, 1, NameColor);
        colorEnd = i + 1;
        next = i + 3;
    };

    if ((letter == 'p' || letter == 'P') && hasAfter && isUpperAscii(after)) {
        paint(i + 2, 1, NameColor);
        next = i + 3;
    } else if ((letter == 'p' || letter == 'P') && after == '{') {
        enterReference("}");
    } else if (!record.InSquareBracket && (letter == 'g' || letter == 'k') &&
               (after == '\'' || after == '<' || after == '{')) {
        enterReference(after == '\'' ? "'" : after == '<' ? ">" : "}");
    } else if (letter == 'x') {
        if (!hasAfter) {
            next = i + 2;
        } else if (after == '{') {
            if (i + 3 > last) {
                colorEnd = i + 2;
                next = i + 3;
            } else {
                // In "\x{41}" the closing brace is included. In "\x{4g}" the digits stop at index
                // 4, so the escape ends after the "4" and the "g" is read afresh.
                qsizetype j = i + 3;
                while (j <= last && isHexDigit(chars[size_t(j)]))
                    ++j;
                if (j > last) {
                    colorEnd = last;
                    next = last + 1;
                } else if (chars[size_t(j)] == '}') {
                    colorEnd = j;
                    next = j + 1;
                } else {
                    colorEnd = j - 1;
                    next = j;
                }
            }
        } else {
            // Without braces at most two hexadecimal digits belong to the escape: two in "\x41",
            // one in "\x4g" and none in "\xg".
            const int digits = !isHexDigit(after) ? 0 : (isHexDigit(at(i + 3)) && has(i + 3) ? 2 : 1);
            colorEnd = i + 1 + digits;
            next = i + 2 + digits;
        }
    } else if (letter == 'c') {
        // Whatever follows "\c" belongs to it. If the text ends first, these indexes lie past the
        // end; paint and the token range are clipped, and the run stops because next is beyond the
        // last character.
        colorEnd = i + 2;
        next = i + 3;
    } else if (!record.InSquareBracket && letter == 'g' && (after == '-' || (hasAfter && isDigit(after)))) {
        qsizetype from = i + 2;
        if (after == '-') {
            paint(i + 2, 1, NameColor);
            from = i + 3;
        }
        // At most two digits are taken, so in "\g123" the "3" is read as a literal.
        qsizetype count = 0;
        while (count < 2 && has(from + count) && isDigit(chars[size_t(from + count)])) {
            paint(from + count, 1, NameColor);
            ++count;
        }
        next = from + count;
    } else if (isDigit(letter)) {
        // The first digit and up to two more form the escape: "\012" is taken whole, while the "4"
        // of "\1234" is a literal.
        int digits = 0;
        while (digits < 2 && has(i + 2 + digits) && isDigit(chars[size_t(i + 2 + digits)]))
            ++digits;
        colorEnd = i + 1 + digits;
        next = i + 2 + digits;
    } else if (letter == 'Q') {
        // The quotation runs to the next "\E", or to the end of the text.
        qsizetype end = last;
        for (qsizetype backslash = i + 2; backslash <= last; ++backslash) {
            if (chars[size_t(backslash)] != '\\')
                continue;
            if (backslash == last)
                break;
            if (chars[size_t(backslash + 1)] == 'E') {
                paint(backslash, 2, EscapeColor);
                end = backslash + 1;
                break;
            }
        }
        next = end + 1;
    } else if (letter == 'E') {
        // An "\E" that ends no quotation quotes nothing, so its letter takes the colour of its
        // surroundings, which openClass and closeClass keep in CurrentColor.
        paint(i + 1, 1, record.CurrentColor);
        colorEnd = i;
    }
    paint(i, colorEnd - i + 1, EscapeColor);
    putRange(i, std::min(next - 1, last), TokenType::Escape, EscapeColor);
    return next;
}

PatternColorizer::PatternColorizer(const QString &pattern)
    : PatternColorizer(pattern, Appearance::isDarkMode())
{
}

PatternColorizer::PatternColorizer(const QString &pattern, bool darkMode)
    : mRecord(std::make_unique<RegExSearchPatternColorizeRecord_HVN>())
{
    mRecord->CurrentColor = AppearanceColors::For(darkMode).ordinary;
    mRecord->SetText(pattern);
    // Must follow SetText, which provides the characters, and must come before colouring, as the
    // ends of "#" comments depend on it.
    mNewline = LeadingNewline(mRecord->Chars());
    mResults = Results::Starting(pattern);
}

// Only looks ahead: the settings are read again as verbs when the pattern is coloured.
// "(*UTF8)(*CR)(*LF)a" gives Lf, and a pattern without such a setting gives AnyCrLf.
PatternColorizer::Newline PatternColorizer::LeadingNewline(const std::vector<char32_t> &chars)
{
    // The settings the engine reads at the very start of a pattern, exactly written; the last
    // newline setting wins. Anything else ends the leading settings.
    const auto startsWith = [&](size_t at, const char *word) {
        for (; *word; ++word, ++at) {
            if (at >= chars.size() || chars[at] != char32_t(*word))
                return false;
        }
        return true;
    };
    const auto length = [](const char *word) { return size_t(std::strlen(word)); };
    static const std::pair<const char *, Newline> newlines[] = {
        {"(*CR)", Newline::Cr},           {"(*LF)", Newline::Lf},   {"(*CRLF)", Newline::CrLf},
        {"(*ANYCRLF)", Newline::AnyCrLf}, {"(*ANY)", Newline::Any},
    };
    static const char *const others[] = {
        "(*UTF8)",         "(*UTF)",         "(*UCP)",        "(*NO_AUTO_POSSESS)",
        "(*NO_START_OPT)", "(*BSR_ANYCRLF)", "(*BSR_UNICODE)"};
    Newline newline = Newline::AnyCrLf;
    size_t at = 0;
    // Each turn takes one setting and moves past it, and the first turn that finds none ends the
    // loop.
    for (;;) {
        bool found = false;
        for (const auto &[word, kind] : newlines) {
            // "(*ANY)" must not be taken for the start of "(*ANYCRLF)": the ")" is part of the word.
            if (startsWith(at, word)) {
                newline = kind;
                at += length(word);
                found = true;
                break;
            }
        }
        for (const char *word : others) {
            if (!found && startsWith(at, word)) {
                at += length(word);
                found = true;
            }
        }
        for (const char *word : {"(*LIMIT_MATCH=", "(*LIMIT_RECURSION="}) {
            if (found || !startsWith(at, word))
                continue;
            size_t end = at + length(word);
            while (end < chars.size() && chars[end] >= '0' && chars[end] <= '9')
                ++end;
            if (end < chars.size() && chars[end] == ')') {
                at = end + 1;
                found = true;
            }
        }
        if (!found)
            return newline;
    }
}

// Until a run completes, the derived texts are the pattern itself, so a run that fails leaves the
// full text in them and not an empty string.
PatternColorizer::Results PatternColorizer::Results::Starting(const QString &text)
{
    Results results;
    results.patternWithoutComments = text;
    results.dotMatchAllPattern = text;
    results.dotMatchAllPatternWithoutComments = text;
    return results;
}

PatternColorizer::~PatternColorizer() = default;

// Joins neighbouring runs of one colour: three literals painted one by one at 0, 1 and 2 become a
// single operation of length 3. The newest operation is therefore held back until another one
// differs or flushPaint is called.
void PatternColorizer::addPaint(const PaintOp &op)
{
    if (mHasPending && !op.emphasis && !mPending.emphasis && mPending.color == op.color &&
        mPending.start + mPending.length == op.start) {
        mPending.length += op.length;
        return;
    }
    flushPaint();
    mPending = op;
    mHasPending = true;
}

void PatternColorizer::flushPaint()
{
    if (!mHasPending)
        return;
    // Cleared before the sink is called. If the sink throws, runSlice flushes again in its catch,
    // and the same operation must not be sent twice.
    mHasPending = false;
    if (mSink)
        mSink(mPending);
    else
        mPaints.push_back(mPending);
}

// Time is counted in sixtieths of a second from a whole tick, so a slice lasts between about 33
// and 50 milliseconds. A positive mBudget, in microseconds, can end it sooner; 0 sets no such
// limit.
bool PatternColorizer::timeIsUp(double sliceStart, long long startTick) const
{
    const double now = Clock::Microseconds();
    const auto ticks = static_cast<long long>(std::floor(now * 60.0 / 1e6));
    return ticks - startTick >= 3 || (mBudget > 0 && now - sliceStart >= mBudget);
}

bool PatternColorizer::runSlice()
{
    return runSlice(Appearance::isDarkMode());
}

// Returns true when the run is finished and false when it has to be called again. After the end
// further calls change nothing.
bool PatternColorizer::runSlice(bool darkMode)
{
    if (mFinished)
        return true;
    ++mSlices;
    auto &record = *mRecord;
    if (record.LastIndex() < 0) {
        endRun(false);
        return true;
    }
    const double sliceStart = Clock::Microseconds();
    const auto startTick = static_cast<long long>(std::floor(sliceStart * 60.0 / 1e6));
    try {
        if (mPhase == Phase::Colouring) {
            Step step{*this,
                      record,
                      *record.TokenList,
                      record.Chars(),
                      record.LastIndex(),
                      AppearanceColors::For(darkMode)};
            qsizetype i = record.CharPos;
            for (;;) {
                // One construct is read before the clock is looked at, so even a tiny budget moves
                // the run forward.
                const qsizetype next = step.pass(i);
                if (next > step.last) {
                    mPhase = Phase::DotMatchAll;
                    break;
                }
                if (timeIsUp(sliceStart, startTick)) {
                    // The index is saved only when a slice is cut short; the other states are
                    // already in the record and its token list.
                    record.CharPos = next;
                    flushPaint();
                    return false;
                }
                i = next;
            }
            flushPaint();
        }
        if (!deriveResults(sliceStart, startTick))
            return false;
    } catch (...) {
        // After a failure the run counts as finished, so the next call returns true and does not
        // meet the same error again. What was painted so far is still delivered.
        flushPaint();
        endRun(false);
        throw;
    }
    endRun(true);
    return true;
}

// Works through three phases, each over a whole token list, with mNextToken as the place reached.
// For 5000 tokens the chunks are 0 to 2048, 2048 to 4096 and 4096 to 5000. Returns true only after
// the last phase.
bool PatternColorizer::deriveResults(double sliceStart, long long startTick)
{
    // A few thousand tokens between two looks at the clock.
    constexpr qsizetype kChunk = 2048;
    static const std::vector<TokenType> kDropped = {TokenType::Comment, TokenType::FreeSpaceNewline};
    const RegExTokenList_HVN &tokens = *mRecord->TokenList;
    for (;;) {
        // The last phase reads the filtered list made by the phase before it, so the order of the
        // phases cannot be changed.
        const RegExTokenList_HVN *source =
            mPhase == Phase::WithoutCommentsDotMatchAll ? mWithoutComments.get() : &tokens;
        const qsizetype first = mNextToken;
        const qsizetype last = std::min(first + kChunk, source->Count());
        switch (mPhase) {
        case Phase::Colouring:
            return false;
        case Phase::DotMatchAll:
            if (first == 0)
                mDotMatchAll.reserve(mRecord->Text().size());
            tokens.AppendDotMatchAll(mDotMatchAll, first, last);
            break;
        case Phase::WithoutComments:
            // Made even when there are no tokens to copy, since the next phase uses the list
            // without a check.
            if (!mWithoutComments)
                mWithoutComments = std::make_shared<RegExTokenList_HVN>();
            tokens.AppendTokensTo(*mWithoutComments, kDropped, first, last);
            break;
        case Phase::WithoutCommentsDotMatchAll:
            mWithoutComments->AppendDotMatchAll(mWithoutCommentsDotMatchAll, first, last);
            break;
        }
        // Stored before the clock is checked, so a later slice neither repeats nor skips a chunk
        // that has been appended.
        mNextToken = last;
        if (last >= source->Count()) {
            mNextToken = 0;
            if (mPhase == Phase::DotMatchAll) {
                mPhase = Phase::WithoutComments;
            } else if (mPhase == Phase::WithoutComments) {
                mPhase = Phase::WithoutCommentsDotMatchAll;
            } else {
                return true;
            }
        }
        if (timeIsUp(sliceStart, startTick))
            return false;
    }
}

// Blocks until the run is done. A failure in a slice is thrown on to the caller.
void PatternColorizer::runToEnd(bool darkMode)
{
    while (!runSlice(darkMode)) {
    }
}

void PatternColorizer::runToEnd()
{
    runToEnd(Appearance::isDarkMode());
}

// Publishes the results. When the run did not complete, the half-made texts are not moved over and
// the starting ones stay, but the tokens read so far are still given out.
void PatternColorizer::endRun(bool completed)
{
    auto &res = mResults;
    if (completed) {
        res.dotMatchAllPattern = std::move(mDotMatchAll);
        res.tokenListWithoutComments =
            mWithoutComments ? std::move(mWithoutComments) : std::make_shared<RegExTokenList_HVN>();
        res.dotMatchAllPatternWithoutComments = std::move(mWithoutCommentsDotMatchAll);
    }
    // The list must be in place by now, as the text is made from it; without one the starting text
    // remains.
    if (res.tokenListWithoutComments)
        res.patternWithoutComments = res.tokenListWithoutComments->StringValue();
    res.tokenList = mRecord->TokenList;
    mFinished = true;
}

std::vector<PatternColorizer::PaintOp> PatternColorizer::takePaints()
{
    // The last operation may still be held back for joining, and would otherwise be missing from
    // the result.
    flushPaint();
    std::vector<PaintOp> taken;
    taken.swap(mPaints);
    return taken;
}

std::vector<PatternColorizer::BracePair> PatternColorizer::takeBracePairs()
{
    std::vector<BracePair> taken;
    // The swap hands the pairs over and leaves the member empty, so each pair is given out once.
    taken.swap(mBracePairs);
    return taken;
}

// Does the whole run in one call and with the light colours, whatever the current appearance is,
// so the result does not depend on the system setting.
std::unique_ptr<PatternColorizer> PatternColorizer::colorize(const QString &pattern)
{
    auto colorizer = std::make_unique<PatternColorizer>(pattern, false);
    colorizer->runToEnd(false);
    return colorizer;
}
