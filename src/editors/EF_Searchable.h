#pragma once

#include "editors/EF_Special_Styled.h"

#include <functional>

// The editor of the source and replaced texts: adds Find and Find Again (plain or as a regular
// expression, with case, start at top and one wrap-around) to the Edit menu and the context menu.
// Positions of Find are 1-based characters; 0 means no hit.
class EF_Searchable : public EF_Special_Styled
{
    Q_OBJECT
public:
    explicit EF_Searchable(QWidget *parent = nullptr);

    virtual bool _EditFind_Action();
    virtual bool _EditFindAgain_Action();
    // Asks for the find text and options, then searches; an invalid pattern is reported and the
    // dialog asked again.
    virtual void DoFind();
    // Searches from start (0 or less: after the selection), selects the hit and returns its
    // position. Throws RegExSearchPatternException for a pattern that does not compile.
    virtual int DoFindAgain(int start);

    // The limits a regular-expression Find runs with: the settings' recursion and backtracking
    // limits (0 or less: the engine's own). The recursion limit is cut to what the GUI thread's
    // stack holds and the backtracking limit to a fraction of a second's work at one start
    // position, and the whole Find has a budget of steps and time over all its start positions;
    // hitting a limit or the budget counts as no match.
    struct FindLimits {
        qint64 recursion = 10000;
        qint64 backtracking = 0;
    };
    // Where Find reads them, at every search; the application points it at its settings. Without
    // a source the settings' factory values apply.
    static void SetFindLimitsSource(std::function<FindLimits()> source);
    // Whether the last regular-expression Find stopped at a limit instead of searching the whole
    // text; it then found nothing.
    bool FindStoppedAtLimit() const { return mFindStoppedAtLimit; }

protected:
    void EnableMenuItems() override;
    void ModifyContextualMenu(QMenu *menu, int x, int y) override;

private:
    int pDoFindAgainRegEx(int start);
    int pSelectHit(int index, int length);

    bool mFindStoppedAtLimit = false;
};
