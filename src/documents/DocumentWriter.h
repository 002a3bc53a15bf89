#pragma once

#include "documents/M_RegularFile.h"
#include "documents/PattwickDocument.h"
#include "platform/RuntimeException.h"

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
// A document larger than the reader takes: refused before anything is written, since the
// program could not open it again. Its message names the limit.
class TooLargeException : public IOException
{
public:
    using IOException::IOException;
    QString ClassName() const override { return QStringLiteral("TooLargeException"); }
};

// Writes the file; the old file stays intact until the new one is complete. Throws
// TooLargeException for a document of more than maxBytes (the reader's limit), IOException when
// it cannot be written.
void Save(const PattwickDocument &document, const QString &file,
          qint64 maxBytes = M_RegularFile::kMaxDocumentBytes);

} // namespace DocumentWriter
