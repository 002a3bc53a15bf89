#include "documents/FT_Documents.h"

namespace FT_Documents
{

QString FileType::Filter() const
{
    return QStringLiteral("%1 (*%2)").arg(Name, Extension);
}

const FileType &PattwickDocument()
{
    static const FileType type{QStringLiteral("Pattwick Document"), QStringLiteral(".pattwick")};
    return type;
}

const FileType &SpecialAny()
{
    static const FileType type{QStringLiteral("special/any"), QString()};
    return type;
}

} // namespace FT_Documents
