#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class RegExMBS;

// One match kept after the engine has moved on: where it lies in the whole source (0-based
// characters), its length, its replacement text in replace mode, and each substring's start and
// text. The substring texts are made when asked, from the searched text the record shares.
// A group record (parent, index) describes capture group index of its match and shares its data.
class RegExMatch_MBS
{
public:
    // A record standing for no match.
    RegExMatch_MBS() = default;
    // The record of the engine's current match. The searched text is the engine's subject;
    // offset is its position (in characters) within the whole source. In replace mode the
    // replacement comes from the engine's ReplaceSelection (the workbench translation when the
    // engine is a RegExMBS_HVN). An engine without a current match gives a no-match record.
    RegExMatch_MBS(RegExMBS &engine, bool replace, const QString &replacementTemplate, int offset);
    // The record of capture group index of parent's match. Raises OutOfBoundsException for an
    // index outside 0 .. SubExpressionCount() - 1.
    RegExMatch_MBS(const RegExMatch_MBS &parent, int index);

    int StartPos = -1;      // first character in the whole source; -1 for none
    int EndPos = -1;        // just after the match (StartPos + StringLen); -1 for none
    int ReplacementPos = 0; // position of the replacement in the replaced text (set by the window)

    bool NoMatch() const { return zNoMatch; }
    QString ReplacementString() const { return zReplacementString; }
    int ReplacementStringLen() const { return zReplacementStringLen; }
    // The searched text: the part of the source between split markers that holds the match.
    QString SourceText() const;
    int StringLen() const { return zStringLen; }
    int SubExpressionCount() const { return zSubExpressionCount; }
    int SubExpressionIndex() const { return zSubExpressionIndex; }
    // Per substring g (0 = whole match): start in the whole source in characters, start as a
    // byte offset into the searched text, and text; -1 / -1 / empty for a group that took no
    // part. Indexes outside 0 .. SubExpressionCount() - 1 raise OutOfBoundsException.
    int SubExpressionStart(int g) const;
    int SubExpressionStartB(int g) const;
    QString SubExpressionString(int g) const;

private:
    struct Span {
        int startB = -1, endB = -1; // bytes in the searched text
        int startC = -1, endC = -1; // characters in the searched text
    };
    const Span &span(int g) const;

    bool zNoMatch = true;
    int zStringLen = 0;
    int zSubExpressionCount = 0;
    int zSubExpressionIndex = 0;
    int mOffset = 0;
    int zReplacementStringLen = 0;
    QString zReplacementString;
    QByteArray mSubject; // shared with every record of the same part, never copied
    Span mWhole;         // substring 0, kept inline: most matches have no groups
    std::shared_ptr<const std::vector<Span>> mGroups; // substrings 1 .. Count - 1
};
