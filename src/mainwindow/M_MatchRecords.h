#pragma once

#include "engine/RegExMatch_MBS.h"
#include "mainwindow/M_MatchRows.h"
#include "mainwindow/M_ReplaceText.h"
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

// The replacements in the replaced-text field, which shows each CR LF pair as one line break.
class ReplacementRanges : public MatchHighlighter::Ranges
{
public:
    ReplacementRanges(const RegExMatchList &matches, const M_ReplaceText::FieldText &text)
        : mMatches(matches), mText(text)
    {
    }
    qint64 Count() const override;
    qint64 Start(qint64 i) const override;
    qint64 Length(qint64 i) const override;

private:
    const RegExMatchList &mMatches;
    const M_ReplaceText::FieldText &mText;
};

} // namespace M_MatchRecords
