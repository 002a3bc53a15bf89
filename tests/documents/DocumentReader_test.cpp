#include "documents/DocumentReader.h"
#include "documents/DocumentWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

PattwickDocument full()
{
    PattwickDocument d;
    d.Search = "(\\w+)" + kSmiley;
    d.Replace = QString();
    d.Source = "line 1\r" + kSmiley + QString::fromUtf8("\xC3\xA9");
    d.DoReplace = true;
    d.Options = {true, false, false, true, false, true, true};
    d.LineEndType = 3;
    d.Left = -5;
    d.Top = 40;
    d.Width = 800;
    d.Height = 700;
    d.SourceSaveInfo = "/texts/a.txt";
    return d;
}

QByteArray document(const QByteArray &body, const QByteArray &root = "Pattwick_Document",
                    const QByteArray &version = "1.00")
{
    return "<" + root + " version=\"" + version + "\">" + body + "</" + root + ">";
}

QByteArray attributes(int count, const char *prefix = "a")
{
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += " " + QByteArray(prefix) + QByteArray::number(i) + "=\"x\"";
    return list;
}

QByteArray utf16(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

} // namespace

TEST(DocumentReader, WhatIsWrittenIsReadBack)
{
    const DocumentReader::Result read = DocumentReader::Read(DocumentWriter::ToText(full()));
    ASSERT_TRUE(read.Document) << read.Reason.toStdString();
    EXPECT_EQ(*read.Document, full());
}

TEST(DocumentReader, Tolerance)
{
    // Each case: a document and what it sets; everything else stays unset.
    struct Case {
        const char *what;
        QByteArray xml;
        std::function<void(PattwickDocument &)> expect;
    };
    const Case cases[] = {
        {"any element order, window first, texts last",
         document("<Window Title='x'><Height value='9'/><Left value='1'/></Window>"
                  "<SourceFolderItem><saveinfo>2F61</saveinfo></SourceFolderItem><LineEndType value='2'/>"
                  "<Preference name='Do Replace' value='true'/>"
                  "<Control name='fldSource' encoding='hex'><value>41</value></Control>"
                  "<Control name='fldSearch' encoding='hex'><value>42</value></Control>"),
         [](PattwickDocument &d) {
             d.Height = 9;
             d.Left = 1;
             d.SourceSaveInfo = "/a";
             d.LineEndType = 2;
             d.DoReplace = true;
             d.Source = "A";
             d.Search = "B";
         }},
        {"lower-case names and values",
         document("<control name='FLDSEARCH' encoding='HEX'><VALUE>43</VALUE></control>"
                  "<preference name='do replace' value='TRUE'/><optionmenu text='greedy' checked='True'/>",
                  "pattwick_document"),
         [](PattwickDocument &d) {
             d.Search = "C";
             d.DoReplace = true;
             d.Options[2] = true;
         }},
        {"option texts with captions, blanks and ampersands; the index is not read",
         document("<OptionMenu text='Greedy [ mode (?-&amp;U) ]' index='0' checked='false'/>"
                  "<OptionMenu text='&amp;Allow Empty Matches' checked='true'/>"
                  "<OptionMenu text=' Case Sensitive ' checked='TRUE'/>"
                  "<OptionMenu text='Treat Target As One Line'/>"
                  "<OptionMenu text='Case' checked='true'/>"),
         [](PattwickDocument &d) {
             d.Options[2] = false;
             d.Options[3] = true;
             d.Options[0] = true;
             d.Options[6] = false;
         }},
        {"two Do Replace entries: the last wins",
         document("<Preference name='Do Replace' value='true'/><Preference name='Other' value='true'/>"
                  "<Preference name='Do Replace' value='false'/>"),
         [](PattwickDocument &d) { d.DoReplace = false; }},
        {"texts: literal without hex, empty values, other controls ignored",
         document("<Control name='fldSearch'><value>" + kSmiley.toUtf8() +
                  "&lt;</value></Control>"
                  "<Control name='fldReplace' encoding='hex'><value/></Control>"
                  "<Control name='fldSource' encoding='hex'><value><![CDATA[F09F9880]]></value></Control>"
                  "<Control name='fldReplaced' encoding='hex'><value>41</value></Control>"
                  "<Control name='fldSearch2'/><Control name='fldSource'><other>x</other></Control>"),
         [](PattwickDocument &d) {
             d.Search = kSmiley + "<";
             d.Replace = QString(); // set, and empty
             d.Source = kSmiley;
         }},
        {"numbers: the number at the start, truncated; line-end types outside 0 to 4 are 0",
         document("<Window><Left value='12.7'/><Top value='-3.9'/><Width value='abc'/><Height/>"
                  "<Depth value='5'/></Window><LineEndType value='7'/>"),
         [](PattwickDocument &d) {
             d.Left = 12;
             d.Top = -3;
             d.Width = 0;
             d.Height = 0;
             d.LineEndType = 0;
         }},
        {"a negative line-end type", document("<LineEndType value='-1'/>"),
         [](PattwickDocument &d) { d.LineEndType = 0; }},
        {"indentation, tabs and line breaks between elements everywhere",
         "<?xml version='1.0' encoding='UTF-8'?>\r\n<Pattwick_Document version='1'>\r\n\t"
         "<Control name='fldSearch' encoding='hex'>\n\t\t<value>44</value>\n\t</Control>\n"
         "\t<Window>\n\t\t<Top value='5'/>\n\t</Window>\n"
         "\t<SourceFolderItem>\n\t\t<saveinfo>2F62</saveinfo>\n\t</SourceFolderItem>\n</Pattwick_Document>\n",
         [](PattwickDocument &d) {
             d.Search = "D";
             d.Top = 5;
             d.SourceSaveInfo = "/b";
         }},
        {"a reference in bytes of another system is kept as it is",
         document("<SourceFolderItem><saveinfo>00FF8001</saveinfo></SourceFolderItem>"),
         [](PattwickDocument &d) { d.SourceSaveInfo = QByteArray("\x00\xFF\x80\x01", 4); }},
    };
    for (const Case &c : cases) {
        const DocumentReader::Result read = DocumentReader::Read(c.xml);
        ASSERT_TRUE(read.Document) << c.what << ": " << read.Reason.toStdString();
        PattwickDocument expected;
        c.expect(expected);
        EXPECT_EQ(*read.Document, expected) << c.what;
    }
}

TEST(DocumentReader, ReasonsAndVersions)
{
    const QString invalid = "This does not appear to be a valid document.";
    const QString tooNew = "This file is too new for this version of Pattwick.";
    const QString noVersion = "Can't read the version information from this file.";
    struct Case {
        QByteArray xml;
        QString reason; // "" when the document is read
    };
    const Case cases[] = {
        {document("", "Pattwick_Document", "1.00"), ""},
        {document("", "Pattwick_Document", "1"), ""},
        {document("", "Pattwick_Document", "0.5"), ""},
        {document("", "PATTWICK_DOCUMENT", "1"), ""},
        {document("", "Pattwick_Document", "1.01"), tooNew},
        {document("", "Pattwick_Document", "2"), tooNew},
        {document("", "Pattwick_Document", "0"), noVersion},
        {document("", "Pattwick_Document", "-1"), noVersion},
        {document("", "Pattwick_Document", "abc"), noVersion},
        {"<Pattwick_Document/>", noVersion},
        {document("", "Other_Document"), invalid},
        {"<!-- a comment first -->" + document(""), invalid},
        {"<?xml version='1.0'?><!DOCTYPE Pattwick_Document [<!ENTITY e 'x'>]>" + document("&e;"), invalid},
        {"<!DOCTYPE Pattwick_Document SYSTEM 'http://127.0.0.1:1/d.dtd'>" + document(""), invalid},
        {document("text between elements"), "The document holds something other than elements."},
        {document("<!-- note --><Window/>"), "The document holds something other than elements."},
        {document("<Control name='fldSearch'>text<value>41</value></Control>"),
         "The document holds something other than elements."},
        {"", "Document may be corrupted."},
    };
    for (const Case &c : cases) {
        const DocumentReader::Result read = DocumentReader::Read(c.xml);
        EXPECT_EQ(read.Reason, c.reason) << c.xml.constData();
        EXPECT_EQ(bool(read.Document), c.reason.isEmpty()) << c.xml.constData();
    }

    // What is not XML at all gets the parser's own words, with the line.
    for (const QByteArray &broken : {QByteArray("<Pattwick_Document version='1'>\n<Control></Window>"),
                                     QByteArray("not xml"), QByteArray("\xFF\xFE\x00<")}) {
        const DocumentReader::Result read = DocumentReader::Read(broken);
        EXPECT_FALSE(read.Document);
        EXPECT_TRUE(read.Reason.startsWith("Line ")) << read.Reason.toStdString();
    }
    EXPECT_EQ(DocumentReader::Read("<Pattwick_Document version='1'>\n<Control></Window>").Reason,
              "Line 2: Opening and ending tag mismatch: Control line 2 and Window");
}

TEST(DocumentReader, VeryManyAttributesOrNamespacesAreRefusedBeforeParsing)
{
    // The parser would compare these with each other, or look a prefix up through each of them,
    // for many minutes.
    const QByteArray many = attributes(200000);
    const QString invalid = "This does not appear to be a valid document.";
    struct Case {
        const char *what;
        QByteArray xml;
        QString reason; // "" when the document is read
    };
    const Case cases[] = {
        {"on the root", "<Pattwick_Document version='1'" + many + "/>", invalid},
        {"on an element inside", document("<Window" + many + "/>"), invalid},
        {"namespace declarations", document("<Window" + attributes(200000, "xmlns:p") + "/>"), invalid},
        {"in UTF-16", utf16(document("<Window" + many + "/>")), invalid},
        {"past a comment and a CDATA section holding quotes",
         document("<!-- ' --><Control name='fldSearch'><value><![CDATA[\"]]></value></Control><Window" +
                  many + "/>"),
         invalid},
        {"namespaces declared around many prefixed elements",
         document(QByteArray("<Window xmlns:p='urn:p'>").repeated(100000) +
                  QByteArray("<p:Top/>").repeated(20000) + QByteArray("</Window>").repeated(100000)),
         invalid},
        {"as many as a tag may have", document("<Window" + attributes(64) + "/>"), ""},
        {"as many namespaces as a document may declare",
         document(QByteArray("<Window xmlns:p='urn:p'><p:Top value='1'/></Window>").repeated(64)), ""},
        {"in UTF-16, as many as a tag may have", utf16(document("<Window" + attributes(64) + "/>")), ""},
        {"a text, a comment and a processing instruction holding such a tag",
         document("<Control name='fldSearch'><value><![CDATA[<a" + many + ">]]></value><!--<a" + many +
                  "--><?pi <a" + many + "?></Control>"),
         ""},
    };
    for (const Case &c : cases) {
        const DocumentReader::Result read = DocumentReader::Read(c.xml);
        EXPECT_EQ(read.Reason, c.reason) << c.what;
        EXPECT_EQ(bool(read.Document), c.reason.isEmpty()) << c.what;
    }
}

TEST(DocumentReader, AnUndefinedEntityIsAnErrorNotAFetch)
{
    const DocumentReader::Result read =
        DocumentReader::Read(document("<Control name='fldSearch'><value>&ext;</value></Control>"));
    EXPECT_FALSE(read.Document);
    EXPECT_EQ(read.Reason, "Line 1: Entity 'ext' not defined");
}
