#pragma once

#include "core/FileFixtures.h"
#include "export/M_MatchListExport.h"
#include "export/MatchListView.h"
#include "platform/DialogSeams.h"
#include "platform/RuntimeException.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <csignal>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Small stand-ins for a window's match list, its dialogs and hostile file systems.
namespace ExportFixtures
{

// A match record as the exports read it: substring 0 is the whole match.
struct FakeRecord {
    QStringList subs;
    QString replacement;

    int SubExpressionCount() const { return int(subs.size()); }
    QString SubExpressionString(int g) const
    {
        if (g < 0 || g >= subs.size())
            throw OutOfBoundsException(QStringLiteral("No substring %1").arg(g));
        return subs.at(g);
    }
    QString ReplacementString() const { return replacement; }
};

// A match list of record pointers (null for an absent entry), seen through the view a window uses.
struct FakeList {
    std::vector<std::shared_ptr<FakeRecord>> records;
    MatchListViewOf<std::vector<std::shared_ptr<FakeRecord>>> view{records};

    FakeList() = default;
    FakeList(const FakeList &) = delete;

    FakeList &add(const QStringList &subs, const QString &replacement = QString())
    {
        records.push_back(std::make_shared<FakeRecord>(FakeRecord{subs, replacement}));
        return *this;
    }
    FakeList &absent()
    {
        records.push_back(nullptr);
        return *this;
    }
};

// What a window hands to the exports: its list, group names, mode and remembered export name.
struct FakeWindow {
    FakeList list;
    QStringList groupNames{QString()};
    bool replaceMode = false;
    QString exportName = M_MatchListExport::InitialExportFileName();

    M_MatchListExport::Source source()
    {
        return {list.view, [this] { return groupNames; }, [this] { return replaceMode; }, exportName,
                nullptr};
    }
};

// Answers the save dialog with a path ("" cancels) and every message box with its first button,
// recording what they showed.
struct Seams {
    QString answer;
    QList<DialogSeams::FileDialogRequest> requests;
    QStringList messages;
    QStringList explanations;
    QStringList buttons;

    Seams()
    {
        DialogSeams::SetFileDialogResponder([this](const DialogSeams::FileDialogRequest &request) {
            requests << request;
            return answer;
        });
        DialogSeams::SetMessageBoxResponder([this](QMessageBox &box) -> QAbstractButton * {
            messages << box.text();
            explanations << box.informativeText();
            const auto all = box.buttons();
            buttons << (all.isEmpty() ? QString() : all.first()->text());
            return all.isEmpty() ? nullptr : all.first();
        });
    }
    ~Seams()
    {
        DialogSeams::SetFileDialogResponder({});
        DialogSeams::SetMessageBoxResponder({});
    }
};

using FileFixtures::FileSizeLimit;

// A text that does not compress, so a packed file is about as large as the text.
inline QString noise(int length, unsigned seed = 1)
{
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        text.append(QChar(u'!' + (seed >> 16) % 90));
    }
    return text;
}

struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Parses strictly: null when the bytes are not well-formed XML.
inline DocPtr parseXml(const QByteArray &bytes)
{
    return DocPtr(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// The string values of an XPath expression; the prefix "f" names the FMPXMLRESULT namespace and
// "s" the spreadsheet namespace.
inline QStringList xpath(xmlDoc *doc, const char *expression)
{
    QStringList out;
    xmlXPathContext *context = xmlXPathNewContext(doc);
    xmlXPathRegisterNs(context, BAD_CAST "f", BAD_CAST "http://www.filemaker.com/fmpxmlresult");
    xmlXPathRegisterNs(context, BAD_CAST "s",
                       BAD_CAST "http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    xmlXPathObject *result = xmlXPathEvalExpression(BAD_CAST expression, context);
    if (result && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar *text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            out << QString::fromUtf8(reinterpret_cast<const char *>(text));
            xmlFree(text);
        }
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return out;
}

} // namespace ExportFixtures
