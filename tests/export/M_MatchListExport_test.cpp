/*
 * Runs the match list exports (text, Excel, FMPXML and clipboard) against a fake window and
 * compares the files, clipboard, messages and menu state they leave behind. A test fills a
 * FakeWindow, sets the path that Seams gives back as the save dialog's answer, passes the window's
 * Source to an export and then inspects the results. The exports return true on cancel, refusal
 * and failure too, so the outcome is read from the recorded messages, the remembered export name
 * and the folder. The Seams responders are global and must be in place before an export runs. The
 * last two tests use the real search engine and the main menu bar instead.
 */
#include "core/FileFixtures.h"
#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"
#include "export/ExportFixtures.h"
#include "export/FT_Export.h"
#include "export/M_MatchListExport.h"
#include "export/Obj_FileMakerProXMLWriter.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace ExportFixtures;
using FileFixtures::FullFolder;
using FileFixtures::readFile;
using FileFixtures::writeFile;

namespace
{

// Lies outside the 16-bit range: two QChars in a QString and four bytes in UTF-8, so code that
// handles text one QChar at a time would split it.
const QString kEmoji = QString::fromUcs4(U"\U0001F600");
// The box text for a failed export is this general sentence; the system's reason is looked for in
// the informative text, which Seams records as explanations.
const QString kUnknownError = QStringLiteral("An unknown error has occurred.");

using ExportFunction = bool (*)(const M_MatchListExport::Source &);

// What the three file exports have in common, so one loop can check them all. The clipboard export
// is not in the table, having neither a file type nor a save dialog.
struct FileExport {
    const char *name;
    ExportFunction run;
    const FT_Export::FileType &type;
};
// The order matters: the test of the shared name pairs entry i with the i-th chosen file name and
// entry k with column k of its table of proposals.
const FileExport kFileExports[] = {
    {"text", M_MatchListExport::ExportToText, FT_Export::TextTxt()},
    {"excel", M_MatchListExport::ExportToExcel, FT_Export::ExcelXlsx()},
    {"fmpxml", M_MatchListExport::ExportToFMPXML, FT_Export::FmpXmlType()},
};

// Every entry of a folder with a digest of its content, sorted, so a test sees leftovers as well as
// changes.
QStringList folderState(const QString &folder)
{
    // Hidden and system entries are listed as well, so a temporary file whose name starts with a
    // dot shows up too. Twelve hex digits of the hash are enough to notice a change and keep
    // failure output readable.
    QStringList state;
    for (const QFileInfo &entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        state << entry.fileName() + "=" +
                     QCryptographicHash::hash(readFile(entry.filePath()), QCryptographicHash::Sha1)
                         .toHex()
                         .left(12);
    // Makes two snapshots comparable as plain lists, whatever order the folder listing had.
    state.sort();
    return state;
}

} // namespace

// Only substring 0 reaches the text file. Each case runs in search and in replace mode with the
// same expected bytes, and the first record gets a replacement text that must not appear.
TEST(M_MatchListExport, TextExportWritesOneLinePerEntryWithLineFeeds)
{
    QTemporaryDir folder;
    struct Case {
        const char *name;
        std::function<void(FakeList &)> fill;
        QByteArray expected;
    };
    // In the line break case "1\r2\r" becomes "1\n2\n" and the entry's own line end adds another
    // "\n"; "\r3\n4" then gives "\n3\n4\n". A CR directly followed by LF is kept as a pair, so
    // "1\r\n2" stays as it is.
    const Case cases[] = {
        {"a, empty, c", [](FakeList &l) { l.add({"a"}).add({""}).add({"c"}); }, "a\n\nc\n"},
        {"empty list", [](FakeList &) {}, ""},
        {"absent entry and no-match record keep their lines",
         [](FakeList &l) {
             // Four entries give four lines: "x", one empty line for the null pointer, one for the
             // record without substrings, and "y" without its group "g". Skipping the empty ones
             // would shift later lines away from their entries.
             l.add({"x"}).absent().add({}).add({"y", "g"});
         },
         "x\n\n\ny\n"},
        {"CR LF pairs, tabs and backslashes unchanged",
         [](FakeList &l) { l.add({"1\r\n2"}).add({"a\\nb\t"}); }, "1\r\n2\na\\nb\t\n"},
        {"the field's line break (CR) is the platform's",
         [](FakeList &l) { l.add({"1\r2\r"}).add({"\r3\n4"}); }, "1\n2\n\n\n3\n4\n"},
        {"UTF-8 without mark", [](FakeList &l) { l.add({kEmoji + QStringLiteral("\u00e9")}); },
         "\xF0\x9F\x98\x80\xC3\xA9\n"},
    };
    for (const Case &c : cases) {
        for (const bool replace : {false, true}) {
            FakeWindow window;
            c.fill(window.list);
            window.replaceMode = replace;
            if (!window.list.records.empty() && window.list.records.front())
                window.list.records.front()->replacement = "REPLACED";
            // Its constructor installs the dialog responders and its destructor clears them, so
            // each run starts with empty records and no two Seams may overlap.
            Seams seams;
            // The name depends on the mode alone, so from the second case on the export overwrites
            // the file of the case before. Old bytes left behind would show, above all for the
            // empty list, which must leave an empty file.
            seams.answer = folder.filePath(QStringLiteral("out %1.txt").arg(replace));
            EXPECT_TRUE(M_MatchListExport::ExportToText(window.source())) << c.name;
            EXPECT_EQ(readFile(seams.answer), c.expected) << c.name << " replace " << replace;
            EXPECT_TRUE(seams.messages.isEmpty()) << c.name;
        }
    }
}

// The remembered name is changed through the Source: window.source() builds a new one for each
// call, yet window.exportName holds the new name afterwards.
TEST(M_MatchListExport, SaveDialogOffersTheTypeAndTheRememberedNameSharedByTheFileExports)
{
    QTemporaryDir folder;
    FakeWindow window, other;
    window.list.add({"a"});
    other.list.add({"b"});
    Seams seams;

    // A new window proposes "Match List Export" with the export's extension and filter.
    for (const FileExport &e : kFileExports) {
        // An empty answer cancels the dialog. The export still returns true, and the request it
        // made is recorded before the answer is given.
        seams.answer.clear();
        EXPECT_TRUE(e.run(window.source()));
        ASSERT_FALSE(seams.requests.isEmpty());
        const auto &request = seams.requests.last();
        EXPECT_EQ(request.kind, DialogSeams::FileDialogRequest::Save) << e.name;
        // The request's directory field carries a whole path, folder and proposed file name
        // together, so the name is cut out with QFileInfo.
        EXPECT_EQ(QFileInfo(request.directory).fileName(), "Match List Export" + e.type.Extension) << e.name;
        EXPECT_EQ(request.filter, e.type.Name + " (*" + e.type.Extension + ")") << e.name;
    }
    EXPECT_EQ(FT_Export::TextTxt().Filter(), "TEXT (.txt) (*.txt)");
    EXPECT_EQ(window.exportName, "Match List Export") << "Cancel keeps the name";
    EXPECT_TRUE(seams.messages.isEmpty());

    // The name chosen in one export is proposed by the next export of any kind of that window.
    const QString chosen[] = {"Results.txt", "Matches \U0001F600.xlsx", "Final.xml"};
    // Row i holds the proposals after export i has saved chosen[i], column k the one made by
    // export k. Only the base name is carried over: after "Results.txt" the Excel export proposes
    // "Results.xlsx".
    const char *proposedAfter[][3] = {
        {"Results.txt", "Results.xlsx", "Results.xml"},
        {"Matches \U0001F600.txt", "Matches \U0001F600.xlsx", "Matches \U0001F600.xml"},
        {"Final.txt", "Final.xlsx", "Final.xml"},
    };
    for (int i = 0; i < 3; ++i) {
        seams.answer = folder.filePath(chosen[i]);
        ASSERT_TRUE(kFileExports[i].run(window.source()));
        EXPECT_TRUE(QFileInfo(seams.answer).isFile()) << chosen[i].toStdString();
        // These runs are all cancelled, so they show the proposal without changing the name or
        // folder remembered from the save above.
        for (int k = 0; k < 3; ++k) {
            seams.answer.clear();
            kFileExports[k].run(window.source());
            EXPECT_EQ(QFileInfo(seams.requests.last().directory).fileName(),
                      QString::fromUtf8(proposedAfter[i][k]))
                << "after " << chosen[i].toStdString() << ", export " << kFileExports[k].name;
        }
        // The last request came from the third, cancelled export, so the folder is remembered
        // along with the name and across the kinds of export.
        EXPECT_EQ(QFileInfo(seams.requests.last().directory).absolutePath(), folder.path())
            << "folder of the last export";
    }
    // Each window keeps its own name.
    seams.answer.clear();
    M_MatchListExport::ExportToText(other.source());
    EXPECT_EQ(QFileInfo(seams.requests.last().directory).fileName(), "Match List Export.txt");
    EXPECT_TRUE(seams.messages.isEmpty()) << seams.messages.join("|").toStdString();
}

// For the text export the answers are "Results text", "Kept text.txt" and "Other text.dat"; only
// the first may be altered, becoming "Results text.txt".
TEST(M_MatchListExport, ANameTypedWithoutItsExtensionGetsTheExportsExtension)
{
    QTemporaryDir folder;
    FakeWindow window;
    window.list.add({"a"});
    Seams seams;
    for (const FileExport &e : kFileExports) {
        // The dialog is asked to add it; a name that comes back without one gets it all the same.
        seams.answer = folder.filePath(QStringLiteral("Results ") + e.name);
        ASSERT_TRUE(e.run(window.source()));
        // The type's extension includes the dot (".txt") while the dialog's default suffix has
        // none, hence mid(1).
        EXPECT_EQ(seams.requests.last().defaultSuffix, e.type.Extension.mid(1)) << e.name;
        EXPECT_TRUE(QFileInfo(seams.answer + e.type.Extension).isFile()) << e.name;
        EXPECT_FALSE(QFileInfo::exists(seams.answer)) << e.name;
        // The name is remembered without an extension, which lets the next export append its own.
        EXPECT_EQ(window.exportName, QStringLiteral("Results ") + e.name);

        // An extension the user typed is kept, whichever it is.
        for (const QString &typed : {QStringLiteral("Kept ") + e.name + e.type.Extension,
                                     QStringLiteral("Other ") + e.name + ".dat"}) {
            seams.answer = folder.filePath(typed);
            ASSERT_TRUE(e.run(window.source()));
            EXPECT_TRUE(QFileInfo(seams.answer).isFile()) << typed.toStdString();
        }
    }
    // Three exports times three files each; a tenth entry would be a leftover or a file written
    // under both names.
    EXPECT_EQ(folderState(folder.path()).size(), 9) << folderState(folder.path()).join("|").toStdString();
    EXPECT_TRUE(seams.messages.isEmpty()) << seams.messages.join("|").toStdString();
}

// The filter "TEXT (.txt) (*.txt)" has two bracketed parts. Qt must take only the last one as the
// pattern and leave "(.txt)" in the visible name.
TEST(M_MatchListExport, QtReadsTheTextFilterAsTheNameTextDotTxt)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("a.txt"), "a");
    writeFile(folder.filePath("b.xlsx"), "b");
    QFileDialog dialog(nullptr, QString(), folder.path(), FT_Export::TextTxt().Filter());
    // The combo box looked up below exists only in Qt's own widget dialog; with a native dialog
    // findChild would return null.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    auto *types = dialog.findChild<QComboBox *>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 1);
    // With details hidden Qt shows only what it reads as the name.
    EXPECT_EQ(types->itemText(0), "TEXT (.txt)");
}

TEST(M_MatchListExport, ExistingFileIsReplacedAndFoldersAreRefused)
{
    QTemporaryDir folder;
    for (const FileExport &e : kFileExports) {
        FakeWindow window;
        window.list.add({"new"});
        Seams seams;

        // A folder at the chosen place: refused, nothing changed.
        const QString sub = folder.filePath(QStringLiteral("folder%1").arg(e.type.Extension));
        ASSERT_TRUE(QDir().mkpath(sub));
        writeFile(sub + "/inside", "kept");
        seams.answer = sub;
        EXPECT_TRUE(e.run(window.source()));
        // Comparing the whole list also proves that exactly one message appeared and that no write
        // error followed the refusal.
        EXPECT_EQ(seams.messages, QStringList{"Can't replace a folder with a file."}) << e.name;
        EXPECT_EQ(seams.buttons, QStringList{"OK"});
        // The refusal comes before the name is remembered, unlike a failure to write, after which
        // the new name stays.
        EXPECT_EQ(window.exportName, "Match List Export") << e.name;
        EXPECT_EQ(readFile(sub + "/inside"), "kept");

        // An old file: replaced by the new one, nothing else left in the folder.
        seams.messages.clear();
        const QString file = folder.filePath(QStringLiteral("old%1").arg(e.type.Extension));
        writeFile(file, "old content");
        seams.answer = file;
        EXPECT_TRUE(e.run(window.source()));
        EXPECT_TRUE(seams.messages.isEmpty()) << e.name;
        EXPECT_NE(readFile(file), "old content") << e.name;
        // A file that was merely emptied would also differ from the old content. The smallest
        // result here is the text export's "new" plus line feed, 4 bytes.
        EXPECT_GT(readFile(file).size(), 2) << e.name;
        EXPECT_EQ(window.exportName, "old") << e.name;
    }
    // Subfolders are not counted, so the three files are the replaced "old" file of each export.
    // Hidden files are included to catch temporary ones.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << "no temporary files left";
}

namespace
{
// The window's list, noting the cursor the application shows each time an export reads it.
class CursorWatchingView : public MatchListView
{
public:
    // Keeps a reference, not a copy, so the wrapped view must outlive this object.
    explicit CursorWatchingView(const MatchListView &list) : mList(list) {}
    // Mutable because the reading methods that append to it are const in the interface.
    mutable QList<int> shapes; // -1: no override cursor

    // The comma operator notes the cursor first and then returns the count. Shapes gains one item
    // per call of this method or SubExpressionString; the other two methods forward without
    // noting.
    qsizetype Count() const override { return note(), mList.Count(); }
    int SubExpressionCount(qsizetype entry) const override { return mList.SubExpressionCount(entry); }
    QString SubExpressionString(qsizetype entry, int index) const override
    {
        return note(), mList.SubExpressionString(entry, index);
    }
    QString ReplacementString(qsizetype entry) const override { return mList.ReplacementString(entry); }

private:
    void note() const
    {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        shapes << (cursor ? int(cursor->shape()) : -1);
    }
    const MatchListView &mList;
};
} // namespace

// Reads of the list serve as probes: whatever cursor is set during a read is the one a user would
// see while the export works.
TEST(M_MatchListExport, TheBusyCursorShowsWhileAnExportWritesAndNotOverItsMessages)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("plain"), "plain");
    struct Export {
        const char *name;
        ExportFunction run;
        QString extension; // empty for the clipboard
    };
    QList<Export> exports;
    for (const FileExport &e : kFileExports)
        exports.append({e.name, e.run, e.type.Extension});
    exports.append({"clipboard", M_MatchListExport::ExportToClipboard, QString()});
    for (const Export &e : exports) {
        FakeWindow window;
        window.list.add({"a" + kEmoji, "b"}, "r").add({"c"});
        CursorWatchingView view(window.list.view);
        // Built by hand because window.source() would hand over the plain view and no cursor would
        // be noted. The lambdas and the name refer to the window, which lives until the end of the
        // iteration.
        const M_MatchListExport::Source source{view, [&] { return window.groupNames; },
                                               [&] { return window.replaceMode; }, window.exportName,
                                               nullptr};
        Seams seams;
        seams.answer = folder.filePath(QStringLiteral("out") + e.extension);
        EXPECT_TRUE(e.run(source)) << e.name;
        EXPECT_TRUE(seams.messages.isEmpty()) << e.name;
        // Without this check an export that never read the list would pass the next comparison
        // with two empty lists.
        ASSERT_FALSE(view.shapes.isEmpty()) << e.name;
        // The expected list is as long as the recorded one, so a single read under another cursor,
        // or under none (-1), fails the test.
        EXPECT_EQ(view.shapes, QList<int>(view.shapes.size(), int(Qt::WaitCursor))) << e.name;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << e.name << ": put back";

        if (e.extension.isEmpty())
            continue;
        // A file that cannot be created (its parent is a plain file): the message without it.
        QList<const QCursor *> atMessage;
        // Takes the place of the responder Seams installed, so from here on seams.messages no
        // longer grows and the cursor is caught at the moment the box is answered.
        DialogSeams::SetMessageBoxResponder([&](QMessageBox &box) -> QAbstractButton * {
            atMessage << QGuiApplication::overrideCursor();
            return box.buttons().value(0);
        });
        seams.answer = folder.filePath("plain/out" + e.extension);
        EXPECT_TRUE(e.run(source)) << e.name;
        // One null pointer means one message, shown with no override cursor: the busy cursor has
        // to be removed before the box opens, not after it closes.
        EXPECT_EQ(atMessage, QList<const QCursor *>{nullptr}) << e.name;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << e.name;
    }
}

TEST(M_MatchListExport, FileThatCannotBeCreatedShowsTheErrorAndReturnsTrue)
{
    // The chosen file's parent is a plain file, so nothing can be created there (also for root).
    QTemporaryDir folder;
    writeFile(folder.filePath("plain"), "plain");
    for (const FileExport &e : kFileExports) {
        FakeWindow window;
        window.list.add({"a"});
        Seams seams;
        seams.answer = folder.filePath("plain/Results" + e.type.Extension);
        EXPECT_TRUE(e.run(window.source())) << e.name;
        EXPECT_EQ(seams.messages, QStringList{kUnknownError}) << e.name;
        EXPECT_EQ(seams.buttons, QStringList{"OK"});
        ASSERT_EQ(seams.explanations.size(), 1);
        // Using a regular file as a folder in a path fails with ENOTDIR, and the system's text for
        // that error must reach the user in the explanation.
        EXPECT_TRUE(seams.explanations.first().contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))))
            << e.name << ": " << seams.explanations.first().toStdString();
        EXPECT_EQ(window.exportName, "Results") << "the name is remembered before writing";
    }
    EXPECT_EQ(readFile(folder.filePath("plain")), "plain");
}

TEST(M_MatchListExport, ReadOnlyFolderKeepsTheOldFileAndShowsTheMessages)
{
    // chmod does not stop root: the folder is made immutable instead.
    QTemporaryDir folder;
    // The old files go in and the snapshot is taken before the folder is locked, since nothing can
    // be created there afterwards.
    const QString locked = folder.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    for (const FileExport &e : kFileExports)
        writeFile(locked + "/old" + e.type.Extension, "old");
    const QStringList before = folderState(locked);
    FileFixtures::Immutable immutable(locked);
    if (!immutable.active())
        GTEST_SKIP() << "the file system or this user cannot set the immutable flag";

    // The two answers fail at different stages: replacing "old" is refused before the name is
    // remembered, while "new" passes that check and fails only when the file is created.
    for (const FileExport &e : kFileExports) {
        FakeWindow window;
        window.list.add({"new"});
        Seams seams;
        // The old file cannot be replaced: the flow's refusal, the name unchanged.
        seams.answer = locked + "/old" + e.type.Extension;
        EXPECT_TRUE(e.run(window.source()));
        EXPECT_EQ(seams.messages, QStringList{"Can't delete the existing file."}) << e.name;
        EXPECT_EQ(window.exportName, "Match List Export") << e.name;
        // A new file cannot be created: the error message, the name remembered.
        seams.messages.clear();
        seams.answer = locked + "/new" + e.type.Extension;
        EXPECT_TRUE(e.run(window.source()));
        EXPECT_EQ(seams.messages, QStringList{kUnknownError}) << e.name;
        EXPECT_EQ(window.exportName, "new") << e.name;
    }
    EXPECT_EQ(folderState(locked), before);
}

// The old file has to survive a failure in the middle of writing, so new content may not go into
// it directly before the export is complete.
TEST(M_MatchListExport, WriteErrorMidwayKeepsTheOldFileIntact)
{
    // Files of this process may not grow beyond 64 KiB: each export fails after it began writing.
    QTemporaryDir folder;
    for (const FileExport &e : kFileExports) {
        FakeWindow window;
        // The text export alone writes 40 matches of 4000 characters plus a line feed, 160,040
        // bytes against a limit of 65,536. Each match has its own seed; equal texts would let the
        // packed Excel file shrink below the limit.
        for (int i = 0; i < 40; ++i)
            window.list.add({noise(4000, unsigned(i + 1)), noise(100)}, noise(100));
        window.replaceMode = true;
        const QString file = folder.filePath("old" + e.type.Extension);
        writeFile(file, "old content");
        const QStringList before = folderState(folder.path());
        Seams seams;
        seams.answer = file;
        {
            // The block ends the limit's lifetime before the folder is compared and the second run
            // starts.
            FileSizeLimit limit(64 * 1024);
            EXPECT_TRUE(e.run(window.source())) << e.name;
        }
        EXPECT_EQ(seams.messages, QStringList{kUnknownError}) << e.name;
        EXPECT_EQ(folderState(folder.path()), before)
            << e.name << ": old file intact, no temporary file left";

        // Without the limit the same export succeeds.
        seams.messages.clear();
        EXPECT_TRUE(e.run(window.source()));
        EXPECT_TRUE(seams.messages.isEmpty()) << e.name;
        // Shows that the content really exceeds the limit, so the failure above came from the
        // limit and not from the data.
        EXPECT_GT(QFileInfo(file).size(), 64 * 1024) << e.name;
    }
}

// With length 1 the text export has 300 times 2 bytes, 600 in all, so the error may appear only
// when the buffer is flushed at the end. With length 4000 it has 1,200,300 bytes and fails
// earlier. Both must be reported alike.
TEST(M_MatchListExport, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    // A short export waits in a buffer for the final flush; the larger one fails while writing.
    for (const int length : {1, 4000}) {
        for (const FileExport &e : kFileExports) {
            FakeWindow window;
            for (int i = 0; i < 300; ++i)
                window.list.add({noise(length, unsigned(i + 1))});
            FullFolder folder;
            const QString file = folder.filePath("old" + e.type.Extension);
            writeFile(file, "old content");
            // The old file is written before the space is used up; afterwards there would be no
            // room for it.
            folder.Fill();
            Seams seams;
            seams.answer = file;
            EXPECT_TRUE(e.run(window.source())) << e.name;
            EXPECT_EQ(seams.messages, QStringList{kUnknownError}) << e.name << " " << length;
            ASSERT_EQ(seams.explanations.size(), 1) << e.name;
            EXPECT_TRUE(seams.explanations.first().contains(folder.reason()))
                << e.name << " " << length << ": " << seams.explanations.first().toStdString();
            EXPECT_EQ(readFile(file), "old content") << e.name << " " << length;
            // Besides keeping the old content, the export has to remove whatever partial file it
            // began.
            EXPECT_EQ(folder.entries(), QStringList{"old" + e.type.Extension}) << e.name << " " << length;
        }
    }
}

// Line breaks inside a match are written as visible \r and \n, so each clipboard line stands for
// one entry. Unlike the text file, there is no line feed after the last one.
TEST(M_MatchListExport, ClipboardHoldsEscapedWholeMatchesJoinedByLineFeeds)
{
    struct Case {
        const char *name;
        std::function<void(FakeList &)> fill;
        QString expected;
    };
    // Four records with breaks give four lines, the first reading 1\r\n2 with backslashes. A
    // backslash itself is not escaped, so a match holding a typed backslash and n looks the same
    // as one holding a line feed; the text cannot be turned back without doubt.
    const Case cases[] = {
        {"a, empty, c", [](FakeList &l) { l.add({"a"}).add({""}).add({"c"}); }, "a\n\nc"},
        {"single match, no line end after it",
         [](FakeList &l) {
             l.add({"only", "g"});
         },
         "only"},
        {"empty list", [](FakeList &) {}, ""},
        {"CR LF, lone LF, lone CR, LF CR",
         [](FakeList &l) { l.add({"1\r\n2"}).add({"3\n4"}).add({"5\r6"}).add({"7\n\r8"}); },
         "1\\r\\n2\n3\\n4\n5\\r6\n7\\n\\r8"},
        {"backslash n unchanged, tab kept", [](FakeList &l) { l.add({"a\\nb\t" + kEmoji}); },
         "a\\nb\t" + kEmoji},
        {"absent and no-match entries keep their lines", [](FakeList &l) { l.absent().add({}).add({"z"}); },
         "\n\nz"},
    };
    for (const Case &c : cases) {
        for (const bool replace : {false, true}) {
            FakeWindow window;
            c.fill(window.list);
            window.replaceMode = replace;
            Seams seams;
            // A known text shows that the empty list too replaces the clipboard, with empty text,
            // rather than leaving it alone.
            QGuiApplication::clipboard()->setText("before");
            EXPECT_TRUE(M_MatchListExport::ExportToClipboard(window.source()));
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.expected) << c.name;
            EXPECT_TRUE(seams.requests.isEmpty()) << "no save dialog";
            EXPECT_TRUE(seams.messages.isEmpty());
            EXPECT_EQ(window.exportName, "Match List Export");
        }
    }
}

TEST(M_MatchListExport, FailingClipboardExportLeavesTheClipboardAndReports)
{
    // A view that fails on its second entry, as a broken record would.
    struct Failing : MatchListView {
        qsizetype Count() const override { return 2; }
        int SubExpressionCount(qsizetype) const override { return 1; }
        QString SubExpressionString(qsizetype entry, int) const override
        {
            // The first entry succeeds, so the failure comes when part of the text is already
            // built. The clipboard may therefore be set only once the whole text is ready.
            if (entry == 1)
                throw OutOfBoundsException("broken record");
            return "a";
        }
        QString ReplacementString(qsizetype) const override { return {}; }
    } failing;
    QString name = M_MatchListExport::InitialExportFileName();
    Seams seams;
    QGuiApplication::clipboard()->setText("before");
    // Group names and mode are left empty; the clipboard text is the same in both modes and holds
    // no groups. The exception must end in a message, not reach the caller.
    EXPECT_TRUE(M_MatchListExport::ExportToClipboard({failing, {}, {}, name}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(seams.messages, QStringList{kUnknownError});
}

// Quotes and underscores are dropped from a group name. If nothing but blanks remains, or the list
// has no such index, the field is called "Group" with the number in at least two digits.
TEST(M_MatchListExport, FileMakerFieldNamesComeFromTheGroupNames)
{
    const QStringList names{"", "'first_name'", "def 'x'", "", "'_'", "'year'", "' '"};
    struct Case {
        int group;
        QString expected;
    };
    // "def 'x'" gives "def x", so text outside the quotes counts too. "'_'" becomes empty and "'
    // '" blank, hence Group04 and Group06. The list ends at index 6, so 7 and 12 fall back as
    // well.
    const Case cases[] = {
        {1, "firstname"}, {2, "def x"},   {3, "Group03"}, {4, "Group04"},
        {5, "year"},      {6, "Group06"}, {7, "Group07"}, {12, "Group12"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(M_MatchListExport::GroupFieldName(names, c.group), c.expected) << c.group;
    EXPECT_EQ(M_MatchListExport::GroupFieldName({"", "' a b '"}, 1), " a b ") << "blanks at the ends stay";
    // A group called "Match" thus gets the same field name as the whole match, and code reading
    // the file has to tell the two apart by position.
    EXPECT_EQ(M_MatchListExport::GroupFieldName({"", "'Match'"}, 1), "Match") << "names are not made unique";
}

TEST(M_MatchListExport, FileMakerExportHasAFieldPerGroupAndTheReplacementForEveryEntry)
{
    QTemporaryDir folder;
    FakeWindow window;
    window.groupNames = {"", "", "'first_name'"};
    // The widest entry sets the number of fields: "m3" has three groups, so there are Match, three
    // group fields and Replacement. The names list stops at group 2, and group 3 gets its numbered
    // name.
    window.replaceMode = true;
    // Ragged groups, an entry without groups, one holding no match, an absent one.
    window.list.add({"m1", "g1"}, "r1")
        .add({"m2"}, "r2")
        .add({"m3", "a", "b", "c\x01"}, "r3")
        .add({}, "r4")
        .absent()
        .add({"1\r\n2 <&\"> " + kEmoji}, "r6");
    Seams seams;
    seams.answer = folder.filePath("Export.xml");
    ASSERT_TRUE(M_MatchListExport::ExportToFMPXML(window.source()));
    ASSERT_TRUE(seams.messages.isEmpty()) << seams.messages.join("|").toStdString();

    const DocPtr doc = parseXml(readFile(seams.answer));
    ASSERT_TRUE(doc) << "well-formed, control characters included";
    EXPECT_EQ(xpath(doc.get(), "//f:FIELD/@NAME"),
              QStringList({"Match", "Group01", "firstname", "Group03", "Replacement"}));
    EXPECT_EQ(xpath(doc.get(), "//f:FIELD/@TYPE"), QStringList(5, "TEXT"));
    EXPECT_EQ(xpath(doc.get(), "//f:FIELD/@EMPTYOK"), QStringList(5, "YES"));
    // The count includes the record without a match and the absent entry, which have rows of their
    // own.
    EXPECT_EQ(xpath(doc.get(), "/f:FMPXMLRESULT/f:RESULTSET/@FOUND"), QStringList{"6"});
    EXPECT_EQ(xpath(doc.get(), "//f:ROW").size(), 6);
    // Short entries are padded with empty cells so that Replacement stays in the last column.
    // Character 1 is not allowed in XML and comes back as U+FFFD. A parser turns a literal CR LF
    // into LF, so the CR in the last row survives only if written as a character reference.
    const QStringList rows[] = {
        {"m1", "g1", "", "", "r1"},
        {"m2", "", "", "", "r2"},
        {"m3", "a", "b", QStringLiteral("c\uFFFD"), "r3"},
        {"", "", "", "", "r4"},
        {"", "", "", "", ""},
        {"1\r\n2 <&\"> " + kEmoji, "", "", "", "r6"},
    };
    for (int r = 0; r < 6; ++r) {
        // XPath positions start at 1, hence r + 1. The step "/.." goes from each DATA to its COL,
        // and a node set holds no duplicates, so five results mean five separate COL elements.
        const QByteArray path = QByteArray("//f:ROW[") + QByteArray::number(r + 1) + "]/f:COL/f:DATA";
        EXPECT_EQ(xpath(doc.get(), path.constData()), rows[r]) << "row " << r;
        EXPECT_EQ(xpath(doc.get(), (path + "/..").constData()).size(), 5) << "one COL per field";
    }

    // In search mode there is no Replacement field.
    window.replaceMode = false;
    // The answer is unchanged, so this run replaces the first file, and the mode is asked for
    // again on each export.
    ASSERT_TRUE(M_MatchListExport::ExportToFMPXML(window.source()));
    const DocPtr search = parseXml(readFile(seams.answer));
    ASSERT_TRUE(search);
    EXPECT_EQ(xpath(search.get(), "//f:FIELD/@NAME"),
              QStringList({"Match", "Group01", "firstname", "Group03"}));
}

TEST(M_MatchListExport, ExportsRecordsOfTheRealEngine)
{
    // The window's own list type, filled by a real search.
    Thd_Matcher matcher;
    matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    // The source gives the matches "a1", "b" and "c", of which only the first has a digit. The
    // emoji in front takes two QChars, so a wrong conversion of positions would shift the matched
    // texts.
    matcher.SearchPattern = QStringLiteral("(\\w)(?<digit>\\d)?");
    matcher.SourceText = kEmoji + QStringLiteral("a1 b\r\nc");
    matcher.DoReplace = true;
    matcher.ReplacementPattern = QStringLiteral("<$1>");
    matcher.Event_Run();
    ASSERT_EQ(matcher.ErrorCode(), 0);
    const MatchListViewOf view(matcher.MatchList());
    ASSERT_EQ(view.Count(), 3);

    EXPECT_EQ(M_MatchListExport::ClipboardText(view), "a1\nb\nc");
    QTemporaryDir folder;
    M_MatchListExport::WriteText(view, folder.filePath("m.txt"));
    EXPECT_EQ(readFile(folder.filePath("m.txt")), "a1\nb\nc\n");

    // The last argument is a function giving the mode; true adds the Replacement field. Building
    // the writer directly checks the XML without a dialog or a file.
    const auto writer =
        M_MatchListExport::BuildFileMakerWriter(view, {"", "", "'digit'"}, [] { return true; });
    const DocPtr doc = parseXml(writer->GenerateXMLString().toUtf8());
    ASSERT_TRUE(doc);
    EXPECT_EQ(xpath(doc.get(), "//f:FIELD/@NAME"), QStringList({"Match", "Group01", "digit", "Replacement"}));
    EXPECT_EQ(xpath(doc.get(), "//f:ROW[1]/f:COL/f:DATA"), QStringList({"a1", "a", "1", "<a>"}));
    // The digit group took no part in this match, yet its cell is there and empty, which keeps
    // "<c>" under Replacement.
    EXPECT_EQ(xpath(doc.get(), "//f:ROW[3]/f:COL/f:DATA"), QStringList({"c", "c", "", "<c>"}));
}

TEST(M_MatchListExport, MenuIsEnabledExactlyWhenTheListHasEntries)
{
    MainMenuBar &bar = ensureMainMenuBar();
    const QStringList names{"FileExportMatchListTo", "ExportMatchListToText", "ExportMatchListToExcel",
                            "ExportMatchListToFMPXML", "ExportMatchListToClipboard"};
    // As a window wires it: its enabler runs after the automatic enabling.
    QWidget window;
    FakeList list;
    // The enabler counts the list anew on each call, so it follows changes made after it was
    // registered.
    MenuDispatch::AddEnabler(&window, [&] { M_MatchListExport::EnableMenuItems(list.view.Count() > 0); });
    showFocused(window);
    // Going from empty to filled and back checks that the items are switched off again as well as
    // on.
    for (const bool filled : {false, true, false}) {
        list.records.clear();
        if (filled)
            list.add({"a"});
        MenuDispatch::EnableMenuItems();
        for (const QString &name : names) {
            ASSERT_NE(bar.Lookup(name), nullptr) << name.toStdString();
            EXPECT_EQ(bar.Lookup(name)->isEnabled(), filled) << name.toStdString();
        }
    }
}
