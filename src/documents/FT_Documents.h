#pragma once

#include "core/FileType.h"

// The file type of documents, as the open and save dialogs offer it and as window titles drop
// its extension. (The source field takes any file; Qt needs no type for that.)
namespace FT_Documents
{

const FileType &PattwickDocument();

} // namespace FT_Documents
