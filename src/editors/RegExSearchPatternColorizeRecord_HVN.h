#pragma once

#include "editors/RegExTokenList_HVN.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The resumable state of one colourization run of the search pattern, carried from one time
// slice to the next. The colourizer reads and writes the public fields directly.
//
// A character is a Unicode code point: Chars() holds one element per code point, and every index
// in the record counts code points (the editor layer maps them to UTF-16 positions).
class RegExSearchPatternColorizeRecord_HVN
{
public:
    using Color = RegExTokenList_HVN::Color;

    // CurrentColor becomes the ordinary text colour of the appearance in force; TokenList a new
    // empty list; the creation time is taken from Clock::Microseconds().
    RegExSearchPatternColorizeRecord_HVN();

    // The characters of Text(), 0-based; the record's own array.
    std::vector<char32_t> &Chars() { return zChars; }
    const std::vector<char32_t> &Chars() const { return zChars; }

    QString Text() const { return zText; }
    // Stores the text and splits it into code points (Chars, LastIndex, TextLen); nothing else
    // changes.
    void SetText(const QString &text);
    qsizetype LastIndex() const { return zLastIndex; }
    qsizetype TextLen() const { return zTextLen; }
    double CreatedMicroseconds() const { return zCreatedMicroseconds; }

    bool AddedFrozenGroupName = false;
    qsizetype CharPos = 0;
    QString CloseGroupChar;
    Color CurrentColor = 0;
    int CurrentFreeSpaceMode = 0;
    std::vector<bool> FreezeIndexArr; // per level
    QStringList GroupNameBuilder;
    bool InComment = false;
    bool InDefineLabel = false;
    bool InGroupName = false;
    bool InGroupNameRef = false;
    bool InSquareBracket = false;
    std::vector<bool> InSubArr;             // per level
    std::vector<qsizetype> OpenParenPosArr; // per level
    qsizetype OpenSquareBracketPos = -1;
    std::vector<bool> ParenColonFoundArr; // stack
    std::vector<Color> ParenColorArr;     // per level
    qsizetype ParenLevel = -1;
    std::vector<int> ParenSavedFreeSpaceModeArr; // stack
    std::shared_ptr<RegExTokenList_HVN> TokenList;

    // Group numbering as PCRE counts it. GroupCount is the number of capturing groups opened so
    // far (after branch-reset adjustments); BranchResets holds one frame per open "(?|" group.
    struct BranchResetFrame {
        qsizetype level;    // ParenLevel of the "(?|" group
        qsizetype base;     // GroupCount at its opening
        qsizetype maxCount; // highest GroupCount reached by a finished alternative
    };
    qsizetype GroupCount = 0;
    std::vector<BranchResetFrame> BranchResets;
    // Number of the named group whose name is being read (index into the group-name list).
    qsizetype NamedGroupNumber = -1;
    // Stack: the group's "(?" prefix set options and ended at ")" ("(?x)"); its close leaves the
    // changed free-spacing mode to the enclosing group.
    std::vector<bool> ParenOptionSettingArr;

private:
    std::vector<char32_t> zChars;
    double zCreatedMicroseconds = 0;
    qsizetype zLastIndex = -1;
    QString zText;
    qsizetype zTextLen = 0;
};
