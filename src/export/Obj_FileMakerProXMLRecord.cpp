/*
 * Keeps a record's values in a hash keyed by field UID. The index forms first ask the writer for
 * the field at that position and then take the same path as the field forms. A second value for
 * the same field replaces the first.
 */
#include "export/Obj_FileMakerProXMLRecord.h"

#include "export/Obj_FileMakerProXMLField.h"
#include "export/Obj_FileMakerProXMLWriter.h"
#include "platform/RuntimeException.h"

namespace
{

const Obj_FileMakerProXMLField &required(const Obj_FileMakerProXMLRecord::FieldPtr &field)
{
    if (!field)
        throw NilObjectException(QStringLiteral("The field is nil."));
    return *field;
}

} // namespace

Obj_FileMakerProXMLRecord::Obj_FileMakerProXMLRecord(const std::shared_ptr<Obj_FileMakerProXMLWriter> &parent)
    : zParent(parent)
{
}

void Obj_FileMakerProXMLRecord::FieldValue(const FieldPtr &field, const QVariant &value)
{
    zData.insert(required(field).UID(), value);
}

QVariant Obj_FileMakerProXMLRecord::FieldValue(const FieldPtr &field) const
{
    return zData.value(required(field).UID(), QVariant(QString()));
}

std::shared_ptr<Obj_FileMakerProXMLWriter> Obj_FileMakerProXMLRecord::Parent() const
{
    // The writer owns its records by shared pointer, so an owning pointer back would keep both
    // alive for good.
    return zParent.lock();
}

void Obj_FileMakerProXMLRecord::FieldValue(qint64 index, const QVariant &value)
{
    FieldValue(Field(index), value);
}

QVariant Obj_FileMakerProXMLRecord::FieldValue(qint64 index) const
{
    return FieldValue(Field(index));
}

// Past the last position this returns null; the FieldValue forms then fail on it in required().
Obj_FileMakerProXMLRecord::FieldPtr Obj_FileMakerProXMLRecord::Field(qint64 index) const
{
    const auto writer = Parent();
    if (!writer)
        throw NilObjectException(QStringLiteral("The record's writer is gone."));
    return writer->Field(index);
}

void Obj_FileMakerProXMLRecord::SetValues(const QVariantList &values)
{
    // With two fields and three values, positions 0 and 1 are stored before index 2 throws.
    for (qsizetype i = 0; i < values.size(); ++i)
        FieldValue(qint64(i), values.at(i));
}

QVariantList Obj_FileMakerProXMLRecord::GetValues() const
{
    return zData.values();
}
