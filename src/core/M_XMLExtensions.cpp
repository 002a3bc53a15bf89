/*
 * Turns a libxml2 tree into indented text by running it through a built-in XSLT identity
 * transform, and cleans text meant for such a tree. All pretty output comes from the overload that
 * takes a tree: the byte overload checks the limits, parses, and hands its tree on, while
 * SavePretty encodes the returned text for the file. The stylesheet is compiled afresh on each
 * call, so the functions share no mutable state of their own.
 */
#include "core/M_XMLExtensions.h"

#include "core/AtomicFileWriter.h"
#include "core/M_XMLLimits.h"
#include "platform/RuntimeException.h"
#include "platform/Utf8.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <memory>

namespace M_XMLExtensions
{
namespace
{

// The identity transform; the processor does the indenting.
const char kIdentityStylesheet[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r"
                                   "<xsl:transform version=\"1.0\" "
                                   "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r"
                                   "\t<xsl:output method=\"xml\" indent=\"yes\"/>\r"
                                   "\t<xsl:template match=\"/\">\r"
                                   "\t\t<xsl:copy-of select=\"/\"/>\r"
                                   "\t</xsl:template>\r"
                                   "</xsl:transform>";

struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
struct StyleFree {
    void operator()(xsltStylesheet *style) const { xsltFreeStylesheet(style); }
};
struct ContextFree {
    void operator()(xsltTransformContext *context) const { xsltFreeTransformContext(context); }
};
struct PrefsFree {
    void operator()(xsltSecurityPrefs *prefs) const { xsltFreeSecurityPrefs(prefs); }
};

// XML_PARSE_NOCDATA merges CDATA sections into ordinary text nodes, so they come out as escaped
// text.
constexpr int kSafeParse = XML_PARSE_NONET | XML_PARSE_NOCDATA;

std::unique_ptr<xsltStylesheet, StyleFree> identityStylesheet()
{
    // sizeof also counts the terminating NUL, which is not part of the XML, hence the minus one.
    xmlDoc *styleDoc = xmlReadMemory(kIdentityStylesheet, int(sizeof kIdentityStylesheet - 1), "identity.xsl",
                                     "UTF-8", XML_PARSE_NONET);
    if (!styleDoc)
        throw XMLException(QStringLiteral("The identity stylesheet could not be read."));
    // The stylesheet owns its document from here on.
    std::unique_ptr<xsltStylesheet, StyleFree> style(xsltParseStylesheetDoc(styleDoc));
    // A failed compile leaves the document with the caller, so it has to be freed by hand here.
    if (!style) {
        xmlFreeDoc(styleDoc);
        throw XMLException(QStringLiteral("The identity stylesheet could not be compiled."));
    }
    // No encoding attribute means UTF-8; naming it makes the declaration say so.
    if (!style->encoding)
        style->encoding = xmlStrdup(BAD_CAST "UTF-8");
    return style;
}

// The gap between 0xD7FF and 0xE000 is the surrogate range. A control character such as 0xB
// matches none of the ranges and is refused.
bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

// Copying starts only at the first forbidden character; text without one is encoded straight from
// the argument. For 'a', 0x1, 'b' the loop reaches i = 1, puts "a" into clean, appends U+FFFD and
// then "b".
QByteArray XMLText(const QString &text)
{
    QString clean;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A complete pair stands for a code point from 0x10000 to 0x10FFFF, all of which XML
        // allows, so it needs no check and both units are consumed together.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (changed)
                clean.append(text.mid(i, 2));
            ++i;
            continue;
        }
        const bool ok = !c.isSurrogate() && allowedInXml(c.unicode());
        if (!ok && !changed) {
            clean = text.left(i);
            changed = true;
        }
        if (changed)
            clean.append(ok ? c : QChar(0xFFFD));
    }
    return (changed ? clean : text).toUtf8();
}

QString ToPrettyString(const xmlDoc *document)
{
    if (!document)
        throw NilObjectException(QStringLiteral("The XML document is nil."));
    auto style = identityStylesheet();

    // Declared before the context so that it is destroyed after it: the context keeps only a
    // pointer to these preferences.
    std::unique_ptr<xsltSecurityPrefs, PrefsFree> security(xsltNewSecurityPrefs());
    for (const xsltSecurityOption option :
         {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
          XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(security.get(), option, xsltSecurityForbid);

    std::unique_ptr<xsltTransformContext, ContextFree> context(
        xsltNewTransformContext(style.get(), const_cast<xmlDoc *>(document)));
    if (!context || xsltSetCtxtSecurityPrefs(security.get(), context.get()) != 0)
        throw XMLException(QStringLiteral("The XML transform could not be prepared."));
    std::unique_ptr<xmlDoc, DocFree> result(xsltApplyStylesheetUser(
        style.get(), const_cast<xmlDoc *>(document), nullptr, nullptr, nullptr, context.get()));
    // A transform that stops on an error can still hand back a partial tree, so the context's
    // state is checked as well as the pointer.
    if (!result || context->state != XSLT_STATE_OK)
        throw XMLException(QStringLiteral("The XML transform failed."));

    xmlChar *buffer = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&buffer, &length, result.get(), style.get()) != 0)
        throw XMLException(QStringLiteral("The XML transform's result could not be written."));
    // The bytes are UTF-8 because identityStylesheet names that encoding. The buffer was allocated
    // by the library, so it is released with xmlFree.
    const QString text = Utf8::decode(reinterpret_cast<const char *>(buffer), length);
    xmlFree(buffer);
    return text;
}

QString ToPrettyString(const QByteArray &xml)
{
    // Text over the limits becomes a null tree without reaching the parser, and so ends in the
    // same exception as malformed text.
    std::unique_ptr<xmlDoc, DocFree> document(
        M_XMLLimits::WithinLimits(xml)
            ? xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, kSafeParse)
            : nullptr);
    if (!document)
        throw XMLException(QStringLiteral("The XML text could not be parsed."));
    return ToPrettyString(document.get());
}

// The text is complete before Save is called, so a transform that throws leaves the file
// untouched.
void SavePretty(const xmlDoc *document, const QString &file)
{
    AtomicFileWriter::Save(file, ToPrettyString(document).toUtf8());
}

} // namespace M_XMLExtensions
