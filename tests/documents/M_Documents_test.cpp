#include "DocumentFixture.h"

#include "documents/DocumentWriter.h"
#include "documents/M_RegularFile.h"
#include "documents/M_SourceText.h"
#include "editors/EF_RegEx_Search_Pattern.h"

#include <QDir>
#include <QTimer>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

class DocumentsTest : public DocumentFixture
{
protected:
    QString saveDocument(const QString &name, const QString &search)
    {
        PattwickDocument document;
        document.Search = search;
        DocumentWriter::Save(document, path(name));
        return path(name);
    }
    static QString reloadQuestion(const QString &file)
    {
        return "Really reload from \"" + QDir::toNativeSeparators(file) + "\"?";
    }
    static Wnd_Main *asMain(DocumentWindow *window) { return dynamic_cast<Wnd_Main *>(window); }
};

} // namespace

// An open (File > Open, Reload, a Templates item) of the document a window shows, while that
// window reads a large source file into itself, waits until the reading has ended and then asks
// whether to reload. It used to be dropped without a word.
TEST_F(DocumentsTest, AnOpenWaitsUntilTheWindowOfItsDocumentHasReadALargeSource)
{
    const QString source = writeFile("large.txt", QByteArray(M_RegularFile::kOffThreadBytes, 'a'));
    for (const bool asTemplate : {false, true}) {
        const QString file = saveDocument("doc.pattwick", "saved " + kSmiley);
        Wnd_Main *w = asMain(M_Documents::OpenDocument(file, false));
        ASSERT_NE(w, nullptr);
        w->fldSearch->SetText("changed");
        answerBoxesWith("Yes");
        boxes.clear();

        HeldUntilReleased held;
        DocumentWindow *openedMeanwhile = w;
        bool waitingMeanwhile = false;
        // The reading goes on until this has returned, whenever its thread ends.
        QTimer::singleShot(0, w, [&] {
            held.released = true;
            openedMeanwhile = asTemplate ? M_Documents::OpenDocumentAsTemplate(file)
                                         : M_Documents::OpenDocument(file, false);
            waitingMeanwhile = M_Documents::IsWaiting();
        });
        QString error;
        ASSERT_TRUE(M_SourceText::LoadSource(*w, source, error)) << error.toStdString();
        EXPECT_EQ(openedMeanwhile, nullptr) << asTemplate;
        EXPECT_TRUE(waitingMeanwhile) << asTemplate;
        EXPECT_TRUE(boxes.isEmpty()) << asTemplate; // nothing asked while the file was read

        QTRY_VERIFY_WITH_TIMEOUT(!M_Documents::IsWaiting(), 30000);
        ASSERT_EQ(boxes.size(), 1) << asTemplate;
        EXPECT_EQ(boxes[0].text, reloadQuestion(file)) << asTemplate;
        EXPECT_EQ(w->fldSearch->Text(), "saved " + kSmiley) << asTemplate;
        EXPECT_EQ(w->DocumentFolderItem(), asTemplate ? QString() : file) << asTemplate;
        EXPECT_EQ(mainWindows(), QList<Wnd_Main *>{w}) << asTemplate;
        closeAllWindows();
    }
}

// A window still reading a large document for its first open shows that document already: a
// second open of it (a double click twice) waits and asks on that window, and an open of another
// document meanwhile does not take the reading window's place. The reading window used to be
// closed by the other open, and the second open made a window of its own. Further opens of it
// meanwhile (through a link too) add nothing to the one that waits: one question.
TEST_F(DocumentsTest, AWindowReadingALargeDocumentShowsItAlready)
{
    PattwickDocument large;
    large.Search = "large";
    large.Source = QString(M_RegularFile::kOffThreadBytes / 2, QLatin1Char('a'));
    const QString file = path("large.pattwick");
    DocumentWriter::Save(large, file);
    const QString other = saveDocument("other.pattwick", "other");
    answerBoxesWith("No");

    HeldUntilReleased held;
    DocumentWindow *againMeanwhile = nullptr;
    Wnd_Main *otherWindow = nullptr;
    QTimer::singleShot(0, [&] {
        held.released = true;
        otherWindow = asMain(M_Documents::OpenDocument(other, false));
        againMeanwhile = M_Documents::OpenDocument(file, false);
        M_Documents::OpenDocument(file, false);
        M_Documents::OpenDocument(path("link.pattwick"), false);
    });
    ASSERT_TRUE(QFile::link(file, path("link.pattwick")));
    Wnd_Main *w = asMain(M_Documents::OpenDocument(file, false));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(otherWindow, nullptr);
    EXPECT_NE(otherWindow, w);
    EXPECT_EQ(againMeanwhile, nullptr);

    QTRY_VERIFY_WITH_TIMEOUT(!M_Documents::IsWaiting(), 30000);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, reloadQuestion(file));
    EXPECT_EQ(w->DocumentFolderItem(), file);
    EXPECT_EQ(w->fldSearch->Text(), "large");
    EXPECT_EQ(mainWindows().size(), 2);
}
