#include "DocumentFixture.h"

#include "documents/DocumentOpenQueue.h"
#include "documents/DocumentWriter.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "menus/MNU_TemplateItem.h"

#include <QDialog>
#include <QDir>
#include <QTimer>
#include <sys/stat.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

class OpenQueueTest : public DocumentFixture
{
protected:
    // A document whose search pattern names it.
    QString document(const QString &name)
    {
        PattwickDocument d;
        d.Search = name;
        d.Left = 20;
        d.Top = 30;
        const QString file = path(name + ".pattwick");
        DocumentWriter::Save(d, file);
        return file;
    }
    static QStringList shownPatterns()
    {
        QStringList patterns;
        for (Wnd_Main *w : mainWindows())
            patterns.append(w->fldSearch->Text());
        return patterns;
    }
    DocumentOpenQueue queue;
};

} // namespace

TEST_F(OpenQueueTest, TheLastQueuedOpensFirstOnePerTick)
{
    queue.QueueDocumentForOpening(QString());
    EXPECT_EQ(queue.Timer(), nullptr); // nothing queued, no timer made
    EXPECT_TRUE(queue.Queue().isEmpty());

    const QString a = document("A"), b = document("B"), c = document("C" + kSmiley);
    for (const QString &file : {a, b, c})
        queue.QueueDocumentForOpening(file);
    ASSERT_NE(queue.Timer(), nullptr);
    EXPECT_TRUE(queue.Timer()->isActive());
    EXPECT_TRUE(queue.Timer()->isSingleShot());
    EXPECT_EQ(queue.Timer()->interval(), 100);

    queue.OpenQueueTimerAction();
    EXPECT_EQ(shownPatterns(), QStringList({"C" + kSmiley}));
    EXPECT_TRUE(queue.Timer()->isActive()); // re-armed after the opening
    queue.OpenQueueTimerAction();
    queue.OpenQueueTimerAction();
    EXPECT_EQ(shownPatterns(), QStringList({"A", "B", "C" + kSmiley})); // A's window in front
    EXPECT_TRUE(queue.Queue().isEmpty());
    queue.OpenQueueTimerAction();
    EXPECT_FALSE(queue.Timer()->isActive());

    // With the real timer the queue drains by itself.
    closeAllWindows();
    queue.QueueDocumentForOpening(a);
    queue.QueueDocumentForOpening(b);
    QTRY_COMPARE(shownPatterns(), QStringList({"A", "B"}));
    QTRY_VERIFY(!queue.Timer()->isActive());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(OpenQueueTest, NothingOpensWhileAModalDialogIsUp)
{
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    queue.QueueDocumentForOpening(document("A"));
    queue.OpenQueueTimerAction();
    queue.OpenQueueTimerAction();
    EXPECT_TRUE(mainWindows().isEmpty());
    EXPECT_EQ(queue.Queue().size(), 1);
    EXPECT_TRUE(queue.Timer()->isActive()); // polling on

    dialog.close();
    QTRY_COMPARE(shownPatterns(), QStringList({"A"}));
}

TEST_F(OpenQueueTest, TheSameFileAgainReusesItsWindowAndAsksFirst)
{
    // One request for a file that waits here already is enough, however it is named: the same
    // file three hundred times on a command line asks nothing.
    const QString a = document("A");
    ASSERT_TRUE(QFile::link(a, path("link.pattwick")));
    ASSERT_TRUE(QDir().mkdir(path("sub")));
    for (int i = 0; i < 300; ++i)
        queue.QueueDocumentForOpening(i % 2 ? a : path("sub/../link.pattwick"));
    EXPECT_EQ(queue.Queue(), QStringList{path("sub/../link.pattwick")});
    queue.OpenQueueTimerAction();
    ASSERT_EQ(mainWindows().size(), 1);
    Wnd_Main *w = mainWindows().constFirst();
    w->fldSearch->SetText("edited");

    answerBoxesWith("No");
    queue.QueueDocumentForOpening(a);
    queue.OpenQueueTimerAction();
    EXPECT_EQ(mainWindows(), QList<Wnd_Main *>({w}));
    ASSERT_EQ(boxes.size(), 1);
    // The window asks in the name it knows its file by.
    EXPECT_EQ(boxes[0].text, "Really reload from \"" + path("link.pattwick") + "\"?");
    EXPECT_EQ(w->fldSearch->Text(), "edited");

    // File > Reload goes through the application's request, which the application points at
    // its queue; the question comes on a later tick, not at once.
    M_Documents::SetOpenRequestHandler([this](const QString &file) { queue.QueueDocumentForOpening(file); });
    answerBoxesWith("Yes");
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w, "FileReload"));
    EXPECT_EQ(boxes.size(), 1);
    queue.OpenQueueTimerAction();
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(w->fldSearch->Text(), "A");
    EXPECT_EQ(mainWindows().size(), 1);
}

TEST_F(OpenQueueTest, AFileThatCannotBeOpenedIsReportedAndTheQueueGoesOn)
{
    const QString good = document("Good");
    const QString bad = writeFile("Bad " + kSmiley + ".pattwick", "<Pattwick_Document version='1'><Control>");
    const QString notADocument = writeFile("plain.txt", "hello");
    const QString pipe = path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &file : {good, pipe, notADocument, path("gone.pattwick"), bad})
        queue.QueueDocumentForOpening(file);
    for (int tick = 0; tick < 5; ++tick)
        queue.OpenQueueTimerAction();

    // Good in place of the empty window the first failure left where none was.
    EXPECT_EQ(shownPatterns(), QStringList({"Good"}));
    ASSERT_EQ(boxes.size(), 4);
    EXPECT_EQ(boxes[0].text, "Could not open the document \"" + bad + "\".");
    EXPECT_TRUE(boxes[0].explanation.startsWith("Line 1: ")) << boxes[0].explanation.toStdString();
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].title, QString());
    EXPECT_EQ(boxes[0].buttons, QStringList({"OK"}));
    // A missing file is said too: from the desktop or a later start, nothing else would be.
    EXPECT_EQ(boxes[1].text, "Could not open the document \"" + path("gone.pattwick") + "\".");
    EXPECT_EQ(boxes[1].explanation, "File does not exist.");
    EXPECT_EQ(boxes[2].text, "Could not open the document \"" + notADocument + "\".");
    EXPECT_TRUE(boxes[2].explanation.startsWith("Line 1: ")) << boxes[2].explanation.toStdString();
    // A pipe is never opened for reading: it would wait for a writer for ever.
    EXPECT_EQ(boxes[3].text, "Could not open the document \"" + pipe + "\".");
    EXPECT_EQ(boxes[3].explanation, "This is not a regular file.");
    EXPECT_TRUE(queue.Queue().isEmpty());
}

TEST_F(OpenQueueTest, AnUntitledUnchangedWindowMakesWay)
{
    Wnd_Main *changed = newWindow();
    changed->fldSearch->SetText("typed");
    QPointer<Wnd_Main> back = newWindow();
    QPointer<Wnd_Main> front = newWindow();
    ASSERT_EQ(mainWindows(), QList<Wnd_Main *>({front, back, changed}));

    queue.QueueDocumentForOpening(document("A"));
    queue.OpenQueueTimerAction();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(back.isNull()); // the one furthest back
    ASSERT_FALSE(front.isNull());
    EXPECT_EQ(shownPatterns(), QStringList({"A", "", "typed"}));

    // A failing document still costs the untitled window its place.
    queue.QueueDocumentForOpening(writeFile("bad.pattwick", "<x/>"));
    queue.OpenQueueTimerAction();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(front.isNull());
    EXPECT_EQ(shownPatterns(), QStringList({"A", "typed"}));
    EXPECT_EQ(boxes.size(), 1);

    // A window that shows the file already is reused, and no untitled window is closed.
    QPointer<Wnd_Main> untitled = newWindow();
    answerBoxesWith("No");
    queue.QueueDocumentForOpening(path("A.pattwick"));
    queue.OpenQueueTimerAction();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(untitled.isNull());
    EXPECT_EQ(shownPatterns(), QStringList({"A", "", "typed"}));
}

TEST_F(OpenQueueTest, PathsDifferingInLetterCaseNameTwoFiles)
{
    const QString lower = document("a");
    const QString upper = document("A");
    ASSERT_NE(readFile(lower), readFile(upper));
    queue.QueueDocumentForOpening(lower);
    queue.QueueDocumentForOpening(upper);
    queue.OpenQueueTimerAction();
    queue.OpenQueueTimerAction();
    EXPECT_EQ(shownPatterns(), QStringList({"a", "A"}));
    EXPECT_TRUE(boxes.isEmpty()); // no reload question: two files
}

TEST_F(OpenQueueTest, TemplatesOpenAsNewUntitledDocuments)
{
    const QString file = document("T");
    MNU_TemplateItem item;
    item.SetFile(file);
    EXPECT_TRUE(item.Event_Action());
    ASSERT_EQ(mainWindows().size(), 1);
    Wnd_Main *w = mainWindows().constFirst();
    EXPECT_EQ(w->fldSearch->Text(), "T");
    EXPECT_EQ(w->DocumentFolderItem(), QString());
    EXPECT_TRUE(w->windowTitle().startsWith("Untitled Pattwick "));
    EXPECT_TRUE(w->IsDirty()); // closing asks whether to save

    sPrefs->SetTemplatesAreClean(true);
    Wnd_Main *clean = dynamic_cast<Wnd_Main *>(M_Documents::OpenDocumentAsTemplate(file));
    sPrefs->SetTemplatesAreClean(false);
    ASSERT_NE(clean, nullptr);
    EXPECT_NE(clean, w);
    EXPECT_FALSE(clean->IsDirty());

    // A template that cannot be read shows the failure and gives no window; the clean untitled
    // window made way for it all the same.
    EXPECT_EQ(M_Documents::OpenDocumentAsTemplate(writeFile("broken.pattwick", "<x/>")), nullptr);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(mainWindows(), QList<Wnd_Main *>({w}));
}

// A template that is some window's own document: "No" to the reload question leaves that window
// exactly as it was, still bound to its file; "Yes" reads it again as an untitled template.
TEST_F(OpenQueueTest, TemplateShownInItsOwnWindow)
{
    const QString file = document("T1");
    Wnd_Main *w = dynamic_cast<Wnd_Main *>(M_Documents::OpenDocument(file, false));
    ASSERT_NE(w, nullptr);
    w->fldSearch->SetText("edited");
    ASSERT_TRUE(w->IsDirty());
    const QString title = w->windowTitle();

    answerBoxesWith("No");
    EXPECT_EQ(M_Documents::OpenDocumentAsTemplate(file), w);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.constFirst().text.startsWith("Really reload from "));
    EXPECT_EQ(mainWindows(), QList<Wnd_Main *>({w}));
    EXPECT_EQ(w->fldSearch->Text(), "edited");
    EXPECT_EQ(w->DocumentFolderItem(), file);
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_TRUE(w->IsDirty());

    answerBoxesWith("Yes");
    EXPECT_EQ(M_Documents::OpenDocumentAsTemplate(file), w);
    EXPECT_EQ(w->fldSearch->Text(), "T1");
    EXPECT_EQ(w->DocumentFolderItem(), QString());
    EXPECT_TRUE(w->windowTitle().startsWith("Untitled Pattwick "));
}

TEST_F(OpenQueueTest, ShutDownReleasesTheTimerAndKeepsTheQueue)
{
    queue.QueueDocumentForOpening(document("A"));
    QPointer<QTimer> timer = queue.Timer();
    queue.Shutdown();
    EXPECT_EQ(queue.Timer(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(timer.isNull());
    EXPECT_EQ(queue.Queue().size(), 1);
    queue.OpenQueueTimerAction(); // a late tick does nothing
    EXPECT_TRUE(mainWindows().isEmpty());
}
