/*
 * Holds the find options' shared storage; Init resets gWrapAround and no other option.
 */
#include "core/M_FindOptions.h"

namespace M_FindOptions
{

QString gFindText;
bool gStartAtTop = false;
bool gWrapAround = true;
bool gUseRegEx = false;
bool gCaseSensitive = false;
bool gFindAccepted = false;

void Init()
{
    gWrapAround = true;
}

} // namespace M_FindOptions
