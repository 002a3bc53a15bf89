#pragma once

#include "core/FileType.h"

// The file types of the match-list exports, as the save dialog offers them.
namespace FT_Export
{

using FileType = ::FileType;

const FileType &TextTxt();
const FileType &ExcelXlsx();
const FileType &FmpXmlType();

} // namespace FT_Export
