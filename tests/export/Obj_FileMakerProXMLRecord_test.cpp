/*
 * Pins down that a record keys its values by field object, not by name or position. Each test
 * builds a schema with writerOf, takes a record from NewRecord and uses it through both the field
 * form and the index form. The index form looks the field up in the writer at each call, so it
 * depends on the writer still being alive.
 */
#include "export/Obj_FileMakerProXMLRecord.h"
#include "export/Obj_FileMakerProXMLWriter.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using FieldType = Obj_FileMakerProXMLField::FieldType;

namespace
{

// The caller must hold on to the returned pointer, because a record does not keep its writer
// alive.
std::shared_ptr<Obj_FileMakerProXMLWriter> writerOf(const QStringList &names)
{
    auto writer = Obj_FileMakerProXMLWriter::Create();
    for (const QString &name : names)
        writer->AppendField(name, FieldType::Text, true);
    return writer;
}

} // namespace

TEST(Obj_FileMakerProXMLRecord, ValuesAreKeptPerFieldIdentity)
{
    const auto writer = writerOf({"Same", "Same"});
    const auto record = writer->NewRecord();
    EXPECT_EQ(record->FieldValue(writer->Field(0)), QVariant(QString()))
        << "no value reads as the empty text";
    // The read above must not store an entry for the missing value.
    EXPECT_TRUE(record->GetValues().isEmpty());

    record->FieldValue(writer->Field(0), "one");
    record->FieldValue(writer->Field(0), "two");
    record->FieldValue(1, "by index");
    EXPECT_EQ(record->FieldValue(writer->Field(0)).toString(), "two") << "the last assignment counts";
    EXPECT_EQ(record->FieldValue(0).toString(), "two");
    EXPECT_EQ(record->FieldValue(writer->Field(1)).toString(), "by index")
        << "equal names hold separate values";
    EXPECT_EQ(record->GetValues().size(), 2);

    // A field outside the schema keeps its value; one appended later starts empty.
    const auto outside = std::make_shared<Obj_FileMakerProXMLField>("x", FieldType::Text, true);
    record->FieldValue(outside, "kept");
    writer->AppendField("Later", FieldType::Text, true);
    EXPECT_EQ(record->FieldValue(outside).toString(), "kept");
    EXPECT_EQ(record->FieldValue(2).toString(), "");
    // Two schema fields and the outside one make three; reading position 2 added nothing.
    EXPECT_EQ(record->GetValues().size(), 3);
    EXPECT_EQ(record->Parent(), writer);

    EXPECT_THROW(record->FieldValue(nullptr, "x"), NilObjectException);
    EXPECT_THROW(record->FieldValue(nullptr), NilObjectException);
    // Three fields exist by now, so 3 is the first position that yields a null field.
    EXPECT_THROW(record->FieldValue(3, "x"), NilObjectException) << "above the last position";
    EXPECT_THROW(record->FieldValue(-1, "x"), OutOfBoundsException);
}

TEST(Obj_FileMakerProXMLRecord, SetValuesStopsAtTheFirstPositionWithoutAField)
{
    const auto writer = writerOf({"a", "b"});
    const auto record = writer->NewRecord();
    record->SetValues({});
    EXPECT_TRUE(record->GetValues().isEmpty());
    // Values are assigned in order with no rollback, so "1" and "2" stay after "3" fails.
    EXPECT_THROW(record->SetValues({"1", "2", "3"}), NilObjectException);
    EXPECT_EQ(record->FieldValue(0).toString(), "1");
    EXPECT_EQ(record->FieldValue(1).toString(), "2");
    // A shorter list leaves the later fields untouched.
    record->SetValues({"only"});
    EXPECT_EQ(record->FieldValue(0).toString(), "only");
    EXPECT_EQ(record->FieldValue(1).toString(), "2");
}

TEST(Obj_FileMakerProXMLRecord, WithoutItsWriterOnlyTheFieldFormsWork)
{
    auto writer = writerOf({"a"});
    // Taken before the reset, since the lookup needs the writer.
    const auto field = writer->Field(0);
    const auto record = writer->NewRecord({"v"});
    writer.reset();
    EXPECT_EQ(record->Parent(), nullptr);
    EXPECT_EQ(record->FieldValue(field).toString(), "v");
    record->FieldValue(field, "w");
    EXPECT_EQ(record->FieldValue(field).toString(), "w");
    EXPECT_THROW(record->FieldValue(0), NilObjectException);
    EXPECT_THROW(record->Field(0), NilObjectException);
    EXPECT_THROW(record->SetValues({"x"}), NilObjectException);
    EXPECT_EQ(record->FieldValue(field).toString(), "w");
}
