/*
 * Checks that XML, given as a libxml2 tree or as text, is printed with indentation, and that it is
 * saved to a file with the same content. The tree comes from one helper, and each test that calls
 * it frees the tree itself. What ToPrettyString returns serves as the measure for what SavePretty
 * writes. Failures arrive as exceptions whose type tells a null document, unusable XML and an
 * unwritable path apart.
 */
#include "core/FileFixtures.h"
#include "core/M_XMLExtensions.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

using FileFixtures::readFile;

namespace
{

// A document as the document writer builds it: elements only, no whitespace.
xmlDoc *newDocument()
{
    // The caller owns the returned document and must release it with xmlFreeDoc.
    xmlDoc *doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNode *root = xmlNewNode(nullptr, BAD_CAST "Pattwick_Document");
    xmlNewProp(root, BAD_CAST "version", BAD_CAST "1.00");
    // From here on the root belongs to the document, so freeing the document frees the nodes too.
    xmlDocSetRootElement(doc, root);
    xmlNode *field = xmlNewChild(root, nullptr, BAD_CAST "field", nullptr);
    xmlNewChild(field, nullptr, BAD_CAST "value", BAD_CAST "F09F9880");
    // xmlNewTextChild escapes its content, whereas xmlNewChild expects markup that is already
    // escaped and would misread the bare ampersand.
    xmlNewTextChild(field, nullptr, BAD_CAST "text", BAD_CAST "a < b & \xF0\x9F\x98\x80");
    xmlNewChild(root, nullptr, BAD_CAST "value", nullptr);
    return doc;
}

} // namespace

TEST(M_XMLExtensions, PrettyStringIsIndentedUtf8)
{
    xmlDoc *doc = newDocument();
    const QString pretty = M_XMLExtensions::ToPrettyString(doc);
    // The string does not depend on the tree, which can go before the comparison.
    xmlFreeDoc(doc);
    EXPECT_EQ(pretty, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<Pattwick_Document version=\"1.00\">\n"
                                     "  <field>\n"
                                     "    <value>F09F9880</value>\n"
                                     "    <text>a &lt; b &amp; \U0001F600</text>\n"
                                     "  </field>\n"
                                     "  <value/>\n"
                                     "</Pattwick_Document>\n"));
    EXPECT_THROW(M_XMLExtensions::ToPrettyString(static_cast<const xmlDoc *>(nullptr)), NilObjectException);
}

TEST(M_XMLExtensions, TextInputIsParsedSafely)
{
    EXPECT_EQ(M_XMLExtensions::ToPrettyString(QByteArray("<a><b>x</b></a>")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b>x</b>\n</a>\n"));
    EXPECT_THROW(M_XMLExtensions::ToPrettyString(QByteArray("<a><b></a>")), XMLException);
    // A tag with very many attributes would hold the parser for minutes.
    QByteArray crowded = "<a";
    // The names a0, a1 and so on are all different, so the tag is well formed and must be refused
    // for its size, not for a repeated attribute.
    for (int i = 0; i < 200000; ++i)
        crowded += " a" + QByteArray::number(i) + "='x'";
    EXPECT_THROW(M_XMLExtensions::ToPrettyString(crowded + "/>"), XMLException);

    // An external entity is neither loaded nor substituted.
    QTemporaryDir dir;
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TOP SECRET");
    // Closing flushes the text to disk, otherwise a parser that did load the file might find it
    // empty.
    secret.close();
    const QByteArray hostile = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY s SYSTEM \"file://" +
                               QFile::encodeName(secret.fileName()) + "\">]><a>&s;</a>";
    QString result;
    // Refusing the document and printing it without the file's text are both accepted. After an
    // exception the result is still empty and the check below holds.
    try {
        result = M_XMLExtensions::ToPrettyString(hostile);
    } catch (const XMLException &) {
    }
    EXPECT_FALSE(result.contains(QStringLiteral("TOP SECRET"))) << result.toStdString();
}

TEST(M_XMLExtensions, SavePrettyReplacesTheFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc \U0001F600.pattwick"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is longer than the new document, so writing over it without cutting the file
    // would leave a run of o behind, which the checks below look for.
    old.write(QByteArray(10000, 'o'));
    old.close();

    xmlDoc *doc = newDocument();
    M_XMLExtensions::SavePretty(doc, path);
    const QByteArray saved = readFile(path);
    EXPECT_EQ(saved, M_XMLExtensions::ToPrettyString(doc).toUtf8());
    EXPECT_FALSE(saved.contains('o' + QByteArray(10, 'o')));

    EXPECT_THROW(M_XMLExtensions::SavePretty(doc, dir.filePath(QStringLiteral("no/such/folder/x.pattwick"))),
                 IOException);
    EXPECT_THROW(M_XMLExtensions::SavePretty(nullptr, path), NilObjectException);
    // The null document was given the path of the existing file, so it has to be refused before
    // that file is touched.
    EXPECT_EQ(readFile(path), saved) << "a failed save leaves the file as it was";
    xmlFreeDoc(doc);
}
