#pragma once

#include <QString>

// The file types of the match-list exports, as the save dialog offers them.
namespace FT_Export
{

struct FileType {
    QString Name;      // "TEXT (.txt)"
    QString Extension; // ".txt", with its dot

    // The save dialog's filter: the name, then the pattern in parentheses. Qt reads only the last
    // parenthesised group as patterns, so a name that holds parentheses itself stays the name.
    QString Filter() const;
};

const FileType &TextTxt();
const FileType &ExcelXlsx();
const FileType &FmpXmlType();

} // namespace FT_Export
