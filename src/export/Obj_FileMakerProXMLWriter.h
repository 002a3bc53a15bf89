#pragma once

#include "export/Obj_FileMakerProXMLField.h"

#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

class Obj_FileMakerProXMLRecord;
typedef struct _xmlDoc xmlDoc;

// Builds one FMPXMLRESULT document, FileMaker Pro's XML form of a table: the schema (fields in the
// order appended) and the records (in the order made). Records refer back to it weakly, so a
// writer is always owned by a shared pointer: make one with Create.
class Obj_FileMakerProXMLWriter : public std::enable_shared_from_this<Obj_FileMakerProXMLWriter>
{
    struct Passkey {
    };

public:
    using FieldPtr = std::shared_ptr<Obj_FileMakerProXMLField>;
    using RecordPtr = std::shared_ptr<Obj_FileMakerProXMLRecord>;
    struct XmlDocFree {
        void operator()(xmlDoc *document) const;
    };
    using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

    // The document's default namespace, as FileMaker Pro publishes it for this grammar.
    static const char kNamespace[];

    static std::shared_ptr<Obj_FileMakerProXMLWriter> Create();
    explicit Obj_FileMakerProXMLWriter(Passkey) {}

    // A new field with these values, appended to the schema.
    void AppendField(const QString &name, Obj_FileMakerProXMLField::FieldType type, bool emptyOK);
    // Appends the field as it is, null included (which makes GenerateXML fail).
    void AppendField(const FieldPtr &field);
    // The field at a schema position; null above the last one, OutOfBoundsException below 0.
    FieldPtr Field(qint64 index) const;
    // Puts the field at the position, lengthening the schema with empty entries when needed.
    void Field(qint64 index, const FieldPtr &field);
    // A new record of this writer, appended, with value k assigned to schema position k. More
    // values than fields: NilObjectException at the first surplus one, the record stays appended.
    RecordPtr NewRecord(const QVariantList &values = {});
    RecordPtr Record(qint64 index) const;
    qint64 FieldCount() const { return qint64(zSchema.size()); }
    qint64 RecordCount() const { return qint64(zRecords.size()); }

    // The document of the current schema and records. An empty schema or record entry throws
    // NilObjectException.
    XmlDocPtr GenerateXML() const;
    // The document as indented text (through the identity stylesheet).
    QString GenerateXMLString() const;
    // Writes the document, unindented, UTF-8; an old file stays intact until the new one is
    // complete. IOException when it cannot be written.
    void Save(const QString &file) const;

private:
    std::vector<FieldPtr> zSchema;
    std::vector<RecordPtr> zRecords;
};
