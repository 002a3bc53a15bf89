/*
 * Checks how DocumentWriter turns a PattwickDocument into XML, as text, as a libxml2 tree and as a
 * saved file. The tests start from one sample document and change only the fields they are about.
 * Output is compared with literal bytes, inspected node by node, or passed back through
 * DocumentReader to show that it can be opened again. The last test ties the writer's size limit
 * to the reader's, and checks that a refused save leaves the file already on disk as it was.
 */
#include "core/FileFixtures.h"
#include "documents/DocumentReader.h"
#include "documents/DocumentWriter.h"
#include "documents/M_RegularFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace
{

// One character outside the basic plane: two UTF-16 units in a QString, four bytes (F0 9F 98 80)
// in UTF-8.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// The tests change copies of this document, but the byte-for-byte test spells out its values, so a
// change here must be made there too. SourceSaveInfo stays unset, so no source reference is
// written.
PattwickDocument numbers()
{
    PattwickDocument d;
    d.Search = QStringLiteral("\\d+");
    d.Replace = QStringLiteral("[$0]");
    d.Source = QStringLiteral("Order 66");
    d.DoReplace = false;
    // Positional: entry i becomes the OptionMenu element with index i, so the third value, true,
    // is "Greedy" at index 2.
    d.Options = {false, false, true, true, true, true, false};
    d.LineEndType = 4;
    d.Title = QStringLiteral("Numbers");
    d.Left = 120;
    d.Top = 80;
    d.Width = 735;
    d.Height = 670;
    return d;
}

// Starts with the node itself and moves along its siblings, skipping text and other non-element
// nodes. Null in, or no element found, gives null.
const xmlNode *firstElement(const xmlNode *node)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            return node;
    }
    return nullptr;
}

} // namespace

TEST(DocumentWriter, TheExampleDocumentByteForByte)
{
    // Texts appear as two uppercase hex digits for each UTF-8 byte: "[$0]" is 5B 24 30 5D.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Pattwick_Document version=\"1.00\">\n"
        "  <Control name=\"fldSearch\" encoding=\"hex\">\n"
        "    <value>5C642B</value>\n"
        "  </Control>\n"
        "  <Control name=\"fldReplace\" encoding=\"hex\">\n"
        "    <value>5B24305D</value>\n"
        "  </Control>\n"
        "  <Control name=\"fldSource\" encoding=\"hex\">\n"
        "    <value>4F72646572203636</value>\n"
        "  </Control>\n"
        "  <Preference name=\"Do Replace\" value=\"false\"/>\n"
        "  <OptionMenu text=\"Case Sensitive\" index=\"0\" checked=\"false\"/>\n"
        "  <OptionMenu text=\"Dot Matches Newline\" index=\"1\" checked=\"false\"/>\n"
        "  <OptionMenu text=\"Greedy\" index=\"2\" checked=\"true\"/>\n"
        "  <OptionMenu text=\"Allow Empty Matches\" index=\"3\" checked=\"true\"/>\n"
        "  <OptionMenu text=\"String Begin Is Line Begin\" index=\"4\" checked=\"true\"/>\n"
        "  <OptionMenu text=\"String End Is Line End\" index=\"5\" checked=\"true\"/>\n"
        "  <OptionMenu text=\"Treat Target As One Line\" index=\"6\" checked=\"false\"/>\n"
        "  <LineEndType value=\"4\"/>\n"
        "  <Window Title=\"Numbers\">\n"
        "    <Left value=\"120\"/>\n"
        "    <Top value=\"80\"/>\n"
        "    <Width value=\"735\"/>\n"
        "    <Height value=\"670\"/>\n"
        "  </Window>\n"
        "</Pattwick_Document>\n";
    EXPECT_EQ(DocumentWriter::ToText(numbers()), expected);

    // Saved, the file holds the same bytes.
    QTemporaryDir dir;
    const QString file = dir.filePath("Numbers.pattwick");
    DocumentWriter::Save(numbers(), file);
    QFile saved(file);
    // Opened without QIODevice::Text, so line endings are not translated before the comparison.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), expected);
}

TEST(DocumentWriter, TextsAreHexOfTheirUtf8)
{
    // The value includes both tags, so extra digits before or after the expected ones fail the
    // match.
    struct Case {
        QString text;
        QByteArray value;
    };
    // Hex keeps what raw XML would alter or misread: a parser turns a bare carriage return into a
    // line feed, and "]]>" would end a CDATA section.
    const Case cases[] = {
        {"\\d+", "<value>5C642B</value>"},
        {QString::fromUtf8("\xC3\xA9"), "<value>C3A9</value>"},
        {kSmiley + "\r", "<value>F09F98800D</value>"},
        {"]]><x>", "<value>5D5D3E3C783E</value>"},
        {"", "<value></value>"},
    };
    for (const Case &c : cases) {
        PattwickDocument d = numbers();
        d.Search = c.text;
        EXPECT_TRUE(DocumentWriter::ToText(d).contains("<Control name=\"fldSearch\" encoding=\"hex\">\n    " +
                                                       c.value))
            << c.value.constData();
    }
}

// The reference starts with a zero byte, so its length of 4 is given explicitly; otherwise the
// array would end before its first byte.
TEST(DocumentWriter, TheTreeAsBuiltAndTheSourceReference)
{
    PattwickDocument d = numbers();
    d.Search = QString();
    // A reference is written as its bytes, whatever they are.
    d.SourceSaveInfo = QByteArray("\x00\xFF/a", 4);
    const DocumentWriter::XmlDocPtr doc = DocumentWriter::ToXML(d);
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    const xmlNode *search = firstElement(root->children);
    const xmlNode *value = firstElement(search->children);
    ASSERT_NE(value->children, nullptr);
    EXPECT_EQ(value->children->type, XML_CDATA_SECTION_NODE); // empty, but there
    const xmlNode *last = xmlGetLastChild(root);
    EXPECT_STREQ(reinterpret_cast<const char *>(last->name), "SourceFolderItem");
    const xmlNode *saveInfo = firstElement(last->children);
    // The reference is an ordinary text node, unlike the CDATA node of the search text.
    ASSERT_EQ(saveInfo->children->type, XML_TEXT_NODE);
    EXPECT_STREQ(reinterpret_cast<const char *>(saveInfo->children->content), "00FF2F61");

    // Without a reference the window is the last element.
    EXPECT_TRUE(DocumentWriter::ToText(numbers()).endsWith("  </Window>\n</Pattwick_Document>\n"));
}

TEST(DocumentWriter, ATitleXmlCannotHoldStillGivesAReadableFile)
{
    PattwickDocument d = numbers();
    // A control character, a noncharacter and an unpaired surrogate each become U+FFFD. The
    // surrogate stays unpaired because "<" follows it. The smiley is a valid pair and is kept.
    d.Title = QStringLiteral("a\x01") + QChar(0xFFFF) + QChar(0xD800) + "<&\"" + kSmiley;
    d.Left = -40; // a window partly beyond the left edge
    const QByteArray text = DocumentWriter::ToText(d);
    EXPECT_TRUE(text.contains("<Left value=\"-40\"/>"));
    const DocumentReader::Result read = DocumentReader::Read(text);
    ASSERT_TRUE(read.Document) << read.Reason.toStdString();
    EXPECT_EQ(read.Document->Left, -40);
    EXPECT_TRUE(
        text.contains(QString(QStringLiteral("a\uFFFD\uFFFD\uFFFD") + "&lt;&amp;&quot;" + kSmiley).toUtf8()));
}

TEST(DocumentWriter, NothingIsWrittenThatTheReaderWouldRefuse)
{
    // A stand-in for the limit, with the reader given the same.
    constexpr qint64 limit = qint64(1) << 20;
    const QString euro(QChar(0x20AC)); // three bytes of UTF-8: six hex digits in the file
    QTemporaryDir dir;
    const QString file = dir.filePath("Large.pattwick");

    // The largest document there may be: exactly the limit.
    PattwickDocument largest = numbers();
    // Empty but still present, so its element is counted when the remaining room is measured.
    largest.Source = QString();
    const qint64 room = limit - DocumentWriter::ToText(largest).size();
    // Fills the room by size: six bytes for each euro, two for each "x", and one for a "T" in the
    // title if the room is odd. With five bytes left after the euros, that is two "x" and the "T".
    largest.Source = euro.repeated(room / 6) + QString((room % 6) / 2, QLatin1Char('x'));
    if (room % 2)
        largest.Title += QLatin1Char('T');
    ASSERT_EQ(DocumentWriter::ToText(largest).size(), limit);
    // The limit is inclusive: a document of exactly this size is written.
    DocumentWriter::Save(largest, file, limit);
    const QByteArray written = FileFixtures::readFile(file);
    const DocumentReader::Result read =
        DocumentReader::Read(M_RegularFile::ReadAll(file, limit, QStringLiteral("a document")));
    ASSERT_TRUE(read.Document) << read.Reason.toStdString();
    EXPECT_EQ(read.Document->Source, largest.Source);

    struct Case {
        const char *label;
        PattwickDocument document;
    };
    // One "x" is two hex digits, so this is two bytes over the limit.
    PattwickDocument oneMore = largest;
    *oneMore.Source += QLatin1Char('x');
    PattwickDocument hexAlone = numbers();
    // 1048576 / 6 + 1 is 174763 euros, or 1048578 hex digits: over the limit before any markup is
    // added.
    hexAlone.Search = euro.repeated(limit / 6 + 1);
    const Case cases[] = {{"one character more", oneMore}, {"a text whose hex alone is larger", hexAlone}};
    for (const Case &c : cases) {
        try {
            DocumentWriter::Save(c.document, file, limit);
            ADD_FAILURE() << c.label << ": written";
        } catch (const DocumentWriter::TooLargeException &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("The document is too large to save: a document can have at most 1 MB."))
                << c.label;
        }
        // The earlier save to the same path must survive the refused one.
        EXPECT_EQ(FileFixtures::readFile(file), written) << c.label;
    }

    // Without a stand-in the writer stops where the reader does.
    PattwickDocument beyondTheReader = numbers();
    beyondTheReader.Source = euro.repeated(M_RegularFile::kMaxDocumentBytes / 6 + 1);
    try {
        DocumentWriter::Save(beyondTheReader, file);
        ADD_FAILURE() << "written";
    } catch (const DocumentWriter::TooLargeException &e) {
        // The reader's and writer's messages differ before the colon, so only the part after it,
        // which states the limit, is compared.
        EXPECT_TRUE(e.Message().endsWith(
            M_RegularFile::TooLarge(QStringLiteral("a document"), M_RegularFile::kMaxDocumentBytes)
                .section(':', 1)))
            << e.Message().toStdString();
    }
    EXPECT_EQ(FileFixtures::readFile(file), written);
}
