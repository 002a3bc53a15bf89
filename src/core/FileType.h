#pragma once

#include <QString>

// A kind of file as the open and save dialogs offer it.
struct FileType {
    QString Name;      // "Pattwick Document"
    QString Extension; // ".pattwick", with its dot

    // The dialogs' filter: the name, then the pattern in parentheses. Qt reads only the last
    // parenthesised group as patterns, so a name that holds parentheses itself stays the name.
    QString Filter() const;
};
