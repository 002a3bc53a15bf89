/*
 * Builds the replaced text in a single forward walk over the source, copying the text between
 * matches and putting each replacement in place of its match. Match positions count characters
 * while QString is indexed in UTF-16 units, so pWalkTo keeps both counts side by side. All
 * progress lives in the Builder, which lets Step stop after a match and go on later.
 */
#include "mainwindow/M_ReplaceText.h"

#include "platform/RuntimeException.h"

#include <algorithm>

namespace M_ReplaceText
{
namespace
{

// The next character's UTF-16 length at u16 in text.
qsizetype unitsAt(const QString &text, qsizetype u16)
{
    // A surrogate without its partner counts as one character of one unit.
    return text.at(u16).isHighSurrogate() && u16 + 1 < text.size() && text.at(u16 + 1).isLowSurrogate() ? 2
                                                                                                        : 1;
}

} // namespace

Builder::Builder(const QString &source, RegExMatchList &matches) : mSource(source), mMatches(matches)
{
    // Room for the whole result at once: the replacements' lengths are known before their texts.
    qint64 grows = 0;
    for (const RegExMatch_MBS &m : std::as_const(matches))
        grows += m.ReplacementStringLen() - m.StringLen();
    mReplaced.reserve(qsizetype(std::clamp<qint64>(source.size() + grows, 0, 2 * kMaxLength)) + 16);
}

// Moves only forward, so the matches must come in source order. A position beyond the source stops
// at its end.
qsizetype Builder::pWalkTo(qint64 position)
{
    while (mChars < position && mU16 < mSource.size()) {
        mU16 += unitsAt(mSource, mU16);
        ++mChars;
    }
    return mU16;
}

bool Builder::Step(const std::function<bool()> &enough)
{
    while (mIndex < mMatches.size()) {
        RegExMatch_MBS &m = mMatches[mIndex];
        mSubexpressionCount = qMax(mSubexpressionCount, m.SubExpressionCount() - 1);
        const qint64 length = m.ReplacementStringLen();
        m.ReplacementPos = int(mShift + m.StartPos);
        if (mShift + m.StartPos + length > kMaxLength)
            throw RuntimeException(QStringLiteral("Replacement is too large"));
        const qsizetype start = pWalkTo(m.StartPos);
        if (start > mNext)
            mReplaced += QStringView(mSource).mid(mNext, start - mNext);
        mReplaced += m.ReplacementString();
        // A match of 3 replaced by 5 characters shifts what follows by 2, so a match at 10 is
        // recorded at 12.
        mShift += length - m.StringLen();
        mNext = qMax(mNext, pWalkTo(qint64(m.StartPos) + m.StringLen()));
        ++mIndex;
        // Asked only after a match is done, so each call makes progress; stopping at the last
        // match still finishes the text.
        if (enough && enough())
            return mIndex >= mMatches.size() && pFinish();
    }
    return pFinish();
}

bool Builder::pFinish()
{
    if (!mFinished) {
        mReplaced += QStringView(mSource).mid(mNext);
        mFinished = true;
    }
    return true;
}

QString Build(const QString &source, RegExMatchList &matches, int &subexpressionCount)
{
    subexpressionCount = 0;
    Builder builder(source, matches);
    builder.Step({});
    subexpressionCount = builder.SubexpressionCount();
    return builder.Take();
}

} // namespace M_ReplaceText
