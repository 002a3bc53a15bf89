#pragma once

#include "engine/RegExMatch_MBS.h"
#include "mainwindow/M_MatchRows.h"
#include "mainwindow/MatchHighlighter.h"

// The window's match records as the match list's rules and the highlighters read them. This is
// the one place that reads positions from the records: StartPos, StringLen, ReplacementPos and
// ReplacementStringLen.
namespace M_MatchRecords
{

// Each match and its replacement (replaced-text positions as the replace counted them).
class Spans : public M_MatchRows::MatchSpans
{
public:
    explicit Spans(const RegExMatchList &matches) : mMatches(matches) {}
    qint64 Count() const override;
    M_MatchRows::MatchSpan At(qint64 i) const override;

private:
    const RegExMatchList &mMatches;
};

// The matches in the source field.
class SourceRanges : public MatchHighlighter::Ranges
{
public:
    explicit SourceRanges(const RegExMatchList &matches) : mMatches(matches) {}
    qint64 Count() const override;
    qint64 Start(qint64 i) const override;
    qint64 Length(qint64 i) const override;

private:
    const RegExMatchList &mMatches;
};

// The replacements in the replaced-text field, which holds the replaced text exactly.
class ReplacementRanges : public MatchHighlighter::Ranges
{
public:
    explicit ReplacementRanges(const RegExMatchList &matches) : mMatches(matches) {}
    qint64 Count() const override;
    qint64 Start(qint64 i) const override;
    qint64 Length(qint64 i) const override;

private:
    const RegExMatchList &mMatches;
};

} // namespace M_MatchRecords
