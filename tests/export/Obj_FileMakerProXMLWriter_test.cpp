/*
 * Exercises the writer from schema building to the saved document. Tests fill a writer with fields
 * and records, save it into a temporary folder, then either compare the raw bytes or parse the
 * file and query it with XPath. Raw bytes show the exact form, while parsing shows that the output
 * is well-formed and that values survive a round trip. The schema can change between saves, and
 * every save reflects the fields and records present at that time.
 */
#include "core/FileFixtures.h"
#include "export/ExportFixtures.h"
#include "export/Obj_FileMakerProXMLRecord.h"
#include "export/Obj_FileMakerProXMLWriter.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ExportFixtures;
using FileFixtures::readFile;
using FieldType = Obj_FileMakerProXMLField::FieldType;
using Writer = Obj_FileMakerProXMLWriter;

namespace
{

// Lies outside the 16-bit range, so a QString holds it as a surrogate pair. It must come through
// whole, whereas an unpaired surrogate is replaced.
const QString kEmoji = QString::fromUcs4(U"\U0001F600");

// The document the writer saves, parsed strictly.
DocPtr saved(const Writer &writer, const QString &file)
{
    writer.Save(file);
    return parseXml(readFile(file));
}

} // namespace

TEST(Obj_FileMakerProXMLWriter, SchemaAndRecordsByPosition)
{
    const auto writer = Writer::Create();
    EXPECT_EQ(writer->FieldCount(), 0);
    EXPECT_EQ(writer->RecordCount(), 0);
    // Reading past the end gives null, while a negative position throws.
    EXPECT_EQ(writer->Field(0), nullptr);
    EXPECT_EQ(writer->Record(0), nullptr);

    writer->AppendField("Match", FieldType::Text, true);
    const auto match = writer->Field(0);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->Name, "Match");
    EXPECT_EQ(match->Type, FieldType::Text);
    EXPECT_TRUE(match->EmptyOK);
    writer->AppendField(match);
    EXPECT_EQ(writer->FieldCount(), 2);
    EXPECT_EQ(writer->Field(1), match) << "one field object at two positions";
    EXPECT_EQ(writer->Field(2), nullptr);
    EXPECT_THROW(writer->Field(-1), OutOfBoundsException);
    // The failed assignment must not lengthen the schema, which the count below confirms.
    EXPECT_THROW(writer->Field(-1, match), OutOfBoundsException);
    EXPECT_EQ(writer->FieldCount(), 2);

    const auto record = writer->NewRecord({"a", "b"});
    EXPECT_EQ(writer->RecordCount(), 1);
    EXPECT_EQ(writer->Record(0), record);
    // "a" goes to position 0 and "b" to position 1, but both resolve to the same key, so the later
    // value replaces the earlier one.
    EXPECT_EQ(record->FieldValue(match).toString(), "b") << "both positions hold the same field";
    EXPECT_THROW(writer->Record(-1), OutOfBoundsException);

    // Too many values: the record stays appended with the values that had a field.
    EXPECT_THROW(writer->NewRecord({"x", "y", "z"}), NilObjectException);
    EXPECT_EQ(writer->RecordCount(), 2);
    // "x" and then "y" land on the shared field before "z" finds no field at position 2, so
    // position 0 reads "y".
    EXPECT_EQ(writer->Record(1)->FieldValue(0).toString(), "y");

    // A field put in place of another does not take over its values.
    writer->Field(0, std::make_shared<Obj_FileMakerProXMLField>("New", FieldType::Text, true));
    // Position 0 now resolves to the new field, which has no entry in the record. The "b" is still
    // stored under match, which remains at position 1.
    EXPECT_EQ(record->FieldValue(0).toString(), "");
    // Assigning past the end lengthens the schema with empty entries.
    const auto empty = Writer::Create();
    // Position 5 needs six entries, so 0 to 4 are filled with null.
    empty->Field(5, match);
    EXPECT_EQ(empty->FieldCount(), 6);
    EXPECT_EQ(empty->Field(4), nullptr);
    EXPECT_EQ(empty->Field(5), match);
}

TEST(Obj_FileMakerProXMLWriter, DocumentHasTheFMPXMLRESULTShape)
{
    QTemporaryDir folder;
    const auto writer = Writer::Create();
    writer->AppendField("Match", FieldType::Text, true);
    writer->AppendField("Replacement", FieldType::Text, false);
    writer->NewRecord({"ab", "xy"});

    const QString file = folder.filePath("doc.xml");
    writer->Save(file);
    const QByteArray bytes = readFile(file);
    // The saved form has no whitespace between elements, only a line break after the declaration.
    // Attribute order is part of the comparison, so reordering them in the writer breaks this
    // test.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<FMPXMLRESULT xmlns=\"http://www.filemaker.com/fmpxmlresult\">"
                                 "<DATABASE DATEFORMAT=\"M/dd/yy\" TIMEFORMAT=\"k:mm:ss\"/><METADATA>"
                                 "<FIELD EMPTYOK=\"YES\" MAXREPEAT=\"1\" NAME=\"Match\" TYPE=\"TEXT\"/>"
                                 "<FIELD EMPTYOK=\"NO\" MAXREPEAT=\"1\" NAME=\"Replacement\" TYPE=\"TEXT\"/>"
                                 "</METADATA><RESULTSET FOUND=\"1\"><ROW><COL><DATA>ab</DATA></COL>"
                                 "<COL><DATA>xy</DATA></COL></ROW></RESULTSET></FMPXMLRESULT>"))
        << bytes.toStdString();

    // Every element is in the namespace; the indented form reads back as the same document.
    const DocPtr pretty = parseXml(writer->GenerateXMLString().toUtf8());
    // Stops here on a parse failure, because the queries below use the document pointer.
    ASSERT_TRUE(pretty);
    EXPECT_EQ(xpath(pretty.get(), "//*[namespace-uri() != 'http://www.filemaker.com/fmpxmlresult']").size(),
              0);
    EXPECT_EQ(xpath(pretty.get(), "//f:ROW/f:COL/f:DATA"), QStringList({"ab", "xy"}));
    EXPECT_EQ(xpath(pretty.get(), "//f:FIELD/@NAME"), QStringList({"Match", "Replacement"}));
}

TEST(Obj_FileMakerProXMLWriter, FoundCountsTheRowsAndEveryRowHasAColumnPerField)
{
    QTemporaryDir folder;
    struct Case {
        int fields;
        int records;
    };
    // The zeros matter: three records without fields still give FOUND="3" and three ROW elements,
    // but no COL. With 3 fields and 4 records there are 12 COL elements.
    for (const Case c : {Case{0, 0}, Case{2, 0}, Case{0, 3}, Case{3, 4}}) {
        const auto writer = Writer::Create();
        for (int f = 0; f < c.fields; ++f)
            writer->AppendField(QStringLiteral("F%1").arg(f), FieldType::Text, true);
        for (int r = 0; r < c.records; ++r) {
            const auto record = writer->NewRecord();
            // Without this guard, position 0 has no field in the fieldless case and the assignment
            // throws.
            if (c.fields > 0)
                record->FieldValue(0, QString::number(r)); // the other columns hold no value
        }
        // All cases reuse one file name, so each save has to replace the previous content
        // completely.
        const DocPtr doc = saved(*writer, folder.filePath("doc.xml"));
        ASSERT_TRUE(doc);
        const QString label = QStringLiteral("%1 fields, %2 records").arg(c.fields).arg(c.records);
        EXPECT_EQ(xpath(doc.get(), "//f:RESULTSET/@FOUND"), QStringList{QString::number(c.records)}) << label.toStdString();
        EXPECT_EQ(xpath(doc.get(), "//f:ROW").size(), c.records) << label.toStdString();
        EXPECT_EQ(xpath(doc.get(), "//f:FIELD").size(), c.fields) << label.toStdString();
        EXPECT_EQ(xpath(doc.get(), "//f:COL").size(), c.records * c.fields) << label.toStdString();
        // A column without a value still carries an empty DATA element, which keeps later columns
        // in their positions.
        EXPECT_EQ(xpath(doc.get(), "//f:COL/f:DATA").size(), c.records * c.fields) << label.toStdString();
    }
}

TEST(Obj_FileMakerProXMLWriter, ValuesAreWrittenAsTextEscapedAndXmlSafe)
{
    QTemporaryDir folder;
    // Single-digit parts reveal the padding: month and hour are written bare, while day, minute
    // and second get two digits, giving 3/05/2024 and 7:04:09.
    const QDateTime moment(QDate(2024, 3, 5), QTime(7, 4, 9));
    struct Case {
        FieldType type;
        QVariant value;
        QString expected;
    };
    // XML 1.0 forbids most control characters, lone surrogates and U+FFFE, so each becomes one
    // U+FFFD. A parser turns a literal CR into LF, so the CR survives only if written as a
    // character reference. The split literal keeps the "e" of "end" out of the hex escape. Date
    // and time types format only values that hold a date: a bare QDate in a Time field gives
    // midnight, and other text passes through unchanged.
    const Case cases[] = {
        {FieldType::Text, "markup <&\"'> stays text", "markup <&\"'> stays text"},
        {FieldType::Text, QString("tab\tCR\rLF\n" + kEmoji), "tab\tCR\rLF\n" + kEmoji},
        {FieldType::Text,
         QString("ctl\x01\x1f"
                 "end"),
         QStringLiteral("ctl\uFFFD\uFFFDend")},
        {FieldType::Text, QString(QChar(0xD800)) + "lone" + QChar(0xFFFE),
         QStringLiteral("\uFFFDlone\uFFFD")},
        {FieldType::Text, QVariant(), ""},
        {FieldType::Date, moment, "3/05/2024"},
        {FieldType::Time, moment, "7:04:09"},
        {FieldType::Timestamp, moment, "3/05/2024 7:04:09"},
        {FieldType::Timestamp, QDateTime(QDate(2025, 1, 1), QTime(9, 5, 3)), "1/01/2025 9:05:03"},
        {FieldType::Time, QDateTime(QDate(2025, 1, 1), QTime(14, 30, 0)), "14:30:00"},
        {FieldType::Date, QDateTime(QDate(987, 12, 31), QTime(0, 0)), "12/31/0987"},
        {FieldType::Time, QDate(2025, 1, 1), "0:00:00"},
        {FieldType::Date, "not a date", "not a date"},
        {FieldType::Number, "1.50", "1.50"},
    };
    for (const Case &c : cases) {
        const auto writer = Writer::Create();
        // The name is written as an attribute, where quotes need escaping too and U+0002 must be
        // replaced just as in element text.
        writer->AppendField(QString("name <&\"\x02>") + kEmoji, c.type, true);
        writer->NewRecord({c.value});
        const DocPtr doc = saved(*writer, folder.filePath("doc.xml"));
        ASSERT_TRUE(doc) << "well-formed: " << c.expected.toStdString();
        // The fresh writer holds one record with one field, so exactly one DATA value is expected.
        EXPECT_EQ(xpath(doc.get(), "//f:DATA"), QStringList{c.expected}) << c.expected.toStdString();
        EXPECT_EQ(xpath(doc.get(), "//f:FIELD/@NAME"),
                  QStringList{QStringLiteral("name <&\"\uFFFD>") + kEmoji});
    }
    // No CDATA sections.
    const auto writer = Writer::Create();
    writer->AppendField("f", FieldType::Text, true);
    // The value itself contains the CDATA opener. Escaping turns its "<" into a reference, so the
    // raw search below can match only a real CDATA section.
    writer->NewRecord({"]]> <![CDATA["});
    writer->Save(folder.filePath("cdata.xml"));
    EXPECT_FALSE(readFile(folder.filePath("cdata.xml")).contains("<![CDATA["));
}

TEST(Obj_FileMakerProXMLWriter, SaveWritesTheStateOfItsMoment)
{
    QTemporaryDir folder;
    const auto writer = Writer::Create();
    writer->AppendField("a", FieldType::Text, true);
    writer->NewRecord({"1"});
    // Parsed before the schema grows, so the two documents can be compared afterwards.
    const DocPtr first = saved(*writer, folder.filePath("first.xml"));
    writer->AppendField("b", FieldType::Text, true);
    const DocPtr second = saved(*writer, folder.filePath("second.xml"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(xpath(first.get(), "//f:FIELD/@NAME"), QStringList{"a"});
    // The existing record was made when only "a" was present, yet adding "b" must not prevent a
    // second save.
    EXPECT_EQ(xpath(second.get(), "//f:FIELD/@NAME"), QStringList({"a", "b"}));

    // An empty schema entry fails the build before anything is written.
    writer->AppendField(nullptr);
    // Appending null is accepted; the error surfaces only when the document is built, for both
    // output forms.
    EXPECT_THROW(writer->Save(folder.filePath("third.xml")), NilObjectException);
    EXPECT_THROW(writer->GenerateXMLString(), NilObjectException);
    // The name is new to the folder, so a file found here would mean that Save opened it before
    // the build had succeeded.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("third.xml")));
}
