#include "engine/RegExMatch_MBS.h"

#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"

#include <sys/mman.h>
#include <unistd.h>

namespace
{

// Code points of a replacement text; PositionMap would also build its position table.
int characterCount(const QString &text)
{
    qsizetype n = text.size();
    for (qsizetype i = 1; i < text.size(); ++i)
        n -= text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate();
    return static_cast<int>(n);
}

// Characters of the text QString::fromUtf8 makes of utf8. Valid UTF-8 has one lead byte per
// character; other bytes (a group cut inside a character by \C) are left to the conversion.
int characterCount(QByteArrayView utf8)
{
    if (!utf8.isValidUtf8())
        return characterCount(QString::fromUtf8(utf8));
    return static_cast<int>(RegExMBS::CountCharacters(utf8));
}

} // namespace

RegExMatch_MBS::RegExMatch_MBS(RegExMBS &engine, bool replace, const QString &replacementTemplate, int offset)
    : RegExMatch_MBS(engine, replace, replacementTemplate, offset, SubjectPtr(new Subject(engine.TextUtf8())))
{
}

RegExMatch_MBS::RegExMatch_MBS(RegExMBS &engine, bool replace, const QString &replacementTemplate, int offset,
                               const SubjectPtr &subject)
    : mSubject(subject)
{
    // A vector of 300 entries reports at most 100 substrings, so a short holds the count.
    const int n = qBound(0, engine.Count(), 0x7fff);
    zSubExpressionCount = static_cast<short>(n);
    if (n == 0)
        return;
    auto wholeSourcePosition = [offset](int characters) { return characters < 0 ? -1 : characters + offset; };
    // Converted in the order groups usually lie in (match start, groups, match end), so the
    // engine's conversion walks forward through the text.
    mStartB = engine.Offset(0);
    mEndB = engine.Offset(1);
    mWholeStart = wholeSourcePosition(engine.OffsetCharacters(0));
    if (n > 1) {
        std::vector<Span> &groups = mSubject->groups;
        mGroupsAt = static_cast<int>(groups.size());
        for (int g = 1; g < n; ++g) {
            Span &s = groups.emplace_back();
            engine.SubstringOffsets(g, s.startB, s.endB, s.start, s.end);
            s.start = wholeSourcePosition(s.start);
            s.end = wholeSourcePosition(s.end);
        }
    }
    mWholeEnd = wholeSourcePosition(engine.OffsetCharacters(1));
    if (mStartB < 0)
        return;
    zNoMatch = false;
    StartPos = mWholeStart;
    EndPos = mWholeEnd;
    if (replace) {
        QByteArray &texts = mSubject->replacements;
        Replacement entry;
        entry.at = static_cast<int>(texts.size());
        engine.AppendReplacement(replacementTemplate, texts);
        entry.bytes = static_cast<int>(texts.size()) - entry.at;
        entry.length = characterCount(QByteArrayView(texts).sliced(entry.at, entry.bytes));
        mReplacementAt = static_cast<int>(mSubject->replacementEntries.size());
        mSubject->replacementEntries.push_back(entry);
    }
}

RegExMatch_MBS::RegExMatch_MBS(const RegExMatch_MBS &parent, int index)
    : mStartB(parent.mStartB), mEndB(parent.mEndB), mWholeStart(parent.mWholeStart),
      mWholeEnd(parent.mWholeEnd), mGroupsAt(parent.mGroupsAt), mReplacementAt(parent.mReplacementAt),
      zSubExpressionCount(parent.zSubExpressionCount), zSubExpressionIndex(static_cast<short>(index)),
      mSubject(parent.mSubject)
{
    const Span s = span(index);
    if (s.startB < 0)
        return;
    zNoMatch = false;
    StartPos = s.start;
    EndPos = StartPos + StringLen();
}

RegExMatch_MBS::Span RegExMatch_MBS::span(int g) const
{
    if (g < 0 || g >= zSubExpressionCount)
        throw OutOfBoundsException(QStringLiteral("Substring index %1 is out of bounds.").arg(g));
    return g == 0 ? Span{mStartB, mEndB, mWholeStart, mWholeEnd} : mSubject->groups[mGroupsAt + g - 1];
}

int RegExMatch_MBS::StringLen() const
{
    if (zNoMatch)
        return 0;
    const Span s = span(zSubExpressionIndex);
    // \K can end a match before it starts; a length is never negative.
    return s.start >= 0 && s.end > s.start ? s.end - s.start : 0;
}

QString RegExMatch_MBS::ReplacementString() const
{
    if (mReplacementAt < 0)
        return QString();
    const Replacement &r = replacement();
    return QString::fromUtf8(mSubject->replacements.constData() + r.at, r.bytes);
}

QString RegExMatch_MBS::SourceText() const
{
    return mSubject ? QString::fromUtf8(mSubject->text) : QString();
}

int RegExMatch_MBS::SubExpressionStart(int g) const
{
    return span(g).start;
}

int RegExMatch_MBS::SubExpressionStartB(int g) const
{
    return span(g).startB;
}

QString RegExMatch_MBS::SubExpressionString(int g) const
{
    const Span s = span(g);
    if (s.startB < 0 || s.endB < s.startB || !mSubject)
        return QString();
    return QString::fromUtf8(mSubject->text.constData() + s.startB, s.endB - s.startB);
}

void RegExMatchList::prefault(void *data, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE); // a hint only
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}
