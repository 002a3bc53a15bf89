/*
 * Copies an editor's state on construction and writes it back text first, since the selection and
 * scroll positions refer to that text.
 */
#include "editors/Obj_Undo_Rec.h"

#include "editors/EF_Special_Styled.h"

Obj_Undo_Rec::Obj_Undo_Rec(const EF_Special_Styled &area)
    : ScrollPosition(area.ScrollPosition()), ScrollPositionX(area.ScrollPositionX()),
      SelLength(area.SelLength()), SelStart(area.SelStart()), Text(area.Text()), Revision(area.TextRevision())
{
}

void Obj_Undo_Rec::Restore(EF_Special_Styled &area) const
{
    area.SetText(Text);
    RestoreView(area, true);
}

void Obj_Undo_Rec::RestoreView(EF_Special_Styled &area, bool complete) const
{
    // With only part of the text in, the editor's revision would not stand for this text, so the
    // old value stays.
    if (complete)
        Revision = area.TextRevision();
    area.Select(SelStart, SelLength);
    area.SetScrollPosition(ScrollPosition);
    area.SetScrollPositionX(ScrollPositionX);
    area.ScrollSelectionIntoView();
}

bool Obj_Undo_Rec::TextSameAs(const QString &s) const
{
    return Text == s;
}
