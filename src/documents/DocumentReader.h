#pragma once

#include "documents/PattwickDocument.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Reads document files: parses the bytes, checks the root and the version and collects what the
// elements give. Parsing never touches the network, substitutes no entity and loads no DTD; a
// document type declaration is refused. Whitespace-only text between elements is skipped. The
// bytes are given to the parser in pieces, and read exactly as a parse of the whole buffer at once
// reads them: the same document, or the same first error as the reason.
namespace DocumentReader
{

struct Result {
    // Set when the file is a document this version can read.
    std::optional<PattwickDocument> Document;
    // Why not, as the user is told: the parser's message, or one of the document checks.
    QString Reason;
};

// Elements may come in any order (the last of a kind wins), names and values are compared
// without regard to letter case, attributes are looked up by their exact names. Versions above 0
// up to 1 are read. A missing text control leaves that text unset; an empty one is the empty
// text. A line-end type outside 0 to 4 reads as 0. Read on a thread asked to stop
// (QThread::requestInterruption), it stops between two pieces of its work and throws IOException.
Result Read(const QByteArray &bytes);

// For tests: the same read with the bytes parsed whole, in one buffer (as xmlReadMemory does).
Result ReadWholeForTests(const QByteArray &bytes);

// For tests: runs between two pieces of the work, before the look at whether to stop.
void SetBetweenPiecesForTests(std::function<void()> hook);
// For tests: runs with the end (a byte offset) of each piece of the bytes the parser is given.
void SetPieceEndsForTests(std::function<void(qsizetype)> hook);

} // namespace DocumentReader
