#include "mainwindow/M_ReplaceText.h"

#include "platform/RuntimeException.h"

#include <algorithm>

namespace M_ReplaceText
{
namespace
{

// Walks a text forward by characters, keeping the matching UTF-16 index.
struct Walker {
    const QString &text;
    qsizetype u16 = 0;
    qint64 chars = 0;
    qsizetype to(qint64 position)
    {
        while (chars < position && u16 < text.size()) {
            u16 +=
                (text.at(u16).isHighSurrogate() && u16 + 1 < text.size() && text.at(u16 + 1).isLowSurrogate())
                    ? 2
                    : 1;
            ++chars;
        }
        return u16;
    }
};

} // namespace

QString Build(const QString &source, RegExMatchList &matches, int &subexpressionCount)
{
    subexpressionCount = 0;
    QString replaced;
    replaced.reserve(source.size());
    Walker walker{source};
    qint64 shift = 0;
    qsizetype next = 0; // UTF-16 index just after the previous match
    for (RegExMatch_MBS &m : matches) {
        subexpressionCount = qMax(subexpressionCount, m.SubExpressionCount() - 1);
        const qint64 length = m.ReplacementStringLen();
        m.ReplacementPos = int(shift + m.StartPos);
        if (shift + m.StartPos + length > kMaxLength)
            throw RuntimeException(QStringLiteral("Replacement is too large"));
        const qsizetype start = walker.to(m.StartPos);
        if (start > next)
            replaced += QStringView(source).mid(next, start - next);
        replaced += m.ReplacementString();
        shift += length - m.StringLen();
        next = qMax(next, walker.to(qint64(m.StartPos) + m.StringLen()));
    }
    replaced += QStringView(source).mid(next);
    return replaced;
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
