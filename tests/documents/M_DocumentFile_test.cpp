#include "DocumentFixture.h"

#include "core/FileFixtures.h"
#include "core/M_AppFolders.h"
#include "documents/DocumentReader.h"
#include "documents/DocumentWindow.h"
#include "documents/DocumentWriter.h"
#include "documents/M_DocumentFile.h"
#include "documents/M_RegularFile.h"
#include "editors/EF_OwnerTextView.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "mainwindow/Btn_ModeElement.h"
#include "platform/MenuDispatch.h"
#include "platform/PositionMap.h"
#include "platform/WindowName.h"
#include "support/WidgetTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

class DocumentFileTest : public DocumentFixture
{
protected:
    // An entry of the options menu chosen by the user.
    static void choose(Wnd_Main *w, const QString &entry)
    {
        QAction item;
        item.setObjectName(entry);
        w->btnOptions_MenuAction(&item);
    }
    static QList<bool> optionChecks(Wnd_Main *w)
    {
        QList<bool> checks;
        for (int i = 0; i < 7; ++i)
            checks.append(w->OptionsMenu().OptionItem(i)->Checked);
        return checks;
    }
    static Wnd_Main *asMain(DocumentWindow *window) { return dynamic_cast<Wnd_Main *>(window); }
};

// A window with a document larger than any the program opens: filling a real window with
// hundreds of megabytes would take minutes. Only what saving uses does anything.
class OversizedWindow : public DocumentWindow
{
public:
    QWidget widget;
    QString file;
    bool dirty = true;
    PattwickDocument document;
    std::function<void()> gathering; // while the document is gathered for a save

    QWidget *DocumentWidget() override { return &widget; }
    QString DocumentFolderItem() const override { return file; }
    void SetDocumentFolderItem(const QString &f) override { file = f; }
    bool IsDirty() const override { return dirty; }
    void SetIsDirty(bool d) override { dirty = d; }
    void SetJustOpened(bool) override {}
    PattwickDocument ToDocument() const override
    {
        if (gathering)
            gathering();
        return document;
    }
    void FromDocument(const PattwickDocument &, bool) override {}
    QString OpenDocument(const QString &, bool) override { return QString(); }
    EF_Searchable *SourceField() const override { return nullptr; }
    void PutSourceText(const QString &) override {}
    QByteArray SourceFolderItemInfo() const override { return QByteArray(); }
    QString SourceFolderItem() const override { return QString(); }
    void SetSourceFolderItem(const QString &) override {}
};

} // namespace

TEST_F(DocumentFileTest, EverythingSurvivesASaveAndAnOpen)
{
    Wnd_Main *w = newWindow();
    const QString source = writeFile("source.txt", "text");
    w->fldSearch->SetText("(\\w+)" + kSmiley);
    w->fldReplace->SetText(QString()); // empty, and written all the same
    w->fldSource->SetText("line 1\r" + kSmiley + QString::fromUtf8("\xC3\xA9\r\tend"));
    for (const char *entry : {"mnuRegExOptions0", "mnuRegExOptions2", "mnuRegExOptions5"})
        choose(w, entry); // case sensitive on, greedy off, string end off
    choose(w, "mnuLineEndings3");
    w->btnMode(1)->Action();
    QTRY_VERIFY(w->DoReplace() && w->fldReplaced->isVisible());
    w->SetScreenClientFrame(QRect(130, 90, 760, 700));
    w->SetSourceFolderItem(source);
    const QString file = path("Round " + kSmiley + ".pattwick");
    ASSERT_EQ(w->Save(file), 0);
    EXPECT_FALSE(w->IsDirty());
    EXPECT_EQ(WindowName::Of(w), "Round " + kSmiley);
    EXPECT_EQ(w->DocumentFolderItem(), file);
    const QList<bool> checks = optionChecks(w);
    const QRect frame = w->ScreenClientFrame();
    w->close(); // saved: closes without a question

    Wnd_Main *opened = asMain(M_Documents::OpenDocument(file, false));
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(opened->fldSearch->Text(), "(\\w+)" + kSmiley);
    EXPECT_EQ(opened->fldReplace->Text(), QString());
    EXPECT_EQ(opened->fldSource->Text(), "line 1\r" + kSmiley + QString::fromUtf8("\xC3\xA9\r\tend"));
    EXPECT_EQ(optionChecks(opened), checks);
    EXPECT_TRUE(opened->MyRegExOptions().CaseSensitive);
    EXPECT_FALSE(opened->MyRegExOptions().Greedy);
    EXPECT_FALSE(opened->MyRegExOptions().StringEndIsLineEnd);
    EXPECT_EQ(opened->MyRegExOptions().LineEndType, 3);
    EXPECT_EQ(opened->LineEndTypePref(), 3);
    EXPECT_EQ(opened->ScreenClientFrame(), frame);
    EXPECT_EQ(opened->SourceFolderItem(), source);
    EXPECT_EQ(opened->DocumentFolderItem(), file);
    EXPECT_EQ(WindowName::Of(opened), "Round " + kSmiley);
    EXPECT_EQ(opened->fldSource->UndoCount(), 0); // the loaded texts cannot be undone
    // The replace layout comes with the mode switch; the window is unchanged once it has.
    QTRY_VERIFY(opened->DoReplace() && opened->fldReplaced->isVisible());
    QTRY_VERIFY(!opened->JustOpened());
    EXPECT_FALSE(opened->IsDirty());
    EXPECT_EQ(mainWindows().constFirst(), opened);
}

TEST_F(DocumentFileTest, SaveAsksForAFileWhileUntitledAndAddsTheExtension)
{
    Wnd_Main *w = newWindow();
    w->fldSearch->SetText("a");
    const QString untitled = WindowName::Of(w);
    ASSERT_TRUE(untitled.startsWith("Untitled Pattwick "));

    chosenFiles = {QString()}; // cancelled: nothing happens
    EXPECT_EQ(w->Save(), 2);
    EXPECT_TRUE(w->IsDirty());
    EXPECT_EQ(WindowName::Of(w), untitled);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].kind, DialogSeams::FileDialogRequest::Save);
    EXPECT_EQ(dialogs[0].caption, "Save this document as:");
    EXPECT_EQ(dialogs[0].directory, untitled + ".pattwick");
    EXPECT_EQ(dialogs[0].filter, "Pattwick Document (*.pattwick)");
    EXPECT_EQ(dialogs[0].defaultSuffix, "pattwick");

    chosenFiles = {path("Report")}; // typed without an extension
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileSave"));
    EXPECT_TRUE(QFileInfo::exists(path("Report.pattwick")));
    EXPECT_FALSE(QFileInfo::exists(path("Report")));
    EXPECT_EQ(w->DocumentFolderItem(), path("Report.pattwick"));
    EXPECT_EQ(WindowName::Of(w), "Report");
    EXPECT_FALSE(w->IsDirty());

    // A bound window saves in place, without a dialog.
    w->fldSearch->SetText("b");
    EXPECT_EQ(w->Save(), 0);
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_EQ(DocumentReader::Read(readFile(path("Report.pattwick"))).Document->Search, "b");

    // Save As suggests the file's own name; an extension the user typed is kept.
    chosenFiles = {path("Other.xml")};
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileSaveAs"));
    EXPECT_EQ(dialogs[2].directory, "Report.pattwick");
    EXPECT_EQ(w->DocumentFolderItem(), path("Other.xml"));
    EXPECT_EQ(WindowName::Of(w), "Other.xml");

    // Save To Templates starts in the templates folder.
    chosenFiles = {QString()};
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileSaveToTemplates"));
    EXPECT_EQ(dialogs[3].directory, QDir(M_AppFolders::TemplatesFolder()).filePath("Other.xml.pattwick"));
}

TEST_F(DocumentFileTest, AFileThatCannotBeWrittenKeepsItsContentAndIsNotBound)
{
    QTemporaryDir locked;
    const QString old = QDir(locked.path()).filePath("Old.pattwick");
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the old document");
    }
    // Nothing can be created in the folder; the file itself could still be written in place.
    FileFixtures::Immutable immutable(locked.path());
    if (!immutable.active())
        GTEST_SKIP() << "the file system has no immutable flag";

    Wnd_Main *w = newWindow();
    w->fldSearch->SetText("new");
    // The first choice fails and the dialog comes again: cancelled, the old file is whole.
    chosenFiles = {old, QString()};
    EXPECT_EQ(w->SaveAs(), 2);
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_EQ(readFile(old), "the old document");
    EXPECT_EQ(w->DocumentFolderItem(), QString());
    EXPECT_TRUE(w->IsDirty());
    ASSERT_EQ(boxes.size(), 1) << "why, before the dialog comes again";
    EXPECT_EQ(boxes[0].text, "Could not save the document.");
    EXPECT_TRUE(boxes[0].explanation.contains(QDir::toNativeSeparators(old)))
        << boxes[0].explanation.toStdString();

    // Another place the second time: bound to that one.
    chosenFiles = {old, path("Elsewhere.pattwick")};
    EXPECT_EQ(w->SaveAs(), 0);
    EXPECT_EQ(w->DocumentFolderItem(), path("Elsewhere.pattwick"));
    EXPECT_EQ(readFile(old), "the old document");
}

namespace
{
// A folder in which nothing can be created or replaced while it lives, also for root (whom the
// permissions do not stop): without write permission, else with the immutable flag.
class LockedFolder
{
public:
    explicit LockedFolder(const QString &path) : mPath(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::ExeOther);
        QFile probe(QDir(path).filePath(".probe"));
        if (!probe.open(QIODevice::WriteOnly)) {
            mReason = QString::fromLocal8Bit(std::strerror(EACCES));
            return;
        }
        probe.close();
        probe.remove();
        unlockPermissions();
        mImmutable = std::make_unique<FileFixtures::Immutable>(path);
        if (mImmutable->active())
            mReason = QString::fromLocal8Bit(std::strerror(EPERM));
    }
    ~LockedFolder()
    {
        mImmutable.reset();
        unlockPermissions();
    }
    // The system's reason a write there fails; empty when the folder could not be locked.
    QString reason() const { return mReason; }

private:
    void unlockPermissions()
    {
        QFile::setPermissions(mPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString mPath;
    QString mReason;
    std::unique_ptr<FileFixtures::Immutable> mImmutable;
};
} // namespace

TEST_F(DocumentFileTest, SavingIntoAReadOnlyFolderSaysWhyThenOffersTheDialog)
{
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath("Kept.pattwick");
    Wnd_Main *w = newWindow();
    w->fldSearch->setFocus();
    QTRY_VERIFY(w->fldSearch->hasFocus());
    typeText(w->fldSearch, "saved " + kSmiley);
    ASSERT_EQ(w->Save(file), 0);
    const QByteArray saved = readFile(file);
    typeText(w->fldSearch, " changed");
    ASSERT_TRUE(w->IsDirty());

    LockedFolder locked(folder.path());
    if (locked.reason().isEmpty())
        GTEST_SKIP() << "this user can write into any folder and the file system has no immutable flag";
    // The dialog comes after the box, which names the file and the system's reason.
    QList<int> boxesBeforeDialog;
    QStringList answers = {QString(), path("Elsewhere.pattwick")};
    DialogSeams::SetFileDialogResponder([&](const DialogSeams::FileDialogRequest &request) {
        boxesBeforeDialog << int(boxes.size());
        EXPECT_EQ(request.caption, "Save this document as:");
        return answers.takeFirst();
    });
    const auto save = [w] {
        QTest::keyPress(w->fldSearch, Qt::Key_Control);
        QTest::keyClick(w->fldSearch, Qt::Key_S, Qt::ControlModifier);
        QTest::keyRelease(w->fldSearch, Qt::Key_Control);
    };

    save(); // the dialog cancelled
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxesBeforeDialog, QList<int>{1});
    EXPECT_EQ(boxes[0].text, "Could not save the document.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].buttons, QStringList{"OK"});
    const std::string explanation = boxes[0].explanation.toStdString();
    EXPECT_TRUE(boxes[0].explanation.contains(QDir::toNativeSeparators(file))) << explanation;
    EXPECT_TRUE(boxes[0].explanation.contains(locked.reason())) << explanation;
    EXPECT_EQ(readFile(file), saved) << "the old file byte for byte";
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Kept.pattwick"});
    EXPECT_EQ(w->DocumentFolderItem(), file);
    EXPECT_TRUE(w->IsDirty());

    save(); // told again, then another place
    EXPECT_EQ(boxesBeforeDialog, QList<int>({1, 2}));
    EXPECT_EQ(w->DocumentFolderItem(), path("Elsewhere.pattwick"));
    EXPECT_FALSE(w->IsDirty());
    EXPECT_EQ(DocumentReader::Read(readFile(path("Elsewhere.pattwick"))).Document->Search,
              "saved " + kSmiley + " changed");
    EXPECT_EQ(readFile(file), saved);
}

TEST_F(DocumentFileTest, AFullDiskKeepsTheSavedDocumentAndAsksForAnotherPlace)
{
    FileFixtures::FullFolder folder;
    const QString file = folder.filePath("Full.pattwick");
    Wnd_Main *w = newWindow();
    w->fldSearch->SetText("saved " + kSmiley);
    ASSERT_EQ(w->Save(file), 0);
    const QByteArray saved = readFile(file);
    ASSERT_TRUE(saved.contains("<"));

    w->fldSearch->SetText("changed");
    folder.Fill();
    chosenFiles = {QString()};
    EXPECT_EQ(w->Save(), 2) << "the dialog came again and was cancelled";
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_EQ(readFile(file), saved);
    EXPECT_EQ(w->DocumentFolderItem(), file);
    EXPECT_TRUE(w->IsDirty());
}

// Three bytes of UTF-8 a character, doubled as hex: past what the reader takes. Saying so beats
// writing a file that would never open again, and another place would not help.
TEST_F(DocumentFileTest, ADocumentTooLargeToOpenAgainIsNotWrittenAndTheUserIsToldTheLimit)
{
    const QString file = writeFile("Kept.pattwick", "the old document");
    OversizedWindow window;
    window.file = file;
    window.document.Source = QString(QChar(0x20AC)).repeated(M_RegularFile::kMaxDocumentBytes / 6 + 1);
    chosenFiles = {path("Elsewhere.pattwick")};
    EXPECT_EQ(M_DocumentFile::Save(window), 2);
    EXPECT_TRUE(dialogs.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Could not save the document.");
    EXPECT_EQ(boxes[0].explanation, "The document is too large to save: a document can have at most 576 MB.");
    EXPECT_EQ(readFile(file), "the old document");
    EXPECT_FALSE(QFileInfo::exists(path("Elsewhere.pattwick")));
    EXPECT_EQ(window.file, file);
    EXPECT_TRUE(window.dirty);
}

TEST_F(DocumentFileTest, AWritingSaveShowsTheBusyCursorButNotOverItsMessage)
{
    const QString plain = writeFile("plain", "plain");
    OversizedWindow window;
    window.document.Search = "saved " + kSmiley;
    QList<const QCursor *> whileGathered, atMessage;
    window.gathering = [&] { whileGathered << QGuiApplication::overrideCursor(); };
    DialogSeams::SetMessageBoxResponder([&](QMessageBox &box) -> QAbstractButton * {
        atMessage << QGuiApplication::overrideCursor();
        return box.buttons().value(0);
    });

    // Into a file that cannot be created (its parent is a plain file), then elsewhere.
    chosenFiles = {path("Saved.pattwick")};
    EXPECT_EQ(M_DocumentFile::Save(window, plain + "/Doc.pattwick"), 0);
    EXPECT_EQ(window.file, path("Saved.pattwick"));
    ASSERT_EQ(whileGathered.size(), 2);
    for (const QCursor *cursor : whileGathered)
        EXPECT_TRUE(cursor && cursor->shape() == Qt::WaitCursor);
    EXPECT_EQ(atMessage, QList<const QCursor *>{nullptr});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DocumentFileTest, OpeningTheShownFileAsksBeforeItReloads)
{
    Wnd_Main *w = newWindow();
    const QString source = writeFile("source.txt", "s");
    w->fldSearch->SetText("first");
    w->fldReplace->SetText("replace");
    w->SetSourceFolderItem(source);
    const QString file = path("Doc.pattwick");
    ASSERT_EQ(w->Save(file), 0);

    // The file changes on disk: the replace pattern is empty now and there is no source file.
    PattwickDocument changed = *DocumentReader::Read(readFile(file)).Document;
    changed.Search = QStringLiteral("second");
    changed.Replace = QString();
    changed.SourceSaveInfo.clear();
    changed.Left = 0;
    changed.Top = 0;
    DocumentWriter::Save(changed, file);
    w->fldSearch->SetText("edited");
    const QRect frame = w->ScreenClientFrame();

    answerBoxesWith("No");
    EXPECT_EQ(w->OpenDocument(file, false), QString());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Really reload from \"" + file + "\"?");
    EXPECT_EQ(boxes[0].buttons, QStringList({"Yes", "No"}));
    EXPECT_EQ(boxes[0].title, QString());
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(w->fldSearch->Text(), "edited");
    EXPECT_TRUE(w->IsDirty());

    answerBoxesWith("Yes");
    EXPECT_EQ(w->OpenDocument(file, false), QString());
    EXPECT_EQ(w->fldSearch->Text(), "second");
    EXPECT_EQ(w->fldReplace->Text(), QString()); // empty in the file, so empty here
    EXPECT_EQ(w->SourceFolderItem(), QString()); // none in the file, so none here
    EXPECT_EQ(w->SourceFolderItemInfo(), QByteArray());
    EXPECT_EQ(w->ScreenClientFrame(), frame); // a reload keeps the window's place
    EXPECT_FALSE(w->IsDirty());

    // Opened as changed, the window is marked so although it is bound to the file.
    EXPECT_EQ(w->OpenDocument(file, true), QString());
    EXPECT_TRUE(w->IsDirty());
}

// Asked over a window the user can see: a minimized one comes back first. The file's name is
// shown as written, not read as markup.
TEST_F(DocumentFileTest, TheReloadQuestionRestoresAMinimizedWindowAndShowsTheNameAsWritten)
{
    Wnd_Main *w = newWindow();
    const QString file = path("<b>bold<i>.pattwick");
    ASSERT_EQ(w->Save(file), 0);
    w->showMinimized();
    ASSERT_TRUE(w->isMinimized());
    bool minimizedWhileAsked = true;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    DialogSeams::SetMessageBoxResponder([&](QMessageBox &box) -> QAbstractButton * {
        minimizedWhileAsked = w->isMinimized();
        text = box.text();
        format = box.textFormat();
        return box.buttons().value(1); // No
    });
    EXPECT_EQ(w->OpenDocument(file, false), QString());
    EXPECT_EQ(text, "Really reload from \"" + file + "\"?");
    EXPECT_FALSE(minimizedWhileAsked);
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(DocumentFileTest, ARejectedFileLeavesTheWindowAsItWas)
{
    Wnd_Main *w = newWindow();
    w->fldSearch->SetText("mine");
    w->SetIsDirty(false);
    const QString title = w->windowTitle();
    struct Case {
        QString file;
        QString reason;
    };
    QDir().mkdir(path("folder"));
    // 1 GiB without a byte written: refused before it is read.
    QFile huge(path("huge.pattwick"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 30));
    huge.close();
    const Case cases[] = {
        {huge.fileName(), "The file is too large: a document can have at most 576 MB."},
        {writeFile("other.xml", "<Other version='1'/>"), "This does not appear to be a valid document."},
        {writeFile("new.pattwick", "<Pattwick_Document version='2'/>"),
         "This file is too new for this version of Pattwick."},
        {path("missing.pattwick"), "File does not exist."},
        {path("folder"), "Cannot open a folder."},
        {QString(), "File does not exist."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(w->OpenDocument(c.file, false), c.reason) << c.file.toStdString();
        EXPECT_EQ(w->fldSearch->Text(), "mine");
        EXPECT_EQ(w->windowTitle(), title);
        EXPECT_EQ(w->DocumentFolderItem(), QString());
        EXPECT_FALSE(w->IsDirty());
    }
    EXPECT_TRUE(boxes.isEmpty()); // the caller shows the reason
}

TEST_F(DocumentFileTest, ALineEndTypeOutsideTheMenuOpensAsAnyLineEnding)
{
    const QString file =
        writeFile("odd.pattwick", "<Pattwick_Document version='1'><LineEndType value='9'/>"
                                  "<Control name='fldSearch' encoding='hex'><value>61</value>"
                                  "</Control></Pattwick_Document>");
    Wnd_Main *w = asMain(M_Documents::OpenDocument(file, false));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->fldSearch->Text(), "a");
    EXPECT_EQ(w->MyRegExOptions().LineEndType, 0);
    EXPECT_EQ(w->LineEndTypePref(), 0);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DocumentFileTest, AReloadColoursBothPatternsWhicheverChanged)
{
    // The characters of the replace pattern painted as references or escapes.
    const auto references = [](const EF_RegEx_Replace_Pattern *field) {
        QString marks;
        for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const bool painted =
                    (f.charFormat().foreground().color().rgb() & 0xFFFFFF) == kReplaceReferenceColor;
                marks += QString(PositionMap::CodePointLength(f.text()), painted ? 'R' : '.');
            }
        }
        return marks;
    };
    Wnd_Main *w = newWindow();
    w->btnMode(1)->Action();
    QTRY_VERIFY(w->DoReplace() && w->fldReplaced->isVisible());
    w->fldSearch->SetText("(\\w+) (\\w+)");
    w->fldReplace->SetText(kSmiley + "<$2:$1>");
    const QString file = path("Replace.pattwick");
    ASSERT_EQ(w->Save(file), 0);
    const QString painted = "..RR.RR."; // the references, not the smiley or the brackets
    QTRY_COMPARE(references(w->fldReplace), painted);

    M_Documents::SetOpenRequestHandler([](const QString &f) { M_Documents::OpenDocument(f, false); });
    answerBoxesWith("Yes");
    struct Case {
        const char *edited;
        EF_Pattern *field;
        QString text;
    };
    const Case cases[] = {
        {"the search pattern", w->fldSearch, "(\\w+)"},
        {"the replace pattern", w->fldReplace, "$1"},
        {"neither", nullptr, QString()},
    };
    for (const Case &c : cases) {
        if (c.field)
            c.field->SetText(c.text);
        EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileReload")) << c.edited;
        EXPECT_EQ(w->fldSearch->Text(), "(\\w+) (\\w+)") << c.edited;
        EXPECT_EQ(w->fldReplace->Text(), kSmiley + "<$2:$1>") << c.edited;
        QTRY_COMPARE(references(w->fldReplace), painted);
        EXPECT_FALSE(w->IsDirty()) << c.edited;
    }
}

TEST_F(DocumentFileTest, ALargeDocumentGoesInWhileTheWindowRunsAndIsSearchedOnceIn)
{
    // Over a megabyte of file and half a million characters of source: read off the GUI thread,
    // put into the field in slices.
    QString source;
    qsizetype digits = 0; // the matches: the document leaves Greedy off
    for (int i = 0; source.size() < Wnd_Main::kSlicedSourceLength + 1000; ++i) {
        source += "word" + QString::number(i) + (i % 7 == 0 ? "\r" + kSmiley : QStringLiteral(" "));
        digits += QString::number(i).size();
    }
    PattwickDocument document;
    document.Search = "\\d+";
    document.Source = source;
    const QString file = path("large.pattwick");
    DocumentWriter::Save(document, file);
    ASSERT_GE(QFileInfo(file).size(), M_RegularFile::kOffThreadBytes);

    bool loopRan = false;
    QTimer::singleShot(0, [&] { loopRan = true; });
    Wnd_Main *w = asMain(M_Documents::OpenDocument(file, false));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(loopRan); // the event loop went on while the file was read
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_TRUE(w->SourceIsLoading());
    EXPECT_LT(w->fldSource->Text().size(), source.size());
    // Edits wait: the field is read-only, typing and pasting change nothing; saving saves it all.
    EXPECT_TRUE(w->fldSource->ReadOnly());
    w->fldSource->setFocus();
    QTest::keyClick(w->fldSource, Qt::Key_Z);
    QGuiApplication::clipboard()->setText("pasted");
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w->fldSource, "EditPaste"));
    EXPECT_EQ(w->ToDocument().Source, source);

    bool searchedWhileLoading = false;
    ASSERT_TRUE(waitWhileMoving(
        [&] {
            if (w->SourceIsLoading() && w->Dispatch() == Wnd_Main::DispatchMode::Matching)
                searchedWhileLoading = true;
            return !w->SourceIsLoading();
        },
        [w] { return w->fldSource->TextLength(); }));
    EXPECT_FALSE(searchedWhileLoading);
    EXPECT_TRUE(w->fldSource->Text() == source);
    EXPECT_FALSE(w->fldSource->ReadOnly());
    EXPECT_FALSE(w->IsDirty());
    EXPECT_FALSE(w->isWindowModified()); // no "*" in the title
    EXPECT_EQ(w->stxtSourceStats->text(), w->fldSource->Statistics());
    // The search starts once the text is in.
    QTRY_VERIFY_WITH_TIMEOUT(qsizetype(w->MatchList().size()) == digits, 30000);
    QTRY_VERIFY(w->Dispatch() == Wnd_Main::DispatchMode::Idle);
}

TEST_F(DocumentFileTest, ADocumentOpensAtTheStartOfItsSourceWhateverItsSize)
{
    // As Load Source leaves a source: the caret before the first character, the first line in
    // view. Below the sliced fill's length, and above it.
    for (const qsizetype length :
         {qsizetype(100'000), qsizetype(400'000), Wnd_Main::kSlicedSourceLength + 1000}) {
        QString source;
        for (int i = 0; source.size() < length; ++i)
            source += "line " + QString::number(i) + (i % 9 == 0 ? kSmiley : QString()) + "\n";
        PattwickDocument document;
        document.Source = source;
        const QString file = path(QString("start %1.pattwick").arg(length));
        DocumentWriter::Save(document, file);

        Wnd_Main *w = asMain(M_Documents::OpenDocument(file, false));
        ASSERT_NE(w, nullptr) << length;
        ASSERT_TRUE(filled(w)) << length;
        QApplication::processEvents();
        EXPECT_EQ(w->fldSource->TextLength(), PositionMap::CodePointLength(source)) << length;
        EXPECT_EQ(w->fldSource->SelStart(), 0) << length;
        EXPECT_EQ(w->fldSource->SelLength(), 0) << length;
        EXPECT_EQ(w->fldSource->verticalScrollBar()->value(), 0) << length;
        EXPECT_EQ(w->fldSource->cursorForPosition(QPoint(2, 2)).blockNumber(), 0) << length;
        w->close();
    }
}

TEST_F(DocumentFileTest, ClosingTheWindowEndsTheReadingOfALargeDocument)
{
    PattwickDocument document;
    document.Source = QString("a\r").repeated(Wnd_Main::kSlicedSourceLength / 2 + 20000);
    const QString file = path("large.pattwick");
    DocumentWriter::Save(document, file);
    const HeldReading reading;
    QTimer::singleShot(0, [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<Wnd_Main *>(widget))
                window->close();
    });
    EXPECT_EQ(M_Documents::OpenDocument(file, false), nullptr);
    EXPECT_TRUE(reading.stopAsked);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(mainWindows().isEmpty());
}

// Quitting closes the window whose document is being parsed: the parse stops between two of its
// pieces. It used to run to its end, and a 300 MB document held the quit for seconds.
TEST_F(DocumentFileTest, ClosingTheWindowEndsTheParseOfALargeDocument)
{
    PattwickDocument document;
    document.Source = QString("a\r").repeated(Wnd_Main::kSlicedSourceLength / 2 + 20000);
    const QString file = path("large.pattwick");
    DocumentWriter::Save(document, file);
    ASSERT_GE(QFileInfo(file).size(), M_RegularFile::kOffThreadBytes);
    // The parse holds at its first piece until it is asked to stop, then counts the pieces after.
    std::atomic<int> pieces = 0;
    std::atomic<bool> stopAsked = false;
    DocumentReader::SetBetweenPiecesForTests([&] {
        if (pieces++ > 0)
            return;
        const QDeadlineTimer deadline(30000);
        while (!QThread::currentThread()->isInterruptionRequested() && !deadline.hasExpired())
            QThread::msleep(1);
        stopAsked = QThread::currentThread()->isInterruptionRequested();
    });
    const auto unhook = qScopeGuard([] { DocumentReader::SetBetweenPiecesForTests({}); });
    // Once the parse is held, the window closes as quitting closes it.
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (pieces == 0)
            return;
        closer.stop();
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<Wnd_Main *>(widget))
                window->close();
    });
    closer.start();
    EXPECT_EQ(M_Documents::OpenDocument(file, false), nullptr);
    EXPECT_TRUE(stopAsked);
    EXPECT_EQ(pieces, 1); // nothing parsed after the stop
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(mainWindows().isEmpty());
}

TEST_F(DocumentFileTest, ClosingTheWindowWhileALargeDocumentGoesInIsSafe)
{
    PattwickDocument document;
    document.Search = "a";
    document.Source = QString("a\r").repeated(Wnd_Main::kSlicedSourceLength / 2 + 20000);
    const QString file = path("large.pattwick");
    DocumentWriter::Save(document, file);

    // While the file is read: the new window closes from the event loop.
    QTimer::singleShot(0, [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<Wnd_Main *>(widget))
                window->close();
    });
    EXPECT_EQ(M_Documents::OpenDocument(file, false), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(boxes.isEmpty());

    // While its text goes in.
    const QPointer<Wnd_Main> w = asMain(M_Documents::OpenDocument(file, false));
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->SourceIsLoading());
    w->close();
    QTRY_VERIFY(!w);
    drainEvents(); // the fill went with its window: nothing of it is left to run
    EXPECT_TRUE(boxes.isEmpty());
}

// A document whose stored place is the screen's top-left corner put its client area there and
// its menu bar and title bar above the screen, out of reach. Once shown, the frame comes down
// into the screen's available area; a place well inside it is kept as stored.
TEST_F(DocumentFileTest, AStoredPlaceAtTheTopOfTheScreenKeepsTheTitleBarInReach)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char *what;
        int left, top;
    };
    const Case cases[] = {{"zero geometry", 0, 0},
                          {"at the available area's corner", available.x(), available.y()}};
    for (const Case &c : cases) {
        PattwickDocument document;
        document.Left = c.left;
        document.Top = c.top;
        document.Width = 0;
        document.Height = 0;
        const QString file = path(QStringLiteral("corner.pattwick"));
        DocumentWriter::Save(document, file);
        Wnd_Main *w = asMain(M_Documents::OpenDocument(file, false));
        ASSERT_NE(w, nullptr) << c.what;
        QTRY_COMPARE_WITH_TIMEOUT(w->windowHandle()->frameGeometry().topLeft(), available.topLeft(), 5000);
        EXPECT_GT(w->ScreenClientFrame().top(), available.top()) << c.what;
        w->close();
    }

    PattwickDocument inside;
    inside.Left = available.x() + 200;
    inside.Top = available.y() + 150;
    const QString file = path(QStringLiteral("inside.pattwick"));
    DocumentWriter::Save(inside, file);
    Wnd_Main *w = asMain(M_Documents::OpenDocument(file, false));
    ASSERT_NE(w, nullptr);
    QTRY_VERIFY(w->windowHandle()->isExposed());
    QApplication::processEvents();
    EXPECT_EQ(w->ScreenClientFrame().topLeft(), QPoint(available.x() + 200, available.y() + 150));
}
