/*
 * Holds the document file type, built once on first use and shared.
 */
#include "documents/FT_Documents.h"

namespace FT_Documents
{

const FileType &PattwickDocument()
{
    static const FileType type{QStringLiteral("Pattwick Document"), QStringLiteral(".pattwick")};
    return type;
}

} // namespace FT_Documents
