/*
 * Adapts the window's match records to the interfaces that the row rules and the highlighters
 * read; each adapter holds just a reference, so the record list must outlive it.
 */
#include "mainwindow/M_MatchRecords.h"

namespace M_MatchRecords
{

qint64 Spans::Count() const
{
    return qint64(mMatches.size());
}

M_MatchRows::MatchSpan Spans::At(qint64 i) const
{
    // i must lie in 0 to Count() - 1: the cast turns a negative one into a huge index.
    const RegExMatch_MBS &m = mMatches[size_t(i)];
    return {m.StartPos, m.StringLen(), m.ReplacementPos, m.ReplacementStringLen()};
}

qint64 SourceRanges::Count() const
{
    return qint64(mMatches.size());
}

qint64 SourceRanges::Start(qint64 i) const
{
    return mMatches[size_t(i)].StartPos;
}

qint64 SourceRanges::Length(qint64 i) const
{
    return mMatches[size_t(i)].StringLen();
}

qint64 ReplacementRanges::Count() const
{
    return qint64(mMatches.size());
}

qint64 ReplacementRanges::Start(qint64 i) const
{
    return mMatches[size_t(i)].ReplacementPos;
}

qint64 ReplacementRanges::Length(qint64 i) const
{
    return mMatches[size_t(i)].ReplacementStringLen();
}

} // namespace M_MatchRecords
