/*
 * Registers the find and paste-special dialogs as callbacks of EditorDialogs and clears them
 * again.
 */
#include "dialogs/M_EditorDialogs.h"

#include "core/M_FindOptions.h"
#include "dialogs/Wnd_Find.h"
#include "dialogs/Wnd_PasteSpecial.h"
#include "editors/EditorDialogs.h"

namespace M_EditorDialogs
{

void Install()
{
    // ShowModal returns nothing, so the outcome is read from the flag the dialog's buttons set.
    EditorDialogs::SetFindDialog([] {
        Wnd_Find::ImplicitInstance()->ShowModal();
        return M_FindOptions::gFindAccepted;
    });
    EditorDialogs::SetPasteSpecialDialog(&Wnd_PasteSpecial::ShowModal);
}

void Remove()
{
    EditorDialogs::SetFindDialog({});
    EditorDialogs::SetPasteSpecialDialog({});
}

} // namespace M_EditorDialogs
