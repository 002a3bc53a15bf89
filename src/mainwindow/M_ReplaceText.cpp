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
        mShift += length - m.StringLen();
        mNext = qMax(mNext, pWalkTo(qint64(m.StartPos) + m.StringLen()));
        ++mIndex;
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

FieldText::FieldText(const QString &exact) : mExact(exact)
{
    // Without CR LF pairs the field shows the text itself (shared, not copied).
    const QLatin1String pair("\r\n");
    qsizetype at = exact.indexOf(pair);
    if (at < 0) {
        mShown = exact;
        return;
    }
    mShown.reserve(exact.size());
    qsizetype from = 0;
    int chars = 0;
    while (at >= 0) {
        const QStringView piece = QStringView(exact).mid(from, at - from + 1); // through the CR
        qsizetype n = piece.size();
        for (qsizetype i = 1; i < piece.size(); ++i)
            n -= piece.at(i).isLowSurrogate() && piece.at(i - 1).isHighSurrogate();
        chars += int(n);
        mPairs.push_back(chars - 1);
        mShown += piece;
        ++chars; // the LF
        from = at + 2;
        at = exact.indexOf(pair, from);
    }
    mShown += QStringView(exact).mid(from);
}

int FieldText::ToField(int exactPosition) const
{
    const auto before = std::lower_bound(mPairs.begin(), mPairs.end(), exactPosition);
    return exactPosition - int(before - mPairs.begin());
}

int FieldText::ToExact(int fieldPosition) const
{
    // Pair i stands at mPairs[i] - i in the field; every pair before the position adds its LF.
    int lo = 0;
    int hi = int(mPairs.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (mPairs[size_t(mid)] - mid < fieldPosition)
            lo = mid + 1;
        else
            hi = mid;
    }
    return fieldPosition + lo;
}

} // namespace M_ReplaceText
