#include "editors/EF_Searchable.h"

#include "core/M_Dialogs.h"
#include "core/M_FindOptions.h"
#include "core/M_TextUtils.h"
#include "editors/EditorDialogs.h"
#include "platform/MenuDispatch.h"
#include "platform/PositionMap.h"
#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <algorithm>

namespace
{
std::function<EF_Searchable::FindLimits()> gFindLimitsSource;

// Backtracking steps one Find may take on the GUI thread at one start position, whatever the
// settings allow: about 40 ms of work, so the window never waits for a pattern that backtracks
// without end.
constexpr unsigned long kGuiThreadMatchLimit = 1000000;
// The engine counts that limit per start position, so a text of many positions that each stay
// under it could still hold the window for minutes. One Find, over all its start positions and
// its wrap-around, takes at most these steps (about a quarter of a second) and this time.
constexpr quint64 kFindStepBudget = 20000000;
constexpr double kFindMicroseconds = 400000;

// The engine's answers for its two limits.
constexpr int kBacktrackingLimitReached = -8;
constexpr int kRecursionLimitReached = -21;

void showInvalidPattern(const RegExSearchPatternException &error)
{
    const QString problem = error.Message();
    M_Dialogs::ShowMessage(QStringLiteral("Invalid search pattern. Please try again."), QString(),
                           problem.isEmpty() ? QString() : QStringLiteral("The problem is: ") + problem);
}
} // namespace

EF_Searchable::EF_Searchable(QWidget *parent) : EF_Special_Styled(parent)
{
    MenuDispatch::AddMenuHandlers(this, {{"EditFind", &EF_Searchable::_EditFind_Action},
                                         {"EditFindAgain", &EF_Searchable::_EditFindAgain_Action}});
}

void EF_Searchable::EnableMenuItems()
{
    const bool hasText = TextLength() > 0;
    if (QAction *find = MenuItem(QStringLiteral("EditFind")))
        find->setEnabled(hasText);
    if (QAction *again = MenuItem(QStringLiteral("EditFindAgain")))
        again->setEnabled(hasText && !M_FindOptions::gFindText.isEmpty());
}

void EF_Searchable::ModifyContextualMenu(QMenu *menu, int x, int y)
{
    if (TextLength() > 0) {
        menu->addSeparator();
        AppendMenuCloneIf(menu, QStringLiteral("EditFind"), true);
        AppendMenuCloneIf(menu, QStringLiteral("EditFindAgain"), !M_FindOptions::gFindText.isEmpty());
    }
    EF_Special_Styled::ModifyContextualMenu(menu, x, y);
}

void EF_Searchable::SetFindLimitsSource(std::function<FindLimits()> source)
{
    gFindLimitsSource = std::move(source);
}

bool EF_Searchable::_EditFind_Action()
{
    DoFind();
    return true;
}

// A bad pattern is reported here rather than left to the application's handler, so that no
// stale error can reach a later search.
bool EF_Searchable::_EditFindAgain_Action()
{
    try {
        if (DoFindAgain(0) == 0)
            QApplication::beep();
    } catch (const RegExSearchPatternException &error) {
        showInvalidPattern(error);
    }
    return true;
}

void EF_Searchable::DoFind()
{
    const QString previous = M_FindOptions::gFindText;
    if (TextLength() == 0)
        return;
    // The hit is selected as the closed dialog returns, before the field has its focus back: it
    // is the user's selection in the field all the same, as Find Again's is.
    const bool hadFocus = HasFocus();
    for (;;) {
        if (!EditorDialogs::ShowFindDialog()) {
            M_FindOptions::gFindText = previous;
            return;
        }
        try {
            int hit = 0;
            WithFocusBack(hadFocus, [&] { hit = DoFindAgain(M_FindOptions::gStartAtTop ? 1 : 0); });
            if (hit == 0)
                QApplication::beep();
            return;
        } catch (const RegExSearchPatternException &error) {
            showInvalidPattern(error);
        }
    }
}

int EF_Searchable::DoFindAgain(int start)
{
    if (start <= 0)
        start = SelStart() + SelLength() + 1;
    if (M_FindOptions::gUseRegEx)
        return pDoFindAgainRegEx(start);

    const QString &find = M_FindOptions::gFindText;
    const QString text = Text();
    const PositionMap map(text);
    int hit = 0;
    // An empty find text finds nothing, so a repeated search cannot stand still.
    if (!find.isEmpty() && start - 1 <= map.Length()) {
        // An exact search of UTF-16 units finds what a byte search of UTF-8 finds.
        const Qt::CaseSensitivity cs =
            M_FindOptions::gCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const qsizetype at = text.indexOf(find, map.ToUtf16(start - 1), cs);
        if (at >= 0)
            hit = map.ToCodePoint(int(at)) + 1;
    }
    if (hit == 0) {
        if (start > 1 && M_FindOptions::gWrapAround)
            return DoFindAgain(1);
        return 0;
    }
    return pSelectHit(hit - 1, PositionMap::CodePointLength(find));
}

int EF_Searchable::pDoFindAgainRegEx(int start)
{
    RegExMBS engine(0);
    engine.SetCompileOptionUTF8(true);
    engine.SetCompileOptionCaseLess(!M_FindOptions::gCaseSensitive);
    // The fields break their lines with CR (the replaced text may keep CR LF pairs): a dot
    // stops there, as in the window's own search.
    engine.SetCompileOptionNewLineAnyCRLF(true);
    // This runs on the GUI thread: a pathological pattern must end at a limit, not overflow
    // the stack or hold the program.
    const FindLimits limits = gFindLimitsSource ? gFindLimitsSource() : FindLimits();
    const unsigned long stackLimit = RegExMBS::GuiThreadRecursionLimit();
    engine.SetMatchLimitRecursion(limits.recursion > 0 && quint64(limits.recursion) < stackLimit
                                      ? static_cast<unsigned long>(limits.recursion)
                                      : stackLimit);
    const unsigned long backtracking = limits.backtracking > 0
                                           ? static_cast<unsigned long>(limits.backtracking)
                                           : RegExMBS::ConfigMatchLimit();
    engine.SetMatchLimit(std::min(backtracking, kGuiThreadMatchLimit));
    engine.SetStepBudget(kFindStepBudget, kFindMicroseconds);
    if (!engine.Compile(M_FindOptions::gFindText) || !engine.Study())
        throw RegExSearchPatternException(engine.ErrorMessage(), engine.Lasterror());
    const QString text = Text();
    // No match, or a limit reached: both are "not found". The wrap-around goes on with the same
    // engine, so it spends what is left of the budget.
    int rc = engine.Execute(text, int(M_TextUtils::LenBOfMid(text, 1, start - 1)));
    if (rc <= 0 && start >= 2 && M_FindOptions::gWrapAround)
        rc = engine.Execute(0);
    mFindStoppedAtLimit = rc == kBacktrackingLimitReached || rc == kRecursionLimitReached;
    if (rc <= 0)
        return 0;
    const int index = engine.OffsetCharacters(0);
    return pSelectHit(index, PositionMap::CodePointLength(engine.Substring(0)));
}

int EF_Searchable::pSelectHit(int index, int length)
{
    Select(index, length);
    ScrollSelectionIntoView();
    SelChange();
    return index + 1;
}
