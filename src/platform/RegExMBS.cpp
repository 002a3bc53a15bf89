/*
 * Drives PCRE over UTF-8 bytes: a pattern is compiled, may be studied, and is run against a stored
 * subject; the offset vector this fills feeds substrings, character positions and replacements.
 * Compile options reach the engine with the next compile, limits and execution options with the
 * next execution. Matching goes through exec, which checks the start, prepares the extra block
 * after a change and sets the count and last error that the other methods read. With a step
 * budget, compiling also chooses how work is counted, and some codes are then run by the budget's
 * own search.
 */
#include "platform/RegExMBS.h"

#include "platform/RegExStepBudget.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstring>
#include <pcre.h>
#include <sys/resource.h>

namespace
{

// The top two bits of a continuation byte are 10: for é (C3 A9), 0xA9 & 0xC0 is 0x80, while 0xC3 &
// 0xC0 is 0xC0.
bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

int countCharacters(const char *from, const char *to)
{
    return static_cast<int>(RegExMBS::CountCharacters(QByteArrayView(from, to - from)));
}

// pcre_compile stops at a NUL byte, so every NUL of a pattern is written as an escape that means
// the same character where it stands: \x{0} in the pattern and in classes, \E\x{0}\Q inside a
// \Q...\E quote (where an escape would be literal text), \x{40} for \c followed by NUL (what \c
// makes of it). The scanner follows classes, comments and the extended option only so far as it
// must to tell where a quote begins. Each change is recorded to map error offsets back.
class NulFreePattern
{
public:
    // Without a NUL the bytes are taken over unscanned and no edit is recorded, so originalOffset
    // gives back the offset it gets.
    NulFreePattern(const QByteArray &pattern, bool extended) : mIn(pattern)
    {
        if (!pattern.contains('\0')) {
            mOut = pattern;
            return;
        }
        mOut.reserve(pattern.size() + 16);
        scan(extended);
    }
    const QByteArray &bytes() const { return mOut; }

    // The offset in the given pattern of an offset into bytes(); one inside a rewritten piece
    // points at the start of what it replaced.
    int originalOffset(int offset) const
    {
        // delta is the input position minus the output position behind the last edit passed. For
        // a, NUL, b the output is a\x{0}b with the edit {1, 5, 1, 1}: offset 6 lies behind it,
        // delta is 2 - 6 = -4, and the answer is 2. Offset 3 lies inside it and gives 1.
        qsizetype delta = 0;
        for (const Edit &e : mEdits) {
            if (offset < e.outAt)
                break;
            if (offset < e.outAt + e.outLength)
                return static_cast<int>(e.inAt);
            delta = (e.inAt + e.inLength) - (e.outAt + e.outLength);
        }
        return static_cast<int>(qBound<qsizetype>(0, offset + delta, mIn.size()));
    }

private:
    // outLength bytes at outAt in mOut stand for inLength bytes at inAt in mIn. Edits are added in
    // ascending order, which lets originalOffset stop at the first one beyond its offset. An
    // inLength of 0 is an insertion, an outLength of 0 a removal.
    struct Edit {
        qsizetype outAt, outLength, inAt, inLength;
    };

    // Past the end this answers NUL, the same as a real NUL in the pattern; where the difference
    // matters, the scanner asks has() first.
    char at(qsizetype i) const { return i < mIn.size() ? mIn.at(i) : '\0'; }
    bool has(qsizetype i) const { return i < mIn.size(); }
    void substitute(qsizetype inAt, qsizetype inLength, const char *text)
    {
        const qsizetype length = static_cast<qsizetype>(strlen(text));
        // Recorded before the append, while the size of mOut is still the place where the text
        // will start.
        mEdits.push_back({mOut.size(), length, inAt, inLength});
        mOut.append(text, length);
    }
    // Copies bytes [i, end) as they are, except that a NUL becomes \x{0} (inside comments).
    void copyPlain(qsizetype i, qsizetype end)
    {
        for (; i < end; ++i) {
            if (mIn.at(i) == '\0')
                substitute(i, 1, "\\x{0}");
            else
                mOut += mIn.at(i);
        }
    }

    // Each round starts at a token boundary and moves i past one token. The order of the tests
    // carries the rules: in a quote nothing but \E and NUL is special, escapes are read alike
    // inside and outside a class, and parentheses and # count only outside one.
    void scan(bool extended)
    {
        const qsizetype n = mIn.size();
        std::vector<bool> outerExtended; // the option outside each open group
        bool inQuote = false;
        bool inClass = false;
        qsizetype i = 0;
        while (i < n) {
            const char c = mIn.at(i);
            if (inQuote) {
                if (c == '\\' && at(i + 1) == 'E') {
                    mOut += "\\E";
                    i += 2;
                    inQuote = false;
                } else if (c == '\0') {
                    // Leave the quote for the NULs; go back into it unless it ends with them.
                    substitute(i++, 1, "\\E\\x{0}");
                    // A run of NULs shares one exit from the quote: \Qa, two NULs, b\E becomes
                    // \Qa\E\x{0}\x{0}\Qb\E.
                    while (has(i) && mIn.at(i) == '\0')
                        substitute(i++, 1, "\\x{0}");
                    if (at(i) == '\\' && at(i + 1) == 'E') {
                        // The output has left the quote already, so the pattern's own \E is
                        // dropped, as an edit with no output so that later offsets still map back.
                        substitute(i, 2, "");
                        i += 2;
                        inQuote = false;
                    } else if (has(i)) {
                        substitute(i, 0, "\\Q");
                    } else {
                        inQuote = false;
                    }
                } else {
                    mOut += c;
                    ++i;
                }
                continue;
            }
            if (c == '\0') {
                substitute(i++, 1, "\\x{0}");
                continue;
            }
            if (c == '\\') {
                const char next = at(i + 1);
                // A backslash at the very end is copied, so that the engine itself reports it.
                if (!has(i + 1)) {
                    mOut += c;
                    ++i;
                } else if (next == 'Q') {
                    mOut += "\\Q";
                    i += 2;
                    inQuote = true;
                } else if (next == '\0') {
                    // The backslash already there becomes the first byte of \x{0}, so backslash
                    // and NUL come out as one escape for one character. The edit covers the NUL
                    // alone.
                    mOut += c;
                    substitute(i + 1, 1, "x{0}");
                    i += 2;
                } else if (next == 'c' && has(i + 2)) {
                    // \c flips bit 0x40 of the character after it, so NUL gives 0x00 ^ 0x40 =
                    // 0x40.
                    if (mIn.at(i + 2) == '\0') {
                        substitute(i, 3, "\\x{40}");
                    } else {
                        mOut += "\\c";
                        mOut += mIn.at(i + 2);
                    }
                    i += 3;
                } else {
                    mOut += c;
                    mOut += next;
                    i += 2;
                }
                continue;
            }
            if (inClass) {
                if (c == '[' && (at(i + 1) == ':' || at(i + 1) == '.' || at(i + 1) == '=')) {
                    // A POSIX name: its closing bracket does not end the class.
                    const char terminator[] = {at(i + 1), ']', '\0'};
                    // In [[:alpha:]x] this finds the :] that ends the name. Without such an end
                    // the bracket is an ordinary member and is copied below.
                    const qsizetype close = mIn.indexOf(terminator, i + 2);
                    if (close >= 0) {
                        copyPlain(i, close + 2);
                        i = close + 2;
                        continue;
                    }
                }
                if (c == ']')
                    inClass = false;
                mOut += c;
                ++i;
                continue;
            }
            if (c == '[') {
                mOut += c;
                ++i;
                // The ^ is taken first so that the next test serves negated classes too: [^]a]
                // ends at its second closing bracket.
                if (at(i) == '^')
                    mOut += mIn.at(i++);
                if (at(i) == ']') // a closing bracket first in a class is a member
                    mOut += mIn.at(i++);
                inClass = true;
                continue;
            }
            if (c == '(' && at(i + 1) == '?' && at(i + 2) == '#') {
                // A comment ends at the first closing parenthesis, nested or not, and a \Q or [ in
                // it opens nothing. An unclosed one runs to the end of the pattern.
                const qsizetype close = mIn.indexOf(')', i);
                const qsizetype end = close < 0 ? n : close + 1;
                copyPlain(i, end);
                i = end;
                continue;
            }
            if (c == '(') {
                // Option letters: (?x) changes the enclosing group, (?x: opens a group with it.
                qsizetype j = i + 1;
                // Letters after a minus switch off: (?i-x) ends with newExtended false. Which
                // letters are valid is left to the engine; (?R) passes through here too and
                // changes nothing.
                bool on = true;
                bool newExtended = extended;
                if (at(j) == '?') {
                    for (++j; has(j); ++j) {
                        const char o = mIn.at(j);
                        if (o == '-')
                            on = false;
                        else if (o == 'x')
                            newExtended = on;
                        else if (!((o >= 'a' && o <= 'z') || (o >= 'A' && o <= 'Z')))
                            break;
                    }
                }
                // j > i + 2 asks for at least one character between the ? and the end, so (?: is
                // not taken for an option setting; it is handled as an ordinary group further
                // down.
                if (j > i + 2 && at(j) == ')') {
                    mOut.append(mIn.constData() + i, j + 1 - i);
                    extended = newExtended;
                    i = j + 1;
                    continue;
                }
                // Saved before the option changes, so that the closing parenthesis brings back
                // what held outside: after (?x:a) a # is an ordinary character again if it was one
                // before.
                outerExtended.push_back(extended);
                if (j > i + 2 && at(j) == ':') {
                    mOut.append(mIn.constData() + i, j + 1 - i);
                    extended = newExtended;
                    i = j + 1;
                    continue;
                }
                mOut += c;
                ++i;
                continue;
            }
            // A closing parenthesis with no open group leaves the option alone and is copied for
            // the engine to report.
            if (c == ')' && !outerExtended.empty()) {
                extended = outerExtended.back();
                outerExtended.pop_back();
            } else if (c == '#' && extended) {
                // Brackets and quotes in such a comment mean nothing, so it is copied in one go.
                // The line break stays for the next round, which copies it as an ordinary
                // character.
                qsizetype end = i;
                while (end < n && mIn.at(end) != '\n' && mIn.at(end) != '\r')
                    ++end;
                copyPlain(i, end);
                i = end;
                continue;
            }
            mOut += c;
            ++i;
        }
    }

    const QByteArray mIn;
    QByteArray mOut;
    std::vector<Edit> mEdits;
};

// pcre_config writes through an untyped pointer with the width that the item asks for: unsigned
// long for the two match limits, int for the items read by configInt. An item must go to the
// helper of its type. One that the build does not know leaves the 0.
unsigned long configULong(int what)
{
    unsigned long value = 0;
    pcre_config(what, &value);
    return value;
}

int configInt(int what)
{
    int value = 0;
    pcre_config(what, &value);
    return value;
}

} // namespace

// A size of 0 makes prepareExecution fit the vector to the pattern's groups; a negative size
// counts as 0.
RegExMBS::RegExMBS(int vectorSize) : mVectorSize(vectorSize < 0 ? 0 : vectorSize) {}

RegExMBS::~RegExMBS()
{
    freePattern();
}

// A block from pcre_study has to go back through pcre_free_study, one made with new through
// delete, and extraFromStudy tells which it is. The reset at the end makes a second call harmless.
void RegExMBS::freeCode(OtherCode &code)
{
    if (code.extra) {
        if (code.extraFromStudy)
            pcre_free_study(code.extra);
        else
            delete code.extra;
    }
    if (code.code)
        pcre_free(code.code);
    code = {};
}

// Gives the block for a second code, made here when the study left none, with the recursion limit
// of the main block. mExtra must exist by then; exec sees to that by calling prepareExecution
// before execUncounted.
pcre_extra *RegExMBS::extraOf(OtherCode &code)
{
    if (!code.extra) {
        code.extra = new pcre_extra{};
        code.extraFromStudy = false;
    }
    constexpr unsigned long kLimit = PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    // The old limit bit is cleared before the one of mExtra is taken over, so a limit lifted since
    // the last run is lifted here too.
    code.extra->flags = (code.extra->flags & ~(kLimit | PCRE_EXTRA_CALLOUT_DATA)) | (mExtra->flags & kLimit);
    code.extra->match_limit_recursion = mExtra->match_limit_recursion;
    return code.extra;
}

// Besides releasing the codes, this sets mCount to 0, so that replacements no longer use offsets
// of the old pattern, and mPrepared to false, as the next code may need another vector size and
// needs a new extra block. The subject stays.
void RegExMBS::freePattern()
{
    freeCode(mOwnCode);
    freeCode(mCutCode);
    if (mExtra) {
        if (mExtraFromStudy)
            pcre_free_study(mExtra);
        else
            delete mExtra;
    }
    mExtra = nullptr;
    mExtraFromStudy = false;
    if (mCode)
        pcre_free(mCode);
    mCode = nullptr;
    mCount = 0;
    mPrepared = false;
}

void RegExMBS::setError(int code, const QString &message)
{
    mLastError = code;
    mErrorMessage = message;
}

bool RegExMBS::Compile(const QString &pattern)
{
    // QString::toUtf8 yields valid UTF-8, so the option to skip the engine's check of the pattern
    // may stand.
    return compileBytes(pattern.toUtf8(), 0, true);
}

bool RegExMBS::CompileMemory(const QByteArray &pattern, int byteOffset)
{
    return compileBytes(pattern, byteOffset, false);
}

// The old pattern goes first, so after a failure there is no code and executions answer
// PCRE_ERROR_NULL. On failure the error code, message and offset are set; the offset counts from
// byteOffset, in the bytes as given.
bool RegExMBS::compileBytes(const QByteArray &pattern, int byteOffset, bool knownValid)
{
    freePattern();
    mLastError = 0;
    mErrorMessage.clear();
    mMessageOfExecution = false;
    mErrorOffset = 0;
    // A byteOffset beyond the end leaves an empty pattern; zero or less takes the whole.
    const QByteArray given =
        byteOffset > 0 ? pattern.mid(qMin<qsizetype>(byteOffset, pattern.size())) : pattern;
    const NulFreePattern rewritten(given, (mCompileOptions & PCRE_EXTENDED) != 0);
    const QByteArray &text = rewritten.bytes();
    int code = 0;
    const char *message = nullptr;
    int offset = 0;
    // Bytes from elsewhere are checked whatever the options say: invalid UTF-8 unchecked is undefined.
    const int compileOptions = knownValid ? mCompileOptions : mCompileOptions & ~PCRE_NO_UTF8_CHECK;
    mCounting = Counting::None;
    mTraits = {};
    // PCRE_AUTO_CALLOUT adds a callout before each pattern item and so enlarges the compiled code.
    // A pattern near the engine's size limit can fail here and still compile without it below.
    if (mStepBudget) {
        mCode = pcre_compile2(text.constData(), compileOptions | PCRE_AUTO_CALLOUT, &code, &message, &offset,
                              nullptr);
        if (mCode)
            mCounting = Counting::EveryItem;
    }
    if (!mCode) {
        // Without a budget, or with errors and offsets of the pattern as the user wrote it.
        mCode = pcre_compile2(text.constData(), compileOptions, &code, &message, &offset, nullptr);
        if (mCode && mStepBudget) {
            // Too large to carry a counting point at every item. Where pieces of the subject cannot
            // change what the engine's own loop finds, it runs over them: a counting point at the
            // pattern's start costs more than the attempt at most start positions.
            const auto compileQuietly = [&](const QByteArray &bytes) {
                // Errors are dropped: a variant that does not compile is simply not used, and what
                // the user is told comes from the compile of the pattern itself.
                int ignoredCode = 0;
                const char *ignoredMessage = nullptr;
                int ignoredOffset = 0;
                return pcre_compile2(bytes.constData(), compileOptions, &ignoredCode, &ignoredMessage,
                                     &ignoredOffset, nullptr);
            };
            // run is kept as the text that mCode was compiled from. Where a variant takes the
            // place of mCode, run and mTraits change with it, because the callout further down is
            // added to run.
            QByteArray run = text;
            mTraits = RegExStepBudget::Inspect(run, mCode);
            // Asked of the compiled code because the engine sets PCRE_ANCHORED itself for a
            // pattern such as ^abc.
            unsigned long compiled = 0;
            pcre_fullinfo(mCode, nullptr, PCRE_INFO_OPTIONS, &compiled);
            const bool extended = (compileOptions & PCRE_EXTENDED) != 0;
            // A skip whose mark no (*MARK) sets makes the engine's loop try a position again and
            // again; anchored, the engine tries no position again (the skip ends the search there).
            if (mTraits.retriesInPlace && (compiled & PCRE_ANCHORED) == 0) {
                const QByteArray fewer = RegExStepBudget::WithoutSkipsToNoMark(run, extended);
                if (real_pcre *reduced = fewer.isEmpty() ? nullptr : compileQuietly(fewer)) {
                    if (RegExStepBudget::StartsAlike(mCode, reduced)) {
                        // The reduced code takes over as mCode, while the code of the full pattern
                        // moves to mOwnCode and is handed to the search beside it. The move must
                        // come before mCode is overwritten, or the full code would be lost.
                        mOwnCode.code = mCode;
                        mCode = reduced;
                        run = fewer;
                        mTraits = RegExStepBudget::Inspect(run, mCode);
                    } else {
                        pcre_free(reduced);
                    }
                }
            }
            if (mTraits.cutsUnreliable) {
                // A repeat of \C that needs bytes hides where an attempt reaches a cut subject's end.
                const QByteArray apart = RegExStepBudget::WithSingleBytesApart(run, extended);
                if (real_pcre *rewritten = apart.isEmpty() ? nullptr : compileQuietly(apart)) {
                    if (RegExStepBudget::StartsAlike(mCode, rewritten)) {
                        // Unlike the reduced code above, this one does not replace mCode: it is
                        // kept beside it for cut subjects, and the traits are now those of this
                        // variant.
                        mCutCode.code = rewritten;
                        mTraits = RegExStepBudget::Inspect(apart, rewritten);
                    } else {
                        pcre_free(rewritten);
                    }
                }
            }
            if (mTraits.splittable) {
                mCounting = Counting::Pieces;
            } else if (real_pcre *counted = compileQuietly(RegExStepBudget::WithCalloutAtStart(run))) {
                // Counted at its start, it runs over the whole subject only.
                pcre_free(mCode);
                // From here on the callouts are in mCode, so exec can give it to pcre_exec
                // directly.
                mCode = counted;
                // Whole subjects have no use for the code made for cut ones. Its traits had
                // replaced those of mCode, so the flag that led to it is set again.
                if (mCutCode.code) {
                    freeCode(mCutCode);
                    mTraits.cutsUnreliable = true;
                }
                mCounting = Counting::AtStart;
            } else {
                // Not even room for that: the budget is kept between executions of the engine.
                mCounting = Counting::ShareLimit;
            }
        }
    }
    if (!mCode) {
        // An engine code of 0 is stored as 1, so that a failed compile cannot read as no error.
        // The message is static text of the engine and is not freed.
        mLastError = code != 0 ? code : 1;
        mErrorMessage = Utf8::decode(message ? message : "unknown compile error");
        mErrorOffset = rewritten.originalOffset(offset);
        return false;
    }
    pcre_fullinfo(mCode, nullptr, PCRE_INFO_CAPTURECOUNT, &mCaptureCount);
    // Read back from the code and not from mCompileOptions, since a pattern can set UTF-8 mode or
    // the newline itself with a leading (*UTF8) or (*CRLF).
    unsigned long options = 0;
    pcre_fullinfo(mCode, nullptr, PCRE_INFO_OPTIONS, &options);
    mPatternAnchored = (options & PCRE_ANCHORED) != 0;
    int hasCrOrLf = 0;
    pcre_fullinfo(mCode, nullptr, PCRE_INFO_HASCRORLF, &hasCrOrLf);
    mHasCrOrLf = hasCrOrLf != 0;
    const unsigned long newline = options & (PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_CRLF |
                                             PCRE_NEWLINE_ANY | PCRE_NEWLINE_ANYCRLF);
    mUtf8Mode = (options & PCRE_UTF8) != 0;
    // When neither option nor pattern names a newline, the build's default holds. PCRE reports
    // CRLF as 13 * 256 + 10 = 3338 and its two "any" settings as negative numbers.
    // executeAfterEmpty needs the answer to step over CR LF as one.
    const int builtIn = ConfigNewLine();
    mCrlfIsLineEnd = newline == PCRE_NEWLINE_CRLF || newline == PCRE_NEWLINE_ANY ||
                     newline == PCRE_NEWLINE_ANYCRLF ||
                     (newline == 0 && (builtIn == 13 * 256 + 10 || builtIn < 0));
    return true;
}

// Needs a compiled pattern. Finding nothing worth keeping is a success: pcre_study then returns
// null without a message, and the next execution makes a plain block. A second call does nothing
// once a studied block exists.
bool RegExMBS::Study()
{
    if (!mCode)
        return false;
    if (mExtra && mExtraFromStudy)
        return true;
    if (mExtra) { // a plain block made by an execution before the study
        delete mExtra;
        mExtra = nullptr;
    }
    // The limits live in the extra block, so the next execution has to write them into the new
    // one.
    mPrepared = false;
    const char *message = nullptr;
    pcre_extra *extra = pcre_study(mCode, 0, &message);
    if (message) {
        setError(PCRE_ERROR_INTERNAL, Utf8::decode(message));
        return false;
    }
    if (extra) {
        mExtra = extra;
        mExtraFromStudy = true;
    }
    // The codes beside it are studied alike (the same start bytes; the engine checked them).
    for (OtherCode *other : {&mOwnCode, &mCutCode}) {
        if (!other->code)
            continue;
        if (other->extra && !other->extraFromStudy) {
            delete other->extra;
            other->extra = nullptr;
        }
        // A failure here goes unreported: extra stays null and extraOf makes a plain block, so the
        // code still runs, without the study's help.
        if (!other->extra) {
            other->extra = pcre_study(other->code, 0, &message);
            other->extraFromStudy = other->extra != nullptr;
        }
    }
    return true;
}

int RegExMBS::InfoCaptureCount() const
{
    return mCode ? mCaptureCount : 0;
}

// Negative for an unknown name and when there is no code, which the Substring by name turns into a
// null string.
int RegExMBS::StringNumber(const QString &name) const
{
    if (!mCode)
        return PCRE_ERROR_NOSUBSTRING;
    return pcre_get_stringnumber(mCode, name.toUtf8().constData());
}

// The cached byte and character pair holds for one subject only, so it starts again at 0, 0. The
// offsets of the last match stay until the next execution.
void RegExMBS::setSubject(const QByteArray &utf8, bool validated)
{
    mSubject = utf8;
    mSubjectValidated = validated;
    mCacheByte = 0;
    mCacheChar = 0;
}

int RegExMBS::Execute(const QString &text, int start)
{
    setSubject(text.toUtf8(), true);
    return exec(start, 0);
}

int RegExMBS::Execute(int start)
{
    return exec(start, 0);
}

int RegExMBS::ExecuteMemory(const QByteArray &utf8, int start, bool knownValid)
{
    // Comparing address and size instead of the bytes lets repeated calls on one array keep its
    // validation and character cache. mSubject shares the data, so a write through the caller's
    // array detaches it to a new address and is noticed here.
    if (utf8.constData() != mSubject.constData() || utf8.size() != mSubject.size())
        setSubject(utf8, knownValid);
    return exec(start, 0);
}

void RegExMBS::prepareExecution()
{
    // PCRE returns offsets in the first two thirds of the vector and works in the last third. A
    // pattern with 2 groups needs 3 * 3 = 9 entries, 6 of them for the offsets.
    mExecVectorSize = mVectorSize > 0 ? mVectorSize : 3 * (InfoCaptureCount() + 1);
    if (static_cast<int>(mOvector.size()) != mExecVectorSize)
        mOvector.assign(mExecVectorSize, -1);
    // The limits and the callout data reach the engine through this block, so one is needed even
    // without a study.
    if (!mExtra) {
        mExtra = new pcre_extra{};
        mExtraFromStudy = false;
    }
    // Cleared first and set below where wanted, so that a limit put back to 0 really goes. The
    // flag for study data is not among these and stays.
    mExtra->flags &= ~(PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION | PCRE_EXTRA_CALLOUT_DATA);
    // Only these two ways of counting have callouts in mCode; for the other two execUncounted
    // hands the budget the whole search.
    if (mStepBudget && (mCounting == Counting::EveryItem || mCounting == Counting::AtStart)) {
        mExtra->flags |= PCRE_EXTRA_CALLOUT_DATA;
        mExtra->callout_data = mStepBudget.get();
        mStepBudget->clockEvery = mCounting == Counting::EveryItem ? 256 : 1;
        mStepBudget->untilClock = mStepBudget->clockEvery;
    }
    if (mMatchLimit > 0) {
        mExtra->flags |= PCRE_EXTRA_MATCH_LIMIT;
        mExtra->match_limit = mMatchLimit;
    }
    if (mMatchLimitRecursion > 0) {
        mExtra->flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
        mExtra->match_limit_recursion = mMatchLimitRecursion;
    }
    mPrepared = true;
}

// Wraps one run of the engine; extraOptions holds for this run only. The result is PCRE's: above 0
// the number of offset pairs up to the highest group that took part, 0 a match too large for the
// vector, below 0 no match or an error.
int RegExMBS::exec(int start, int extraOptions)
{
    mCount = 0;
    if (Q_UNLIKELY(mMessageOfExecution)) {
        mErrorMessage.clear();
        mMessageOfExecution = false;
    }
    int rc;
    if (!mCode) {
        rc = PCRE_ERROR_NULL;
    } else if (start < 0 || start > mSubject.size()) {
        // A start equal to the size is allowed: an empty match can stand at the very end.
        rc = PCRE_ERROR_BADOFFSET;
    } else if (mUtf8Mode && start < mSubject.size() && isContinuationByte(mSubject.at(start))) {
        // The engine skips its own check below, so a start inside a character is refused here.
        rc = PCRE_ERROR_BADUTF8_OFFSET;
    } else {
        if (Q_UNLIKELY(!mPrepared))
            prepareExecution();
        if (Q_UNLIKELY(mStepBudget != nullptr))
            mStepBudget->position = start;
        // Validating a subject once is enough; re-validating every call makes a search quadratic.
        int options = (mExecuteOptions | extraOptions) & ~PCRE_NO_UTF8_CHECK;
        if (mSubjectValidated)
            options |= PCRE_NO_UTF8_CHECK;
        // Counted at its start, a stand-in still leaves a run anchored by its caller to the search.
        if (Q_UNLIKELY(mCounting == Counting::Pieces || mCounting == Counting::ShareLimit ||
                       (mOwnCode.code && (options & PCRE_ANCHORED) != 0)) &&
            mStepBudget)
            rc = execUncounted(start, options);
        else
            rc = pcre_exec(mCode, mExtra, mSubject.constData(), static_cast<int>(mSubject.size()), start,
                           options, mOvector.data(), mExecVectorSize);
        // Only a UTF-8 pattern makes the engine check the subject.
        if (Q_UNLIKELY(!mSubjectValidated) && mUtf8Mode && (rc >= 0 || rc == PCRE_ERROR_NOMATCH))
            mSubjectValidated = true;
    }
    if (rc >= 0) {
        // An rc of 0 leaves mCount at 0 with no error set, which replaceEach turns into one.
        // Errors go into mCount as negative codes, so a test for mCount < 1 covers no match,
        // errors and this case together.
        mCount = rc;
        mLastError = 0;
    } else if (rc == PCRE_ERROR_NOMATCH) {
        mCount = 0;
        mLastError = PCRE_ERROR_NOMATCH;
    } else {
        mCount = rc;
        mLastError = rc;
    }
    return rc;
}

// Describes the run to the budget's search. The description points into this object, at the
// subject, the vector and the codes, so these must not change until the search returns; the match
// is expected in mOvector just as after pcre_exec.
int RegExMBS::execUncounted(int start, int options)
{
    mPrepared = false; // the search sets the backtracking limit; the next execution sets it again
    RegExStepBudget::Execution execution;
    execution.code = mCode;
    execution.extra = mExtra;
    if (mOwnCode.code) {
        execution.ownCode = mOwnCode.code;
        execution.ownExtra = extraOf(mOwnCode);
    }
    if (mCutCode.code) {
        execution.cutCode = mCutCode.code;
        execution.cutExtra = extraOf(mCutCode);
    }
    execution.subject = &mSubject;
    execution.ovector = mOvector.data();
    execution.vectorSize = mExecVectorSize;
    // MatchLimit() instead of the field, so that the search gets the engine's built-in number when
    // no limit was set.
    execution.matchLimit = MatchLimit();
    execution.patternAnchored = mPatternAnchored;
    execution.utf8 = mUtf8Mode;
    execution.crlfIsLineEnd = mCrlfIsLineEnd;
    execution.hasCrOrLf = mHasCrOrLf;
    // A pattern without room for a callout is marked as one run here; one counted in pieces is
    // not.
    execution.oneRun = mCounting == Counting::ShareLimit;
    execution.traits = mTraits;
    return mStepBudget->Search(execution, start, options);
}

// Finds the match after the last one without reporting the same empty match twice. With a* on
// baac: empty at 0, the retry at 0 fails, the search from 1 finds 1 to 3, then come empty matches
// at 3 and 4, and the end of the subject stops it.
int RegExMBS::executeAfterEmpty()
{
    if (mCount <= 0 || !mCode) {
        mCount = 0;
        mLastError = PCRE_ERROR_NOMATCH;
        return PCRE_ERROR_NOMATCH;
    }
    const int start = mOvector[0];
    const int end = qMax(start, mOvector[1]); // \K in a lookahead can end a match before its start
    if (start < mOvector[1])
        return exec(end, 0);
    // After an empty match at the end there is nowhere left to step to.
    if (end >= mSubject.size()) {
        mCount = 0;
        mLastError = PCRE_ERROR_NOMATCH;
        return PCRE_ERROR_NOMATCH;
    }
    // A longer match may begin where the empty one stood. Both flags are needed: one refuses the
    // empty match at this place, the other keeps the engine from moving on, as the stepping below
    // does that by whole characters.
    if (start == mOvector[1]) {
        const int rc = exec(end, PCRE_NOTEMPTY_ATSTART | PCRE_ANCHORED);
        if (rc != PCRE_ERROR_NOMATCH)
            return rc;
    }
    // Steps over one character: CR LF counts as one where it ends a line, and é at byte 3 moves
    // the start from 3 to 5. A start inside a character would be refused by exec.
    int next = end + 1;
    if (mCrlfIsLineEnd && mSubject.at(end) == '\r' && next < mSubject.size() && mSubject.at(next) == '\n')
        ++next;
    else if (mUtf8Mode)
        while (next < mSubject.size() && isContinuationByte(mSubject.at(next)))
            ++next;
    return exec(next, 0);
}

// Counts from whichever known point is near. With byte 100 cached, 120 counts 20 bytes forward, 60
// counts 40 back, and 30 starts again from 0. Out of range gives -1 and leaves the cache alone.
// Being const does not make it reentrant: two threads would disturb each other's cache.
int RegExMBS::charactersBeforeFar(int byte) const
{
    if (byte < 0 || byte > mSubject.size())
        return -1;
    const char *data = mSubject.constData();
    if (byte >= mCacheByte) {
        mCacheChar += countCharacters(data + mCacheByte, data + byte);
    } else if (byte >= mCacheByte / 2) {
        mCacheChar -= countCharacters(data + byte, data + mCacheByte);
    } else {
        mCacheChar = countCharacters(data, data + byte);
    }
    mCacheByte = byte;
    return mCacheChar;
}

// A group that took no part, or an index out of range, leaves the four results at -1. The start is
// asked before the end, so the second count runs only over the match.
void RegExMBS::SubstringOffsets(int g, int &startB, int &endB, int &startC, int &endC) const
{
    startB = endB = startC = endC = -1;
    if (g < 0 || g >= validPairs() || mOvector[2 * g] < 0)
        return;
    startB = mOvector[2 * g];
    endB = mOvector[2 * g + 1];
    startC = charactersBefore(startB);
    endC = charactersBefore(endB);
}

QString RegExMBS::Substring(int index) const
{
    const int start = Offset(2 * index);
    const int end = Offset(2 * index + 1);
    // An end before the start comes from \K in a lookahead; it gives a null string, as a group
    // that took no part does.
    if (start < 0 || end < start)
        return QString();
    return Utf8::decode(mSubject.constData() + start, end - start);
}

QString RegExMBS::Text() const
{
    return Utf8::decode(mSubject);
}

QString RegExMBS::Substring(const QString &name) const
{
    const int number = StringNumber(name);
    return number < 0 ? QString() : Substring(number);
}

// --- Options -------------------------------------------------------------------------------------

#define PATTWICK_OPTION(Name, field, bit)                                                                    \
    bool RegExMBS::Name() const                                                                              \
    {                                                                                                        \
        return (field & (bit)) != 0;                                                                         \
    }                                                                                                        \
    void RegExMBS::Set##Name(bool on)                                                                        \
    {                                                                                                        \
        setOption(field, bit, on);                                                                           \
    }

// Each of these lines makes a getter and a setter for one bit. A changed compile option waits for
// the next compile, while exec reads mExecuteOptions at each run.
PATTWICK_OPTION(CompileOptionCaseLess, mCompileOptions, PCRE_CASELESS)
PATTWICK_OPTION(CompileOptionMultiline, mCompileOptions, PCRE_MULTILINE)
PATTWICK_OPTION(CompileOptionDotAll, mCompileOptions, PCRE_DOTALL)
PATTWICK_OPTION(CompileOptionAnchored, mCompileOptions, PCRE_ANCHORED)
PATTWICK_OPTION(CompileOptionUngreedy, mCompileOptions, PCRE_UNGREEDY)
PATTWICK_OPTION(CompileOptionUTF8, mCompileOptions, PCRE_UTF8)
PATTWICK_OPTION(CompileOptionNoUTF8Check, mCompileOptions, PCRE_NO_UTF8_CHECK)
PATTWICK_OPTION(CompileOptionBSRUnicode, mCompileOptions, PCRE_BSR_UNICODE)
PATTWICK_OPTION(CompileOptionExtended, mCompileOptions, PCRE_EXTENDED)
PATTWICK_OPTION(ExecuteOptionNotBOL, mExecuteOptions, PCRE_NOTBOL)
PATTWICK_OPTION(ExecuteOptionNotEOL, mExecuteOptions, PCRE_NOTEOL)
PATTWICK_OPTION(ExecuteOptionNotEmpty, mExecuteOptions, PCRE_NOTEMPTY)

#undef PATTWICK_OPTION

// The newline options share bits (CRLF is CR|LF), so each reads as set only when exactly it is.
namespace
{
// Compared and cleared as one field: testing the CR bit alone would also answer yes for CRLF.
constexpr int kNewlineMask =
    PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_CRLF | PCRE_NEWLINE_ANY | PCRE_NEWLINE_ANYCRLF;
}

// Switching on replaces whichever newline was chosen before. Switching off acts only if this very
// one is set, so it cannot undo another choice; the field is then 0 and the engine's built-in
// newline holds.
#define PATTWICK_NEWLINE(Name, bit)                                                                          \
    bool RegExMBS::Name() const                                                                              \
    {                                                                                                        \
        return (mCompileOptions & kNewlineMask) == (bit);                                                    \
    }                                                                                                        \
    void RegExMBS::Set##Name(bool on)                                                                        \
    {                                                                                                        \
        if (on)                                                                                              \
            mCompileOptions = (mCompileOptions & ~kNewlineMask) | (bit);                                     \
        else if (Name())                                                                                     \
            mCompileOptions &= ~kNewlineMask;                                                                \
    }

PATTWICK_NEWLINE(CompileOptionNewLineAnyCRLF, PCRE_NEWLINE_ANYCRLF)
PATTWICK_NEWLINE(CompileOptionNewLineCR, PCRE_NEWLINE_CR)
PATTWICK_NEWLINE(CompileOptionNewLineLF, PCRE_NEWLINE_LF)
PATTWICK_NEWLINE(CompileOptionNewLineCRLF, PCRE_NEWLINE_CRLF)

#undef PATTWICK_NEWLINE

unsigned long RegExMBS::MatchLimit() const
{
    // 0 stands for a limit not set and reads as the engine's built-in one; prepareExecution then
    // passes no limit at all.
    return mMatchLimit > 0 ? mMatchLimit : ConfigMatchLimit();
}

// Clearing mPrepared makes the next execution write the new limit into the extra block; the
// pattern need not be compiled again.
void RegExMBS::SetMatchLimit(unsigned long limit)
{
    mMatchLimit = limit;
    mPrepared = false;
}

unsigned long RegExMBS::MatchLimitRecursion() const
{
    return mMatchLimitRecursion > 0 ? mMatchLimitRecursion : ConfigMatchLimitRecursion();
}

void RegExMBS::SetMatchLimitRecursion(unsigned long limit)
{
    mMatchLimitRecursion = limit;
    mPrepared = false;
}

// --- Replacement ---------------------------------------------------------------------------------

ReplacementTemplate RegExMBS::ParseTemplate(const QString &notation)
{
    // Bytes can be scanned one by one because a backslash or digit cannot occur inside a longer
    // UTF-8 character. A piece is either literal text with group -1 or a group number with empty
    // text: a\1b gives {-1, a}, {1}, {-1, b}.
    const QByteArray bytes = notation.toUtf8();
    ReplacementTemplate pieces;
    QByteArray literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            pieces.push_back({-1, literal});
        literal.clear();
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // A backslash at the very end has nothing to escape and is literal.
        if (c != '\\' || i + 1 >= bytes.size()) {
            literal += c;
            continue;
        }
        const char next = bytes.at(i + 1);
        if (next == '\\') {
            literal += '\\';
            ++i;
        } else if (next >= '0' && next <= '9') {
            // Digits are read as far as they go, so \12 is group 12, not group 1 and a 2. The cap
            // of 1 << 20 (1048576) keeps a long row of digits from overflowing; scanning still
            // goes to its end, so that none is left over as text.
            long long group = 0;
            qsizetype j = i + 1;
            for (; j < bytes.size() && bytes.at(j) >= '0' && bytes.at(j) <= '9'; ++j)
                group = qMin<long long>(group * 10 + (bytes.at(j) - '0'), 1 << 20);
            flush();
            pieces.push_back({static_cast<int>(group), {}});
            i = j - 1;
        } else {
            literal += c; // a backslash before anything else stands for itself
        }
    }
    flush();
    return pieces;
}

QString RegExMBS::ApplyTemplate(const ReplacementTemplate &pieces) const
{
    if (mCount < 1)
        return QString();
    QByteArray out;
    AppendTemplate(pieces, out);
    return Utf8::decode(out);
}

void RegExMBS::AppendTemplate(const ReplacementTemplate &pieces, QByteArray &out) const
{
    // Sized once and filled by copying: appending piece by piece costs more than the copying.
    const qsizetype at = out.size();
    // TemplateLength and WriteTemplate must agree to the byte, as the second writes straight into
    // the space that the first measured.
    out.resize(at + TemplateLength(pieces));
    WriteTemplate(pieces, out.data() + at);
}

// Keeps the last notation parsed, so replacing match after match parses it once. The result refers
// to a member and changes with the next call for another notation. Without a match it is an empty
// template.
const ReplacementTemplate &RegExMBS::TemplatePieces(const QString &notation)
{
    static const ReplacementTemplate none;
    if (mCount < 1)
        return none;
    // The flag is needed for the empty notation, which equals the initial mPiecesNotation before
    // anything was parsed.
    if (!mPiecesValid || notation != mPiecesNotation) {
        mPieces = ParseTemplate(notation);
        mPiecesNotation = notation;
        mPiecesValid = true;
    }
    return mPieces;
}

QString RegExMBS::ReplaceSelection(const QString &notation)
{
    return ApplyTemplate(TemplatePieces(notation));
}

void RegExMBS::AppendReplacement(const QString &notation, QByteArray &out)
{
    AppendTemplate(TemplatePieces(notation), out);
}

// Puts text in as it stands, without reading it as notation. The last match supplies the offsets;
// without one the subject comes back unchanged.
QString RegExMBS::ReplaceCurrent(const QString &text) const
{
    if (mCount < 1)
        return Text();
    const int start = Offset(0);
    // With \K in a lookahead the end can lie before the start; cutting there would repeat the
    // bytes in between.
    const int end = qMax(start, Offset(1));
    return Utf8::decode(QByteArrayView(mSubject).first(start)) + text +
           Utf8::decode(QByteArrayView(mSubject).sliced(end));
}

QString RegExMBS::Replace(const QString &notation)
{
    return ReplaceCurrent(ReplaceSelection(notation));
}

QString RegExMBS::ReplaceAll(const QString &target, const QString &notation)
{
    return ReplaceAllPieces(target, ParseTemplate(notation));
}

QString RegExMBS::ReplaceAllPieces(const QString &target, const ReplacementTemplate &pieces, int start)
{
    // replaceEach asks for the template at each match; here the answer is the same one throughout.
    return replaceEach(target, start, [&]() -> const ReplacementTemplate & { return pieces; });
}

// Builds the result in out as UTF-8. For abcab with b replaced by X: the match at 1 to 2 adds a
// and X and sets copied to 2, the one at 4 to 5 adds ca and X, and the tail is empty, which gives
// aXcaX. copied starts at 0 and not at start, so the text before start is kept.
QString RegExMBS::replaceEach(const QString &target, int start,
                              const std::function<const ReplacementTemplate &()> &pieces)
{
    int rc = Execute(target, start);
    QByteArray out;
    int copied = 0;
    qint64 characters = 0; // of out, for the bound of the replaced text
    while (rc > 0) {
        const int matchStart = Offset(0);
        const int end = Offset(1);
        if (matchStart > copied) {
            const QByteArrayView between(mSubject.constData() + copied, matchStart - copied);
            out.append(between);
            characters += CountCharacters(between);
        }
        // Measured before it is made: a character takes at most four bytes, so a replacement
        // of more than four bytes per remaining character cannot fit.
        const ReplacementTemplate &replacement = pieces();
        const qsizetype bytes = TemplateLength(replacement);
        // With room for 10 characters, 41 bytes are refused before they are written. If the text
        // between matches has passed the bound already, room is negative and even an empty
        // replacement is refused.
        const qint64 room = kMaxReplacedLength - characters;
        if (bytes > 4 * room) {
            rc = kReplacementTooLarge;
            break;
        }
        const qsizetype at = out.size();
        out.resize(at + bytes);
        WriteTemplate(replacement, out.data() + at);
        // The exact count after the rough one: 40 bytes pass the test above with room for 10, yet
        // 40 ASCII characters do not fit.
        characters += DecodedLength(QByteArrayView(out).sliced(at));
        if (characters > kMaxReplacedLength) {
            rc = kReplacementTooLarge;
            break;
        }
        // \K in a lookahead can end a match before its start: the bytes up to the start are out.
        copied = qMax(copied, qMax(matchStart, end));
        rc = ExecuteNext();
    }
    if (rc != PCRE_ERROR_NOMATCH) {
        if (rc == kReplacementTooLarge) {
            setError(kReplacementTooLarge, ReplacementTooLargeMessage());
            // Tells the next execution to clear this message, so that it does not outlive the
            // replacement it belongs to.
            mMessageOfExecution = true;
        } else if (rc == 0) {
            setError(PCRE_ERROR_NOMEMORY, QString()); // a match the offset vector cannot hold
        }
        return target; // stopped by a limit or an error: a partly replaced text is no result
    }
    // Running out of matches is the normal end, so the no-match code is cleared; RegEx::Replace
    // relies on 0 meaning success.
    mLastError = 0;
    out.append(mSubject.constData() + copied, mSubject.size() - copied);
    return Utf8::decode(out);
}

// The backslash is the one special character of ParseTemplate, so doubling it is enough: \1
// becomes \\1 and is then inserted as the text \1.
QString RegExMBS::Escape(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return out;
}

// Undoes Escape. Replaced text is not scanned again, so four backslashes become two, and a single
// one stays.
QString RegExMBS::Unescape(const QString &notation)
{
    QString out = notation;
    out.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return out;
}

// --- Engine facts --------------------------------------------------------------------------------

qsizetype RegExMBS::countCharactersInBulk(QByteArrayView utf8)
{
    // Continuation bytes are 10xxxxxx: bit 7 set and bit 6 clear.
    const char *data = utf8.data();
    const qsizetype size = utf8.size();
    qsizetype continuations = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        // Copied because data may not be aligned for a quint64. The shift brings bit 6 of each
        // byte under its bit 7: 0xA9 (10101001) is marked, while 0xC3 (11000011) is not.
        memcpy(&word, data + i, 8);
        // One bit per continuation byte, moved to the byte's low end and summed by a multiply.
        const quint64 marks = (word & ~(word << 1) & 0x8080808080808080ull) >> 7;
        // The top byte of the product is the sum of the eight marks. It is at most 8, so no carry
        // disturbs it, and the machine's byte order does not matter to a count.
        continuations += static_cast<qsizetype>((marks * 0x0101010101010101ull) >> 56);
    }
    for (; i < size; ++i)
        continuations += isContinuationByte(data[i]);
    // One byte of each character is no continuation: é has 2 bytes, 1 of them a continuation, and
    // counts 1.
    return size - continuations;
}

// Counts the code points that decoding would give. For invalid UTF-8 the decoder decides how many
// characters come out, so the bytes are really decoded there, and each surrogate pair counts once:
// two units forming one pair give 2 - 1 = 1.
qsizetype RegExMBS::DecodedLength(QByteArrayView utf8)
{
    if (utf8.isValidUtf8())
        return CountCharacters(utf8);
    const QString text = Utf8::decode(utf8);
    qsizetype pairs = 0;
    for (qsizetype i = 1; i < text.size(); ++i)
        pairs += text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate();
    return text.size() - pairs;
}

QString RegExMBS::Version()
{
    return QString::fromLatin1(pcre_version());
}

bool RegExMBS::ConfigUTF8()
{
    return configInt(PCRE_CONFIG_UTF8) != 0;
}

bool RegExMBS::ConfigUnicodeProperties()
{
    return configInt(PCRE_CONFIG_UNICODE_PROPERTIES) != 0;
}

int RegExMBS::ConfigNewLine()
{
    return configInt(PCRE_CONFIG_NEWLINE);
}

int RegExMBS::ConfigBSR()
{
    return configInt(PCRE_CONFIG_BSR);
}

int RegExMBS::ConfigLinkSize()
{
    return configInt(PCRE_CONFIG_LINK_SIZE);
}

int RegExMBS::ConfigMallocThreshold()
{
    return configInt(PCRE_CONFIG_POSIX_MALLOC_THRESHOLD);
}

unsigned long RegExMBS::ConfigMatchLimit()
{
    return configULong(PCRE_CONFIG_MATCH_LIMIT);
}

unsigned long RegExMBS::ConfigMatchLimitRecursion()
{
    return configULong(PCRE_CONFIG_MATCH_LIMIT_RECURSION);
}

// True when the engine's match() recurses on the thread's stack, which is the case that
// GuiThreadRecursionLimit provides for.
bool RegExMBS::ConfigStackRecurse()
{
    return configInt(PCRE_CONFIG_STACKRECURSE) != 0;
}

// Has to come before the compile, because compileBytes chooses the way of counting and puts the
// callouts in. A new budget starts with its own count; 0 steps removes the budget, and exec then
// runs the code directly.
void RegExMBS::SetStepBudget(quint64 steps, double microseconds)
{
    mStepBudget.reset();
    if (steps > 0)
        mStepBudget = std::make_unique<RegExStepBudget>(steps, microseconds);
    mPrepared = false;
}

quint64 RegExMBS::StepsTaken() const
{
    return mStepBudget ? mStepBudget->steps() : 0;
}

bool RegExMBS::StepBudgetExhausted() const
{
    return mStepBudget && mStepBudget->exhausted;
}

unsigned long RegExMBS::GuiThreadRecursionLimit()
{
    // Worked out once, at the first call; a stack limit changed later is not seen. The number
    // comes from the process's stack limit and so suits the main thread; other threads can have
    // stacks of another size.
    static const unsigned long limit = [] {
        constexpr quint64 mebibyte = 1048576;
        // Stands when the limit cannot be read or is unlimited; a larger limit counts as 64 MiB at
        // most.
        quint64 stack = 8 * mebibyte;
        rlimit rl{};
        if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
            stack = std::min<quint64>(rl.rlim_cur, 64 * mebibyte);
        // Leaves 2 MiB to the callers and the rest of the program: of 8 MiB, 6 remain. A stack of
        // 3 MiB or less gives a third of itself instead.
        const quint64 usable = stack > 3 * mebibyte ? stack - 2 * mebibyte : stack / 3;
        // PCRE answers the negative size of one match() frame to this call; a build that does
        // not know the call answers a small error code instead.
        const int answer = pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
        // With an answer of -500 and 6 MiB usable the limit is 6291456 / 500 = 12582; with the
        // assumed 1024 bytes it is 6144.
        const quint64 frame = answer <= -64 ? quint64(-answer) : 1024;
        // At least 1, because SetMatchLimitRecursion takes 0 as no limit set.
        return static_cast<unsigned long>(std::max<quint64>(usable / frame, 1));
    }();
    return limit;
}
