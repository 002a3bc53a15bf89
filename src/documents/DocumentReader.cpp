#include "documents/DocumentReader.h"

#include "core/M_Encoding.h"
#include "core/M_XMLLimits.h"
#include "core/Preferences.h"
#include "platform/RuntimeException.h"
#include "platform/Utf8.h"

#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace DocumentReader
{
namespace
{

const QString kNotADocument = QStringLiteral("This does not appear to be a valid document.");
const QString kTooNew = QStringLiteral("This file is too new for this version of Pattwick.");
const QString kNoVersion = QStringLiteral("Can't read the version information from this file.");
const QString kCorrupted = QStringLiteral("Document may be corrupted.");
const QString kNotAnElement = QStringLiteral("The document holds something other than elements.");

// A document-model step that cannot go on; its message is the reason.
struct ReadFailure {
    QString message;
};

struct Parse {
    QString firstError;
    bool doctypeSeen = false;
};

// The tests' hooks are set on one thread and run on a reader's: they are handed over under a
// std::mutex, whose ordering a thread sanitizer sees (it cannot see the one QThread's start and
// wait give). Without hooks a reader only reads the flag.
struct TestHooks {
    std::mutex lock;
    std::atomic<bool> any = false;
    std::function<void()> betweenPieces;
    std::function<void(qsizetype)> pieceEnds;
};

TestHooks &testHooks()
{
    static TestHooks hooks;
    return hooks;
}

void runBetweenPieces()
{
    TestHooks &hooks = testHooks();
    if (!hooks.any.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> locked(hooks.lock);
    if (hooks.betweenPieces)
        hooks.betweenPieces();
}

void runPieceEnds(qsizetype end)
{
    TestHooks &hooks = testHooks();
    if (!hooks.any.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> locked(hooks.lock);
    if (hooks.pieceEnds)
        hooks.pieceEnds(end);
}

void updateHooks(const std::function<void(TestHooks &)> &change)
{
    TestHooks &hooks = testHooks();
    const std::lock_guard<std::mutex> locked(hooks.lock);
    change(hooks);
    hooks.any.store(hooks.betweenPieces || hooks.pieceEnds, std::memory_order_release);
}

// libxml2 sets its global state up on the first parse; done here, once, on the thread that loads
// the program, it is in place before any reader thread starts.
[[maybe_unused]] const bool sParserReady = [] {
    xmlInitParser();
    return true;
}();

// Work in proportion to the document's size goes in pieces of about this size, so that a thread
// asked to stop (the window closed, the program quitting) stops soon.
constexpr qsizetype kPieceBytes = qsizetype(1) << 20;

bool stopAsked()
{
    runBetweenPieces();
    return QThread::currentThread()->isInterruptionRequested();
}

void stopIfAsked()
{
    if (stopAsked())
        throw IOException(QStringLiteral("Reading was stopped."));
}

Parse &stateOf(void *context)
{
    return *static_cast<Parse *>(static_cast<xmlParserCtxt *>(context)->_private);
}

void onError(void *context, xmlError *error)
{
    Parse &parse = stateOf(context);
    if (!parse.firstError.isEmpty() || !error || !error->message)
        return;
    const QString message = QString::fromUtf8(error->message).trimmed();
    parse.firstError =
        error->line > 0 ? QStringLiteral("Line %1: %2").arg(error->line).arg(message) : message;
}

// For the few messages libxml2 prints itself instead of reporting them.
void printNothing(void *, const char *, ...) {}

// A document type declaration could declare entities; documents never have one.
void onDoctype(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    stateOf(context).doctypeSeen = true;
    xmlStopParser(static_cast<xmlParserCtxt *>(context));
}

struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
    void operator()(xmlParserCtxt *ctxt) const
    {
        xmlFreeDoc(ctxt->myDoc);
        xmlFreeParserCtxt(ctxt);
    }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// The parser reads the bytes through its input callback, a few KB at a time, so that a stop is
// looked at while even one long text goes in. A piece ends after a letter, a digit, a blank or a
// whole multi-byte character: libxml2's scan of character data takes the end of what it has read
// for the end of the text, and would miss a "]]>" whose first bytes end a piece (a whole-buffer
// parse refuses it). No piece ends inside the XML declaration either: libxml2 compares its
// keywords ("version", "encoding") with what it has read, without reading on. Where no piece can
// end so, or the bytes are in an encoding the parser converts (it reads the converted text, whose
// pieces end where the bytes' do), the bytes are parsed whole instead.
struct Feed {
    const char *data = nullptr;
    qsizetype size = 0;
    qsizetype declarationEnd = 0;
    qsizetype fed = 0;
    qsizetype nextLook = 0;
    xmlParserCtxt *ctxt = nullptr;
    bool stopped = false;
    bool parseWhole = false;
};

// Short pieces would leave the parser less to look ahead at than it expects after asking for more.
constexpr qsizetype kLeastPieceBytes = 512;

bool pieceMayEndAt(const char *data, qsizetype end)
{
    const unsigned char last = static_cast<unsigned char>(data[end - 1]);
    if (last < 0x80)
        return (last >= '0' && last <= '9') || (last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z') ||
               last == ' ' || last == '\t' || last == '\n';
    qsizetype lead = end - 1;
    while (lead > 0 && end - lead < 4 && Utf8::isContinuation(static_cast<unsigned char>(data[lead])))
        --lead;
    char32_t codePoint;
    return Utf8::decodeNext(QByteArrayView(data + lead, end - lead), 0, codePoint) == end - lead;
}

// Where the XML declaration the bytes start with (after a byte-order mark) ends: after its "?>",
// or at the end of the bytes when it has none; 0 without a declaration.
qsizetype declarationEnd(const QByteArray &bytes)
{
    const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (bytes.mid(start, 5) != "<?xml")
        return 0;
    const qsizetype close = bytes.indexOf("?>", start);
    return close < 0 ? bytes.size() : close + 2;
}

int feedPiece(void *context, char *buffer, int length)
{
    Feed &feed = *static_cast<Feed *>(context);
    if (feed.fed >= feed.nextLook) {
        if (stopAsked()) {
            feed.stopped = true;
            return -1;
        }
        feed.nextLook = feed.fed + kPieceBytes;
    }
    const qsizetype left = feed.size - feed.fed;
    if (length <= 0 || left <= 0)
        return 0;
    if (feed.ctxt->input && feed.ctxt->input->buf && feed.ctxt->input->buf->encoder) {
        feed.parseWhole = true;
        return -1;
    }
    qsizetype piece = std::min<qsizetype>(length, left);
    if (piece < left) {
        const qsizetype least =
            std::max(std::min<qsizetype>(length, kLeastPieceBytes), feed.declarationEnd - feed.fed);
        while (piece >= least && !pieceMayEndAt(feed.data, feed.fed + piece))
            --piece;
        if (piece < least) {
            feed.parseWhole = true;
            return -1;
        }
    }
    memcpy(buffer, feed.data + feed.fed, size_t(piece));
    feed.fed += piece;
    runPieceEnds(feed.fed);
    return int(piece);
}

// Parses with the context (taking it), collecting the first error as the reason.
DocPtr parseWith(xmlParserCtxt *context, QString &reason)
{
    std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(context);
    if (!ctxt || !ctxt->sax)
        return nullptr;
    // Large sources make long texts: no size limit of the parser applies, and without a DTD
    // there are no entities to expand. The indentation of a saved file is skipped by the reader,
    // not by the parser's guesswork about ignorable whitespace.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    Parse state;
    ctxt->_private = &state;
    ctxt->userData = ctxt.get();
    // Errors are collected, never printed: the handlers are this thread's, and are put back.
    ctxt->sax->serror = onError;
    ctxt->sax->internalSubset = onDoctype;
    ctxt->sax->externalSubset = onDoctype;
    const xmlStructuredErrorFunc structured = xmlStructuredError;
    void *const structuredContext = xmlStructuredErrorContext;
    const xmlGenericErrorFunc generic = xmlGenericError;
    void *const genericContext = xmlGenericErrorContext;
    xmlSetStructuredErrorFunc(ctxt.get(), onError);
    xmlSetGenericErrorFunc(nullptr, printNothing);
    const auto restoreErrors = qScopeGuard([&] {
        xmlSetStructuredErrorFunc(structuredContext, structured);
        xmlSetGenericErrorFunc(genericContext, generic);
    });
    xmlParseDocument(ctxt.get());
    DocPtr doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    if (state.doctypeSeen) {
        reason = kNotADocument;
        return nullptr;
    }
    if (!doc || !ctxt->wellFormed) {
        reason = state.firstError.isEmpty() ? kCorrupted : state.firstError;
        return nullptr;
    }
    reason.clear();
    return doc;
}

DocPtr parse(const QByteArray &bytes, QString &reason, bool inPieces)
{
    reason = kCorrupted;
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int>::max())
        return nullptr;
    // Checked before the parser sees it, which would take minutes over a tag with very many
    // attributes or over very many namespaces; no element of a document has more than a few
    // attributes, and no document declares a namespace.
    if (!M_XMLLimits::WithinLimits(bytes)) {
        reason = kNotADocument;
        return nullptr;
    }
    if (!inPieces)
        return parseWith(xmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size())), reason);
    Feed feed;
    feed.data = bytes.constData();
    feed.size = bytes.size();
    feed.declarationEnd = declarationEnd(bytes);
    feed.ctxt = xmlCreateIOParserCtxt(nullptr, nullptr, feedPiece, nullptr, &feed, XML_CHAR_ENCODING_NONE);
    DocPtr doc = parseWith(feed.ctxt, reason);
    if (feed.stopped)
        throw IOException(QStringLiteral("Reading was stopped."));
    if (!feed.parseWhole)
        return doc;
    stopIfAsked();
    return parseWith(xmlCreateMemoryParserCtxt(feed.data, int(feed.size)), reason);
}

bool sameText(const xmlChar *a, const char *b)
{
    return a && QString::fromUtf8(reinterpret_cast<const char *>(a))
                        .compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool sameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool isWhitespaceText(const xmlNode *node)
{
    if (node->type != XML_TEXT_NODE)
        return false;
    for (const xmlChar *c = node->content; c && *c; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
            return false;
    }
    return true;
}

// The children that carry something: whitespace-only text between elements is left out.
std::vector<xmlNode *> children(const xmlNode *node)
{
    std::vector<xmlNode *> list;
    for (xmlNode *child = node->children; child; child = child->next) {
        if (!isWhitespaceText(child))
            list.push_back(child);
    }
    return list;
}

QString attribute(const xmlNode *element, const char *name)
{
    xmlChar *value = xmlGetNoNsProp(element, BAD_CAST name);
    if (!value)
        return QString();
    const QString text = Utf8::decode(reinterpret_cast<const char *>(value),
                                      qsizetype(strlen(reinterpret_cast<const char *>(value))));
    xmlFree(value);
    return text;
}

// The text of a text or CDATA node; nothing for other kinds. Decoded in pieces that end with a
// character.
QString nodeText(const xmlNode *node)
{
    if (!node || (node->type != XML_TEXT_NODE && node->type != XML_CDATA_SECTION_NODE) || !node->content)
        return QString();
    const char *content = reinterpret_cast<const char *>(node->content);
    const qsizetype length = qsizetype(strlen(content));
    if (length <= kPieceBytes)
        return Utf8::decode(content, length);
    QString text;
    text.reserve(length);
    for (qsizetype at = 0; at < length;) {
        stopIfAsked();
        qsizetype end = std::min(length, at + kPieceBytes);
        while (end < length && Utf8::isContinuation(static_cast<unsigned char>(content[end])))
            ++end;
        text += Utf8::decode(content + at, end - at);
        at = end;
    }
    return text;
}

// The UTF-8 text a hex value stands for, decoded in pieces (each an even number of digits, as
// HexDecode pairs them).
QString hexDecodedText(const QString &hex)
{
    if (hex.size() <= kPieceBytes)
        return M_Encoding::HexDecodeUTF8(hex);
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    for (qsizetype at = 0; at < hex.size(); at += kPieceBytes) {
        stopIfAsked();
        bytes += M_Encoding::HexDecode(hex.mid(at, kPieceBytes));
    }
    stopIfAsked();
    return Utf8::decode(bytes);
}

int integerValue(const xmlNode *element)
{
    const qint64 value = Preferences::IntegerFromText(attribute(element, "value"));
    return int(
        qBound(qint64(std::numeric_limits<int>::min()), value, qint64(std::numeric_limits<int>::max())));
}

void readControl(const xmlNode *control, PattwickDocument &document)
{
    const QString name = attribute(control, "name");
    const QString encoding = attribute(control, "encoding");
    const std::vector<xmlNode *> parts = children(control);
    if (parts.empty())
        return;
    const xmlNode *value = parts.front();
    if (value->type != XML_ELEMENT_NODE)
        throw ReadFailure{kNotAnElement};
    if (!sameText(value->name, "value"))
        return;
    // An empty value is an empty text: the field is emptied, also when a window reloads.
    QString text = nodeText(value->children);
    if (sameText(encoding, "hex"))
        text = hexDecodedText(text);
    if (sameText(name, "fldSearch"))
        document.Search = text;
    else if (sameText(name, "fldReplace"))
        document.Replace = text;
    else if (sameText(name, "fldSource"))
        document.Source = text;
}

void readOption(const xmlNode *option, PattwickDocument &document)
{
    // The name, or a menu caption: "Greedy [ mode (?-&U) ]" and "&Allow Empty Matches" work too.
    QString name = attribute(option, "text");
    const qsizetype bracket = name.indexOf(QLatin1String(" ["));
    if (bracket >= 0)
        name.truncate(bracket);
    name = name.trimmed().remove(QLatin1Char('&'));
    const int index = PattwickDocument::OptionIndex(name);
    if (index >= 0)
        document.Options[size_t(index)] = sameText(attribute(option, "checked"), "true");
}

void readWindow(const xmlNode *window, PattwickDocument &document)
{
    for (const xmlNode *child : children(window)) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (sameText(child->name, "Left"))
            document.Left = integerValue(child);
        else if (sameText(child->name, "Top"))
            document.Top = integerValue(child);
        else if (sameText(child->name, "Width"))
            document.Width = integerValue(child);
        else if (sameText(child->name, "Height"))
            document.Height = integerValue(child);
    }
}

void readSourceReference(const xmlNode *element, PattwickDocument &document)
{
    const std::vector<xmlNode *> parts = children(element);
    if (parts.empty() || parts.front()->type != XML_ELEMENT_NODE ||
        !sameText(parts.front()->name, "saveinfo") || !parts.front()->children)
        return;
    document.SourceSaveInfo = M_Encoding::HexDecode(nodeText(parts.front()->children));
}

PattwickDocument readElements(const xmlNode *root)
{
    PattwickDocument document;
    for (const xmlNode *element : children(root)) {
        if (element->type != XML_ELEMENT_NODE)
            throw ReadFailure{kNotAnElement};
        if (sameText(element->name, "Control")) {
            readControl(element, document);
        } else if (sameText(element->name, "Preference")) {
            if (sameText(attribute(element, "name"), "Do Replace"))
                document.DoReplace = sameText(attribute(element, "value"), "true");
        } else if (sameText(element->name, "OptionMenu")) {
            readOption(element, document);
        } else if (sameText(element->name, "LineEndType")) {
            document.LineEndType =
                PattwickDocument::ValidLineEndType(Preferences::IntegerFromText(attribute(element, "value")));
        } else if (sameText(element->name, "Window")) {
            readWindow(element, document);
        } else if (sameText(element->name, "SourceFolderItem")) {
            readSourceReference(element, document);
        }
    }
    return document;
}

Result read(const QByteArray &bytes, bool inPieces)
{
    Result result;
    const DocPtr doc = parse(bytes, result.Reason, inPieces);
    if (!doc)
        return result;
    const xmlNode *root = doc->children;
    if (!root || root->type != XML_ELEMENT_NODE || !sameText(root->name, "Pattwick_Document")) {
        result.Reason = kNotADocument;
        return result;
    }
    const double version = Preferences::NumberFromText(attribute(root, "version"));
    if (version > 1) {
        result.Reason = kTooNew;
        return result;
    }
    if (!(version > 0)) {
        result.Reason = kNoVersion;
        return result;
    }
    try {
        result.Document = readElements(root);
    } catch (const ReadFailure &failure) {
        result.Reason = failure.message;
    }
    return result;
}

} // namespace

Result Read(const QByteArray &bytes)
{
    return read(bytes, true);
}

Result ReadWholeForTests(const QByteArray &bytes)
{
    return read(bytes, false);
}

void SetBetweenPiecesForTests(std::function<void()> hook)
{
    updateHooks([&](TestHooks &hooks) { hooks.betweenPieces = std::move(hook); });
}

void SetPieceEndsForTests(std::function<void(qsizetype)> hook)
{
    updateHooks([&](TestHooks &hooks) { hooks.pieceEnds = std::move(hook); });
}

} // namespace DocumentReader
