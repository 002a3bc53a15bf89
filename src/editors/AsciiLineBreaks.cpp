#include "editors/AsciiLineBreaks.h"

#include <algorithm>

namespace
{

// The line-breaking classes of the ASCII characters (those the rules treat alike share one).
enum Class : uint8_t { OP, CL, CP, QU, EX, SY, IS, PR, PO, NU, AL, HY, BA, CM, SP, Unread };
constexpr int kPaired = CM; // the classes with a row and a column in kPairs

// Line, paragraph and page breaks are left to Qt (a field's line holds none of the first two).
constexpr Class kClasses[128] = {
    CM, CM, CM, CM, CM, CM, CM, CM, CM, BA, Unread, Unread, Unread, Unread, CM, CM,
    CM, CM, CM, CM, CM, CM, CM, CM, CM, CM, CM,     CM,     CM,     CM,     CM, CM,
    SP, EX, QU, AL, PR, PO, AL, QU, OP, CP, AL,     PR,     IS,     HY,     IS, SY, //  !"#$%&'()*+,-./
    NU, NU, NU, NU, NU, NU, NU, NU, NU, NU, IS,     IS,     AL,     AL,     AL, EX, // 0-9 :;<=>?
    AL, AL, AL, AL, AL, AL, AL, AL, AL, AL, AL,     AL,     AL,     AL,     AL, AL, // @A-O
    AL, AL, AL, AL, AL, AL, AL, AL, AL, AL, AL,     OP,     PR,     CP,     AL, AL, // P-Z [\]^_
    AL, AL, AL, AL, AL, AL, AL, AL, AL, AL, AL,     AL,     AL,     AL,     AL, AL, // `a-o
    AL, AL, AL, AL, AL, AL, AL, AL, AL, AL, AL,     OP,     BA,     CL,     AL, CM, // p-z {|}~ DEL
};

// Between two characters of these classes, the break the rules give: always (Direct), only after
// spaces between them (Indirect), or never.
enum Pair : uint8_t { Never, Direct, Indirect };
constexpr Pair N = Never, D = Direct, I = Indirect;
constexpr Pair kPairs[kPaired][kPaired] = {
    //       OP CL CP QU EX SY IS PR PO NU AL HY BA
    /*OP*/ {N, N, N, N, N, N, N, N, N, N, N, N, N},
    /*CL*/ {D, N, N, I, N, N, N, D, D, D, D, I, I},
    /*CP*/ {D, N, N, I, N, N, N, D, D, I, I, I, I},
    /*QU*/ {N, N, N, I, N, N, N, I, I, I, I, I, I},
    /*EX*/ {D, N, N, I, N, N, N, D, D, D, D, I, I},
    /*SY*/ {D, N, N, I, N, N, N, D, D, D, D, I, I},
    /*IS*/ {D, N, N, I, N, N, N, D, D, D, I, I, I},
    /*PR*/ {D, N, N, I, N, N, N, D, D, I, I, I, I},
    /*PO*/ {D, N, N, I, N, N, N, D, D, I, I, I, I},
    /*NU*/ {I, N, N, I, N, N, N, I, I, I, I, I, I},
    /*AL*/ {I, N, N, I, N, N, N, I, I, I, I, I, I},
    /*HY*/ {D, N, N, I, N, N, N, D, D, I, D, I, I},
    /*BA*/ {D, N, N, I, N, N, N, D, D, D, D, I, I},
};

// The rule that keeps a number in one piece, (PR|PO)? (OP|HY)? NU (NU|SY|IS)* (CL|CP)? (PR|PO)?,
// as a state over the classes of its parts: breaks found inside an expression are taken back
// where it ends.
enum Part : uint8_t { None, Affix, Opening, Digits, Infix, Closing };
enum Step : uint8_t { Reset, Start, Continue, TakeBack };
constexpr Step kSteps[Closing + 1][Closing + 1] = {
    //          None      Affix     Opening   Digits    Infix     Closing
    /*None*/ {Reset, Start, Start, Start, Reset, Reset},
    /*Affix*/ {Reset, Start, Continue, Continue, Reset, Reset},
    /*Opening*/ {Reset, Start, Start, Continue, Reset, Reset},
    /*Digits*/ {TakeBack, TakeBack, TakeBack, Continue, Continue, Continue},
    /*Infix*/ {TakeBack, TakeBack, TakeBack, Continue, Continue, Continue},
    /*Closing*/ {TakeBack, Continue, TakeBack, TakeBack, TakeBack, TakeBack},
};

Part partOf(char16_t c, Class cls)
{
    switch (cls) {
    case PR:
    case PO:
        return Affix;
    case OP:
    case HY:
        return Opening;
    case NU:
        return Digits;
    case SY:
    case IS:
        return Infix;
    case CL:
    case CP:
        return Closing;
    case AL:
        // Math symbols count as infixes within a number.
        return c == u'<' || c == u'=' || c == u'>' || c == u'~' ? Infix : None;
    default:
        return None;
    }
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

AsciiLineBreaks::AsciiLineBreaks(QStringView text)
    : mText(text), mClass(AL), mLast(SP), mNumber(None) // as at the start of a line
{
}

std::optional<bool> AsciiLineBreaks::At(qsizetype position)
{
    if (position <= 0 || position >= mText.size() || position < mBase)
        return std::nullopt;
    // Far ahead of what is read: from the last two letters in a row before the position on, after
    // which the state is the same whatever came before (what lies between is never asked for:
    // positions are asked forward, each from the one after the last break found).
    if (position - mRead > 16) {
        qsizetype pair = position - 2;
        while (pair >= mRead &&
               !(isAsciiLetter(mText.at(pair).unicode()) && isAsciiLetter(mText.at(pair + 1).unicode())))
            --pair;
        if (pair >= mRead) {
            mAt.insert(mAt.end(), size_t(pair + 2 - mRead), Open);
            mRead = pair + 2;
            mInStep = true;
            mLeading = false;
            mClass = mLast = AL;
            mNumber = None;
        }
    }
    // Read until the position and any numeric expression over it are complete, and the script of
    // the text before the first letter known.
    while (mRead <= position || (mNumber != None && mNumberStart < position && mRead < mText.size()) ||
           (mLeading && mRead < mText.size()))
        pRead();
    if (mRead == mText.size() && mNumber != None) {
        // The end of the text ends an expression too.
        if (kSteps[mNumber][None] == TakeBack)
            pTakeBack(mRead);
        mNumber = None;
    }
    const uint8_t known = mAt[size_t(position - mBase)];
    if (known == Open)
        return std::nullopt;
    return known == Yes;
}

bool AsciiLineBreaks::Breaks(qsizetype position)
{
    if (const std::optional<bool> known = At(position))
        return *known;
    if (!mWindowed || position <= mWindowStart || position >= mWindowEnd) {
        // Two letters in a row, both before the position, and the next two from it on, looked for
        // within a reach; the start or the end of the text where there are none.
        constexpr qsizetype kReach = 4096;
        const auto letters = [&](qsizetype at) {
            return isAsciiLetter(mText.at(at).unicode()) && isAsciiLetter(mText.at(at + 1).unicode());
        };
        qsizetype start = position - 2;
        while (start > 0 && position - start < kReach && !letters(start))
            --start;
        qsizetype end = position;
        while (end + 1 < mText.size() && end - position < kReach && !letters(end))
            ++end;
        const bool near = (start <= 0 || letters(start)) && (end + 1 >= mText.size() || letters(end));
        if (!near || start <= 0)
            start = 0;
        end = !near || end + 1 >= mText.size() ? mText.size() : end + 2;
        if (!near)
            start = 0;
        mWindowStart = std::max<qsizetype>(start, 0);
        mWindowEnd = end;
        mWindowed.emplace(QTextBoundaryFinder::Line, mText.sliced(mWindowStart, mWindowEnd - mWindowStart));
    }
    mWindowed->setPosition(position - mWindowStart);
    return mWindowed->isAtBoundary();
}

void AsciiLineBreaks::Forget(qsizetype before)
{
    before = std::min(before, mRead);
    if (before - mBase < (qsizetype(1) << 16))
        return;
    if (mInStep && mNumber != None)
        before = std::min(before, mNumberStart + 1); // may still be taken back
    if (before <= mBase)
        return;
    mAt.erase(mAt.begin(), mAt.begin() + (before - mBase));
    mBase = before;
}

void AsciiLineBreaks::pTakeBack(qsizetype end)
{
    for (qsizetype j = std::max(mNumberStart + 1, mBase); j < end; ++j)
        if (mAt[size_t(j - mBase)] == Yes)
            mAt[size_t(j - mBase)] = No;
}

void AsciiLineBreaks::pRead()
{
    // Within a run of letters after a letter, or of digits after a digit, nothing breaks and the
    // state stays as it is: read as a whole.
    const auto run = [&](auto in) {
        qsizetype end = mRead;
        while (end < mText.size() && in(mText.at(end).unicode()))
            ++end;
        mAt.insert(mAt.end(), size_t(end - mRead), No);
        mRead = end;
    };
    if (mInStep && mClass == mLast) {
        if (mClass == AL && mNumber == None && !mLeading && isAsciiLetter(mText.at(mRead).unicode()))
            return run(isAsciiLetter);
        if (mClass == NU && mNumber == Digits && isAsciiDigit(mText.at(mRead).unicode()))
            return run(isAsciiDigit);
    }
    const qsizetype i = mRead++;
    const char16_t c = mText.at(i).unicode();
    Class cls = c < 128 ? kClasses[c] : Unread;
    if (cls == Unread) {
        // Qt's state past this character is unknown: open until a letter sets it again, with
        // what an expression being read might take back.
        // ASCII other than letters is of no script: before the first letter, it belongs to the
        // script of what follows, whose rules (Thai's, say) may break it otherwise.
        const qsizetype from = mLeading ? 0 : mInStep && mNumber != None ? mNumberStart + 1 : i;
        for (qsizetype j = std::max(from, mBase); j < i; ++j)
            mAt[size_t(j - mBase)] = Open;
        mLeading = false;
        mInStep = false;
        mNumber = None;
        mLetters = 0;
        mAt.push_back(Open);
        return;
    }
    if (!mInStep) {
        // What follows some characters is read on other rules (a letter after a joiner or a line
        // separator may go on an expression): the second letter in a row is read as any other,
        // and leaves the state Qt's whatever came before.
        mAt.push_back(Open);
        mLetters = isAsciiLetter(c) ? mLetters + 1 : 0;
        if (mLetters == 2) {
            mInStep = true;
            mClass = mLast = AL;
            mNumber = None;
        }
        return;
    }
    if (isAsciiLetter(c))
        mLeading = false;
    if (cls == CM && mLast == SP)
        cls = AL; // a mark after a space (or at the start) stands alone
    if (cls != CM && cls != SP && i > 0) {
        const Part part = partOf(c, cls);
        switch (kSteps[mNumber][part]) {
        case TakeBack:
            pTakeBack(i);
            mNumber = None;
            break;
        case Reset:
            mNumber = None;
            break;
        case Start:
            mNumberStart = i;
            mNumber = part;
            break;
        case Continue:
            mNumber = part;
            break;
        }
    }
    bool breaks = false;
    if (cls == SP) {
        mLast = SP; // no break before a space; the class looked up after stays
    } else if (cls == CM) {
        mLast = CM; // a mark goes with what it follows
    } else {
        if (i > 0) {
            const Pair pair = kPairs[mClass][cls];
            breaks = pair == Direct || (pair == Indirect && mLast == SP);
        }
        mClass = mLast = cls;
    }
    mAt.push_back(breaks ? Yes : No);
}
