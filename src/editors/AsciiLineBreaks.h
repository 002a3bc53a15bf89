#pragma once

#include <QStringView>
#include <QTextBoundaryFinder>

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

    // Whether a line may break there, for any position (0 < position < size): At where ASCII
    // decides, else Qt's own answer over the stretch around it, from the last two ASCII letters in
    // a row before it to the next two (after which the rules start again from the same state,
    // whatever came before), and over the whole text only where no such letters lie near.
    bool Breaks(qsizetype position);
    // Whether the whole text had to be analysed.
    bool AnalysedWhole() const { return mWindowed && mWindowStart == 0 && mWindowEnd == mText.size(); }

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
    // Qt's analysis of the stretch last asked for beyond ASCII.
    std::optional<QTextBoundaryFinder> mWindowed;
    qsizetype mWindowStart = 0;
    qsizetype mWindowEnd = 0;
};
