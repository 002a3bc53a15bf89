#pragma once

#include "platform/RegExStepBudget.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

struct real_pcre;
struct pcre_extra;

// One piece of a replacement: the text of a substring of the current match, the subject before or
// after the match, or literal UTF-8 text. A list of pieces never needs re-reading, so a group
// followed by a literal digit stays unambiguous, and one list serves every match.
struct ReplacementPiece {
    static constexpr int Literal = -1;
    static constexpr int TextBefore = -2; // the subject up to the match start
    static constexpr int TextAfter = -3;  // the subject from the match end
    int group = Literal;                  // >= 0: the substring of that number (0 = whole match)
    QByteArray literal;                   // used when group is Literal
};
using ReplacementTemplate = std::vector<ReplacementPiece>;

// Our binding over PCRE 8.x (first-generation API). One object owns a compiled pattern, its study
// data, the offset vector and the last subject (always UTF-8). Offsets are 0-based bytes into the
// subject unless a name says Characters; -1 means not set. Not thread-safe: one thread at a time.
class RegExMBS
{
public:
    // vectorSize: entries of the offset vector handed to pcre_exec (a multiple of 3 is sensible;
    // 300 reports the whole match and 99 groups). 0 sizes it from the pattern's group count.
    explicit RegExMBS(int vectorSize = 0);
    virtual ~RegExMBS();
    RegExMBS(const RegExMBS &) = delete;
    RegExMBS &operator=(const RegExMBS &) = delete;

    // --- Compiling -------------------------------------------------------------------------
    // Compiles with CompileOptions. True on success; on failure Lasterror() is PCRE's (positive)
    // compile error code, ErrorMessage() its text and ErrorOffset() the byte offset in the pattern.
    virtual bool Compile(const QString &pattern);
    // As Compile, for a UTF-8 pattern held in bytes, starting at byteOffset.
    virtual bool CompileMemory(const QByteArray &pattern, int byteOffset = 0);
    // Studies the compiled pattern (never with JIT, so the limits keep their meaning). False on
    // failure or without a compiled pattern; treat that like a failed compilation.
    bool Study();
    bool IsCompiled() const { return mCode != nullptr; }
    // Number of capture groups of the compiled pattern; 0 without one.
    int InfoCaptureCount() const;
    // Number of a named group, or a negative value when there is no such name.
    int StringNumber(const QString &name) const;

    // --- Executing -------------------------------------------------------------------------
    // Matches from byte offset start of text (which becomes the subject). Answers the number of
    // substrings set (>= 1) on a match, 0 when the vector is too small, otherwise a negative PCRE
    // code (-1 no match, -8 backtracking limit, -21 recursion limit, -24 bad start offset, ...).
    // Count() and Lasterror() report the same outcome.
    int Execute(const QString &text, int start);
    // As above, on the current subject.
    int Execute(int start);
    // As Execute, with a subject of UTF-8 bytes. Bytes are validated once per subject (invalid
    // ones answer -10) unless knownValid says they came from QString::toUtf8() or equivalent.
    int ExecuteMemory(const QByteArray &utf8, int start, bool knownValid = false);
    // Same as Execute: threads here are preemptive, so there is nothing to share differently.
    int ExecuteMT(int start) { return Execute(start); }
    int ExecuteMT(const QString &text, int start) { return Execute(text, start); }
    int ExecuteMemoryMT(const QByteArray &utf8, int start) { return ExecuteMemory(utf8, start); }
    // The next match after the current one, as PCRE's own global matching finds it: after a
    // non-empty match the search goes on at its end; after an empty match a non-empty match at
    // the same place is tried first, then the search goes on one character further (a CR LF pair
    // counts as one where CR LF is a line end). At the end of the subject it answers -1.
    int ExecuteNext()
    {
        // After a non-empty match the search goes on at its end: the common step, kept inline.
        if (mCount > 0 && mOvector[0] < mOvector[1])
            return exec(mOvector[1], 0);
        return executeAfterEmpty();
    }

    // The outcome of the last execution as a few numbers, and that outcome made current again on
    // the same subject: a caller may look for several matches before it reads them. KeepOutcome
    // writes at most KeptSize() numbers to out and answers how many; RestoreOutcome answers how
    // many it read.
    int KeptSize() const { return 2 + 2 * (mExecVectorSize / 3); }
    int KeepOutcome(int *out) const
    {
        out[0] = mCount;
        out[1] = mLastError;
        const int n = mCount > 0 ? 2 * mCount : 0;
        for (int i = 0; i < n; ++i)
            out[2 + i] = mOvector[size_t(i)];
        return 2 + n;
    }
    int RestoreOutcome(const int *kept)
    {
        mCount = kept[0];
        mLastError = kept[1];
        const int n = mCount > 0 ? 2 * mCount : 0;
        for (int i = 0; i < n; ++i)
            mOvector[size_t(i)] = kept[2 + i];
        return 2 + n;
    }

    // --- The last match --------------------------------------------------------------------
    // Entry index of the offset vector in bytes: 2g is the start of substring g, 2g + 1 its end.
    int Offset(int index) const
    {
        return index < 0 || index >= 2 * validPairs() ? -1 : mOvector[static_cast<size_t>(index)];
    }
    // The same entry counted in characters of the subject. Converts incrementally from the last
    // conversion, so walking forward through a subject stays linear.
    int OffsetCharacters(int index) const { return charactersBefore(Offset(index)); }
    // Start and end of substring g in bytes and in characters at once; all -1 for a group that
    // did not take part. Cheaper than four Offset/OffsetCharacters calls for callers in a loop.
    void SubstringOffsets(int g, int &startB, int &endB, int &startC, int &endC) const;
    // Text of substring index (0 = whole match); empty for a group that did not take part.
    QString Substring(int index) const;
    QString Substring(const QString &name) const;
    // Number of substrings set after a match; 0 after no match; negative after other errors.
    int Count() const { return mCount; }
    // 0 when the last operation succeeded, -1 after no match, otherwise the engine's code.
    virtual int Lasterror() const { return mLastError; }
    // PCRE's text for the last compile or study error; empty when there is none.
    virtual QString ErrorMessage() const { return mErrorMessage; }
    int ErrorOffset() const { return mErrorOffset; }
    int VectorSize() const { return mVectorSize; }
    // The current subject.
    QString Text() const;
    const QByteArray &TextUtf8() const { return mSubject; }

    // --- Options (effective at the next Compile / Execute) -----------------------------------
    int CompileOptions() const { return mCompileOptions; }
    void SetCompileOptions(int options) { mCompileOptions = options; }
    int ExecuteOptions() const { return mExecuteOptions; }
    void SetExecuteOptions(int options) { mExecuteOptions = options; }

    bool CompileOptionCaseLess() const;
    void SetCompileOptionCaseLess(bool on);
    bool CompileOptionMultiline() const;
    void SetCompileOptionMultiline(bool on);
    bool CompileOptionDotAll() const;
    void SetCompileOptionDotAll(bool on);
    bool CompileOptionAnchored() const;
    void SetCompileOptionAnchored(bool on);
    bool CompileOptionUngreedy() const;
    void SetCompileOptionUngreedy(bool on);
    bool CompileOptionUTF8() const;
    void SetCompileOptionUTF8(bool on);
    bool CompileOptionNoUTF8Check() const;
    void SetCompileOptionNoUTF8Check(bool on);
    bool CompileOptionNewLineAnyCRLF() const;
    void SetCompileOptionNewLineAnyCRLF(bool on);
    bool CompileOptionNewLineCR() const;
    void SetCompileOptionNewLineCR(bool on);
    bool CompileOptionNewLineLF() const;
    void SetCompileOptionNewLineLF(bool on);
    bool CompileOptionNewLineCRLF() const;
    void SetCompileOptionNewLineCRLF(bool on);
    bool CompileOptionBSRUnicode() const;
    void SetCompileOptionBSRUnicode(bool on);
    bool CompileOptionExtended() const;
    void SetCompileOptionExtended(bool on);
    bool ExecuteOptionNotBOL() const;
    void SetExecuteOptionNotBOL(bool on);
    bool ExecuteOptionNotEOL() const;
    void SetExecuteOptionNotEOL(bool on);
    bool ExecuteOptionNotEmpty() const;
    void SetExecuteOptionNotEmpty(bool on);

    // Backtracking and recursion limits of the next executions; reading an unset limit gives the
    // engine's built-in default. Exceeding them ends an execution with -8 or -21.
    unsigned long MatchLimit() const;
    void SetMatchLimit(unsigned long limit);
    unsigned long MatchLimitRecursion() const;
    void SetMatchLimitRecursion(unsigned long limit);

    // A budget over every execution from here on. The backtracking limit counts per start
    // position, so an execution that fails at many positions can take minutes within it; the
    // budget counts one step for each item of the pattern the engine tries and for each 32
    // characters it moves between two items, over all start positions and executions. With
    // microseconds above 0 the time since this call is a second bound (the real clock's deadline
    // raises a flag; a test's clock is read every few hundred steps), for work between two items
    // that the steps do not see. Exhausting either ends the execution with -8, as the backtracking
    // limit does, and every later one at its first step. The compiled pattern carries the counting
    // points: set the budget before Compile. A pattern too large for a point at every item is run
    // by the engine's own loop over start positions, a piece of the subject at a time (a step per
    // start position it may try, the time looked at between two pieces, each piece's work bounded
    // by its backtracking limit), so that it finds exactly what one execution finds. Where pieces
    // could change that (\G, \K, (*COMMIT), (*SKIP), starts only at line starts, \C) it gets one
    // point at its start if it has room (a step per start position), and otherwise one execution
    // gives each start position it may try an equal share of the budget (a larger one where an
    // attempt needs it, as RegExStepBudget bounds it), after its first attempt and any attempt that
    // reaches the end of a piece had the whole backtracking limit alone; where no attempt hangs on
    // another (no \G, (*COMMIT), (*SKIP)) the attempts then run alone, each with what it needs.
    // Skips to a mark that no (*MARK) sets are dropped from such a pattern where the engine's loop
    // runs it (a run anchored by its caller runs the pattern as it is), and a cut subject is run
    // with repeats of \C as single bytes and a repeat from none, where that surely changes no match.
    // 0 steps: no budget.
    void SetStepBudget(quint64 steps, double microseconds = 0);
    quint64 StepsTaken() const;
    bool StepBudgetExhausted() const;

    // --- Replacement -----------------------------------------------------------------------
    // The binding's template notation: a backslash and decimal digits is that substring (all
    // digits are read), two backslashes are one backslash, everything else stands for itself.
    static ReplacementTemplate ParseTemplate(const QString &notation);
    // The replacement text of the current match for a template; empty without a match.
    virtual QString ReplaceSelection(const QString &notation);
    // The same replacement as UTF-8, appended to out (nothing without a match): callers that keep
    // many replacements collect them in one buffer.
    virtual void AppendReplacement(const QString &notation, QByteArray &out);
    QString ApplyTemplate(const ReplacementTemplate &pieces) const;
    void AppendTemplate(const ReplacementTemplate &pieces, QByteArray &out) const;
    // The pieces of a template in this engine's notation (the workbench translation in
    // RegExMBS_HVN), kept until the next call; empty without a current match.
    virtual const ReplacementTemplate &TemplatePieces(const QString &notation);
    // Bytes the pieces give for the current match (0 without one), and those bytes written to out,
    // which must have room for them: callers with their own buffers size them first.
    qsizetype TemplateLength(const ReplacementTemplate &pieces) const
    {
        if (mCount < 1)
            return 0;
        qsizetype length = 0;
        for (const auto &piece : pieces)
            length += pieceBytes(piece).size();
        return length;
    }
    void WriteTemplate(const ReplacementTemplate &pieces, char *out) const
    {
        if (mCount < 1)
            return;
        for (const auto &piece : pieces) {
            const QByteArrayView bytes = pieceBytes(piece);
            if (!bytes.isEmpty())
                memcpy(out, bytes.data(), static_cast<size_t>(bytes.size()));
            out += bytes.size();
        }
    }
    // The bytes of each piece for the current match, written to views (one per piece), for callers that write
    // them into their own buffers. True when every piece taken from the subject begins and ends on
    // a character, so that the bytes written are valid UTF-8 and count characters by lead bytes.
    bool TemplateViews(const ReplacementTemplate &pieces, QByteArrayView *views) const
    {
        bool whole = mSubjectValidated && mUtf8Mode;
        if (mCount < 1) {
            for (size_t i = 0; i < pieces.size(); ++i)
                new (views++) QByteArrayView(); // into room the caller may not have initialised
            return whole;
        }
        // Groups, the usual pieces, are read here without the checks of Offset: a replace-mode
        // search makes one replacement a match.
        const int pairs = validPairs();
        const char *subject = mSubject.constData();
        for (const auto &piece : pieces) {
            const int g = piece.group;
            QByteArrayView bytes;
            if (g >= 0) {
                if (g < pairs) {
                    const int start = mOvector[size_t(2 * g)];
                    const int end = mOvector[size_t(2 * g + 1)];
                    if (start >= 0 && end > start) {
                        bytes = QByteArrayView(subject + start, end - start);
                        whole = whole && startsCharacter(start) && startsCharacter(end);
                    }
                }
            } else if (g == ReplacementPiece::Literal) {
                bytes = QByteArrayView(piece.literal);
            } else {
                bytes = pieceBytes(piece);
                if (whole && !bytes.isEmpty()) {
                    const qsizetype at = bytes.data() - subject;
                    whole = startsCharacter(at) && startsCharacter(at + bytes.size());
                }
            }
            new (views++) QByteArrayView(bytes);
        }
        return whole;
    }
    // The subject with the current match replaced; the subject itself without a match.
    virtual QString Replace(const QString &notation);
    // The subject with the current match replaced by text; the subject itself without a match.
    QString ReplaceCurrent(const QString &text) const;
    // Every match of the compiled pattern in target replaced (matches found as ExecuteNext does).
    // Afterwards Lasterror() is 0 when the whole target was searched. When the engine stops with
    // an error (a limit, ...) the answer is the target unchanged and Lasterror() holds the code.
    // A replaced text whose last replacement would end past kMaxReplacedLength characters is such
    // an error: kReplacementTooLarge with the message "Replacement is too large", found before the
    // text is allocated.
    virtual QString ReplaceAll(const QString &target, const QString &notation);
    // As ReplaceAll, searching from byte offset start (the bytes before it are kept).
    QString ReplaceAllPieces(const QString &target, const ReplacementTemplate &pieces, int start = 0);
    // Text that the template notation reproduces as itself (backslashes doubled), and back.
    static QString Escape(const QString &text);
    static QString Unescape(const QString &notation);

    // Bound of a replaced text: its last replacement ends at most at this character.
    static constexpr qint64 kMaxReplacedLength = 10000000;
    // Error code and message of a replacement beyond that bound.
    static constexpr int kReplacementTooLarge = -99998;
    static QString ReplacementTooLargeMessage() { return QStringLiteral("Replacement is too large"); }

    // --- Engine facts ----------------------------------------------------------------------
    // Characters (code points) of valid UTF-8: one lead byte per character. Counts eight bytes a
    // step, as the matcher counts every byte of a searched text.
    static qsizetype CountCharacters(QByteArrayView utf8)
    {
        if (utf8.size() > 16)
            return countCharactersInBulk(utf8);
        qsizetype n = 0;
        for (const char c : utf8)
            n += (c & 0xC0) != 0x80;
        return n;
    }
    // Characters of the text Utf8::decode makes of utf8, also where it is not valid UTF-8 (a group
    // cut inside a character by \C): the length a record reports for the string it gives.
    static qsizetype DecodedLength(QByteArrayView utf8);

    static QString Version();
    static bool ConfigUTF8();
    static bool ConfigUnicodeProperties();
    static int ConfigNewLine();
    static int ConfigBSR();
    static int ConfigLinkSize();
    static int ConfigMallocThreshold();
    static unsigned long ConfigMatchLimit();
    static unsigned long ConfigMatchLimitRecursion();
    static bool ConfigStackRecurse();
    // A recursion limit whose recursion fits the GUI thread's stack (the process's stack limit,
    // 8 MiB when unlimited, less 2 MiB for the callers), by the engine's own frame size. Runs
    // on the GUI thread must never exceed it: PCRE recurses on the machine stack.
    static unsigned long GuiThreadRecursionLimit();

protected:
    // Replaces every match in target from byte offset start by the pieces pieces() answers for the
    // current match; see ReplaceAll for the error contract.
    QString replaceEach(const QString &target, int start,
                        const std::function<const ReplacementTemplate &()> &pieces);
    void setOption(int &options, int bit, bool on) { options = on ? (options | bit) : (options & ~bit); }
    // Sets the state of a failed operation of our own (not from PCRE).
    void setError(int code, const QString &message);

private:
    // knownValid: the bytes are QString::toUtf8() output, so PCRE may skip its UTF-8 check.
    bool compileBytes(const QByteArray &pattern, int byteOffset, bool knownValid);
    int exec(int start, int extraOptions);
    // An execution with a budget of a pattern that carries no counting point.
    int execUncounted(int start, int options);
    int executeAfterEmpty();
    void freePattern();
    void setSubject(const QByteArray &utf8, bool validated);
    // Substrings whose offsets can be read: those of the last match; every entry after a match
    // too big for the vector (PCRE fills it then).
    QByteArrayView pieceBytes(const ReplacementPiece &piece) const
    {
        switch (piece.group) {
        case ReplacementPiece::Literal:
            return QByteArrayView(piece.literal);
        case ReplacementPiece::TextBefore:
            return QByteArrayView(mSubject.constData(), qMax(0, mOvector[0]));
        case ReplacementPiece::TextAfter: {
            // \K in a lookahead can end a match before its start: the text after begins at the later.
            const qsizetype from =
                qBound<qsizetype>(0, qMax<qsizetype>(mOvector[0], mOvector[1]), mSubject.size());
            return QByteArrayView(mSubject.constData() + from, mSubject.size() - from);
        }
        default: {
            const int start = Offset(2 * piece.group);
            const int end = Offset(2 * piece.group + 1);
            return start >= 0 && end >= start ? QByteArrayView(mSubject.constData() + start, end - start)
                                              : QByteArrayView();
        }
        }
    }
    int validPairs() const
    {
        if (mCount > 0)
            return mCount;
        return mCount == 0 && mLastError == 0 && mCode ? static_cast<int>(mOvector.size()) / 3 : 0;
    }
    // Inline for the short step from one match to the next; farther ones count in bulk.
    int charactersBefore(int byte) const
    {
        // Up to eight bytes on (the usual step to the next match) are one masked word: a loop
        // of varying length would mispredict its end twice a record.
        const int step = byte - mCacheByte;
        if (step == 0) // a group starting or ending with its match
            return mCacheChar;
        if (step > 0 && step <= 8 && mCacheByte + 8 <= mSubject.size()) {
            quint64 word;
            memcpy(&word, mSubject.constData() + mCacheByte, 8);
            const quint64 inStep = step == 8 ? ~0ull : (1ull << (8 * step)) - 1;
            const quint64 marks = ((word & ~(word << 1) & 0x8080808080808080ull) & inStep) >> 7;
            mCacheChar += step - static_cast<int>((marks * 0x0101010101010101ull) >> 56);
            mCacheByte = byte;
            return mCacheChar;
        }
        return charactersBeforeFar(byte);
    }
    int charactersBeforeFar(int byte) const;
    static qsizetype countCharactersInBulk(QByteArrayView utf8);
    bool startsCharacter(qsizetype at) const
    {
        return at <= 0 || at >= mSubject.size() || (mSubject.constData()[at] & 0xC0) != 0x80;
    }
    // Sizes the offset vector and sets the limits in the extra block, once per pattern or change.
    void prepareExecution();

    // A stand-in of the compiled pattern for some runs without counting points, or the pattern's
    // own code beside a stand-in (see RegExStepBudget::Execution).
    struct OtherCode {
        real_pcre *code = nullptr;
        pcre_extra *extra = nullptr;
        bool extraFromStudy = false;
    };
    static void freeCode(OtherCode &code);
    // The extra block of such a code, with the recursion limit of the pattern's.
    pcre_extra *extraOf(OtherCode &code);

    real_pcre *mCode = nullptr;
    OtherCode mOwnCode;          // where mCode drops skips to a missing mark
    OtherCode mCutCode;          // where a cut subject is run with repeats of \C apart
    int mCaptureCount = 0;       // of the compiled pattern
    bool mCrlfIsLineEnd = false; // CR LF is one line end for the compiled pattern
    bool mHasCrOrLf = false;     // the pattern names CR or LF itself
    bool mPatternAnchored = false;
    bool mUtf8Mode = false; // the compiled pattern works on UTF-8 characters
    pcre_extra *mExtra = nullptr;
    bool mExtraFromStudy = false;
    bool mPrepared = false; // offset vector and extra block match the pattern and limits
    int mExecVectorSize = 0;
    int mVectorSize = 0;
    int mCompileOptions = 0;
    int mExecuteOptions = 0;
    unsigned long mMatchLimit = 0; // 0: engine default
    unsigned long mMatchLimitRecursion = 0;
    std::unique_ptr<RegExStepBudget> mStepBudget;
    // Uncounted patterns: Pieces runs the engine's loop over pieces of the subject, ShareLimit over
    // all of it at once, sharing the budget out.
    enum class Counting { None, EveryItem, AtStart, Pieces, ShareLimit };
    Counting mCounting = Counting::None; // the counting points the compiled pattern carries
    RegExStepBudget::Traits mTraits;     // of an uncounted pattern

    int mLastError = 0;
    QString mErrorMessage;
    bool mMessageOfExecution = false; // mErrorMessage came from a replacement, not a compilation
    int mErrorOffset = 0;

    QByteArray mSubject;
    bool mSubjectValidated = true;
    std::vector<int> mOvector;
    int mCount = 0;
    ReplacementTemplate mPieces; // TemplatePieces of mPiecesNotation
    QString mPiecesNotation;
    bool mPiecesValid = false;
    // Last byte <-> character conversion on the subject, so conversions walk only the distance.
    mutable int mCacheByte = 0;
    mutable int mCacheChar = 0;
};
