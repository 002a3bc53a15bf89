#include "engine/RegExMatch_MBS.h"

#include "platform/PositionMap.h"
#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"

#include <QDebug>

RegExMatch_MBS::RegExMatch_MBS(RegExMBS &engine, bool replace, const QString &replacementTemplate, int offset)
    : zSubExpressionCount(engine.Count()), mOffset(offset), mSubject(engine.TextUtf8())
{
    try {
        const int n = qMax(0, zSubExpressionCount);
        std::vector<Span> groups;
        if (n > 1)
            groups.reserve(n - 1);
        for (int g = 0; g < n; ++g) {
            Span s;
            s.startB = engine.Offset(2 * g);
            s.endB = engine.Offset(2 * g + 1);
            s.startC = engine.OffsetCharacters(2 * g);
            s.endC = engine.OffsetCharacters(2 * g + 1);
            if (g == 0)
                mWhole = s;
            else
                groups.push_back(s);
        }
        if (n > 1)
            mGroups = std::make_shared<const std::vector<Span>>(std::move(groups));

        if (n != 0 && mWhole.startB >= 0) {
            zNoMatch = false;
            StartPos = mWhole.startC < 0 ? -1 : mWhole.startC + offset;
            EndPos = mWhole.endC < 0 ? -1 : mWhole.endC + offset;
            // \K can end a match before it starts; a length is never negative.
            zStringLen = qMax(0, EndPos - StartPos);
            if (replace) {
                zReplacementString = engine.ReplaceSelection(replacementTemplate);
                zReplacementStringLen = PositionMap::CodePointLength(zReplacementString);
            }
        }
    } catch (const RuntimeException &e) {
        qDebug() << e.ClassName() << e.Message();
        throw;
    }
}

RegExMatch_MBS::RegExMatch_MBS(const RegExMatch_MBS &parent, int index)
    : zSubExpressionCount(parent.zSubExpressionCount), zSubExpressionIndex(index), mOffset(parent.mOffset),
      mSubject(parent.mSubject), mWhole(parent.mWhole), mGroups(parent.mGroups)
{
    const Span &s = span(index);
    zStringLen = s.startC >= 0 && s.endC >= s.startC ? s.endC - s.startC : 0;
    if (s.startB < 0)
        return;
    zNoMatch = false;
    StartPos = SubExpressionStart(index);
    EndPos = StartPos + zStringLen;
}

const RegExMatch_MBS::Span &RegExMatch_MBS::span(int g) const
{
    if (g < 0 || g >= zSubExpressionCount)
        throw OutOfBoundsException(QStringLiteral("Substring index %1 is out of bounds.").arg(g));
    return g == 0 ? mWhole : (*mGroups)[g - 1];
}

QString RegExMatch_MBS::SourceText() const
{
    return QString::fromUtf8(mSubject);
}

int RegExMatch_MBS::SubExpressionStart(int g) const
{
    const Span &s = span(g);
    return s.startC < 0 ? -1 : s.startC + mOffset;
}

int RegExMatch_MBS::SubExpressionStartB(int g) const
{
    return span(g).startB;
}

QString RegExMatch_MBS::SubExpressionString(int g) const
{
    const Span &s = span(g);
    if (s.startB < 0 || s.endB < s.startB)
        return QString();
    return QString::fromUtf8(mSubject.constData() + s.startB, s.endB - s.startB);
}
