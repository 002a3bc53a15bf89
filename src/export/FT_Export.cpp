/*
 * Supplies the exports' labels and extensions as shared constants, built on first call.
 */
#include "export/FT_Export.h"

namespace FT_Export
{

const FileType &TextTxt()
{
    // The extension keeps its dot; runFileExport drops it with mid(1).
    static const FileType type{QStringLiteral("TEXT (.txt)"), QStringLiteral(".txt")};
    return type;
}

const FileType &ExcelXlsx()
{
    static const FileType type{QStringLiteral("Microsoft Excel (.xlsx)"), QStringLiteral(".xlsx")};
    return type;
}

const FileType &FmpXmlType()
{
    static const FileType type{QStringLiteral("FileMaker Pro XML (.xml)"), QStringLiteral(".xml")};
    return type;
}

} // namespace FT_Export
