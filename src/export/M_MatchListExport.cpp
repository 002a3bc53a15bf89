#include "export/M_MatchListExport.h"

#include "core/AtomicFileWriter.h"
#include "core/M_Dialogs.h"
#include "core/M_FolderItemExtensions.h"
#include "core/M_TextUtils.h"
#include "export/FT_Export.h"
#include "export/M_MatchListWorkbook.h"
#include "export/MatchListView.h"
#include "export/Obj_FileMakerProXMLRecord.h"
#include "export/Obj_FileMakerProXMLWriter.h"
#include "menus/MainMenuBar.h"
#include "platform/BusyCursor.h"
#include "platform/DialogSeams.h"
#include "platform/RuntimeException.h"

#include <QAction>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

namespace M_MatchListExport
{
namespace
{

using FieldType = Obj_FileMakerProXMLField::FieldType;

// The folder the save dialog opens in: where the last export of this run went.
QString &lastFolder()
{
    static QString folder;
    return folder;
}

QString startFolder()
{
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

bool isThere(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

// The old file stays until the new one replaces it, which needs the file and its folder writable.
bool canReplace(const QFileInfo &info)
{
    return !info.isDir() && info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
}

// The error handling all four exports share: a failure in any step is logged and reported in one
// message (its own text is never shown), and the command still counts as handled.
bool guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (const WorksheetLimitException &error) {
        qWarning().noquote() << error.Message();
        M_Dialogs::ShowMessage(QStringLiteral("The match list does not fit into an Excel worksheet."),
                               QString(), error.Message());
    } catch (const IOException &error) {
        // The old file is intact; the smaller text says why the new one is not there.
        qWarning().noquote() << error.ClassName() + QStringLiteral(": ") + error.Message();
        M_Dialogs::ShowMessage(QStringLiteral("An unknown error has occurred."), QString(), error.Message());
    } catch (const RuntimeException &error) {
        qWarning().noquote() << error.ClassName() + QStringLiteral(": ") + error.Message();
        M_Dialogs::ShowMessage(QStringLiteral("An unknown error has occurred."));
    }
    return true;
}

// The export file flow: save dialog, refusals, the remembered name, then the write step. An
// existing file is not removed first; the write step replaces it once the new file is complete.
bool runFileExport(const Source &source, const FT_Export::FileType &type,
                   const std::function<void(const QString &file)> &write)
{
    return guarded([&] {
        DialogSeams::FileDialogRequest request;
        request.kind = DialogSeams::FileDialogRequest::Save;
        request.parent = source.Parent;
        request.directory = QDir(startFolder()).filePath(source.ExportFileName + type.Extension);
        request.filter = type.Filter();
        request.defaultSuffix = type.Extension.mid(1);
        const QString chosen = DialogSeams::ExecFileDialog(request);
        if (chosen.isEmpty())
            return;

        const QFileInfo target(chosen);
        if (isThere(target)) {
            if (target.isDir()) {
                M_Dialogs::ShowMessage(QStringLiteral("Can't replace a folder with a file."),
                                       QStringLiteral("OK"));
                return;
            }
            if (!canReplace(target)) {
                M_Dialogs::ShowMessage(QStringLiteral("Can't delete the existing file."),
                                       QStringLiteral("OK"));
                return;
            }
        }
        source.ExportFileName = M_FolderItemExtensions::NameWithoutExtension(chosen);
        lastFolder() = target.absolutePath();

        // Something may have taken the place while the name was stored.
        const QFileInfo again(chosen);
        if (isThere(again) && !canReplace(again)) {
            M_Dialogs::ShowMessage(QStringLiteral("Can't delete the existing file."), QStringLiteral("OK"));
            return;
        }
        // Gone before a message about a failure shows.
        const BusyCursor busy;
        write(chosen);
    });
}

QStringList groupNamesOf(const Source &source)
{
    return source.GroupNames ? source.GroupNames() : QStringList();
}

std::function<bool()> replaceModeOf(const Source &source)
{
    return [&source] { return source.IsReplaceMode && source.IsReplaceMode(); };
}

} // namespace

QString InitialExportFileName()
{
    return QStringLiteral("Match List Export");
}

bool ExportToText(const Source &source)
{
    return runFileExport(source, FT_Export::TextTxt(),
                         [&](const QString &file) { WriteText(source.Matches, file); });
}

bool ExportToExcel(const Source &source)
{
    return runFileExport(source, FT_Export::ExcelXlsx(), [&](const QString &file) {
        M_MatchListWorkbook::Write(source.Matches, groupNamesOf(source), replaceModeOf(source), file);
    });
}

bool ExportToFMPXML(const Source &source)
{
    return runFileExport(source, FT_Export::FmpXmlType(), [&](const QString &file) {
        BuildFileMakerWriter(source.Matches, groupNamesOf(source), replaceModeOf(source))->Save(file);
    });
}

bool ExportToClipboard(const Source &source)
{
    return guarded([&] {
        const BusyCursor busy;
        // Built in full first, so a failure leaves the clipboard as it was.
        const QString text = ClipboardText(source.Matches);
        QGuiApplication::clipboard()->setText(text);
    });
}

void EnableMenuItems(bool hasEntries)
{
    const MainMenuBar &bar = MainMenuBar::Instance();
    for (const char *name : {"FileExportMatchListTo", "ExportMatchListToText", "ExportMatchListToExcel",
                             "ExportMatchListToFMPXML", "ExportMatchListToClipboard"})
        if (QAction *entry = bar.Lookup(QLatin1String(name)))
            entry->setEnabled(hasEntries);
}

void WriteText(const MatchListView &matches, const QString &file)
{
    AtomicFileWriter out(file);
    const qsizetype count = matches.Count();
    for (qsizetype i = 0; i < count; ++i) {
        // A line break inside a match is the field's CR; the file holds it as the platform's.
        QByteArray line = matches.SubExpressionCount(i) > 0
                              ? M_TextUtils::ToPlatformLineBreaks(matches.SubExpressionString(i, 0)).toUtf8()
                              : QByteArray();
        line += '\n'; // the platform's line end
        out.Write(line);
    }
    out.Commit();
}

QString ClipboardText(const MatchListView &matches)
{
    QStringList lines;
    const qsizetype count = matches.Count();
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        if (matches.SubExpressionCount(i) <= 0) {
            lines.append(QString());
            continue;
        }
        QString line = matches.SubExpressionString(i, 0);
        line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        line.replace(QLatin1Char('\r'), QLatin1String("\\r"));
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

std::shared_ptr<Obj_FileMakerProXMLWriter> BuildFileMakerWriter(const MatchListView &matches,
                                                                const QStringList &groupNames,
                                                                const std::function<bool()> &isReplaceMode)
{
    auto writer = Obj_FileMakerProXMLWriter::Create();
    writer->AppendField(QStringLiteral("Match"), FieldType::Text, true);
    const auto matchField = writer->Field(0);

    const qsizetype count = matches.Count();
    std::vector<std::shared_ptr<Obj_FileMakerProXMLRecord>> records;
    records.reserve(size_t(count));
    int highest = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const auto record = writer->NewRecord();
        records.push_back(record);
        const int n = matches.SubExpressionCount(i);
        if (n <= 0)
            continue;
        record->FieldValue(matchField, matches.SubExpressionString(i, 0));
        for (int j = 1; j < n; ++j) {
            // Schema position j is group j: the group fields are appended in order, behind "Match".
            if (j > highest) {
                writer->AppendField(GroupFieldName(groupNames, j), FieldType::Text, true);
                highest = j;
            }
            record->FieldValue(qint64(j), matches.SubExpressionString(i, j));
        }
    }

    if (isReplaceMode && isReplaceMode()) {
        const auto replacement =
            std::make_shared<Obj_FileMakerProXMLField>(QStringLiteral("Replacement"), FieldType::Text, true);
        writer->AppendField(replacement);
        // Every entry, a whole match without groups and one without a match too.
        for (qsizetype j = 0; j < count; ++j)
            records[size_t(j)]->FieldValue(replacement, matches.ReplacementString(j));
    }
    return writer;
}

QString GroupFieldName(const QStringList &groupNames, int group)
{
    const QString entry = group >= 0 && group < groupNames.size() ? groupNames.at(group) : QString();
    const QString kept =
        M_TextUtils::KeepOnlyChars(entry, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789"));
    if (kept.trimmed().isEmpty())
        return QStringLiteral("Group") + QStringLiteral("%1").arg(group, 2, 10, QLatin1Char('0'));
    return kept;
}

} // namespace M_MatchListExport
