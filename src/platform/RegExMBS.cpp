#include "platform/RegExMBS.h"

#include <algorithm>
#include <cstring>
#include <sys/resource.h>
#include <pcre.h>

namespace
{

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

int countCharacters(const char *from, const char *to)
{
    return static_cast<int>(RegExMBS::CountCharacters(QByteArrayView(from, to - from)));
}

// pcre_compile stops at a NUL byte; write NUL characters as an escape so the pattern is whole.
QByteArray withoutNulBytes(const QByteArray &pattern)
{
    if (!pattern.contains('\0'))
        return pattern;
    QByteArray out;
    int backslashes = 0;
    for (char c : pattern) {
        if (c == '\0') {
            // After an odd run of backslashes the backslash is already there.
            out += (backslashes % 2) ? QByteArrayLiteral("x{0}") : QByteArrayLiteral("\\x{0}");
            backslashes = 0;
            continue;
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
        out += c;
    }
    return out;
}

// The byte offset in pattern of an offset into withoutNulBytes(pattern); an offset inside a
// written-out NUL points at the NUL.
int offsetWithNulBytes(const QByteArray &pattern, int offset)
{
    int at = 0;
    int backslashes = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char c = pattern.at(i);
        const int width = c != '\0' ? 1 : (backslashes % 2) ? 4 : 5;
        if (offset < at + width)
            return static_cast<int>(i);
        at += width;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return static_cast<int>(pattern.size());
}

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

RegExMBS::RegExMBS(int vectorSize) : mVectorSize(vectorSize < 0 ? 0 : vectorSize) {}

RegExMBS::~RegExMBS()
{
    freePattern();
}

void RegExMBS::freePattern()
{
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
}

void RegExMBS::setError(int code, const QString &message)
{
    mLastError = code;
    mErrorMessage = message;
}

bool RegExMBS::Compile(const QString &pattern)
{
    return compileBytes(pattern.toUtf8(), 0, true);
}

bool RegExMBS::CompileMemory(const QByteArray &pattern, int byteOffset)
{
    return compileBytes(pattern, byteOffset, false);
}

bool RegExMBS::compileBytes(const QByteArray &pattern, int byteOffset, bool knownValid)
{
    freePattern();
    mLastError = 0;
    mErrorMessage.clear();
    mErrorOffset = 0;
    const QByteArray given =
        byteOffset > 0 ? pattern.mid(qMin<qsizetype>(byteOffset, pattern.size())) : pattern;
    const QByteArray text = withoutNulBytes(given);
    int code = 0;
    const char *message = nullptr;
    int offset = 0;
    // Bytes from elsewhere are checked whatever the options say: invalid UTF-8 unchecked is undefined.
    const int compileOptions = knownValid ? mCompileOptions : mCompileOptions & ~PCRE_NO_UTF8_CHECK;
    mCode = pcre_compile2(text.constData(), compileOptions, &code, &message, &offset, nullptr);
    if (!mCode) {
        mLastError = code != 0 ? code : 1;
        mErrorMessage = QString::fromUtf8(message ? message : "unknown compile error");
        mErrorOffset = text.size() == given.size() ? offset : offsetWithNulBytes(given, offset);
        return false;
    }
    pcre_fullinfo(mCode, nullptr, PCRE_INFO_CAPTURECOUNT, &mCaptureCount);
    unsigned long options = 0;
    pcre_fullinfo(mCode, nullptr, PCRE_INFO_OPTIONS, &options);
    const unsigned long newline = options & (PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_CRLF |
                                             PCRE_NEWLINE_ANY | PCRE_NEWLINE_ANYCRLF);
    mUtf8Mode = (options & PCRE_UTF8) != 0;
    const int builtIn = ConfigNewLine();
    mCrlfIsLineEnd = newline == PCRE_NEWLINE_CRLF || newline == PCRE_NEWLINE_ANY ||
                     newline == PCRE_NEWLINE_ANYCRLF ||
                     (newline == 0 && (builtIn == 13 * 256 + 10 || builtIn < 0));
    return true;
}

bool RegExMBS::Study()
{
    if (!mCode)
        return false;
    if (mExtra)
        return true;
    const char *message = nullptr;
    pcre_extra *extra = pcre_study(mCode, 0, &message);
    if (message) {
        setError(PCRE_ERROR_INTERNAL, QString::fromUtf8(message));
        return false;
    }
    if (extra) {
        mExtra = extra;
        mExtraFromStudy = true;
    }
    return true;
}

int RegExMBS::InfoCaptureCount() const
{
    return mCode ? mCaptureCount : 0;
}

int RegExMBS::StringNumber(const QString &name) const
{
    if (!mCode)
        return PCRE_ERROR_NOSUBSTRING;
    return pcre_get_stringnumber(mCode, name.toUtf8().constData());
}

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
    if (utf8.constData() != mSubject.constData() || utf8.size() != mSubject.size())
        setSubject(utf8, knownValid);
    return exec(start, 0);
}

int RegExMBS::exec(int start, int extraOptions)
{
    mCount = 0;
    int rc;
    if (!mCode) {
        rc = PCRE_ERROR_NULL;
    } else if (start < 0 || start > mSubject.size()) {
        rc = PCRE_ERROR_BADOFFSET;
    } else if (mUtf8Mode && start < mSubject.size() && isContinuationByte(mSubject.at(start))) {
        // The engine skips its own check below, so a start inside a character is refused here.
        rc = PCRE_ERROR_BADUTF8_OFFSET;
    } else {
        const int size = mVectorSize > 0 ? mVectorSize : 3 * (InfoCaptureCount() + 1);
        if (static_cast<int>(mOvector.size()) != size)
            mOvector.assign(size, -1);
        if (!mExtra) {
            mExtra = new pcre_extra{};
            mExtraFromStudy = false;
        }
        mExtra->flags &= ~(PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION);
        if (mMatchLimit > 0) {
            mExtra->flags |= PCRE_EXTRA_MATCH_LIMIT;
            mExtra->match_limit = mMatchLimit;
        }
        if (mMatchLimitRecursion > 0) {
            mExtra->flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
            mExtra->match_limit_recursion = mMatchLimitRecursion;
        }
        // Validating a subject once is enough; re-validating every call makes a search quadratic.
        int options = (mExecuteOptions | extraOptions) & ~PCRE_NO_UTF8_CHECK;
        if (mSubjectValidated)
            options |= PCRE_NO_UTF8_CHECK;
        rc = pcre_exec(mCode, mExtra, mSubject.constData(), static_cast<int>(mSubject.size()), start, options,
                       mOvector.data(), size);
        // Only a UTF-8 pattern makes the engine check the subject.
        if (mUtf8Mode && (rc >= 0 || rc == PCRE_ERROR_NOMATCH))
            mSubjectValidated = true;
    }
    if (rc >= 0) {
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

int RegExMBS::ExecuteNext()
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
    if (end >= mSubject.size()) {
        mCount = 0;
        mLastError = PCRE_ERROR_NOMATCH;
        return PCRE_ERROR_NOMATCH;
    }
    if (start == mOvector[1]) {
        const int rc = exec(end, PCRE_NOTEMPTY_ATSTART | PCRE_ANCHORED);
        if (rc != PCRE_ERROR_NOMATCH)
            return rc;
    }
    int next = end + 1;
    if (mCrlfIsLineEnd && mSubject.at(end) == '\r' && next < mSubject.size() && mSubject.at(next) == '\n')
        ++next;
    else if (mUtf8Mode)
        while (next < mSubject.size() && isContinuationByte(mSubject.at(next)))
            ++next;
    return exec(next, 0);
}

int RegExMBS::OffsetCharacters(int index) const
{
    return charactersBefore(Offset(index));
}

int RegExMBS::charactersBefore(int byte) const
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
    if (start < 0 || end < start)
        return QString();
    return QString::fromUtf8(mSubject.constData() + start, end - start);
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
constexpr int kNewlineMask =
    PCRE_NEWLINE_CR | PCRE_NEWLINE_LF | PCRE_NEWLINE_CRLF | PCRE_NEWLINE_ANY | PCRE_NEWLINE_ANYCRLF;
}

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
    return mMatchLimit > 0 ? mMatchLimit : ConfigMatchLimit();
}

void RegExMBS::SetMatchLimit(unsigned long limit)
{
    mMatchLimit = limit;
}

unsigned long RegExMBS::MatchLimitRecursion() const
{
    return mMatchLimitRecursion > 0 ? mMatchLimitRecursion : ConfigMatchLimitRecursion();
}

void RegExMBS::SetMatchLimitRecursion(unsigned long limit)
{
    mMatchLimitRecursion = limit;
}

// --- Replacement ---------------------------------------------------------------------------------

ReplacementTemplate RegExMBS::ParseTemplate(const QString &notation)
{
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
        if (c != '\\' || i + 1 >= bytes.size()) {
            literal += c;
            continue;
        }
        const char next = bytes.at(i + 1);
        if (next == '\\') {
            literal += '\\';
            ++i;
        } else if (next >= '0' && next <= '9') {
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
    return QString::fromUtf8(out);
}

void RegExMBS::AppendTemplate(const ReplacementTemplate &pieces, QByteArray &out) const
{
    if (mCount < 1)
        return;
    auto bytesOf = [this](const ReplacementPiece &piece) {
        if (piece.group < 0)
            return QByteArrayView(piece.literal);
        const int start = Offset(2 * piece.group);
        const int end = Offset(2 * piece.group + 1);
        return start >= 0 && end >= start ? QByteArrayView(mSubject.constData() + start, end - start)
                                          : QByteArrayView();
    };
    // Sized once and filled by copying: appending piece by piece costs more than the copying.
    qsizetype length = 0;
    for (const auto &piece : pieces)
        length += bytesOf(piece).size();
    qsizetype at = out.size();
    out.resize(at + length);
    char *data = out.data();
    for (const auto &piece : pieces) {
        const QByteArrayView bytes = bytesOf(piece);
        if (!bytes.isEmpty())
            memcpy(data + at, bytes.data(), static_cast<size_t>(bytes.size()));
        at += bytes.size();
    }
}

QString RegExMBS::ReplaceSelection(const QString &notation)
{
    return ApplyTemplate(ParseTemplate(notation));
}

void RegExMBS::AppendReplacement(const QString &notation, QByteArray &out)
{
    AppendTemplate(ParseTemplate(notation), out);
}

QString RegExMBS::ReplaceCurrent(const QString &text) const
{
    if (mCount < 1)
        return Text();
    const int start = Offset(0);
    const int end = qMax(start, Offset(1));
    return QString::fromUtf8(mSubject.left(start)) + text + QString::fromUtf8(mSubject.mid(end));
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
    return replaceEach(target, start, [&] { return ApplyTemplate(pieces).toUtf8(); });
}

QString RegExMBS::replaceEach(const QString &target, int start,
                              const std::function<QByteArray()> &replacement)
{
    int rc = Execute(target, start);
    QByteArray out;
    int copied = 0;
    while (rc > 0) {
        const int matchStart = Offset(0);
        const int end = Offset(1);
        if (matchStart > copied)
            out.append(mSubject.constData() + copied, matchStart - copied);
        out += replacement();
        // \K in a lookahead can end a match before its start: the bytes up to the start are out.
        copied = qMax(copied, qMax(matchStart, end));
        rc = ExecuteNext();
    }
    if (rc != PCRE_ERROR_NOMATCH) {
        if (rc == 0)
            setError(PCRE_ERROR_NOMEMORY, QString()); // a match the offset vector cannot hold
        return target; // stopped by a limit or an error: a partly replaced text is no result
    }
    mLastError = 0;
    out.append(mSubject.constData() + copied, mSubject.size() - copied);
    return QString::fromUtf8(out);
}

QString RegExMBS::Escape(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return out;
}

QString RegExMBS::Unescape(const QString &notation)
{
    QString out = notation;
    out.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return out;
}

// --- Engine facts --------------------------------------------------------------------------------

qsizetype RegExMBS::CountCharacters(QByteArrayView utf8)
{
    qsizetype n = 0;
    for (char c : utf8)
        n += !isContinuationByte(c);
    return n;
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

bool RegExMBS::ConfigStackRecurse()
{
    return configInt(PCRE_CONFIG_STACKRECURSE) != 0;
}

unsigned long RegExMBS::GuiThreadRecursionLimit()
{
    static const unsigned long limit = [] {
        constexpr quint64 mebibyte = 1048576;
        quint64 stack = 8 * mebibyte;
        rlimit rl{};
        if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
            stack = std::min<quint64>(rl.rlim_cur, 64 * mebibyte);
        const quint64 usable = stack > 3 * mebibyte ? stack - 2 * mebibyte : stack / 3;
        // PCRE answers the negative size of one match() frame to this call; a build that does
        // not know the call answers a small error code instead.
        const int answer = pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
        const quint64 frame = answer <= -64 ? quint64(-answer) : 1024;
        return static_cast<unsigned long>(std::max<quint64>(usable / frame, 1));
    }();
    return limit;
}
