#include "documents/DocumentReader.h"
#include "documents/DocumentWriter.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <memory>
#include <random>
#include <unistd.h>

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

namespace
{

// The first error of a whole-buffer parse, worded as the reader words a reason.
QString wholeParseError(const QByteArray &bytes)
{
    QString first;
    xmlSetStructuredErrorFunc(&first, [](void *context, xmlError *error) {
        QString &text = *static_cast<QString *>(context);
        if (text.isEmpty() && error && error->message)
            text = QStringLiteral("Line %1: %2")
                       .arg(error->line)
                       .arg(QString::fromUtf8(error->message).trimmed());
    });
    xmlDoc *doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlFreeDoc(doc);
    return first;
}

// Where the pieces the parser is given end, but for the last.
std::vector<qsizetype> pieceEnds(const QByteArray &bytes)
{
    std::vector<qsizetype> ends;
    DocumentReader::SetPieceEndsForTests([&](qsizetype end) { ends.push_back(end); });
    DocumentReader::Read(bytes);
    DocumentReader::SetPieceEndsForTests({});
    if (!ends.empty() && ends.back() == bytes.size())
        ends.pop_back();
    return ends;
}

// Empty when the reader reads the bytes as a whole-buffer parse does; else what differs.
std::string differenceFromWholeParse(const QByteArray &bytes)
{
    const DocumentReader::Result read = DocumentReader::Read(bytes);
    const DocumentReader::Result whole = DocumentReader::ReadWholeForTests(bytes);
    if (read.Reason == whole.Reason && read.Document == whole.Document)
        return std::string();
    return "reader: \"" + read.Reason.toStdString() + "\" (" + (read.Document ? "read" : "refused") +
           "), whole: \"" + whole.Reason.toStdString() + "\" (" + (whole.Document ? "read" : "refused") + ")";
}

QByteArray corrupted(QByteArray bytes, qsizetype at, const QByteArray &what, int how)
{
    switch (how) {
    case 0:
        return bytes.insert(at, what);
    case 1:
        return bytes.replace(at, what.size(), what);
    default:
        return bytes.left(at);
    }
}

// What can go wrong where a piece ends: a sequence split over two pieces, a character cut, an
// end-of-text taken for the end of the input.
const QByteArray kCorruptions[] = {
    "]]>", "]]",    "]",   "\xC3", "\xE2\x82",  "\xF0\x9F\x98\x80",  "\xFF",    "\r", "\r\n", "<",
    "&",   "&amp;", "-->", "<!--", "<![CDATA[", QByteArray(1, '\0'), "</value>"};

PattwickDocument withSource(const QString &search, const QString &source)
{
    PattwickDocument document;
    document.Search = search;
    document.Replace = QStringLiteral("$1");
    document.Source = source;
    return document;
}

} // namespace

// The reader gives the parser its bytes in pieces, so that closing the window stops a long
// parse. It used to push them a MiB at a time, and the parser, which takes the end of a piece for
// the end of the text, let a "]]>" through whose first bytes ended a piece: the document opened
// with its source garbled from there on.
TEST(DocumentReader, ReadsAsAWholeBufferParseReads)
{
    const QString words = QString::fromUtf8("Wörter \xE2\x82\xAC und ") + kSmiley + " 12 ";
    const QByteArray cdata = document("<Control name='fldSource'><value><![CDATA[" +
                                      words.repeated(900).toUtf8() + "]]></value></Control>");
    const QByteArray text = document("\n  <Control name='fldSearch'>\n    <value>" +
                                     words.repeated(900).toUtf8() + "</value></Control>");
    const QByteArray comment = document("<!--" + words.repeated(900).toUtf8() + "-->");
    std::vector<QByteArray> documents = {cdata, text, comment};
    // Written documents whose first pieces end in the hex of the search, in its markup or in the
    // hex of the source.
    for (const int searchLength : {1960, 1985, 1996, 2003})
        documents.push_back(
            DocumentWriter::ToText(withSource(QString(searchLength, 'x'), words.repeated(600))));
    for (const QByteArray &bytes : documents) {
        const std::vector<qsizetype> ends = pieceEnds(bytes);
        ASSERT_GE(ends.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            for (qsizetype offset = -3; offset <= 2; ++offset) {
                const qsizetype at = ends[i] + offset;
                for (const QByteArray &what : kCorruptions) {
                    for (const int how : {0, 1}) {
                        const QByteArray changed = corrupted(bytes, at, what, how);
                        EXPECT_EQ(differenceFromWholeParse(changed), "")
                            << "\"" << what.toHex().constData() << (how ? "\" over" : "\" inserted at")
                            << " byte " << at << ", a piece ending at " << ends[i];
                    }
                }
                EXPECT_EQ(differenceFromWholeParse(bytes.left(at)), "") << "cut at " << at;
            }
        }
    }
}

// libxml2 compares the declaration's keywords with what it has read, without reading on: a piece
// that ended inside "version" had a valid document refused. Blank runs of every length up to past
// the first two piece ends, at each place of the declaration and the prolog, move every byte of
// what follows them across a piece end.
TEST(DocumentReader, BlankRunsAcrossTheDeclarationAndTheProlog)
{
    // "|" marks a place for a run; it stands for one blank.
    const QByteArray declaration = "<?xml|version=\"1.0\"|encoding=\"UTF-8\"|standalone=\"yes\"|?>";
    const QByteArray body = "<Control name='fldSearch' encoding='hex'><value>41</value></Control>";
    // A document, and one that is refused for what its prolog holds (the reason is compared).
    const QByteArray bases[] = {declaration + "|" + document(body),
                                declaration + "|<!-- note -->|<?pi data?>|" + document(body)};
    ASSERT_TRUE(DocumentReader::ReadWholeForTests(QByteArray(bases[0]).replace('|', ' ')).Document);
    int compared = 0;
    for (const QByteArray &base : bases) {
        // The places: each "|", before and after each "=", after the processing instruction's
        // target and after the root's name.
        const qsizetype root = base.indexOf("<Pattwick_Document");
        std::vector<qsizetype> places;
        for (qsizetype at = 0; at < root; ++at) {
            if (base[at] == '|')
                places.push_back(at);
            if (base[at] == '=')
                places.insert(places.end(), {at, at + 1});
        }
        if (base.contains("<?pi"))
            places.push_back(base.indexOf("<?pi") + 4);
        places.push_back(root + qsizetype(strlen("<Pattwick_Document")));
        const auto withBlanks = [&](qsizetype place, qsizetype count, char blank) {
            QByteArray bytes = base;
            bytes.insert(place, QByteArray(count, blank));
            return bytes.replace('|', ' ');
        };
        // The parser reads the prolog a few KB at a time: where a long run before the root has
        // its first pieces end, shorter runs anywhere move their ends and what follows them
        // across those ends.
        const std::vector<qsizetype> ends = pieceEnds(withBlanks(root, 9000, ' '));
        ASSERT_GE(ends.size(), 2u);
        for (const qsizetype place : places) {
            for (const char blank : {' ', '\n'}) {
                for (size_t e = 0; e < 2; ++e) {
                    for (qsizetype count = std::max<qsizetype>(1, ends[e] - place - 64);
                         count <= ends[e] - place + 2; ++count) {
                        ++compared;
                        ASSERT_EQ(differenceFromWholeParse(withBlanks(place, count, blank)), "")
                            << count << " blanks at " << place << " before \""
                            << base.mid(place, 12).constData() << "\"";
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 3000);
}

// A saved document with a 1,500,000-character source has its first piece boundary, in the
// pushed reading, two bytes after the place of this "]]>".
TEST(DocumentReader, ACorruptionWhereAMiBEndsIsFound)
{
    const QByteArray saved = DocumentWriter::ToText(withSource("a", QString("ab\r").repeated(500000)));
    const QString sequence = "Line 10: Sequence ']]>' not allowed in content";
    EXPECT_EQ(DocumentReader::Read(corrupted(saved, 1048578, "]]>", 0)).Reason, sequence);
    EXPECT_EQ(DocumentReader::Read(corrupted(saved, 1048579, "]]>", 1)).Reason, sequence);
    for (const qsizetype at : {1048577, 1048578, 1048579, 1048580})
        for (const QByteArray &what :
             {QByteArray("]]>"), QByteArray("\xF0\x9F\x98\x80"), QByteArray("\xE2\x82")})
            EXPECT_EQ(differenceFromWholeParse(corrupted(saved, at, what, 0)), "")
                << what.toHex().constData() << at;
}

// Documents garbled here and there read as a whole-buffer parse reads them, mostly refused.
TEST(DocumentReader, GarbledDocumentsReadAsAWholeBufferParseReadsThem)
{
    std::mt19937 random(54);
    for (int i = 0; i < 40; ++i) {
        const QString source = QString::fromUtf8("Zeile \xE2\x82\xAC ").repeated(1000 + int(random() % 4000));
        QByteArray bytes =
            DocumentWriter::ToText(withSource(QString("(\\w+)").repeated(1 + random() % 900), source));
        for (int k = 0; k < 3; ++k) {
            const qsizetype at = qsizetype(random() % bytes.size());
            const QByteArray &what = kCorruptions[random() % std::size(kCorruptions)];
            bytes = corrupted(bytes, at, random() % 4 == 0 ? QByteArray(1, char(random())) : what,
                              int(random() % 2));
        }
        EXPECT_EQ(differenceFromWholeParse(bytes), "") << i;
    }
}

// The reason for a file that cannot be read is the whole-buffer parser's first error, not what a
// parser given the bytes in pieces says when they end.
TEST(DocumentReader, TheReasonIsTheWholeBufferParsersFirstError)
{
    const QByteArray saved = DocumentWriter::ToText(withSource("a", QString("ab\r").repeated(30000)));
    struct Case {
        const char *what;
        QByteArray bytes;
        QString reason;
    };
    const Case cases[] = {
        {"not XML at all", "not xml", "Line 1: Start tag expected, '<' not found"},
        {"white space only", "  \n\t ", "Line 2: Start tag expected, '<' not found"},
        {"a lone <", "<", "Line 1: StartTag: invalid element name"},
        {"a truncated root", "<Pattwick_Document version=\"1.00\"", "Line 1: attributes construct error"},
        {"a declaration alone", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
         "Line 2: Start tag expected, '<' not found"},
        {"an unfinished CDATA section", "<Pattwick_Document version='1'><Control><value><![CDATA[41",
         "Line 1: CData section not finished"},
        {"a saved document cut at 30%", saved.left(saved.size() * 3 / 10),
         "Line 10: Premature end of data in tag value line 10"},
        {"an unclosed root", "<Pattwick_Document version='1'><Window/>",
         "Line 1: Premature end of data in tag Pattwick_Document line 1"},
        {"an unfinished comment", "<Pattwick_Document version='1'><!-- note",
         "Line 1: Comment not terminated"},
        {"an unfinished attribute", "<Pattwick_Document version='1", "Line 1: AttValue: ' expected"},
        {"two roots", "<Pattwick_Document version='1'/><Pattwick_Document version='1'/>",
         "Line 1: Extra content at the end of the document"},
        {"a bad character in UTF-8", "<Pattwick_Document version='1'>\xC3(</Pattwick_Document>",
         "Line 1: Input is not proper UTF-8, indicate encoding !\nBytes: 0xC3 0x28 0x3C 0x2F"},
        {"UTF-16 cut in a character", QByteArray("\xFF\xFE<\0P\0", 6) + "\x01",
         "Line 1: Couldn't find end of Start Tag P line 1"},
    };
    for (const Case &c : cases) {
        const DocumentReader::Result read = DocumentReader::Read(c.bytes);
        EXPECT_FALSE(read.Document) << c.what;
        EXPECT_EQ(read.Reason, c.reason) << c.what;
        EXPECT_EQ(read.Reason, wholeParseError(c.bytes)) << c.what;
    }
}

// A file the reader explains in its box leaves nothing on the console: libxml2 prints a few
// encoding errors itself, through its generic error function.
TEST(DocumentReader, ReadingPrintsNothing)
{
    const QByteArray inputs[] = {
        "<?xml version='1.0' encoding='Shift_JIS'?><Pattwick_Document "
        "version='1'>\x81\xFF</Pattwick_Document>",
        "<?xml version='1.0' encoding='ISO-2022-JP'?><Pattwick_Document "
        "version='1'>\x1B$B\xFF\xFF</Pattwick_Document>",
        "<?xml version='1.0' encoding='EUC-JP'?><Pattwick_Document version='1'>\x8E\xFF</Pattwick_Document>",
        "<?xml version='1.0' encoding='UTF-16'?><Pattwick_Document version='1'/>",
        QByteArray("\xFF\xFE<\0P\0>\0\x00\xD8"
                   "a\0<\0/\0P\0>\0",
                   20),
        QByteArray("\xFE\xFF\0<\0P\0>\xD8\x00\0a", 13),
        "<?xml version='1.0' encoding='Shift_JIS'?><Pattwick_Document version='1'/>\x81",
        QByteArray("\xFF\xFE<\0P\0/\0>\0\x01", 11),
        "<?xml version='1.0' encoding='EUC-JP'?><Pattwick_Document version='1'>\xA4",
        "<?xml version='1.0' encoding='UTF-16'?>\n<Pattwick_Document version='1'/>\n\x01",
    };
    for (const QByteArray &bytes : inputs) {
        fflush(stderr);
        QTemporaryFile capture;
        ASSERT_TRUE(capture.open());
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(capture.handle(), STDERR_FILENO);
        const DocumentReader::Result read = DocumentReader::Read(bytes);
        const DocumentReader::Result whole = DocumentReader::ReadWholeForTests(bytes);
        fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        capture.seek(0);
        EXPECT_EQ(QString::fromLocal8Bit(capture.readAll()), "") << bytes.toHex().constData();
        EXPECT_EQ(read.Reason, whole.Reason);
        EXPECT_EQ(read.Document, whole.Document);
    }
}

// Bytes in an encoding the parser converts are read whole, and read right.
TEST(DocumentReader, ADocumentInAnotherEncodingIsReadWhole)
{
    const PattwickDocument document =
        withSource("(\\w+)", QString::fromUtf8("Zeile \xC3\xA4\r").repeated(4000));
    const QByteArray latin1 =
        DocumentWriter::ToText(document)
            .replace("encoding=\"UTF-8\"?>", "encoding=\"ISO-8859-1\"?>")
            .replace("<Window", "<Control name='fldReplace'><value>\xE4</value></Control><Window");
    const std::pair<QByteArray, QByteArray> cases[] = {
        {utf16(DocumentWriter::ToText(document)), utf16("]]>").mid(2)}, {latin1, "]]>"}};
    for (const auto &[bytes, sequence] : cases) {
        const DocumentReader::Result read = DocumentReader::Read(bytes);
        ASSERT_TRUE(read.Document) << read.Reason.toStdString();
        EXPECT_EQ(read.Document->Source, document.Source);
        EXPECT_EQ(read.Document->Replace, bytes == latin1 ? QString::fromUtf8("\xC3\xA4") : document.Replace);
        for (qsizetype at = bytes.size() / 2 - 20; at < bytes.size() / 2 + 20; at += 2)
            ASSERT_EQ(differenceFromWholeParse(corrupted(bytes, at, sequence, 0)), "") << at;
    }
}

// Closing the window stops a long parse: the stop is looked at about every MiB, also within one
// long text, CDATA section or comment.
TEST(DocumentReader, AStopIsLookedAtWithinOneLongValue)
{
    const QByteArray hex = QByteArray("41").repeated(3 << 20);
    for (const QByteArray &value : {hex, "<![CDATA[" + hex + "]]>", "<!--" + hex + "-->"}) {
        const QByteArray bytes =
            document("<Control name='fldSource' encoding='hex'><value>" + value + "</value></Control>");
        int looks = 0;
        DocumentReader::SetBetweenPiecesForTests([&] {
            if (++looks == 2)
                QThread::currentThread()->requestInterruption();
        });
        bool stopped = false;
        // What the thread wrote is read here after wait(), which orders it inside Qt where a
        // thread sanitizer cannot see; the flag's release and acquire show it.
        std::atomic<bool> handedOver = false;
        const std::unique_ptr<QThread> thread(QThread::create([&] {
            try {
                DocumentReader::Read(bytes);
            } catch (const IOException &) {
                stopped = true;
            }
            handedOver.store(true, std::memory_order_release);
        }));
        thread->start();
        thread->wait();
        ASSERT_TRUE(handedOver.load(std::memory_order_acquire));
        DocumentReader::SetBetweenPiecesForTests({});
        EXPECT_TRUE(stopped) << value.left(10).constData();
        EXPECT_EQ(looks, 2) << value.left(10).constData();
    }
}
