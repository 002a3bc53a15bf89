#include "editors/PatternColorizer.h"

#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"

#include <algorithm>
#include <cmath>

using TokenType = RegExTokenList_HVN::TokenType;
using Color = RegExTokenList_HVN::Color;

namespace
{

constexpr Color DefineColor = 0x008040;

// The validators recognise multi-character constructs at one character. They are compiled
// anchored (and without the leading "^" that a copy of the rest of the text would need), so a
// check matches only at its start offset in the run's UTF-8 text.
enum Validator { CurlyBraces, Verb, CommentGroup, FreeSpaceComment, Posix, ValidatorCount };

RegExMBS &validator(Validator which)
{
    static std::unique_ptr<RegExMBS> compiled[ValidatorCount];
    static const char *const patterns[ValidatorCount] = {
        "(?mi-Us)\\{\\d+(?:,\\d*)?\\}", "(?mi-Us)\\(\\*[a-z][^)]*(?:\\)|$)",
        "(?mi-Us)\\(\\?#[^)]*\\)?",     "(?mi-Us)\\#[^\\r\\n]*",
        "(?msi-U)\\[:[^:]*:\\]",
    };
    auto &re = compiled[which];
    if (!re) {
        auto made = std::make_unique<RegExMBS>(3);
        made->SetCompileOptionUTF8(true);
        made->SetCompileOptionAnchored(true);
        if (!made->Compile(QString::fromLatin1(patterns[which])))
            throw RuntimeException(made->ErrorMessage(), made->Lasterror());
        made->Study();
        re = std::move(made);
    }
    return *re;
}

bool isDigit(char32_t c)
{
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
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
// A group name may begin with a letter, a digit or an underscore.
bool isNameStart(char32_t c)
{
    return isAlnumAscii(c) || c == '_';
}

// Code points back to text; a lone surrogate (which the editor can hold) comes back unchanged.
QString fromChars(const char32_t *chars, qsizetype count)
{
    QString text;
    text.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const char32_t c = chars[i];
        if (c < 0x10000) {
            text.append(QChar(char16_t(c)));
        } else {
            text.append(QChar(QChar::highSurrogate(c)));
            text.append(QChar(QChar::lowSurrogate(c)));
        }
    }
    return text;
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
    return colors[std::max<qsizetype>(level, 0) % 3];
}

// One slice's view of the run: the construct steps, each answering the index at which the loop
// goes on.
struct PatternColorizer::Step {
    PatternColorizer &z;
    RegExSearchPatternColorizeRecord_HVN &r;
    RegExTokenList_HVN &tl;
    const std::vector<char32_t> &chars;
    const qsizetype last;
    const AppearanceColors col;

    bool has(qsizetype i) const { return i >= 0 && i <= last; }
    char32_t at(qsizetype i) const { return has(i) ? chars[size_t(i)] : 0; }
    bool is(qsizetype i, char32_t c) const { return has(i) && chars[size_t(i)] == c; }
    QString ch(qsizetype i) const { return fromChars(&chars[size_t(i)], 1); }
    // Characters first..lastIndex, clipped to the text.
    QString range(qsizetype first, qsizetype lastIndex) const
    {
        lastIndex = std::min(lastIndex, last);
        if (first > lastIndex)
            return QString();
        return fromChars(&chars[size_t(first)], lastIndex - first + 1);
    }

    void paint(qsizetype start, qsizetype length, Color color)
    {
        if (start < 0 || start > last || length <= 0)
            return;
        length = std::min(length, last + 1 - start);
        auto &ops = z.mPaints;
        if (!ops.empty()) {
            PaintOp &prev = ops.back();
            if (!prev.emphasis && prev.color == color && prev.start + prev.length == start) {
                prev.length += length;
                return;
            }
        }
        ops.push_back({start, length, color, false});
    }
    void emphasise(qsizetype open, qsizetype close)
    {
        z.mPaints.push_back({open, 1, 0, true});
        z.mPaints.push_back({close, 1, 0, true});
        z.mBracePairs.push_back({open, close});
    }
    void append(const QString &text, qsizetype index, TokenType kind, Color color)
    {
        tl.Append(text, index + 1, kind, color);
    }

    qsizetype pass(qsizetype i);

    // --- Validated constructs ---------------------------------------------------------------
    qsizetype matchLength(Validator which, qsizetype i);
    qsizetype validated(qsizetype i, Validator which, TokenType kind, Color color);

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
        paint(first, lastIndex - first + 1, color);
        return next;
    }
    qsizetype scanPrefix(qsizetype i, Color c, bool freeze);
    qsizetype closeGroup(qsizetype i);
    qsizetype addCaptureEntry(bool freeze);
    bool groupNamedDefineExists() const;
    void endGroupName();

    qsizetype escape(qsizetype i);
};

qsizetype PatternColorizer::Step::pass(qsizetype i)
{
    const char32_t c = chars[size_t(i)];
    const char32_t next = at(i + 1);

    if (!r.InComment && !r.InSquareBracket && !r.InGroupName && !r.InGroupNameRef) {
        if (c == '{') {
            if (qsizetype n = validated(i, CurlyBraces, TokenType::CountedQuantifier, col.bracket))
                return n;
        } else if (c == '(' && next == '*') {
            if (qsizetype n = validated(i, Verb, TokenType::Verb, VerbColor))
                return n;
        } else if (c == '(' && next == '?' && is(i + 2, '#')) {
            if (qsizetype n = validated(i, CommentGroup, TokenType::Comment, CommentColor))
                return n;
        } else if (r.CurrentFreeSpaceMode == 1 && c == '#') {
            if (qsizetype n = validated(i, FreeSpaceComment, TokenType::Comment, CommentColor)) {
                r.InComment = true;
                return n;
            }
        }
    }
    if (r.InSquareBracket && c == '[' && next == ':') {
        if (qsizetype n = validated(i, Posix, TokenType::PosixClass, col.classMember))
            return n;
    }
    if (r.InSquareBracket && isClassWhitespace(c)) {
        append(ch(i), i, TokenType::Literal, EscapeColor);
        return i + 1;
    }
    if (isLineBreak(c))
        return lineBreak(i);
    if (r.InGroupName)
        return groupNameChar(i);
    if (r.InGroupNameRef && c != '(')
        return nameReferenceChar(i);
    if (r.InDefineLabel && c == 'D')
        return defineLabel(i);

    const bool inClass = r.InSquareBracket;
    if (!inClass && (c == '^' || c == '$')) {
        append(ch(i), i, TokenType::Anchor, AnchorColor);
        paint(i, 1, AnchorColor);
        return i + 1;
    }
    if (!inClass && c == '\\' &&
        (next == 'b' || next == 'B' || next == 'z' || next == 'Z' || next == 'A' || next == 'G' ||
         next == 'K')) {
        append(range(i, i + 1), i, TokenType::Anchor, AnchorColor);
        paint(i, 2, AnchorColor);
        return i + 2;
    }
    if (!inClass) {
        if (c == '?' || c == '*' || c == '+') {
            append(ch(i), i, TokenType::Quantifier, QuantifierColor);
            paint(i, 1, QuantifierColor);
            return i + 1;
        }
        if (c == '|') {
            append(ch(i), i, TokenType::Alternation, AlternationColor);
            paint(i, 1, AlternationColor);
            // Each alternative of a branch-reset group numbers its groups from the same start.
            if (!r.BranchResets.empty() && r.BranchResets.back().level == r.ParenLevel) {
                auto &frame = r.BranchResets.back();
                frame.maxCount = std::max(frame.maxCount, r.GroupCount);
                r.GroupCount = frame.base;
            }
            return i + 1;
        }
        if (c == '.') {
            append(ch(i), i, TokenType::AnyChar, QuantifierColor);
            paint(i, 1, QuantifierColor);
            return i + 1;
        }
        if (c == '\\' && next == 'X') {
            append(range(i, i + 1), i, TokenType::AnyChar, QuantifierColor);
            paint(i, 2, QuantifierColor);
            return i + 2;
        }
    }
    if (r.CurrentFreeSpaceMode == 1 && (c == 9 || c == 12 || c == 32)) {
        append(ch(i), i, TokenType::FreeSpaceWhitespace, EscapeColor);
        return i + 1;
    }
    if (inClass && c == '-' && next != ']') {
        append(ch(i), i, TokenType::ClassRange, EscapeColor);
        paint(i, 1, EscapeColor);
        return i + 1;
    }
    if (inClass && c == ']')
        return closeClass(i);
    if (!inClass && c == '(')
        return openGroup(i);
    if (!inClass && c == ')' && r.ParenLevel >= 0)
        return closeGroup(i);
    if (!inClass && c == '[')
        return openClass(i);
    if (c == '\\' && i < last)
        return escape(i);
    if (!inClass || c == '\\')
        return plainLiteral(i);
    append(ch(i), i, TokenType::Literal, col.classMember);
    paint(i, 1, col.classMember);
    return i + 1;
}

qsizetype PatternColorizer::Step::matchLength(Validator which, qsizetype i)
{
    if (z.mByteOffsets.empty()) {
        // The run's text in UTF-8, made once; a lone surrogate becomes U+FFFD so offsets stay
        // in step with the characters.
        z.mByteOffsets.reserve(chars.size() + 1);
        for (char32_t c : chars) {
            z.mByteOffsets.push_back(int(z.mUtf8.size()));
            if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;
            char buf[4];
            int n = 0;
            if (c < 0x80) {
                buf[n++] = char(c);
            } else if (c < 0x800) {
                buf[n++] = char(0xC0 | (c >> 6));
                buf[n++] = char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                buf[n++] = char(0xE0 | (c >> 12));
                buf[n++] = char(0x80 | ((c >> 6) & 0x3F));
                buf[n++] = char(0x80 | (c & 0x3F));
            } else {
                buf[n++] = char(0xF0 | (c >> 18));
                buf[n++] = char(0x80 | ((c >> 12) & 0x3F));
                buf[n++] = char(0x80 | ((c >> 6) & 0x3F));
                buf[n++] = char(0x80 | (c & 0x3F));
            }
            z.mUtf8.append(buf, n);
        }
        z.mByteOffsets.push_back(int(z.mUtf8.size()));
    }
    RegExMBS &re = validator(which);
    const int start = z.mByteOffsets[size_t(i)];
    const int rc = re.ExecuteMemory(z.mUtf8, start);
    if (rc < 0 && rc != -1)
        throw RuntimeException(QStringLiteral("The pattern validator failed (%1)").arg(rc), rc);
    if (rc < 1 || re.Offset(0) != start)
        return 0;
    const auto end = std::lower_bound(z.mByteOffsets.begin(), z.mByteOffsets.end(), re.Offset(1));
    return qsizetype(end - z.mByteOffsets.begin()) - i;
}

qsizetype PatternColorizer::Step::validated(qsizetype i, Validator which, TokenType kind, Color color)
{
    const qsizetype length = matchLength(which, i);
    if (length <= 0)
        return 0;
    paint(i, length, color);
    if (which == CurlyBraces && i + length - 1 == z.mClosingBracePos)
        emphasise(i, i + length - 1);
    append(range(i, i + length - 1), i, kind, color);
    return i + length;
}

qsizetype PatternColorizer::Step::lineBreak(qsizetype i)
{
    append(ch(i), i, r.CurrentFreeSpaceMode != 0 ? TokenType::FreeSpaceNewline : TokenType::Literal,
           EscapeColor);
    if (!isLineBreak(at(i + 1)))
        r.InComment = false;
    return i + 1;
}

qsizetype PatternColorizer::Step::groupNameChar(qsizetype i)
{
    const QString x = ch(i);
    append(x, i, TokenType::GroupName, NameColor);
    paint(i, 1, NameColor);
    r.GroupNameBuilder.append(x);
    if (x == r.CloseGroupChar)
        endGroupName();
    return i + 1;
}

void PatternColorizer::Step::endGroupName()
{
    r.InGroupName = false;
    r.CloseGroupChar.clear();
    auto &builder = r.GroupNameBuilder;
    builder.front() = QStringLiteral("'");
    if (builder.size() > 1)
        builder.back() = QStringLiteral("'");
    QString entry = builder.join(QString());
    if (r.ParenLevel >= 0 && size_t(r.ParenLevel) < r.InSubArr.size() && r.InSubArr[size_t(r.ParenLevel)])
        entry.prepend(QLatin1String("def "));
    if (z.mMeasure) {
        const double width = z.mMeasure(entry);
        if (std::isfinite(width) && width < 1e9)
            z.mResults.longestGroupNameWidth =
                std::max(z.mResults.longestGroupNameWidth, int(std::trunc(width)));
    }
    auto &names = z.mResults.groupNames;
    const qsizetype number = r.NamedGroupNumber;
    if (number > 0 && number < names.size())
        names[number] = entry;
    else
        names.back() = entry;
    r.NamedGroupNumber = -1;
    builder.clear();
}

qsizetype PatternColorizer::Step::nameReferenceChar(qsizetype i)
{
    const QString x = ch(i);
    if (x == QLatin1String(")")) {
        // The ")" ends the reference and is read again outside it.
        r.InGroupNameRef = false;
        r.CloseGroupChar.clear();
        return i;
    }
    append(x, i, TokenType::NameReference, NameColor);
    paint(i, 1, NameColor);
    if (!r.CloseGroupChar.isEmpty() && x == r.CloseGroupChar) {
        r.InGroupNameRef = false;
        r.CloseGroupChar.clear();
    }
    return i + 1;
}

qsizetype PatternColorizer::Step::defineLabel(qsizetype i)
{
    append(range(i, i + 5), i, TokenType::DefineLabel, DefineColor);
    paint(i, 6, DefineColor);
    return i + 6;
}

qsizetype PatternColorizer::Step::plainLiteral(qsizetype i)
{
    append(ch(i), i, TokenType::Literal, col.ordinary);
    paint(i, 1, col.ordinary);
    return i + 1;
}

qsizetype PatternColorizer::Step::openClass(qsizetype i)
{
    append(ch(i), i, TokenType::ClassOpen, col.bracket);
    r.InSquareBracket = true;
    r.CurrentColor = col.classMember;
    paint(i, 1, col.bracket);
    r.OpenSquareBracketPos = i;
    qsizetype j;
    if (is(i + 1, '^')) {
        append(ch(i + 1), i + 1, TokenType::ClassNegation, EscapeColor);
        paint(i + 1, 1, EscapeColor);
        paint(i + 2, 1, col.classMember);
        j = i + 2;
    } else {
        paint(i + 1, 1, col.classMember);
        j = i + 1;
    }
    if (is(j, ']') || is(j, '-')) {
        append(ch(j), j, TokenType::ClassLeadingLiteral, EscapeColor);
        return j + 1;
    }
    return j;
}

qsizetype PatternColorizer::Step::closeClass(qsizetype i)
{
    append(ch(i), i, TokenType::ClassClose, col.bracket);
    r.InSquareBracket = false;
    r.CurrentColor = col.ordinary;
    paint(i, 1, col.bracket);
    if (i == z.mClosingBracePos && r.OpenSquareBracketPos >= 0)
        emphasise(r.OpenSquareBracketPos, i);
    return i + 1;
}

qsizetype PatternColorizer::Step::addCaptureEntry(bool freeze)
{
    // Entries follow PCRE's group numbers: a group that reuses a number inside a branch-reset
    // group shares that number's entry.
    const qsizetype number = ++r.GroupCount;
    if (number >= z.mResults.groupNames.size())
        z.mResults.groupNames.append(QString());
    if (freeze)
        r.AddedFrozenGroupName = true;
    return number;
}

bool PatternColorizer::Step::groupNamedDefineExists() const
{
    static const QString define = QStringLiteral("'DEFINE'");
    for (const QString &name : z.mResults.groupNames) {
        if (name.compare(define, Qt::CaseInsensitive) == 0)
            return name == define;
    }
    return false;
}

qsizetype PatternColorizer::Step::openGroup(qsizetype i)
{
    const bool freeze = r.ParenLevel >= 0 && r.FreezeIndexArr[size_t(r.ParenLevel)];
    if (!freeze)
        r.AddedFrozenGroupName = false;
    const bool inSub = r.ParenLevel >= 0 && r.InSubArr[size_t(r.ParenLevel)];
    const qsizetype level = ++r.ParenLevel;
    const Color c = r.InDefineLabel ? DefineColor : LevelColor(level);
    append(ch(i), i, TokenType::GroupOpen, c);
    if (size_t(level) >= r.OpenParenPosArr.size()) {
        r.OpenParenPosArr.push_back(i);
        r.FreezeIndexArr.push_back(freeze);
        r.InSubArr.push_back(inSub);
        r.ParenColorArr.push_back(c);
    } else {
        r.OpenParenPosArr[size_t(level)] = i;
        r.FreezeIndexArr[size_t(level)] = freeze;
        r.InSubArr[size_t(level)] = inSub;
        r.ParenColorArr[size_t(level)] = c;
    }
    r.ParenSavedFreeSpaceModeArr.push_back(r.CurrentFreeSpaceMode);
    r.ParenColonFoundArr.push_back(false);
    r.ParenOptionSettingArr.push_back(false);

    if (is(i + 1, '?')) {
        append(ch(i + 1), i + 1, TokenType::GroupOpen, c);
        if (i + 2 > last)
            return groupExit(i, i + 1, c, i + 2);
        return scanPrefix(i, c, freeze);
    }
    tl.SetLastType(r.InGroupNameRef ? TokenType::NameReference : TokenType::CaptureGroup);
    // The "(" of a "(DEFINE)" condition reads like a group but captures nothing.
    if (!r.InGroupNameRef && !r.InDefineLabel)
        addCaptureEntry(freeze);
    return groupExit(i, i, c, i + 1);
}

qsizetype PatternColorizer::Step::scanPrefix(qsizetype i, Color c, bool freeze)
{
    static const char32_t define[8] = {'(', 'D', 'E', 'F', 'I', 'N', 'E', ')'};
    const size_t level = size_t(r.ParenLevel);
    bool switchOff = false;
    bool options = false;
    qsizetype k = i + 2;
    for (;;) {
        const char32_t s = chars[size_t(k)];
        const char32_t d = at(k + 1);
        const bool hasD = has(k + 1);

        if (s == '(' && k + 7 <= last && std::equal(define, define + 8, chars.begin() + k) &&
            !r.InDefineLabel && !groupNamedDefineExists()) {
            r.InDefineLabel = true;
            r.InSubArr[level] = true;
            r.ParenColorArr[level] = DefineColor;
            return groupExit(i, k - 1, DefineColor, k);
        }
        // A condition that refers to a group: by number, relative number or name, also in the
        // forms (<name>) and ('name').
        if (s == '(' && !r.InGroupNameRef && hasD &&
            (d == '+' || d == '-' || isNameStart(d) || d == '<' || d == '\'')) {
            r.InGroupNameRef = true;
            r.CloseGroupChar.clear();
            return groupExit(i, k - 1, c, k);
        }
        if (s == '&' || s == 'C') {
            append(ch(k), k, TokenType::NameReference, c);
            r.InGroupNameRef = true;
            r.CloseGroupChar.clear();
            return groupExit(i, k, c, k + 1);
        }
        if (s == 'R') {
            append(ch(k), k, TokenType::Recursion, c);
            return groupExit(i, k, c, k + 1);
        }
        if (isDigit(s) || ((s == '-' || s == '+') && isDigit(d))) {
            r.InGroupNameRef = true;
            r.CloseGroupChar.clear();
            return groupExit(i, k - 1, c, k);
        }
        if (s == '|') {
            append(ch(k), k, TokenType::BranchReset, c);
            r.FreezeIndexArr[level] = true;
            r.BranchResets.push_back({r.ParenLevel, r.GroupCount, r.GroupCount});
            return groupExit(i, k, c, k + 1);
        }
        if (s == ':') {
            const TokenType lastType = tl.LastType();
            append(ch(k), k, lastType == TokenType::GroupOpen ? TokenType::NonCaptureGroup : lastType, c);
            r.ParenColonFoundArr.back() = true;
            return groupExit(i, k, c, k + 1);
        }
        if (s == 'P' && d == '<') {
            r.InGroupName = true;
            append(ch(k), k, TokenType::GroupName, c);
            r.CloseGroupChar = QStringLiteral(">");
            r.NamedGroupNumber = addCaptureEntry(freeze);
            return groupExit(i, k, c, k + 1);
        }
        if (s == 'P' && (d == '=' || d == '>')) {
            r.InGroupNameRef = true;
            append(ch(k), k, TokenType::NameReference, c);
            append(ch(k + 1), k + 1, TokenType::NameReference, c);
            r.CloseGroupChar.clear();
            return groupExit(i, k + 1, c, k + 2);
        }
        if ((s == '<' && isNameStart(d)) || s == '\'') {
            r.InGroupName = true;
            r.CloseGroupChar = s == '<' ? QStringLiteral(">") : QStringLiteral("'");
            r.NamedGroupNumber = addCaptureEntry(freeze);
            r.GroupNameBuilder.append(ch(k));
            append(ch(k), k, TokenType::GroupName, NameColor);
            paint(k, 1, NameColor);
            return groupExit(i, k - 1, c, k + 1);
        }
        if (s == '=' || s == '!') {
            append(ch(k), k, TokenType::Lookaround, c);
            return groupExit(i, k, c, k + 1);
        }
        if (s == '<' && (d == '=' || d == '!' || !hasD)) {
            append(ch(k), k, TokenType::Lookaround, c);
            if (!hasD)
                return groupExit(i, k, c, k + 1);
            append(ch(k + 1), k + 1, TokenType::Lookaround, c);
            return groupExit(i, k + 1, c, k + 2);
        }
        if (s == '>') {
            append(ch(k), k, TokenType::AtomicGroup, c);
            return groupExit(i, k, c, k + 1);
        }
        if (s == '-') {
            append(ch(k), k, tl.LastType(), c);
            switchOff = true;
            options = true;
        } else if (s == 'x' || s == 'm' || s == 's' || s == 'i' || s == 'J' || s == 'U' || s == 'X') {
            append(ch(k), k, TokenType::ModeModifier, c);
            if (s == 'x')
                r.CurrentFreeSpaceMode = switchOff ? 0 : 1;
            options = true;
        } else {
            // No construct: "(?" stays open and the character is read by the loop.
            if (options)
                r.ParenOptionSettingArr.back() = true;
            return groupExit(i, k - 1, c, k);
        }
        ++k;
        if (k > last) {
            r.ParenOptionSettingArr.back() = true;
            return groupExit(i, k - 1, c, k);
        }
    }
}

qsizetype PatternColorizer::Step::closeGroup(qsizetype i)
{
    const qsizetype level = r.ParenLevel;
    const Color c = r.ParenColorArr[size_t(level)];
    append(ch(i), i, TokenType::GroupClose, c);
    paint(i, 1, c);
    if (i == z.mClosingBracePos && size_t(level) < r.OpenParenPosArr.size())
        emphasise(r.OpenParenPosArr[size_t(level)], i);
    if (!r.ParenSavedFreeSpaceModeArr.empty()) {
        const int saved = r.ParenSavedFreeSpaceModeArr.back();
        r.ParenSavedFreeSpaceModeArr.pop_back();
        r.ParenColonFoundArr.pop_back();
        const bool optionSetting = r.ParenOptionSettingArr.back();
        r.ParenOptionSettingArr.pop_back();
        // As in PCRE, an option set inside a group lasts to the group's end; only the ")" of an
        // option setting such as "(?x)" leaves it to the enclosing group.
        if (!optionSetting)
            r.CurrentFreeSpaceMode = saved;
    }
    --r.ParenLevel;
    r.InDefineLabel = false;
    if (r.ParenLevel == -1 || !r.FreezeIndexArr[size_t(r.ParenLevel)])
        r.AddedFrozenGroupName = false;
    if (!r.BranchResets.empty() && r.BranchResets.back().level == level) {
        // A branch-reset group takes as many numbers as its largest alternative.
        r.GroupCount = std::max(r.BranchResets.back().maxCount, r.GroupCount);
        r.BranchResets.pop_back();
    }
    return i + 1;
}

qsizetype PatternColorizer::Step::escape(qsizetype i)
{
    const char32_t e = chars[size_t(i + 1)];
    const char32_t a = at(i + 2);
    const bool hasA = has(i + 2);
    qsizetype colorEnd = i + 1;
    qsizetype next = i + 2;

    auto enterReference = [&](const char *close) {
        r.CloseGroupChar = QString::fromLatin1(close);
        r.InGroupNameRef = true;
        paint(i + 2, 1, NameColor);
        colorEnd = i + 1;
        next = i + 3;
    };

    if ((e == 'p' || e == 'P') && hasA && isUpperAscii(a)) {
        paint(i + 2, 1, NameColor);
        next = i + 3;
    } else if ((e == 'p' || e == 'P') && a == '{') {
        enterReference("}");
    } else if (!r.InSquareBracket && (e == 'g' || e == 'k') && (a == '\'' || a == '<' || a == '{')) {
        enterReference(a == '\'' ? "'" : a == '<' ? ">" : "}");
    } else if (e == 'x') {
        if (!hasA) {
            next = i + 2;
        } else if (a == '{') {
            if (i + 3 > last) {
                colorEnd = i + 2;
                next = i + 3;
            } else {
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
            const int d = !isHexDigit(a) ? 0 : (isHexDigit(at(i + 3)) && has(i + 3) ? 2 : 1);
            colorEnd = i + 1 + d;
            next = i + 2 + d;
        }
    } else if (e == 'c') {
        colorEnd = i + 2;
        next = i + 3;
    } else if (!r.InSquareBracket && e == 'g' && (a == '-' || (hasA && isDigit(a)))) {
        qsizetype s = i + 2;
        if (a == '-') {
            paint(i + 2, 1, NameColor);
            s = i + 3;
        }
        qsizetype m = 0;
        while (m < 2 && has(s + m) && isDigit(chars[size_t(s + m)])) {
            paint(s + m, 1, NameColor);
            ++m;
        }
        next = s + m;
    } else if (isDigit(e)) {
        int d = 0;
        while (d < 2 && has(i + 2 + d) && isDigit(chars[size_t(i + 2 + d)]))
            ++d;
        colorEnd = i + 1 + d;
        next = i + 2 + d;
    } else if (e == 'Q') {
        // The quotation runs to the next "\E", or to the end of the text.
        qsizetype end = last;
        for (qsizetype b = i + 2; b <= last; ++b) {
            if (chars[size_t(b)] != '\\')
                continue;
            if (b == last)
                break;
            if (chars[size_t(b + 1)] == 'E') {
                paint(b, 2, EscapeColor);
                end = b + 1;
                break;
            }
        }
        next = end + 1;
    } else if (e == 'E') {
        paint(i + 1, 1, r.CurrentColor);
        colorEnd = i;
    }
    paint(i, colorEnd - i + 1, EscapeColor);
    append(range(i, std::min(next - 1, last)), i, TokenType::Escape, EscapeColor);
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
    mResults = Results::Starting(pattern);
}

PatternColorizer::Results PatternColorizer::Results::Starting(const QString &text)
{
    Results results;
    results.patternWithoutComments = text;
    results.dotMatchAllPattern = text;
    results.dotMatchAllPatternWithoutComments = text;
    return results;
}

PatternColorizer::~PatternColorizer() = default;

bool PatternColorizer::runSlice()
{
    return runSlice(Appearance::isDarkMode());
}

bool PatternColorizer::runSlice(bool darkMode)
{
    if (mFinished)
        return true;
    ++mSlices;
    auto &r = *mRecord;
    if (r.LastIndex() < 0) {
        endRun(false);
        return true;
    }
    Step step{*this, r, *r.TokenList, r.Chars(), r.LastIndex(), AppearanceColors::For(darkMode)};
    const long long startTick = Clock::Ticks();
    qsizetype i = r.CharPos;
    try {
        for (;;) {
            const qsizetype next = step.pass(i);
            if (next > step.last) {
                endRun(true);
                return true;
            }
            if (Clock::Ticks() - startTick >= 3) {
                r.CharPos = next;
                return false;
            }
            i = next;
        }
    } catch (...) {
        endRun(false);
        throw;
    }
}

void PatternColorizer::runToEnd(bool darkMode)
{
    while (!runSlice(darkMode)) {
    }
}

void PatternColorizer::runToEnd()
{
    runToEnd(Appearance::isDarkMode());
}

void PatternColorizer::endRun(bool completed)
{
    const auto &tokens = mRecord->TokenList;
    auto &res = mResults;
    if (completed) {
        res.dotMatchAllPattern = tokens->StringValueDotMatchAll();
        res.tokenListWithoutComments = tokens->Clone({TokenType::Comment, TokenType::FreeSpaceNewline});
        res.dotMatchAllPatternWithoutComments = res.tokenListWithoutComments->StringValueDotMatchAll();
    }
    if (res.tokenListWithoutComments)
        res.patternWithoutComments = res.tokenListWithoutComments->StringValue();
    res.tokenList = tokens;
    mFinished = true;
}

std::vector<PatternColorizer::PaintOp> PatternColorizer::takePaints()
{
    std::vector<PaintOp> taken;
    taken.swap(mPaints);
    return taken;
}

std::vector<PatternColorizer::BracePair> PatternColorizer::takeBracePairs()
{
    std::vector<BracePair> taken;
    taken.swap(mBracePairs);
    return taken;
}

std::unique_ptr<PatternColorizer> PatternColorizer::colorize(const QString &pattern)
{
    auto colorizer = std::make_unique<PatternColorizer>(pattern, false);
    colorizer->runToEnd(false);
    return colorizer;
}
