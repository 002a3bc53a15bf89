/*
 * Collects fields and records, builds an FMPXMLRESULT tree from them with libxml2 and serialises
 * it to a string or a file. Nothing is checked or formatted until GenerateXML walks the lists: the
 * schema gives the FIELD elements, and each record gives a ROW whose columns follow the schema
 * order. GenerateXMLString and Save both build a fresh tree, so they show the fields and values as
 * they stand at the call.
 */
#include "export/Obj_FileMakerProXMLWriter.h"

#include "core/AtomicFileWriter.h"
#include "core/M_XMLExtensions.h"
#include "export/Obj_FileMakerProXMLRecord.h"
#include "platform/RuntimeException.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <libxml/parser.h>
#include <libxml/tree.h>

const char Obj_FileMakerProXMLWriter::kNamespace[] = "http://www.filemaker.com/fmpxmlresult";

namespace
{

using FieldType = Obj_FileMakerProXMLField::FieldType;

// The pointer is valid only while the byte array lives. Callers pass a temporary, which lasts to
// the end of the full expression; libxml2 has copied the text by then.
const xmlChar *xml(const QByteArray &utf8)
{
    return reinterpret_cast<const xmlChar *>(utf8.constData());
}

xmlNode *appendElement(xmlDoc *document, xmlNode *parent, const char *name)
{
    // In the root's default namespace, which it already declares: no prefix, no declaration.
    xmlNode *element = xmlNewDocNode(document, parent->ns, BAD_CAST name, nullptr);
    // Until xmlAddChild succeeds the node belongs to no tree and must be freed here; afterwards
    // the document frees it. xmlFreeNode accepts null.
    if (!element || !xmlAddChild(parent, element)) {
        xmlFreeNode(element);
        throw XMLException(QStringLiteral("Could not add a %1 element.").arg(QLatin1String(name)));
    }
    return element;
}

void setAttribute(xmlNode *element, const char *name, const QString &value)
{
    // xmlSetProp takes the value as text (markup is escaped on output).
    if (!xmlSetProp(element, BAD_CAST name, xml(M_XMLExtensions::XMLText(value))))
        throw XMLException(QStringLiteral("Could not set the %1 attribute.").arg(QLatin1String(name)));
}

// The month is not padded, the day takes two digits and the year four: 5 March 2024 gives
// "3/05/2024".
QString dateForm(const QDate &date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.month())
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

// The hour runs from 0 to 23 without padding: "9:05:07".
QString timeForm(const QTime &time)
{
    return QStringLiteral("%1:%2:%3")
        .arg(time.hour())
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

QString valueText(const QVariant &value, FieldType type)
{
    const int kind = value.typeId();
    const bool isDate = kind == QMetaType::QDateTime || kind == QMetaType::QDate;
    // Only a QDate or QDateTime in a date, time or timestamp field is reformatted. A text in a
    // Date field, a date in a Text field and a bare QTime take Qt's own conversion.
    if (!isDate || (type != FieldType::Date && type != FieldType::Time && type != FieldType::Timestamp))
        return value.toString();
    // A QDate counts as the start of its day, so a Timestamp field normally shows 0:00:00 after
    // the date.
    const QDateTime moment = kind == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
    switch (type) {
    case FieldType::Date:
        return dateForm(moment.date());
    case FieldType::Time:
        return timeForm(moment.time());
    default:
        return dateForm(moment.date()) + QLatin1Char(' ') + timeForm(moment.time());
    }
}

void checkIndex(qint64 index)
{
    if (index < 0)
        throw OutOfBoundsException(QStringLiteral("Index %1 is out of bounds.").arg(index));
}

} // namespace

void Obj_FileMakerProXMLWriter::XmlDocFree::operator()(xmlDoc *document) const
{
    xmlFreeDoc(document);
}

std::shared_ptr<Obj_FileMakerProXMLWriter> Obj_FileMakerProXMLWriter::Create()
{
    return std::make_shared<Obj_FileMakerProXMLWriter>(Passkey{});
}

void Obj_FileMakerProXMLWriter::AppendField(const QString &name, Obj_FileMakerProXMLField::FieldType type,
                                            bool emptyOK)
{
    AppendField(std::make_shared<Obj_FileMakerProXMLField>(name, type, emptyOK));
}

void Obj_FileMakerProXMLWriter::AppendField(const FieldPtr &field)
{
    // A null field is accepted here and makes GenerateXML throw later.
    zSchema.push_back(field);
}

Obj_FileMakerProXMLWriter::FieldPtr Obj_FileMakerProXMLWriter::Field(qint64 index) const
{
    checkIndex(index);
    return index < FieldCount() ? zSchema[size_t(index)] : nullptr;
}

void Obj_FileMakerProXMLWriter::Field(qint64 index, const FieldPtr &field)
{
    checkIndex(index);
    // Positions skipped over become null: setting index 4 in a schema of two leaves 2 and 3 empty,
    // and GenerateXML throws until they are filled.
    if (index >= FieldCount())
        zSchema.resize(size_t(index) + 1);
    zSchema[size_t(index)] = field;
}

Obj_FileMakerProXMLWriter::RecordPtr Obj_FileMakerProXMLWriter::NewRecord(const QVariantList &values)
{
    auto record = std::make_shared<Obj_FileMakerProXMLRecord>(shared_from_this());
    // The record is listed before its values are set, so it stays in the writer when SetValues
    // throws.
    zRecords.push_back(record);
    if (!values.isEmpty())
        record->SetValues(values);
    return record;
}

Obj_FileMakerProXMLWriter::RecordPtr Obj_FileMakerProXMLWriter::Record(qint64 index) const
{
    checkIndex(index);
    return index < RecordCount() ? zRecords[size_t(index)] : nullptr;
}

Obj_FileMakerProXMLWriter::XmlDocPtr Obj_FileMakerProXMLWriter::GenerateXML() const
{
    // No whitespace between the tags: the elements are found by position.
    const QByteArray skeleton = QByteArrayLiteral("<FMPXMLRESULT xmlns=\"") + kNamespace +
                                "\"><DATABASE DATEFORMAT=\"M/dd/yy\" TIMEFORMAT=\"k:mm:ss\"/>"
                                "<METADATA></METADATA><RESULTSET FOUND=\"0\"></RESULTSET></FMPXMLRESULT>";
    XmlDocPtr document(
        xmlReadMemory(skeleton.constData(), int(skeleton.size()), nullptr, "UTF-8", XML_PARSE_NONET));
    if (!document)
        throw XMLException(QStringLiteral("The FMPXMLRESULT template could not be read."));
    // Nothing precedes the root in the skeleton, so it is the document's first child; the three
    // sections follow as siblings.
    xmlNode *root = document->children;
    xmlNode *database = root->children;
    xmlNode *metadata = database->next;
    xmlNode *resultSet = metadata->next;

    for (const FieldPtr &field : zSchema) {
        if (!field)
            throw NilObjectException(QStringLiteral("The schema holds an empty field entry."));
        xmlNode *element = appendElement(document.get(), metadata, "FIELD");
        setAttribute(element, "EMPTYOK", field->EmptyOKString());
        setAttribute(element, "MAXREPEAT", QStringLiteral("1"));
        setAttribute(element, "NAME", field->Name);
        setAttribute(element, "TYPE", field->TypeString().toUpper());
    }

    setAttribute(resultSet, "FOUND", QString::number(RecordCount()));
    for (const RecordPtr &record : zRecords) {
        if (!record)
            throw NilObjectException(QStringLiteral("The writer holds an empty record entry."));
        xmlNode *row = appendElement(document.get(), resultSet, "ROW");
        for (const FieldPtr &field : zSchema) {
            // A field without a value still gets its COL with an empty DATA, since columns match
            // the FIELD elements by position.
            const QVariant value = record->FieldValue(field);
            xmlNode *data = appendElement(document.get(), appendElement(document.get(), row, "COL"), "DATA");
            // A text node takes its content literally, whereas content given to xmlNewDocNode
            // would be read for entity references.
            xmlNode *text =
                xmlNewDocText(document.get(), xml(M_XMLExtensions::XMLText(valueText(value, field->Type))));
            if (!text || !xmlAddChild(data, text)) {
                xmlFreeNode(text);
                throw XMLException(QStringLiteral("Could not add a value."));
            }
        }
    }
    return document;
}

QString Obj_FileMakerProXMLWriter::GenerateXMLString() const
{
    return M_XMLExtensions::ToPrettyString(GenerateXML().get());
}

void Obj_FileMakerProXMLWriter::Save(const QString &file) const
{
    // The tree is built and serialised before the file writer exists, so a failure up to there
    // leaves the destination untouched.
    const XmlDocPtr document = GenerateXML();
    xmlChar *buffer = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(document.get(), &buffer, &size, "UTF-8");
    if (!buffer)
        throw XMLException(QStringLiteral("The FMPXMLRESULT document could not be serialised."));
    // QByteArray copies the bytes, so libxml2's buffer can be released at once.
    const QByteArray bytes(reinterpret_cast<const char *>(buffer), size);
    xmlFree(buffer);
    AtomicFileWriter out(file);
    out.Write(bytes);
    out.Commit();
}
