#include "DocumentFixture.h"

#include "core/M_Encoding.h"
#include "dialogs/CC_DialogButtons.h"
#include "dialogs/Wnd_PasteSpecial.h"
#include "documents/DocumentReader.h"
#include "documents/DocumentWriter.h"
#include "documents/M_SourceText.h"
#include "documents/SourceDropFilter.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "platform/PositionMap.h"
#include "support/WidgetTestSupport.h"
#include "widgets/Btn_Platform_Pushbutton.h"

#include <QAction>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <sys/stat.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

class SourceTextTest : public DocumentFixture
{
protected:
    QAction *reloadItem() const { return MainMenuBar::Instance().Lookup("FileReloadSource"); }

    // Drags the data onto the field as the window system delivers it, and lets the drop end.
    static bool drop(EF_Searchable *field, QMimeData *data)
    {
        const QPoint at(20, 20);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field->viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field->viewport(), &move);
        if (!move.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field->viewport(), &dropped);
        QApplication::processEvents();
        return true;
    }
    // Lines with a character outside the BMP: a text that goes in in slices.
    static QString largeText()
    {
        QString text;
        while (text.size() < 4 * Wnd_Main::kSlicedSourceLength)
            text += QStringLiteral("line ") + QString::number(text.size()) + kSmiley + QLatin1Char('\n');
        return text;
    }
    // The window active and its source field focused, as a user works in it.
    static void focusSource(Wnd_Main *w)
    {
        w->activateWindow();
        w->fldSource->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QTRY_VERIFY(w->fldSource->hasFocus());
    }
    // File > Load Source of the file; true when its text is now going in.
    bool loadSourceCommand(Wnd_Main *w, const QString &file)
    {
        chosenFiles = {file};
        EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileLoadSource"));
        return w->SourceIsLoading();
    }
    static bool itemEnabled(const char *name)
    {
        MenuDispatch::EnableMenuItems();
        return MainMenuBar::Instance().Lookup(QString::fromLatin1(name))->isEnabled();
    }
    static std::unique_ptr<QMimeData> files(const QStringList &paths, const QString &text = QString())
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls.append(QUrl::fromLocalFile(p));
        data->setUrls(urls);
        if (!text.isEmpty())
            data->setText(text);
        return data;
    }
};

} // namespace

TEST_F(SourceTextTest, AFileIsReadAsTextInItsEncoding)
{
    Wnd_Main *w = newWindow();
    const QString text = "\xC3\xA9t\xC3\xA9 " + kSmiley + "\nzwei";
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-16LE with a mark",
         M_Encoding::BOM_UTF16LE() + M_Encoding::Encode(text, M_Encoding::Encoding::UTF16LE).bytes},
        {"UTF-8 with a mark", M_Encoding::BOM_UTF8() + text.toUtf8()},
        {"UTF-8", text.toUtf8()},
    };
    for (const Case &c : cases) {
        const QString file = writeFile("source.txt", c.bytes);
        w->fldSource->SetText("before\rbefore");
        w->fldSource->Select(3, 4);
        w->SetIsDirty(false);
        QString error = "stale";
        ASSERT_TRUE(w->LoadSource(file, error)) << c.what;
        EXPECT_EQ(error, QString());
        // The mark is gone, so ^\w matches the first letter.
        EXPECT_EQ(w->fldSource->Text(), QString::fromUtf8("\xC3\xA9t\xC3\xA9 ") + kSmiley + "\rzwei")
            << c.what;
        EXPECT_EQ(w->fldSource->SelStart(), 0);
        EXPECT_EQ(w->fldSource->SelLength(), 0);
        EXPECT_EQ(w->fldSource->verticalScrollBar()->value(), 0);
        EXPECT_EQ(w->SourceFolderItem(), file);
        EXPECT_TRUE(w->IsDirty());
    }
    const QString empty = writeFile("empty.txt", "");
    QString error;
    EXPECT_TRUE(w->LoadSource(empty, error));
    EXPECT_EQ(w->fldSource->Text(), QString());
    EXPECT_EQ(w->SourceFolderItem(), empty);
}

TEST_F(SourceTextTest, ALargeFileIsDecodedOffTheGuiThreadAndGoesInInSlices)
{
    Wnd_Main *w = newWindow();
    QString text;
    while (text.size() < 2 * Wnd_Main::kSlicedSourceLength)
        text += QString::fromUtf8("\xC3\xA9t\xC3\xA9 ") + kSmiley + "\r";
    const QString file = writeFile("large.txt", M_Encoding::BOM_UTF8() + text.toUtf8());
    w->fldSource->SetText("before");
    w->SetIsDirty(false);
    bool loopRan = false;
    QTimer::singleShot(0, [&] { loopRan = true; });
    QString error;
    ASSERT_TRUE(w->LoadSource(file, error));
    EXPECT_TRUE(loopRan);
    EXPECT_TRUE(w->SourceIsLoading());
    EXPECT_TRUE(w->fldSource->ReadOnly());
    EXPECT_EQ(w->ToDocument().Source, text);
    ASSERT_TRUE(filled(w));
    EXPECT_TRUE(w->fldSource->Text() == text);
    EXPECT_FALSE(w->fldSource->ReadOnly());
    EXPECT_EQ(w->fldSource->SelStart(), 0);
    EXPECT_EQ(w->SourceFolderItem(), file);
    EXPECT_TRUE(w->IsDirty());

    // One long line goes in by pieces too: the field lays it out itself, Qt never lays it out.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString oneLine = writeFile("line.txt", line.toUtf8());
    ASSERT_TRUE(w->LoadSource(oneLine, error));
    EXPECT_TRUE(w->SourceIsLoading());
    ASSERT_TRUE(filled(w));
    EXPECT_TRUE(w->fldSource->Text() == line);
}

TEST_F(SourceTextTest, OnlyRegularFilesAreRead)
{
    Wnd_Main *w = newWindow();
    const QString pipe = path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir().mkdir(path("folder"));
    const QString kept = writeFile("kept.txt", "kept");
    QString error;
    ASSERT_TRUE(w->LoadSource(kept, error));
    struct Case {
        QString file, error;
    };
    const Case cases[] = {
        {pipe, "This is not a regular file."},
        {"/dev/zero", "This is not a regular file."},
        {"/dev/null", "This is not a regular file."},
        {path("folder"), "Cannot open a folder."},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(w->LoadSource(c.file, error)) << c.file.toStdString();
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(w->fldSource->Text(), "kept"); // text and reference stay
        EXPECT_EQ(w->SourceFolderItem(), kept);
    }
    // Load Source shows the reason.
    chosenFiles = {pipe};
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileLoadSource"));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].caption, "Select a source file:");
    EXPECT_EQ(dialogs[0].filter, QString());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Could not load source from that file.");
    EXPECT_EQ(boxes[0].explanation, "This is not a regular file.");

    // A document may name any path; reloading it reports, and never reads a device.
    const QString document = writeFile("device.pattwick", "<Pattwick_Document version='1'><SourceFolderItem>"
                                                          "<saveinfo>2F6465762F7A65726F</saveinfo>"
                                                          "</SourceFolderItem></Pattwick_Document>");
    ASSERT_EQ(w->OpenDocument(document, false), QString());
    EXPECT_EQ(w->SourceFolderItem(), "/dev/zero");
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileReloadSource"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text, "Could not reload the source file from /dev/zero");
    EXPECT_EQ(boxes[1].explanation, "This is not a regular file.");
    EXPECT_EQ(w->SourceFolderItem(), "/dev/zero"); // kept: the file is there
}

TEST_F(SourceTextTest, ReloadDetachAndTheMenuItem)
{
    Wnd_Main *w = newWindow();
    const QString file = writeFile("a & b " + kSmiley + ".txt", "one");
    QString error;
    ASSERT_TRUE(w->LoadSource(file, error));
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(reloadItem()->isEnabled());
    EXPECT_EQ(reloadItem()->text(), "Reload Source From \"a && b " + kSmiley + ".txt\"");
    EXPECT_EQ(reloadItem()->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_FALSE(MainMenuBar::Instance().Lookup("FileReload")->isEnabled()); // no document file

    writeFile("a & b " + kSmiley + ".txt", "two");
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileReloadSource"));
    EXPECT_EQ(w->fldSource->Text(), "two");

    // Shift held: the item detaches instead; the text stays, the reference goes.
    QTest::keyPress(w->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(reloadItem()->text(), "Detach Source");
    EXPECT_TRUE(reloadItem()->isEnabled());
    EXPECT_TRUE(reloadItem()->shortcut().isEmpty());
    w->SetIsDirty(false);
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileReloadSource"));
    QTest::keyRelease(w->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(w->fldSource->Text(), "two");
    EXPECT_EQ(w->SourceFolderItem(), QString());
    EXPECT_TRUE(w->IsDirty());
    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(reloadItem()->text(), "Reload Source");
    EXPECT_FALSE(reloadItem()->isEnabled());

    // Reloading a file deleted meanwhile: told, and the reference is forgotten.
    ASSERT_TRUE(w->LoadSource(file, error));
    QFile::remove(file);
    EXPECT_TRUE(w->_FileReloadSource_Action());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Could not reload the source file: File does not exist.");
    EXPECT_EQ(boxes[0].explanation, QString());
    EXPECT_EQ(boxes[0].title, QString());
    EXPECT_EQ(w->fldSource->Text(), "two");
    EXPECT_EQ(w->SourceFolderItem(), QString());
    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(reloadItem()->text(), "Reload Source");
    EXPECT_FALSE(reloadItem()->isEnabled());
    EXPECT_TRUE(w->_FileReloadSource_Action());
    EXPECT_EQ(boxes[1].text, "Could not reload the source file: No file specified.");
}

TEST_F(SourceTextTest, AReferenceFromAnotherSystemIsKeptButNamesNoFile)
{
    const QByteArray foreign("\x00\x01\xFF\xFE"
                             "C:\\texts\\a.txt",
                             18);
    EXPECT_EQ(M_SourceText::ResolveSaveInfo(foreign), QString());
    EXPECT_EQ(M_SourceText::ResolveSaveInfo("texts/relative.txt"), QString());
    EXPECT_EQ(M_SourceText::ResolveSaveInfo("/texts/a.txt"), "/texts/a.txt");
    EXPECT_EQ(M_SourceText::SaveInfoFor(kSmiley + ".txt"),
              QDir::current().absoluteFilePath(kSmiley + ".txt").toUtf8());

    PattwickDocument d;
    d.SourceSaveInfo = foreign;
    const QString file = path("foreign.pattwick");
    DocumentWriter::Save(d, file);
    Wnd_Main *w = dynamic_cast<Wnd_Main *>(M_Documents::OpenDocument(file, false));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SourceFolderItem(), QString());
    EXPECT_EQ(w->SourceFolderItemInfo(), foreign);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    MenuDispatch::EnableMenuItems();
    EXPECT_FALSE(reloadItem()->isEnabled());
    // Saved again, the reference is written back unchanged.
    ASSERT_EQ(w->Save(), 0);
    EXPECT_EQ(DocumentReader::Read(readFile(file)).Document->SourceSaveInfo, foreign);
}

TEST_F(SourceTextTest, SplitMarkerMakesSeparateDocuments)
{
    Wnd_Main *w = newWindow();
    w->fldSource->SetText("abc" + kSmiley + "\rabc");
    w->fldSource->Select(5, 3); // the second abc: the marker goes in front of it
    QMenu menu;
    w->fldSource_ModifyContextualMenu(&menu, 0, 0);
    QAction *split = menu.actions().constLast();
    EXPECT_EQ(split->text(), "Split Source Here (treat the source like separate documents)");
    EXPECT_TRUE(w->fldSource_ContextualMenuAction(split));
    EXPECT_EQ(w->fldSource->Text(), "abc" + kSmiley + "\r<<Pattwick_Split>>\rabc");

    w->fldSearch->SetText("\\Aabc");
    QTRY_VERIFY_WITH_TIMEOUT(w->Dispatch() == Wnd_Main::DispatchMode::Idle && w->SearchesStarted() > 0,
                             10000);
    ASSERT_EQ(w->MatchList().size(), 2u);
    EXPECT_EQ(w->MatchList()[0].StartPos, 0);
    EXPECT_EQ(w->MatchList()[1].StartPos, 5 + 19); // after the first part and the marker line
}

TEST_F(SourceTextTest, DroppingAFile)
{
    Wnd_Main *w = newWindow();
    const QString first = writeFile("first.txt", "first " + kSmiley.toUtf8());
    const QString second = writeFile("second.txt", "second");

    // On an empty field: loaded at once; of several files, the first.
    ASSERT_TRUE(drop(w->fldSource, files({first, second}, "a path as text").get()));
    QTRY_COMPARE(w->fldSource->Text(), "first " + kSmiley);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(w->SourceFolderItem(), first);

    // On a field with text: asked first; No changes nothing.
    w->fldSource->Select(2, 3);
    answerBoxesWith("No");
    ASSERT_TRUE(drop(w->fldSource, files({second}).get()));
    QTRY_COMPARE(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Replace the contents of Source with the contents of the dropped file?");
    EXPECT_EQ(boxes[0].buttons, QStringList({"Yes", "No"}));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].title, QString());
    EXPECT_EQ(w->fldSource->Text(), "first " + kSmiley);
    EXPECT_EQ(w->fldSource->SelStart(), 2);
    EXPECT_EQ(w->fldSource->SelLength(), 3);
    EXPECT_EQ(w->SourceFolderItem(), first);

    answerBoxesWith("Yes");
    ASSERT_TRUE(drop(w->fldSource, files({second}).get()));
    QTRY_COMPARE(w->fldSource->Text(), "second");
    EXPECT_EQ(w->SourceFolderItem(), second);

    // A dropped device is refused with the reason.
    ASSERT_TRUE(drop(w->fldSource, files({"/dev/zero"}).get()));
    QTRY_COMPARE(boxes.size(), 4);
    EXPECT_EQ(boxes[3].text, "Could not load source from that file.");
    EXPECT_EQ(boxes[3].explanation, "This is not a regular file.");

    // Text without a file asks nothing and leaves the reference.
    QMimeData text;
    text.setText("dropped");
    ASSERT_TRUE(drop(w->fldSource, &text));
    EXPECT_EQ(w->fldSource->Text(), "droppedsecond"); // at the caret, which the load left at the start
    EXPECT_EQ(boxes.size(), 4);
    EXPECT_EQ(w->SourceFolderItem(), second);
}

TEST_F(SourceTextTest, DroppedTextReplacesTheSelectionWhereverItIsDropped)
{
    Wnd_Main *w = newWindow();
    struct Case {
        QString text;
        int selStart, selLength;
        QString dropped, expected;
    };
    const Case cases[] = {
        {"hello world", 0, 5, "X", "X world"},
        {"hello world", 6, 0, "X", "hello Xworld"},
        {"hello world", 0, 11, kSmiley, kSmiley},
        {kSmiley + "ab", 1, 1, "Y" + kSmiley, kSmiley + "Y" + kSmiley + "b"},
        {"ab", 1, 0, "1\n2\r\n3", "a1\r2\r3b"}, // the field reports its line ends as CR
        // A line separator and a no-break space go in as they are.
        {"ab", 2, 0, "x\u2028y\u00a0z", "abx\u2028y\u00a0z"},
    };
    for (const Case &c : cases) {
        const std::string what = (c.text + " <- " + c.dropped).toStdString();
        w->fldSource->SetText(c.text);
        w->fldSource->Select(c.selStart, c.selLength);
        QMimeData data;
        data.setText(c.dropped);
        ASSERT_TRUE(drop(w->fldSource, &data)) << what;
        EXPECT_EQ(w->fldSource->Text(), c.expected) << what;
        // The caret after the inserted text, as typing leaves it.
        EXPECT_EQ(w->fldSource->SelStart(), c.selStart + PositionMap::CodePointLength(c.expected) -
                                                PositionMap::CodePointLength(c.text) + c.selLength)
            << what;
        EXPECT_EQ(w->fldSource->SelLength(), 0) << what;
    }
    // One undo step takes the drop back.
    w->fldSource->RestoreUndoRecord();
    EXPECT_EQ(w->fldSource->Text(), "ab");
    EXPECT_TRUE(boxes.isEmpty());

    // A drag of neither a file nor text is refused as it enters.
    QMimeData image;
    image.setData("image/png", QByteArray("\x89PNG"));
    EXPECT_FALSE(drop(w->fldSource, &image));
    EXPECT_EQ(w->fldSource->Text(), "ab");
}

TEST_F(SourceTextTest, WhileALargeTextGoesInCommandsActOnTheWholeTextOrAreRefused)
{
    Wnd_Main *w = newWindow();
    focusSource(w);
    const QString text = largeText();
    const QString asRead = QString(text).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QString file = writeFile("large.txt", text.toUtf8());
    QGuiApplication::clipboard()->setText("pasted");
    // A large text goes in by a load, and by an Undo that puts it back after a Cut.
    const std::function<void()> ways[] = {
        [&] { ASSERT_TRUE(loadSourceCommand(w, file)); },
        [&] {
            QTest::keyClick(w->fldSource, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w->fldSource, Qt::Key_X, Qt::ControlModifier);
            ASSERT_EQ(w->fldSource->Text(), QString());
            QTest::keyClick(w->fldSource, Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(w->SourceIsLoading());
        },
    };
    for (const auto &goIn : ways) {
        goIn();
        // Select All, Find and Find Again would see only a part: refused, in the menu and by key.
        EXPECT_FALSE(itemEnabled("EditSelectAll"));
        EXPECT_FALSE(itemEnabled("EditFind"));
        QTest::keyClick(w->fldSource, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(w->fldSource->SelLength(), 0);
        // Edits would land in a part of it: refused, in the menu and by key.
        for (const char *name : {"EditUndoer", "EditRedoer", "EditPaste", "EditCut"})
            EXPECT_FALSE(itemEnabled(name)) << name;
        const int in = w->fldSource->TextLength();
        QTest::keyClick(w->fldSource, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(w->fldSource, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClicks(w->fldSource, "typed");
        EXPECT_EQ(w->fldSource->TextLength(), in);
        // Dropped text and the split marker would land in a part of it: refused too.
        QMimeData dragged;
        dragged.setText("dropped");
        EXPECT_FALSE(drop(w->fldSource, &dragged));
        QMenu menu;
        w->fldSource_ModifyContextualMenu(&menu, 0, 0);
        QAction *split = menu.actions().constLast();
        EXPECT_FALSE(split->isEnabled());
        EXPECT_TRUE(w->fldSource_ContextualMenuAction(split));
        // Saving saves all of it.
        EXPECT_EQ(w->ToDocument().Source->size(), text.size());
        // A selection made meanwhile (with the mouse: the keys select nothing in a read-only
        // field) is of what is in.
        ASSERT_TRUE(w->SourceIsLoading());
        w->fldSource->Select(0, w->fldSource->TextLength());

        ASSERT_TRUE(filled(w));
        EXPECT_TRUE(w->fldSource->Text() == asRead);
        EXPECT_TRUE(itemEnabled("EditSelectAll"));
    }
    // Cut after the fill, then Undo: the whole text is back.
    w->fldSource->Select(0, 5);
    QTest::keyClick(w->fldSource, Qt::Key_X, Qt::ControlModifier);
    EXPECT_LT(w->fldSource->Text().size(), asRead.size());
    QTest::keyClick(w->fldSource, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(filled(w));
    EXPECT_TRUE(w->fldSource->Text() == asRead);
}

TEST_F(SourceTextTest, EditsOfALargeTextEndAsTheyWouldAtOnce)
{
    // The same keys on a text put in at once and on a large one that goes in over several
    // passes: after each, the same text, selection, history and changed state.
    struct State {
        QString text;            // "whole", "empty" or the text
        int selStart, selLength; // -1: the whole text's length
        int undo, redo;
        bool canUndo, canRedo, dirty;
        bool operator==(const State &) const = default;
    };
    const auto run = [&](const QString &source, int &fills) -> std::vector<State> {
        Wnd_Main *w = newWindow();
        focusSource(w);
        QString error;
        EXPECT_TRUE(w->LoadSource(writeFile("source.txt", source.toUtf8()), error));
        EXPECT_TRUE(filled(w));
        const QString whole = w->fldSource->Text();
        const int length = w->fldSource->TextLength();
        // The load's own step holds the caret where each way of loading left it; from a step of
        // the caret at the start on, the two runs start alike.
        w->fldSource->SaveUndoRecord(true);
        w->SetIsDirty(false);
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_X, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_X, Qt::ControlModifier},
            {Qt::Key_V, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
            // Select All, Edit > Delete (it has no key: Key_Clear stands for it here), Undo
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_Clear, Qt::NoModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            // Select All, a word's deletion backwards and forwards (the selection goes), each undone
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_Backspace, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_Delete, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            // A letter and Backspace over all of it, each undone
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_Q, Qt::NoModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_Backspace, Qt::NoModifier},
            {Qt::Key_Z, Qt::ControlModifier}};
        std::vector<State> states;
        fills = 0;
        for (const auto &[key, modifiers] : keys) {
            if (key == Qt::Key_Clear)
                EXPECT_TRUE(MenuDispatch::DispatchFrom(w->fldSource, "EditClear"));
            else
                QTest::keyClick(w->fldSource, key, modifiers);
            if (w->SourceIsLoading()) {
                ++fills;
                EXPECT_TRUE(w->fldSource->ReadOnly());
                EXPECT_TRUE(filled(w));
            }
            // The field's change events that Qt's own edits post.
            QCoreApplication::sendPostedEvents();
            EF_Searchable *f = w->fldSource;
            const QString now = f->Text();
            const auto pos = [&](int n) { return n == length ? -1 : n; };
            states.push_back({now == whole    ? "whole"
                              : now.isEmpty() ? "empty"
                                              : now,
                              pos(f->SelStart()), pos(f->SelLength()), f->UndoCount(), f->RedoCount(),
                              f->EnableUndoMenu(), f->EnableRedoMenu(), w->IsDirty()});
            EXPECT_FALSE(f->ReadOnly());
        }
        w->SetIsDirty(false);
        w->close();
        return states;
    };
    QString small;
    for (int i = 0; i < 20; ++i)
        small += QStringLiteral("line ") + QString::number(i) + kSmiley + QLatin1Char('\n');
    int fillsOfSmall = 0;
    int fillsOfLarge = 0;
    const std::vector<State> atOnce = run(small, fillsOfSmall);
    const std::vector<State> sliced = run(largeText(), fillsOfLarge);
    EXPECT_EQ(fillsOfSmall, 0);
    // The Undos but the one after the Paste, the Paste and the last Redo.
    EXPECT_EQ(fillsOfLarge, 9);
    ASSERT_EQ(atOnce.size(), sliced.size());
    for (size_t i = 0; i < atOnce.size(); ++i) {
        const State &a = atOnce[i];
        const State &b = sliced[i];
        EXPECT_TRUE(a == b) << "after key " << i << ": text " << a.text.left(10).toStdString() << " / "
                            << b.text.left(10).toStdString() << ", selection " << a.selStart << "+"
                            << a.selLength << " / " << b.selStart << "+" << b.selLength << ", steps "
                            << a.undo << "," << a.redo << " / " << b.undo << "," << b.redo << ", can "
                            << a.canUndo << a.canRedo << " / " << b.canUndo << b.canRedo << ", changed "
                            << a.dirty << " / " << b.dirty;
    }
}

TEST_F(SourceTextTest, ALargeLoadChangesTheHistoryAndTheDocumentAsASmallOne)
{
    const QString large = writeFile("large.txt", largeText().toUtf8());
    const QString small = writeFile("small.txt", QByteArray(1000, 'x'));
    for (const QString &file : {small, large}) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        Wnd_Main *w = newWindow();
        focusSource(w);
        // Typed and taken back: Redo would put it back.
        QTest::keyClicks(w->fldSource, "abc");
        QTest::keyClick(w->fldSource, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(w->fldSource->Text(), QString());
        ASSERT_TRUE(w->fldSource->EnableRedoMenu());
        // The document clean, its source reference already the file.
        w->SetSourceFolderItem(file);
        w->SetIsDirty(false);

        loadSourceCommand(w, file);
        ASSERT_TRUE(filled(w));
        EXPECT_TRUE(w->IsDirty());
        EXPECT_FALSE(w->fldSource->EnableRedoMenu());
        const QString loaded = w->fldSource->Text();
        QTest::keyClick(w->fldSource, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(w->fldSource->Text() == loaded);
        w->SetIsDirty(false);
        w->close();
    }
}

TEST_F(SourceTextTest, UndoAfterALoadGivesBackWhatWasTypedBeforeIt)
{
    const QString large = writeFile("large.txt", largeText().toUtf8());
    const QString small = writeFile("small.txt", "small\n");
    for (const QString &file : {small, large}) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        Wnd_Main *w = newWindow();
        focusSource(w);
        QTest::keyClicks(w->fldSource, "xyz uvwq");
        loadSourceCommand(w, file);
        ASSERT_TRUE(filled(w));
        const QString loaded = w->fldSource->Text();
        ASSERT_NE(loaded, "xyz uvwq");

        QTest::keyClick(w->fldSource, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w->fldSource->Text(), "xyz uvwq");
        QTest::keyClick(w->fldSource, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(w->fldSource->Text(), "xyz");
        for (const QString &text : {QStringLiteral("xyz uvwq"), loaded}) {
            QTest::keyClick(w->fldSource, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            ASSERT_TRUE(filled(w));
            EXPECT_TRUE(w->fldSource->Text() == text);
        }
        w->SetIsDirty(false);
        w->close();
    }
}

TEST_F(SourceTextTest, TheFirstUndoAfterATextPutInWholeShowsItsStart)
{
    // A log of the size of a system's package log, put in at once (below the sliced length).
    const auto log = [](const QString &word) {
        QString text;
        for (int line = 0; text.size() < Wnd_Main::kSlicedSourceLength - 40000; ++line)
            text += QStringLiteral("2025-06-24 14:%1:25 status %2 libc-bin:amd64 2.36-9+deb12u10%3\n")
                        .arg(line % 60, 2, 10, QLatin1Char('0'))
                        .arg(word, line == 2 ? kSmiley : QString());
        return text;
    };
    const QString first = writeFile("dpkg.log", log("installed").toUtf8());
    const QString dropped = writeFile("dropped.log", log("unpacked").toUtf8());
    PattwickDocument document;
    document.Source = log("half-configured");
    const QString opened = path("log.pattwick");
    DocumentWriter::Save(document, opened);
    const auto control = [](Wnd_Main *w, Qt::Key key, Qt::KeyboardModifiers more = {}) {
        QTest::keyPress(w->fldSource, Qt::Key_Control);
        if (more & Qt::ShiftModifier)
            QTest::keyPress(w->fldSource, Qt::Key_Shift, Qt::ControlModifier);
        QTest::keyClick(w->fldSource, key, Qt::ControlModifier | more);
        if (more & Qt::ShiftModifier)
            QTest::keyRelease(w->fldSource, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyRelease(w->fldSource, Qt::Key_Control, Qt::ControlModifier);
    };
    // A click into line 4 and an x typed there.
    const auto typeInLine4 = [](Wnd_Main *w) {
        QTextCursor at(w->fldSource->document()->findBlockByNumber(3));
        at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 11);
        QTest::mouseClick(w->fldSource->viewport(), Qt::LeftButton, {},
                          w->fldSource->cursorRect(at).center() + QPoint(2, 0));
        QTest::keyClick(w->fldSource, Qt::Key_X);
    };
    // File > Load Source into a new window.
    const auto loaded = [&] {
        Wnd_Main *w = newWindow();
        focusSource(w);
        loadSourceCommand(w, first);
        return w;
    };
    struct Case {
        const char *name;
        std::function<Wnd_Main *()> put;
        std::function<void(Wnd_Main *)> edit;
    };
    const Case cases[] = {
        {"Load Source",
         loaded,
         typeInLine4},
        {"File > Open of a document",
         [&] {
             auto *w = dynamic_cast<Wnd_Main *>(M_Documents::OpenDocument(opened, false));
             focusSource(w);
             return w;
         },
         typeInLine4},
        {"a dropped file",
         [&] {
             Wnd_Main *w = newWindow();
             focusSource(w);
             drop(w->fldSource, files({dropped}).get());
             return w;
         },
         typeInLine4},
        {"Paste Special",
         loaded,
         [&](Wnd_Main *w) {
             QGuiApplication::clipboard()->setText("pasted");
             QTimer::singleShot(0, [] {
                 QTest::mouseClick(Wnd_PasteSpecial::Current()->CC_DialogButtons1->btnAccept(),
                                   Qt::LeftButton);
             });
             control(w, Qt::Key_V, Qt::ShiftModifier);
             // As the window system does, the window has the focus back after the dialog.
             focusSource(w);
         }},
        {"Reload Source",
         loaded,
         [&](Wnd_Main *w) {
             writeFile("dpkg.log", log("triggers-pending").toUtf8());
             control(w, Qt::Key_R);
         }},
    };
    for (const Case &c : cases) {
        Wnd_Main *w = c.put();
        ASSERT_TRUE(w) << c.name;
        QTRY_VERIFY(w->fldSource->TextLength() > 400000);
        const QString put = w->fldSource->Text();
        c.edit(w);
        const QString edited = w->fldSource->Text();
        ASSERT_NE(edited, put) << c.name;
        const int start = w->fldSource->SelStart();
        const int length = w->fldSource->SelLength();

        // The text as it was put in: the caret before its first character, its first line shown.
        control(w, Qt::Key_Z);
        EXPECT_TRUE(w->fldSource->Text() == put) << c.name;
        EXPECT_EQ(w->fldSource->SelStart(), 0) << c.name;
        EXPECT_EQ(w->fldSource->SelLength(), 0) << c.name;
        EXPECT_EQ(w->fldSource->verticalScrollBar()->value(), 0) << c.name;
        // Redo: the edit, its selection in view.
        control(w, Qt::Key_Z, Qt::ShiftModifier);
        EXPECT_TRUE(w->fldSource->Text() == edited) << c.name;
        EXPECT_EQ(w->fldSource->SelStart(), start) << c.name;
        EXPECT_EQ(w->fldSource->SelLength(), length) << c.name;
        EXPECT_TRUE(w->fldSource->viewport()->rect().contains(w->fldSource->cursorRect().center())) << c.name;
        w->SetIsDirty(false);
        w->close();
    }
}

TEST_F(SourceTextTest, ALargeFileIsRefusedBeforeItIsRead)
{
    Wnd_Main *w = newWindow();
    w->fldSource->SetText("kept");
    // 2 GiB without a byte written: reading it would hold gigabytes.
    QFile huge(path("huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64(2) << 30));
    huge.close();
    EXPECT_FALSE(loadSourceCommand(w, huge.fileName()));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Could not load source from that file.");
    EXPECT_EQ(boxes[0].explanation, "The file is too large: a source can have at most 256 MB.");
    EXPECT_EQ(w->fldSource->Text(), "kept");
    EXPECT_EQ(w->SourceFolderItem(), QString());

    // Past the first MiB the guess looks at, text that breaks UTF-8 is read as the whole would be.
    const QString latin = writeFile("latin.txt", QByteArray("abcdefghi\n").repeated(300000) + "\xE9");
    QString error;
    ASSERT_TRUE(w->LoadSource(latin, error));
    ASSERT_TRUE(filled(w));
    EXPECT_TRUE(w->fldSource->Text().endsWith(QString::fromUtf8("i\r\xC3\xA9")));
}

TEST_F(SourceTextTest, PastTheFirstMibATextIsReadAsAGuessOverTheWholeTextReadsIt)
{
    using M_Encoding::Encoding;
    const QString line = QStringLiteral("abcdefghi\n");
    struct Case {
        const char *what;
        Encoding encoding;
        QByteArray broken; // a unit the encoding does not allow
        QString wrong;     // what reading it in the guessed encoding would make of it
    };
    const Case cases[] = {
        {"UTF-16LE with an unpaired surrogate", Encoding::UTF16LE, QByteArray("\x00\xD8", 2),
         QString(QChar(0xD800))},
        {"UTF-32LE with a unit past U+10FFFF", Encoding::UTF32LE, QByteArray("\x00\x00\x11\x00", 4),
         QString(QChar(0xDC00))},
    };
    for (const Case &c : cases) {
        const QByteArray unit = M_Encoding::Encode(line, c.encoding).bytes;
        const auto text = [&](qsizetype lines) {
            return unit.repeated(lines) + c.broken +
                   M_Encoding::Encode(QStringLiteral("z"), c.encoding).bytes;
        };
        const QByteArray small = text(4);
        const QByteArray large = text(M_Encoding::kGuessBytes / unit.size() + 1);
        ASSERT_EQ(M_Encoding::GuessEncoding(large), M_Encoding::ToNativeByteOrder(c.encoding)) << c.what;
        const QString read = M_SourceText::ReadSourceFile(writeFile("large.txt", large));
        EXPECT_TRUE(read == M_Encoding::Decode({large, M_Encoding::GuessEncoding(small)})) << c.what;
        EXPECT_FALSE(read.contains(c.wrong)) << c.what;
    }
}

TEST_F(SourceTextTest, ClosingTheWindowEndsTheReadingOfALargeFile)
{
    Wnd_Main *w = newWindow();
    focusSource(w);
    const QString file = writeFile("large.txt", largeText().toUtf8());
    const HeldReading reading;
    // Meanwhile the window is in use: loading another file is refused, and it is closed.
    bool loadEnabled = true;
    QTimer::singleShot(0, w, [&] {
        loadEnabled = itemEnabled("FileLoadSource");
        chosenFiles = {file};
        MenuDispatch::DispatchFrom(w, "FileLoadSource");
        w->close();
    });
    const QPointer<Wnd_Main> window = w;
    chosenFiles = {file};
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileLoadSource"));
    EXPECT_TRUE(reading.stopAsked);
    EXPECT_FALSE(loadEnabled);
    EXPECT_EQ(dialogs.size(), 1); // the second Load Source asked for no file
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(!window || !window->isVisible());
}

// A drop while a file is read would be replaced by it, or replace it: the drag is refused as it
// enters, a file as text is, and nothing is dropped without a word.
TEST_F(SourceTextTest, WhileAFileIsReadDropsAreRefused)
{
    Wnd_Main *w = newWindow();
    const QString file = writeFile("large.txt", largeText().toUtf8());
    const QString dropped = writeFile("dropped.txt", "dropped");
    const HeldReading reading;
    bool fileTaken = true;
    bool textTaken = true;
    QTimer::singleShot(0, w, [&] {
        fileTaken = drop(w->fldSource, files({dropped}).get());
        QMimeData text;
        text.setText("text");
        textTaken = drop(w->fldSource, &text);
        w->close();
    });
    chosenFiles = {file};
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileLoadSource"));
    EXPECT_TRUE(reading.stopAsked);
    EXPECT_FALSE(fileTaken);
    EXPECT_FALSE(textTaken);
    drainEvents();
    EXPECT_TRUE(boxes.isEmpty());
}

namespace
{

// Drags the field's selection with the mouse, from a press at its first character: the data the
// drag carries (the offscreen platform ends a drag at once, leaving its object until the next
// pass), nullptr when no drag started.
QMimeData *dragSelection(EF_Searchable *field)
{
    QWidget *viewport = field->viewport();
    QTextCursor at = field->textCursor();
    at.setPosition(at.selectionStart() + 1);
    const QPoint from = field->cursorRect(at).center();
    const QPoint to = from + QPoint(40, 10);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), viewport->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // The drag takes the release of the button.
    QDrag *drag = field->findChild<QDrag *>();
    return drag ? drag->mimeData() : nullptr;
}

} // namespace

TEST_F(SourceTextTest, ASelectionDraggedWithinTheFieldIsDroppedAsItWas)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "on a display the drag waits for the display's own mouse";
    // The drag carries the selection as Edit > Copy gives it, and dropped within the field it
    // replaces the selection, which it is: the text stays as it was, line separators and no-break
    // spaces included (a drag of Qt's own data made a line break and a space of them).
    const QChar ls(0x2028), nbsp(0xA0);
    QString line = "one" + QString(ls) + "two" + nbsp + kSmiley + "\r";
    QString large;
    while (large.size() < 2 * Wnd_Main::kSlicedSourceLength)
        large += line;
    struct Case {
        QString text;
        int start, length; // -1: to the end
        QString carried;
    };
    const Case cases[] = {
        {line + "three", 0, 8, "one" + QString(ls) + "two" + nbsp},
        {line + "three", 4, 8, QStringLiteral("two") + nbsp + kSmiley + "\nth"},
        {large, 0, -1, QString(large).replace(QLatin1Char('\r'), QLatin1Char('\n'))},
    };
    Wnd_Main *w = newWindow();
    focusSource(w);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.size());
        w->fldSource->SetText(c.text);
        w->fldSource->ResetUndoHistory();
        const int length = c.length < 0 ? w->fldSource->TextLength() - c.start : c.length;
        w->fldSource->Select(c.start, length);
        w->fldSource->verticalScrollBar()->setValue(0); // where the selection starts
        QMimeData *data = dragSelection(w->fldSource);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->formats(), QStringList({"text/plain"}));
        EXPECT_TRUE(data->text() == c.carried);
        ASSERT_TRUE(drop(w->fldSource, data));
        // Nothing to put in again, even for a large text; the caret after the selection.
        EXPECT_FALSE(w->SourceIsLoading());
        EXPECT_TRUE(w->fldSource->Text() == c.text);
        EXPECT_EQ(w->fldSource->SelStart(), c.start + length);
        EXPECT_EQ(w->fldSource->SelLength(), 0);
        EXPECT_FALSE(w->fldSource->EnableUndoMenu());
    }
}
