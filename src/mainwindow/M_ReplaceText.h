#pragma once

#include "engine/RegExMatch_MBS.h"

#include <QString>
#include <functional>

// The replaced text of a search: the source with every match replaced by its replacement.
// Positions count characters (code points), 0-based.
namespace M_ReplaceText
{

// The replaced text may reach this far with the end of its last replacement.
inline constexpr qint64 kMaxLength = 10000000;

// Joins the source and the matches' replacements (matches in source order) and records where
// each replacement starts (ReplacementPos). subexpressionCount becomes the highest number of
// capture groups of a match. Throws RuntimeException "Replacement is too large" at the first
// replacement that would end beyond kMaxLength; the records before it keep their positions.
QString Build(const QString &source, RegExMatchList &matches, int &subexpressionCount);

// Build in steps, so that a large replace can go on between other work.
class Builder
{
public:
    // The matches must stay as they are until the text is taken.
    Builder(const QString &source, RegExMatchList &matches);
    // Goes on replacing, match by match, until enough() says so (asked after every match) or the
    // text is complete; returns true once it is. Throws like Build.
    bool Step(const std::function<bool()> &enough);
    int SubexpressionCount() const { return mSubexpressionCount; }
    QString Take() { return std::move(mReplaced); }

private:
    qsizetype pWalkTo(qint64 position);
    bool pFinish();

    QString mSource;
    RegExMatchList &mMatches;
    QString mReplaced;
    size_t mIndex = 0;
    qsizetype mU16 = 0; // the source walked through so far, in UTF-16 units and characters
    qint64 mChars = 0;
    qint64 mShift = 0;
    qsizetype mNext = 0; // UTF-16 index just after the previous match
    int mSubexpressionCount = 0;
    bool mFinished = false;
};

} // namespace M_ReplaceText
