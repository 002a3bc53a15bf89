#pragma once

#include <QString>

// The file types of documents: the document itself, and the type that stands for any file
// (what the source field accepts as a drop).
namespace FT_Documents
{

struct FileType {
    QString Name;      // "Pattwick Document"
    QString Extension; // ".pattwick", with its dot; "" for none

    // The dialogs' filter: the name, then the pattern in parentheses ("*" for any file).
    QString Filter() const;
};

const FileType &PattwickDocument();
const FileType &SpecialAny();

} // namespace FT_Documents
