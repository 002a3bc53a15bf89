/*
 * Numbers each field from a shared counter that starts at 1, and turns its type and empty flag
 * into the words written to the document.
 */
#include "export/Obj_FileMakerProXMLField.h"

qint64 Obj_FileMakerProXMLField::zNextUID = 1;

Obj_FileMakerProXMLField::Obj_FileMakerProXMLField(const QString &name, FieldType type, bool emptyOK)
    : Name(name), EmptyOK(emptyOK), Type(type), zUID(pNextUID())
{
}

QString Obj_FileMakerProXMLField::TypeString() const
{
    switch (Type) {
    case FieldType::Text:
        return QStringLiteral("Text");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::Number:
        return QStringLiteral("Number");
    case FieldType::Time:
        return QStringLiteral("Time");
    case FieldType::Timestamp:
        return QStringLiteral("Timestamp");
    }
    // Reached by a value cast from outside the enumeration; without a default case, compilers can
    // warn about an unhandled enumerator.
    return QString();
}

QString Obj_FileMakerProXMLField::EmptyOKString() const
{
    return EmptyOK ? QStringLiteral("YES") : QStringLiteral("NO");
}

qint64 Obj_FileMakerProXMLField::pNextUID()
{
    return zNextUID++;
}
