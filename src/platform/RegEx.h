#pragma once

#include "platform/RegExOptions.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class RegExMBS;

// One match found by RegEx; keeps its own copy of the offsets, so it outlives later searches.
class RegExMatch
{
public:
    // The whole match plus the groups up to the highest-numbered group that took part.
    int SubExpressionCount() const { return static_cast<int>(mOffsets.size() / 2); }
    // Text of subexpression index (0 = whole match); empty for a group that took no part or an
    // index out of range.
    QString SubExpressionString(int index) const;
    // 0-based byte offset of subexpression index in the UTF-8 target; -1 when it took no part.
    int SubExpressionStartB(int index) const;

private:
    friend class RegEx;
    QByteArray mSubject;
    std::vector<int> mOffsets;
};

// The toolkit's regular-expression class: a search pattern, a replacement pattern and options.
// Errors in the pattern raise RegExSearchPatternException (message and PCRE code).
class RegEx
{
public:
    RegEx();
    ~RegEx();

    QString SearchPattern;
    // \0 to \99 or $0 to $99 stand for a subexpression, $& for the whole match, \\ for a backslash.
    QString ReplacementPattern;
    RegExOptions Options;

    // The first match in target at or after byte offset start, or nullptr.
    std::unique_ptr<RegExMatch> Search(const QString &target, int start = 0);
    // The next match in the target of the last Search, or nullptr.
    std::unique_ptr<RegExMatch> Search();
    // target with the first match from byte offset start replaced, or every match when
    // Options.ReplaceAllMatches is set. Raises RegExSearchPatternException on an engine error.
    QString Replace(const QString &target, int start = 0);

private:
    void prepare();
    std::unique_ptr<RegExMatch> takeMatch(int rc);

    std::unique_ptr<RegExMBS> mEngine;
    QString mCompiledPattern;
    RegExOptions mCompiledOptions;
    bool mCompiled = false;
};
