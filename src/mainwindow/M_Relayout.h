#pragma once

#include <QSize>
#include <functional>

class LayoutGeometry;

// The relayout of the document window: passes of fixed rules until a pass moves nothing (at most
// kPassLimit, falling back to the default geometry from pass kFirstRestorePass on), then the mode
// buttons are centred and every control is anchored by the side its splitter stands on. Pure
// code over a LayoutGeometry; the window records its size after Run returns.
namespace M_Relayout
{

inline constexpr int kPassLimit = 11;
inline constexpr int kFirstRestorePass = 4;

struct Context {
    bool DoReplace = false;
    int FieldDistanceFromRightEdge = 0;
    // Runs between passes; the window passes nothing (the cooperative yield is a no-op).
    std::function<void()> Yield;
};

struct Report {
    int Passes = 0;
    int Restores = 0;
    int Yields = 0;
};

Report Run(LayoutGeometry &g, const Context &context);

// The rules of one pass, in order; each says whether it moved something (PlaceDependents never
// counts).
bool FitMatchList(LayoutGeometry &g, bool doReplace);
bool FitPatternGap(LayoutGeometry &g);
bool FitOutputFields(LayoutGeometry &g); // replace layout only
bool FitPatternMinimum(LayoutGeometry &g, bool doReplace);
bool FitHorizontally(LayoutGeometry &g, bool doReplace, int fieldDistanceFromRightEdge);
bool RecoverSourceHeight(LayoutGeometry &g, bool doReplace); // replace layout only
void PlaceDependents(LayoutGeometry &g);

void RestoreDefaultGeometry(LayoutGeometry &g, bool doReplace);

// After the passes: the joint of the two mode buttons on the window's middle, and the lock flags
// by splitter side, with thresholds from the size the relayout started at.
void CenterModeButtons(LayoutGeometry &g);
void Anchor(LayoutGeometry &g, bool doReplace, QSize entrySize);

} // namespace M_Relayout
