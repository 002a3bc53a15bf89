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
    mShown.reserve(exact.size());
    int chars = 0;
    for (qsizetype i = 0; i < exact.size(); ++i) {
        const QChar c = exact.at(i);
        if (c == QLatin1Char('\r') && i + 1 < exact.size() && exact.at(i + 1) == QLatin1Char('\n')) {
            mPairs.push_back(chars);
            mShown += c;
            ++i;
            chars += 2;
            continue;
        }
        mShown += c;
        if (!c.isHighSurrogate() || i + 1 >= exact.size() || !exact.at(i + 1).isLowSurrogate())
            ++chars;
    }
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
