/*
 * Turns a document into an XML tree, then indented UTF-8 text, then a file. Saving first estimates
 * the size from the three texts, then builds the tree and its text, measures the result and only
 * then hands it to the atomic writer. The small helpers throw XMLException when libxml2 returns
 * null, and the owning pointer made at the start of tree building frees the partial tree during
 * such a throw. Node pointers passed between the helpers are borrowed from that tree.
 */
#include "documents/DocumentWriter.h"

#include "core/AtomicFileWriter.h"
#include "core/M_Encoding.h"
#include "core/M_XMLExtensions.h"
#include "platform/RuntimeException.h"

#include <libxml/tree.h>

namespace DocumentWriter
{
namespace
{

// The pointer borrows the array's buffer. A temporary argument lives until the end of the full
// expression, which covers the libxml2 call it is passed to, but the pointer must not be stored.
const xmlChar *xml(const QByteArray &utf8)
{
    return reinterpret_cast<const xmlChar *>(utf8.constData());
}

xmlNode *appendElement(xmlNode *parent, const char *name)
{
    xmlNode *element = xmlNewChild(parent, nullptr, BAD_CAST name, nullptr);
    if (!element)
        throw XMLException(QStringLiteral("Could not add a %1 element.").arg(QLatin1String(name)));
    return element;
}

void setAttribute(xmlNode *element, const char *name, const QString &value)
{
    // xmlNewProp copies the value but does not look for an existing attribute, so set each name
    // once per element.
    if (!xmlNewProp(element, BAD_CAST name, xml(M_XMLExtensions::XMLText(value))))
        throw XMLException(QStringLiteral("Could not set the attribute %1.").arg(QLatin1String(name)));
}

// Takes over the child: once added it belongs to the tree, and on failure it is freed here because
// no tree would do it. A null child from a failed allocation takes the same path, as xmlFreeNode
// accepts null.
void appendNode(xmlNode *parent, xmlNode *child)
{
    if (!child || !xmlAddChild(parent, child)) {
        xmlFreeNode(child);
        throw XMLException(QStringLiteral("Could not add a node."));
    }
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// An unset text is written like an empty one, so the file does not keep the difference.
void appendControl(xmlDoc *doc, xmlNode *root, const char *name, const std::optional<QString> &text)
{
    xmlNode *control = appendElement(root, "Control");
    setAttribute(control, "name", QLatin1String(name));
    setAttribute(control, "encoding", QStringLiteral("hex"));
    xmlNode *value = appendElement(control, "value");
    // Hex digits only, so the text can never end the section or break the file.
    const QByteArray hex = M_Encoding::HexEncodeUTF8(text.value_or(QString())).toLatin1();
    appendNode(value, xmlNewCDataBlock(doc, xml(hex), int(hex.size())));
}

// Bytes of the text's UTF-8, counted without making it (an unpaired surrogate as one byte: a
// lower bound).
qint64 utf8Bytes(const QString &text)
{
    qint64 bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate pair is counted whole at its high half: D83D DE00 adds 4 and then 0. U+00E9
        // adds 2 and U+20AC adds 3.
        bytes += u < 0x80                ? 1
                 : u < 0x800             ? 2
                 : QChar::isSurrogate(u) ? (QChar::isHighSurrogate(u) ? 4 : 0)
                                         : 3;
    }
    return bytes;
}

[[noreturn]] void refuseSize(qint64 maxBytes)
{
    // The shift drops any part of a megabyte: 1572864 bytes is shown as 1 MB.
    throw TooLargeException(
        QStringLiteral("The document is too large to save: a document can have at most %1 MB.")
            .arg(maxBytes >> 20));
}

} // namespace

void XmlDocFree::operator()(xmlDoc *document) const
{
    xmlFreeDoc(document);
}

XmlDocPtr ToXML(const PattwickDocument &document)
{
    XmlDocPtr doc(xmlNewDoc(BAD_CAST "1.0"));
    if (!doc)
        throw XMLException(QStringLiteral("Could not make an XML document."));
    xmlNode *root = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "Pattwick_Document", nullptr);
    if (!root)
        throw XMLException(QStringLiteral("Could not add the root element."));
    // From here the document owns the root, so a later throw frees it with everything attached
    // below it.
    xmlDocSetRootElement(doc.get(), root);
    setAttribute(root, "version", QStringLiteral("1.00"));

    appendControl(doc.get(), root, "fldSearch", document.Search);
    appendControl(doc.get(), root, "fldReplace", document.Replace);
    appendControl(doc.get(), root, "fldSource", document.Source);

    xmlNode *preference = appendElement(root, "Preference");
    setAttribute(preference, "name", QStringLiteral("Do Replace"));
    setAttribute(preference, "value", boolText(document.DoReplace));

    // The index ties name and state together, so OptionNames and Options must keep the same order.
    for (int i = 0; i < PattwickDocument::kOptionCount; ++i) {
        xmlNode *option = appendElement(root, "OptionMenu");
        setAttribute(option, "text", PattwickDocument::OptionNames()[size_t(i)]);
        setAttribute(option, "index", QString::number(i));
        setAttribute(option, "checked", boolText(document.Options[size_t(i)].value_or(false)));
    }

    xmlNode *lineEnd = appendElement(root, "LineEndType");
    setAttribute(lineEnd, "value", QString::number(document.LineEndType.value_or(0)));

    xmlNode *window = appendElement(root, "Window");
    setAttribute(window, "Title", document.Title);
    const struct {
        const char *name;
        const std::optional<int> &value;
    } geometry[] = {{"Left", document.Left},
                    {"Top", document.Top},
                    {"Width", document.Width},
                    {"Height", document.Height}};
    for (const auto &g : geometry)
        setAttribute(appendElement(window, g.name), "value", QString::number(g.value.value_or(0)));

    if (!document.SourceSaveInfo.isEmpty()) {
        xmlNode *saveInfo = appendElement(appendElement(root, "SourceFolderItem"), "saveinfo");
        // The reference's bytes as they are, whatever system wrote them.
        const QByteArray hex = document.SourceSaveInfo.toHex().toUpper();
        // Each byte becomes two digits, so 0A FF is written as 0AFF.
        appendNode(saveInfo, xmlNewDocTextLen(doc.get(), xml(hex), int(hex.size())));
    }
    return doc;
}

QByteArray ToText(const PattwickDocument &document)
{
    // The temporary tree lives until the whole expression ends, so the raw pointer stays valid
    // during the conversion.
    return M_XMLExtensions::ToPrettyString(ToXML(document).get()).toUtf8();
}

void Save(const PattwickDocument &document, const QString &file, qint64 maxBytes)
{
    // The texts are in the file as hex of their UTF-8: one that alone passes the limit is refused
    // before the document is built, which would take several times its size in memory.
    const qint64 hexBytes = 2 * (utf8Bytes(document.Search.value_or(QString())) +
                                 utf8Bytes(document.Replace.value_or(QString())) +
                                 utf8Bytes(document.Source.value_or(QString())));
    // A size equal to the limit passes.
    if (hexBytes > maxBytes)
        refuseSize(maxBytes);
    const QByteArray text = ToText(document);
    // The estimate left out markup, title and source reference, so the finished text is measured
    // too.
    if (text.size() > maxBytes)
        refuseSize(maxBytes);
    AtomicFileWriter::Save(file, text);
}

} // namespace DocumentWriter
