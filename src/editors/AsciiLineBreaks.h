#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// Where Qt's line-breaking rules (QTextBoundaryFinder::Line, which Qt's own wrapping follows)
// allow a break, worked out from fixed tables wherever ASCII decides: the line-breaking classes of
// the ASCII characters and the rules among them never change, so a stretch of ASCII needs none of
// Qt's analysis, which works out every attribute of the whole text at once. Positions that a
// character beyond ASCII (or a line or page break) decides are left open; the text is read
// forward once, as far as the positions asked for.
class AsciiLineBreaks
{
public:
    explicit AsciiLineBreaks(QStringView text);

    // Whether a line may break before the character at position (0 < position < size), where
    // ASCII alone decides; nullopt elsewhere and before a position forgotten.
    std::optional<bool> At(qsizetype position);

    // The positions before this one will not be asked again.
    void Forget(qsizetype before);

private:
    enum Known : uint8_t { No, Yes, Open };
    void pRead();                  // the next character
    void pTakeBack(qsizetype end); // the breaks inside the expression being read, up to end

    QStringView mText;
    qsizetype mRead = 0;        // characters read
    qsizetype mBase = 0;        // the position of mAt[0]
    std::vector<uint8_t> mAt;   // a Known for each position read, from mBase on
    bool mInStep = true;        // the state below is Qt's at this point of the text
    bool mLeading = true;       // no letter read yet
    int mLetters = 0;           // ASCII letters in a row read out of step
    uint8_t mClass;             // the class breaks are looked up after (spaces and marks skipped)
    uint8_t mLast;              // the class of the last character
    uint8_t mNumber;            // the state of the numeric rule
    qsizetype mNumberStart = 0; // where the numeric expression being read started
};
