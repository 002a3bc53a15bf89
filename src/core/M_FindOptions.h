#pragma once

#include <QString>

// The find options shared by the find dialog and the searchable editors. They last as long as
// the program runs and are not saved.
namespace M_FindOptions
{

extern QString gFindText;
extern bool gStartAtTop;
extern bool gWrapAround;
extern bool gUseRegEx;
extern bool gCaseSensitive;
// True when the find dialog was last closed with Find.
extern bool gFindAccepted;

// Start-up values: Wrap Around on.
void Init();

} // namespace M_FindOptions
