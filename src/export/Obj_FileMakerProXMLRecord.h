#pragma once

#include <QHash>
#include <QVariant>
#include <QVariantList>
#include <memory>

class Obj_FileMakerProXMLField;
class Obj_FileMakerProXMLWriter;

// One record of an FMPXMLRESULT document being built: at most one value per field, found by the
// field's UID, so fields may be appended to the writer after the record exists. The record refers
// to its writer weakly; the index forms need the writer and fail once it is gone.
class Obj_FileMakerProXMLRecord
{
public:
    using FieldPtr = std::shared_ptr<Obj_FileMakerProXMLField>;

    explicit Obj_FileMakerProXMLRecord(const std::shared_ptr<Obj_FileMakerProXMLWriter> &parent);

    // By field object. A null field throws NilObjectException. Reading a field without a value
    // gives the empty text.
    void FieldValue(const FieldPtr &field, const QVariant &value);
    QVariant FieldValue(const FieldPtr &field) const;
    // The writer, or null once it has been destroyed.
    std::shared_ptr<Obj_FileMakerProXMLWriter> Parent() const;
    // By schema position: the writer's field at that position. NilObjectException without a writer
    // or above the last position; OutOfBoundsException below 0.
    void FieldValue(qint64 index, const QVariant &value);
    QVariant FieldValue(qint64 index) const;
    FieldPtr Field(qint64 index) const;
    // Value i to position i, from 0 up; stops at the first failure, keeping what was assigned.
    void SetValues(const QVariantList &values);
    // Every stored value, in no particular order.
    QVariantList GetValues() const;

private:
    std::weak_ptr<Obj_FileMakerProXMLWriter> zParent;
    QHash<qint64, QVariant> zData;
};
