#pragma once

class RegExMBS;

// The toolkit's option record of a RegEx search, with the toolkit's defaults.
// LineEndType (LineEndTypeIndex): 0 any line ending, 1 the platform's (LF), 2 CR, 3 CR LF, 4 LF.
class RegExOptions
{
public:
    bool CaseSensitive = false;
    bool DotMatchAll = false;
    bool Greedy = true;
    int LineEndType = 0;
    bool MatchEmpty = true;
    bool ReplaceAllMatches = false;
    bool StringBeginIsLineBegin = true;
    bool StringEndIsLineEnd = true;
    bool TreatTargetAsOneLine = false;

    // Sets the engine's compile and execute options from this record (UTF-8 mode always on).
    void ApplyTo(RegExMBS &engine) const;
    bool operator==(const RegExOptions &) const = default;
};
