#pragma once

#include <QString>
#include <functional>

class QWidget;

// The dialogs an editor opens, behind a seam: the dialogs sit above the editors (the find dialog
// holds a pattern editor), so the dialogs layer installs them here (M_EditorDialogs::Install, run
// by the application's hooks and the test main). Without one installed, Find is not accepted and
// Paste Special inserts nothing.
namespace EditorDialogs
{

// Shows the find dialog modally with the options of M_FindOptions and stores them there; true
// when it was closed with Find.
using FindDialog = std::function<bool()>;
// Shows the paste-special dialog for the clipboard's text, modal to window; true when accepted,
// with the text to insert in text.
using PasteSpecialDialog = std::function<bool(QString &text, QWidget *window)>;

void SetFindDialog(FindDialog dialog);
void SetPasteSpecialDialog(PasteSpecialDialog dialog);

bool ShowFindDialog();
bool ShowPasteSpecialDialog(QString &text, QWidget *window);

} // namespace EditorDialogs
