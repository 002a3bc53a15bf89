/*
 * Checks the texts a field gives for its type and its empty flag, and that identifiers run on in
 * one sequence. Fields made directly and fields appended by a writer draw the next number alike,
 * and a new writer does not start again.
 */
#include "export/Obj_FileMakerProXMLField.h"
#include "export/Obj_FileMakerProXMLWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using Field = Obj_FileMakerProXMLField;
using FieldType = Obj_FileMakerProXMLField::FieldType;

TEST(Obj_FileMakerProXMLField, TypeAndEmptyOKTexts)
{
    struct Case {
        qint64 type;
        QString expected;
    };
    // The values 5 and -1 lie outside the named types: their text is empty, but the field keeps
    // the value it was given.
    const Case cases[] = {{0, "Text"},      {1, "Date"}, {2, "Number"}, {3, "Time"},
                          {4, "Timestamp"}, {5, ""},     {-1, ""}};
    for (const Case &c : cases) {
        const Field field("f", FieldType(c.type), true);
        EXPECT_EQ(field.TypeString(), c.expected) << c.type;
        EXPECT_EQ(field.Type, FieldType(c.type)) << "stored unchanged";
    }
    EXPECT_EQ(Field("", FieldType::Text, true).EmptyOKString(), "YES");
    EXPECT_EQ(Field("", FieldType::Text, false).EmptyOKString(), "NO");
    EXPECT_EQ(Field("", FieldType::Text, false).Name, "");
}

TEST(Obj_FileMakerProXMLField, IdentifiersCountOnAcrossFieldsAndWriters)
{
    const Field first("a", FieldType::Text, true);
    // A field made directly and one made by a writer draw from one sequence.
    auto writer = Obj_FileMakerProXMLWriter::Create();
    writer->AppendField("b", FieldType::Text, true);
    const Field same("a", FieldType::Text, true);
    // A later writer (a later export) goes on counting.
    auto later = Obj_FileMakerProXMLWriter::Create();
    later->AppendField("Match", FieldType::Text, true);
    later->AppendField("Match", FieldType::Text, true);

    // Compares with the first identifier instead of fixed numbers, since fields made earlier in
    // the same process have already moved the sequence on. The offsets 1 to 4 follow the order of
    // creation above.
    EXPECT_GT(first.UID(), 0);
    EXPECT_EQ(writer->Field(0)->UID(), first.UID() + 1);
    EXPECT_EQ(same.UID(), first.UID() + 2) << "equal names, different identifiers";
    EXPECT_EQ(later->Field(0)->UID(), first.UID() + 3);
    EXPECT_EQ(later->Field(1)->UID(), first.UID() + 4);
}
