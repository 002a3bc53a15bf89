#pragma once

#include <QString>
#include <QtGlobal>

class EF_Special_Styled;

// One snapshot of an editor: the whole text (shared with the editor, not copied), the selection
// and both scroll positions. Filled once and never changed afterwards.
class Obj_Undo_Rec
{
public:
    Obj_Undo_Rec() = default;
    explicit Obj_Undo_Rec(const EF_Special_Styled &area);

    // Writes the snapshot back into the editor and scrolls the selection into view.
    void Restore(EF_Special_Styled &area) const;
    // The part of Restore after the text: for a text that went in by other means. complete
    // tells whether the editor now holds all of the text.
    void RestoreView(EF_Special_Styled &area, bool complete) const;
    // Whether the snapshot's text equals s exactly.
    bool TextSameAs(const QString &s) const;

    int ScrollPosition = 0;
    int ScrollPositionX = 0;
    int SelLength = 0;
    int SelStart = 0;
    QString Text;

    // The editor's text revision this text is known to equal, so the editor can tell "same
    // text" without comparing whole texts. 0: unknown.
    mutable quint64 Revision = 0;
};
