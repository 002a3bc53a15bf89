/*
 * Joins name and extension into a dialog filter, such as "Pattwick Document (*.pattwick)".
 */
#include "core/FileType.h"

QString FileType::Filter() const
{
    return QStringLiteral("%1 (*%2)").arg(Name, Extension);
}
