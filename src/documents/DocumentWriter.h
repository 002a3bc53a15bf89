#pragma once

#include "documents/PattwickDocument.h"

#include <QByteArray>
#include <QString>
#include <memory>

typedef struct _xmlDoc xmlDoc;

// Writes documents: the XML tree in the file's element order, its indented text, the file.
namespace DocumentWriter
{

struct XmlDocFree {
    void operator()(xmlDoc *document) const;
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// The document as an XML tree: the texts as hex of their UTF-8 in CDATA sections, the options
// by name and index, the geometry and, when there is one, the source reference.
XmlDocPtr ToXML(const PattwickDocument &document);
// The file's bytes: an XML declaration naming UTF-8, then one element to a line, indented.
QByteArray ToText(const PattwickDocument &document);
// Writes the file; the old file stays intact until the new one is complete. Throws IOException
// when it cannot be written.
void Save(const PattwickDocument &document, const QString &file);

} // namespace DocumentWriter
