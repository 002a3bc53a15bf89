/*
 * Keeps one replaceable callback per dialog for the whole program; showing a dialog forwards to
 * its callback, and an empty slot answers false and leaves text untouched.
 */
#include "editors/EditorDialogs.h"

namespace EditorDialogs
{

namespace
{
FindDialog gFindDialog;
PasteSpecialDialog gPasteSpecialDialog;
} // namespace

void SetFindDialog(FindDialog dialog)
{
    gFindDialog = std::move(dialog);
}

void SetPasteSpecialDialog(PasteSpecialDialog dialog)
{
    gPasteSpecialDialog = std::move(dialog);
}

bool ShowFindDialog()
{
    return gFindDialog && gFindDialog();
}

bool ShowPasteSpecialDialog(QString &text, QWidget *window)
{
    return gPasteSpecialDialog && gPasteSpecialDialog(text, window);
}

} // namespace EditorDialogs
