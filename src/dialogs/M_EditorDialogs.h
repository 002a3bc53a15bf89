#pragma once

// Puts the find and paste-special dialogs behind the editors' dialog seam (EditorDialogs).
namespace M_EditorDialogs
{

void Install();
// Takes them away again: the editors then open no dialog.
void Remove();

} // namespace M_EditorDialogs
