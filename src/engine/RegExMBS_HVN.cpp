/*
 * Extends the RegExMBS engine with a limit on capture groups, readable error texts and a
 * replacement template language. Both compile methods end in pAfterCompile, which can turn a
 * successful compile into a failure that Lasterror and the message methods then report. The
 * replacing methods go through pParseReplacePattern, which translates a template into pieces of
 * literal bytes, group numbers and markers for the text around the match, and keeps the latest
 * translation. The base class fills those pieces in. Template escapes are checked with a second
 * engine, zKV, so the current match of this one is not disturbed.
 */
#include "engine/RegExMBS_HVN.h"

#include "core/M_TextUtils.h"
#include "platform/Utf8.h"

namespace
{

// Differs from the codes listed in matchErrorText, so the group limit can be told apart from an
// engine error.
constexpr int kTooManySubgroups = -99999;

// Texts for match-time codes. A code without a case of its own, such as -1 for no match, gets the
// default text.
QString matchErrorText(int code)
{
    switch (code) {
    case -2:
        return QStringLiteral(
            "PCRE Error -2: Either code or subject was passed as \"\", or ovector was \"\" and "
            "ovecsize was not zero.");
    case -3:
        return QStringLiteral("PCRE Error -3: An unrecognized bit was set in the options argument.");
    case -4:
        return QStringLiteral("PCRE Error -4: The internal magic number is not present.");
    case -5:
        return QStringLiteral(
            "PCRE Error -5: While running the pattern match, an unknown item was encountered in "
            "the compiled pattern. This error could be caused by a bug in PCRE or by overwriting "
            "of the compiled pattern.");
    case -7:
        return QStringLiteral("PCRE Error -7: Internal substring function error.");
    case -8:
        return QStringLiteral("PCRE Error -8: The backtracking limit was exceeded.");
    case -10:
        return QStringLiteral("PCRE Error -10: An invalid UTF-8 byte sequence was passed as a subject.");
    case -11:
        return QStringLiteral(
            "PCRE Error -11: The UTF-8 byte sequence that was passed as a subject was valid, but "
            "the value of startoffset did not point to the beginning of a UTF-8 character or the "
            "end of the subject.");
    case -12:
        return QStringLiteral(
            "PCRE Error -12: The subject string did not match, but it did match partially.");
    case -13:
        return QStringLiteral("PCRE Error -13: This code is no longer in use.");
    case -14:
        return QStringLiteral("PCRE Error -14: An unexpected internal error has occurred.");
    case -15:
        return QStringLiteral("PCRE Error -15: The value of the ovecsize argument is negative.");
    case -21:
        return QStringLiteral("PCRE Error -21: The recursion limit was exceeded.");
    case -23:
        return QStringLiteral("PCRE Error -23: An invalid combination of Newline options was given.");
    case -24:
        return QStringLiteral(
            "PCRE Error -24: The value of startoffset was negative or greater than the length of "
            "the subject.");
    case -25:
        return QStringLiteral("PCRE Error -25: The subject string ended with an incomplete (truncated) UTF-8 "
                              "character.");
    default:
        return QStringLiteral("Unknown error");
    }
}

QByteArray utf8Of(char32_t code)
{
    return Utf8::fromCodePoint(code).toUtf8();
}

// A character code in the engine's notation: a backslash is written as two.
QByteArray escaped(char32_t code)
{
    return code == '\\' ? QByteArray("\\\\") : utf8Of(code);
}

// Decimal value of a run of digits, held below a bound so that a long run cannot overflow.
int decimalValue(const QString &digits, int base = 10)
{
    long long value = 0;
    for (QChar c : digits)
        value = qMin<long long>(value * base + c.digitValue(), 0x10FFFF);
    return static_cast<int>(value);
}

} // namespace

RegExMBS_HVN::RegExMBS_HVN(int vectorSize) : RegExMBS(vectorSize)
{
    SetCompileOptionMultiline(true);
    SetCompileOptionCaseLess(true);
    SetCompileOptionUngreedy(false);
    SetCompileOptionNewLineAnyCRLF(true);
    SetCompileOptionBSRUnicode(true);
    SetCompileOptionNoUTF8Check(true);
    SetCompileOptionUTF8(true);
    // PCRE needs three vector entries per group and counts the whole match as group 0, so a vector
    // of 300 allows 300 / 3 - 1 = 99 groups.
    zMaxGroupIndex = VectorSize() / 3 - 1;
}

RegExMBS_HVN::~RegExMBS_HVN() = default;

bool RegExMBS_HVN::Compile(const QString &pattern)
{
    return pAfterCompile(RegExMBS::Compile(pattern));
}

bool RegExMBS_HVN::CompileMemory(const QByteArray &pattern, int byteOffset)
{
    return pAfterCompile(RegExMBS::CompileMemory(pattern, byteOffset));
}

bool RegExMBS_HVN::pAfterCompile(bool compiled)
{
    // Cleared before anything else, so that a failed compile does not still report the group limit
    // of an earlier pattern.
    zErrorTooManySubgroups = false;
    if (!compiled)
        return false;
    if (InfoCaptureCount() > zMaxGroupIndex) {
        zErrorTooManySubgroups = true;
        return false;
    }
    return true;
}

int RegExMBS_HVN::Lasterror() const
{
    const int code = RegExMBS::Lasterror();
    // An error from the engine itself takes precedence; the group limit shows only when the base
    // reports 0.
    return code == 0 && zErrorTooManySubgroups ? kTooManySubgroups : code;
}

QString RegExMBS_HVN::ErrorMessage() const
{
    const QString message = RegExMBS::ErrorMessage();
    if (!message.isEmpty())
        return message;
    // The base engine did compile this pattern, so its capture count can be quoted in the message.
    if (Lasterror() == kTooManySubgroups)
        return QStringLiteral("The pattern defines ") + QString::number(InfoCaptureCount()) +
               QStringLiteral(" subgroups, but only ") + QString::number(zMaxGroupIndex) +
               QStringLiteral(" allowed.");
    return QString();
}

QString RegExMBS_HVN::ErrorMessageInterpreted() const
{
    const int code = Lasterror();
    if (code == 0)
        return QString();
    const QString message = ErrorMessage();
    // Compile errors and the group limit bring their own message; what remains is a bare code to
    // be looked up.
    return message.isEmpty() ? matchErrorText(code) : message;
}

void RegExMBS_HVN::SetReplaceLineEndType(int type)
{
    // Anything outside 0 to 4 falls back to 0. In the template translation only 2 makes a
    // difference: it turns \n into a carriage return.
    zReplaceLineEndType = type >= 0 && type <= 4 ? type : 0;
}

std::shared_ptr<RegExMBS_HVN> RegExMBS_HVN::Clone() const
{
    // The copy takes over options and line end type but no compiled pattern, so it must be
    // compiled before use. Its vector is 300 whatever the size here.
    auto copy = std::make_shared<RegExMBS_HVN>(300);
    copy->SetCompileOptions(CompileOptions());
    copy->SetExecuteOptions(ExecuteOptions());
    copy->SetReplaceLineEndType(zReplaceLineEndType);
    return copy;
}

void RegExMBS_HVN::pInitRegEx()
{
    zKV = std::make_unique<RegExMBS>(VectorSize());
    zKV->SetCompileOptionCaseLess(false);
    zKV->SetCompileOptionUngreedy(false);
    // Anchored, because a check asks whether the escape stands right at the start of the text
    // handed in, not somewhere later.
    zKV->SetCompileOptionAnchored(true);
    zKV->SetCompileOptionMultiline(false);
    mKVPattern.clear();
}

bool RegExMBS_HVN::pValidateString(const QString &text, const QString &pattern)
{
    if (!zKV)
        pInitRegEx();
    // The compiled pattern is kept between calls, so a template that repeats one kind of escape
    // compiles its check once.
    if (!zKV->IsCompiled() || mKVPattern != pattern) {
        mKVPattern = pattern;
        if (!zKV->Compile(pattern) || !zKV->Study()) {
            // Forgetting the pattern makes the next call with it compile again instead of taking
            // it for ready.
            mKVPattern.clear();
            return false;
        }
    }
    // After a true result callers read the digits through zKV->Substring, which they must do
    // before the next check replaces the match.
    return zKV->Execute(text, 0) > 0;
}

const ReplacementTemplate &RegExMBS_HVN::pParseReplacePattern(const QString &replaceTemplate)
{
    static const ReplacementTemplate none;
    // The number of substrings in the current match. It matters for the translation, since it
    // decides whether a backslash and digits mean a group or an octal code.
    const int count = Count();
    if (count < 1)
        return none;
    if (!zKV)
        pInitRegEx();

    // The text around the match is a piece of its own, so a translation depends only on these.
    if (count == mCachedCount && zReplaceLineEndType == mCachedLineEndType &&
        replaceTemplate == mCachedTemplate)
        return mCachedPieces;

    // Working in code points makes each index one character, also for those that take two UTF-16
    // units.
    const QList<uint> chars = replaceTemplate.toUcs4();
    const qsizetype k = chars.size();
    ReplacementTemplate pieces;
    // Neighbouring text is joined into one piece, so "abc" gives a single literal and not three.
    auto literal = [&pieces](const QByteArray &bytes) {
        if (!pieces.empty() && pieces.back().group == ReplacementPiece::Literal)
            pieces.back().literal += bytes;
        else
            pieces.push_back({-1, bytes});
    };
    // The engine reads the translation as one text, so a backslash the translation copies alone
    // pairs with what follows it: with a backslash, as one backslash; with digits, as a group.
    bool loneBackslash = false;
    auto notation = [&](const QByteArray &chars) {
        // Quick path: with no backslash waiting and none in the bytes, nothing can pair up.
        if (!loneBackslash && !chars.contains('\\')) {
            literal(chars);
            return;
        }
        for (qsizetype j = 0; j < chars.size(); ++j) {
            const char c = chars.at(j);
            if (!loneBackslash) {
                if (c == '\\')
                    loneBackslash = true;
                else
                    literal(QByteArray(1, c));
                continue;
            }
            loneBackslash = false;
            if (c >= '0' && c <= '9') {
                int number = 0;
                for (; j < chars.size() && chars.at(j) >= '0' && chars.at(j) <= '9'; ++j)
                    number = qMin(number * 10 + (chars.at(j) - '0'), 1 << 20);
                // The inner loop stops one past the last digit, and the outer loop's own increment
                // would then skip a byte.
                --j;
                pieces.push_back({number, {}});
            } else {
                literal("\\");
                // A pair of backslashes yields just the one already written; any other byte
                // follows its backslash unchanged.
                if (c != '\\')
                    literal(QByteArray(1, c));
            }
        }
    };
    // A group is written as a backslash and its number: after a lone backslash, that backslash
    // pairs with it and the number is plain text.
    auto group = [&](int number) {
        // The template \$1 comes through here: the waiting backslash pairs with the new one, and
        // the output is the plain text \1, not group 1.
        if (loneBackslash)
            notation("\\" + QByteArray::number(number));
        else
            pieces.push_back({number, {}});
    };
    // A deviation: the text around the match is copied as it is, also after a lone backslash,
    // never read as notation (a group number taken from the subject).
    auto around = [&](int which) {
        if (loneBackslash) {
            literal("\\");
            loneBackslash = false;
        }
        pieces.push_back({which, {}});
    };
    // Where each character begins in the template's UTF-16 form, to hand on its rest unchanged.
    std::vector<qsizetype> utf16At(static_cast<size_t>(k) + 1, 0);
    // The extra last entry marks the end of the template. For "a", U+1F600 and "b" the offsets are
    // 0, 1, 3 and 4.
    for (qsizetype c = 0; c < k; ++c)
        utf16At[c + 1] = utf16At[c] + (chars[c] > 0xFFFF ? 2 : 1);
    // At most length characters from i: the validations look no further, and a long template stays
    // linear.
    auto from = [&](qsizetype i, qsizetype length) {
        const qsizetype end = qMin(k, i + length);
        return replaceTemplate.mid(utf16At[i], utf16At[end] - utf16At[i]);
    };
    auto digitRun = [&](qsizetype i) {
        qsizetype j = i;
        while (j < k && chars[j] >= '0' && chars[j] <= '9')
            ++j;
        return j - i;
    };
    auto isDigit = [](uint c) { return M_TextUtils::IsAllDigits(Utf8::fromCodePoint(c)); };

    qsizetype i = 0;
    // Each branch moves i past exactly what it consumed, and by at least one, so the loop ends.
    while (i < k) {
        const uint r = chars[i];
        // At the end of the template n is 0, which matches no escape, so a final backslash or
        // dollar sign reaches its fallback branch.
        const uint n = i + 1 < k ? chars[i + 1] : 0;
        const bool hasA = i + 2 < k;
        const uint a = hasA ? chars[i + 2] : 0;
        if (r != '\\' && r != '$') {
            notation(utf8Of(r));
            i += 1;
        } else if (r == '$') {
            if (n == '`') {
                around(ReplacementPiece::TextBefore);
                i += 2;
            } else if (n == '\'') {
                around(ReplacementPiece::TextAfter);
                i += 2;
            } else if (n == '&') {
                group(0);
                i += 2;
            } else if (n != 0 && isDigit(n) &&
                       pValidateString(from(i, 1 + digitRun(i + 1)), QStringLiteral("(?-iU)^\\$(\\d+)"))) {
                const QString digits = zKV->Substring(1);
                // After a dollar sign the whole digit run is the group number, however many groups
                // there are; the octal reading exists only after a backslash.
                group(decimalValue(digits));
                i += 1 + digits.size();
            } else {
                // A dollar sign that starts nothing known is plain text, and the character after
                // it is read afresh in the next round.
                notation("$");
                i += 1;
            }
        } else if (n == '\\') {
            // Both backslashes are passed on, and notation pairs them into one.
            notation("\\\\");
            i += 2;
        } else if (n == 'f') {
            notation("\f");
            i += 2;
        } else if (n == 'n') {
            notation(zReplaceLineEndType == 2 ? "\r" : "\n");
            i += 2;
        } else if (n == 'c' && hasA) {
            // Below '@' the subtraction would give a negative code; flip the bit as Perl does.
            notation(utf8Of(a >= 64 ? a - 64 : a ^ 64));
            i += 3;
        } else if (n == 'x' && hasA && M_TextUtils::IsHexDigits(Utf8::fromCodePoint(a)) &&
                   pValidateString(from(i, 4), QStringLiteral("(?-iU)^\\\\x([[:xdigit:]]{1,2})"))) {
            const QString digits = zKV->Substring(1);
            // \x41 gives "A", and in \x414 the last 4 is left as text. \x5C is a backslash, so
            // escaped doubles it and notation brings it back to one.
            notation(escaped(static_cast<char32_t>(digits.toUInt(nullptr, 16))));
            i += 2 + digits.size();
        } else if (n != 0 && isDigit(n) &&
                   pValidateString(from(i + 1, 3), QStringLiteral("(?-iU)^\\d{1,3}"))) {
            const QString digits = zKV->Substring(0);
            const int value = decimalValue(digits);
            // With a count of 3, \2 is group 2, while \12 is too high for a group and becomes
            // octal 12, a line feed. Three digits are always octal, so \012 is a line feed
            // whatever the count.
            if (digits.size() <= 2 && value < count)
                group(value);
            else
                notation(escaped(static_cast<char32_t>(decimalValue(digits, 8))));
            i += 1 + digits.size();
        } else {
            // Only the backslash is consumed here. It waits in loneBackslash for the next
            // character, so \q comes out as \q.
            notation("\\");
            i += 1;
        }
    }
    // A template ending in a single backslash has nothing left to pair it with, so it is written
    // as itself.
    if (loneBackslash)
        literal("\\");

    mCachedTemplate = replaceTemplate;
    mCachedCount = count;
    mCachedLineEndType = zReplaceLineEndType;
    // The returned reference points at this member, so the next translation with other inputs
    // changes what a caller still holds.
    mCachedPieces = std::move(pieces);
    return mCachedPieces;
}

const ReplacementTemplate &RegExMBS_HVN::TemplatePieces(const QString &replaceTemplate)
{
    return pParseReplacePattern(replaceTemplate);
}

QString RegExMBS_HVN::ReplaceSelection(const QString &replaceTemplate)
{
    // Without a current match the translation is the shared empty template.
    return ApplyTemplate(pParseReplacePattern(replaceTemplate));
}

void RegExMBS_HVN::AppendReplacement(const QString &replaceTemplate, QByteArray &out)
{
    AppendTemplate(pParseReplacePattern(replaceTemplate), out);
}

QString RegExMBS_HVN::Replace(const QString &replaceTemplate)
{
    // The replacement text is worked out first, while the groups of the current match can still be
    // read, and only then put in its place.
    return ReplaceCurrent(ReplaceSelection(replaceTemplate));
}

QString RegExMBS_HVN::ReplaceAll(const QString &target, const QString &replaceTemplate)
{
    // The template is looked up inside the callback because the count can differ between matches,
    // and with it the meaning of \2. While the count stays the same, the kept translation is
    // returned.
    return replaceEach(
        target, 0, [&]() -> const ReplacementTemplate & { return pParseReplacePattern(replaceTemplate); });
}
