#pragma once

#include <QString>
#include <array>

// The items of a window's options menu, in menu order.
enum class CopyOption {
    CaseSensitive = 0,
    DotMatchAll = 1,
    Greedy = 2,
    AllowEmptyMatches = 3,
    StringBeginIsLineBegin = 4,
    StringEndIsLineEnd = 5,
    TreatTargetAsOneLine = 6,
};

// Everything the Copy Pattern As commands read of a window, gathered once when a command runs,
// so every literal and snippet is a pure function of it.
struct CopyAsCodeState {
    // The four forms of the search field's pattern, as the field holds them.
    QString pattern;
    QString patternWithoutComments;
    QString dotMatchAllPattern;
    QString dotMatchAllPatternWithoutComments;
    // The replace field's text, exactly as it holds it.
    QString replacePattern;
    // Check marks of the options menu's items 0 to 6 (CopyOption order).
    std::array<bool, 7> options{false, false, true, true, true, true, false};
    // The window's line-end type: 0 any, 1 the platform's, 2 CR, 3 CR LF, 4 LF.
    int lineEndType = 0;
    bool doReplace = false;
    // The line end the copied code uses between its lines.
    QString platformLineEnd = QStringLiteral("\n");
    // Whether Alt was held when the command ran: the pattern is then copied without comments.
    bool alt = false;

    bool option(CopyOption item) const { return options[static_cast<int>(item)]; }
    void setOption(CopyOption item, bool on) { options[static_cast<int>(item)] = on; }
};
