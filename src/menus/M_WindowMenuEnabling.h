#pragma once

#include <QString>

class QAction;

// The enabling of the File and Edit items whose use depends on the front document window's
// state. Every run derives every value from the state and keys it is given; nothing is kept
// between runs. The window gathers the state and calls Apply from its EnableMenuItems.
namespace M_WindowMenuEnabling
{

struct State {
    // Shift and Alt as held at the start of the run.
    bool shift = false;
    bool alt = false;
    bool doReplace = false;
    bool replacedTextEmpty = true;
    bool searchPatternEmpty = true;
    // The remembered source file's stored reference ("" when none is remembered) and the file
    // it resolves to ("" when none).
    QString sourceFolderItemInfo;
    QString sourceFile;
    // The document's file ("" while untitled); it need not exist.
    QString documentFile;
};

// Sets Save Replaced Text As, Reload Source (caption and shortcut), Reload, Close (caption and
// shortcut), the Copy Pattern As caption and the enabling of its leaves on the menu bar. The
// Export Match List To items are the export's own (M_MatchListExport::EnableMenuItems).
void Apply(const State &state);

// Enables the Copy Pattern As leaves of `copyPatternAs` (the menu bar's item or a context-menu
// copy of it): those that copy the search pattern while it is not empty, those that copy the
// replace pattern in replace mode. Only leaves two levels down are looked at; nothing else is
// changed.
void AdjustCopyAsMenuEnabled(QAction *copyPatternAs, bool searchPatternNotEmpty, bool doReplace);

// "Cop&y Pattern Without Comments As" while Alt is held, else "Cop&y Pattern As".
QString CopyPatternAsCaption(bool alt);
// "Reload Source From " and the file's name, cut in the middle beyond 50 characters, in double
// quotes.
QString ReloadSourceCaption(const QString &file);
QString DetachSourceCaption();

} // namespace M_WindowMenuEnabling
