#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class MatchListView;
class Obj_FileMakerProXMLWriter;
class QWidget;

// The four exports of a document window's match list (File > Export Match List To): a text file,
// an Excel workbook, a FileMaker Pro XML file and the clipboard. Each runs from start to end on
// the GUI thread inside its menu command and returns True, the command being handled: after an
// export, Cancel, a refusal and a reported error alike.
namespace M_MatchListExport
{

// What the window hands to an export.
struct Source {
    // The match list of the last finished search (e.g. a MatchListViewOf over zMatchListMBS).
    const MatchListView &Matches;
    // The search pattern's group names (entry 0 for the whole match); asked once per export.
    std::function<QStringList()> GroupNames;
    // The replace layout with the matches' replacements: the exports write a Replacement column
    // only then. False after a replace that failed, whose matches are listed without them.
    std::function<bool()> IsReplaceMode;
    // The window's remembered export name, without extension, shared by the three file exports.
    QString &ExportFileName;
    // The save dialog's parent.
    QWidget *Parent = nullptr;
};

// What a new window remembers as its export name.
QString InitialExportFileName();

bool ExportToText(const Source &source);
bool ExportToExcel(const Source &source);
bool ExportToFMPXML(const Source &source);
bool ExportToClipboard(const Source &source);

// Enables the submenu "Export Match List To" and its four items exactly when the list holds an
// entry. The window calls it from its menu enabling.
void EnableMenuItems(bool hasEntries);

// The parts of the exports, for the window's tests and the exports themselves.

// One line per entry, each followed by LF, in UTF-8; written atomically. IOException on failure.
void WriteText(const MatchListView &matches, const QString &file);
// The whole-match texts, CR and LF escaped as "\r" and "\n", joined by LF.
QString ClipboardText(const MatchListView &matches);
// The FMPXMLRESULT writer of the list: "Match", one field per group, "Replacement" in replace mode.
std::shared_ptr<Obj_FileMakerProXMLWriter> BuildFileMakerWriter(const MatchListView &matches,
                                                                const QStringList &groupNames,
                                                                const std::function<bool()> &isReplaceMode);
// The FileMaker field name of a capture group: its group-name entry with only letters, digits
// and blanks kept, or "Group" and the number with at least two digits.
QString GroupFieldName(const QStringList &groupNames, int group);

} // namespace M_MatchListExport
