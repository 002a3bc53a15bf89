#pragma once

#include <QByteArray>
#include <QString>

typedef struct _xmlDoc xmlDoc;

// Indented serialisation of XML documents (libxml2 trees).
namespace M_XMLExtensions
{

// The document through the identity stylesheet with indentation: an XML declaration naming
// UTF-8, one element to a line. Throws NilObjectException for a null document and XMLException
// when the transform fails. The transform may not read or write files or use the network.
QString ToPrettyString(const xmlDoc *document);
// The same for a document given as XML text (parsed without network access, entity substitution
// or DTD loading; a tag with more attributes than M_XMLLimits allows is refused unparsed).
QString ToPrettyString(const QByteArray &xml);
// UTF-8 of the text for an XML node or attribute, with every character XML 1.0 forbids (most
// control characters, U+FFFE, U+FFFF, unpaired surrogates) replaced by U+FFFD: libxml2 writes
// them as they are, and no reader accepts the file then.
QByteArray XMLText(const QString &text);
// Writes ToPrettyString(document) to the file, byte for byte, replacing it only once the new
// content is complete. Throws IOException when the file cannot be written.
void SavePretty(const xmlDoc *document, const QString &file);

} // namespace M_XMLExtensions
