#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "engine/RegExMatch_MBS.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/MainMenuBar.h"
#include "platform/DialogSeams.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

// A program of its own: the memory the searches keep is the process's, which other tests' windows
// would share.
namespace
{

class WndMainMemoryTest : public MainWindowFixture<Wnd_Main>
{
protected:
    ~WndMainMemoryTest() override { DialogSeams::SetMessageBoxResponder({}); }

    // Types the pattern's keys at the end of the search field and waits for the search's results.
    static bool typeAndSearch(Wnd_Main *w, const QString &keys, size_t matches)
    {
        w->fldSearch->setFocus();
        w->fldSearch->SetSelStart(int(w->fldSearch->Text().size()));
        QTest::keyClicks(w->fldSearch, keys);
        return QTest::qWaitFor(
            [&] { return w->Dispatch() == Wnd_Main::DispatchMode::Idle && w->MatchList().size() == matches; },
            60000);
    }
};

} // namespace

TEST_F(WndMainMemoryTest, ClosingADocumentWindowGivesBackWhatItsSearchesKept)
{
    const QString text = QStringLiteral("word \u00e9t\u00e9 ").repeated(60000);
    QPointer<Wnd_Main> document = openActive();
    Wnd_Main *other = openActive(); // an empty window stays open
    document->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(document));
    document->fldSource->SetText(text);
    ASSERT_TRUE(typeAndSearch(document, QStringLiteral("\\w+"), 120000));
    // The next search: the records of the one before are kept for the window's next ones.
    ASSERT_TRUE(typeAndSearch(document, QStringLiteral(" "), 60000)); // \w is ASCII: "word " alone
    EXPECT_GT(ChunkPool::KeptBytes(), 0u);

    // File > Close, the changes not saved: the window goes, and so does what it kept, although
    // the other window's list lives on.
    DialogSeams::SetMessageBoxResponder([](QMessageBox &box) -> QAbstractButton * {
        for (QAbstractButton *button : box.buttons())
            if (button->text() == QStringLiteral("&Don't Save"))
                return button;
        return nullptr;
    });
    MainMenuBar::Instance().Lookup(QStringLiteral("FileClose"))->trigger();
    QTRY_VERIFY(!document);
    QTRY_VERIFY_WITH_TIMEOUT(ChunkPool::KeptBytes() == 0 && !ChunkPool::GivingBack(), 20000);

    // The window left searches the same text as before.
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));
    other->fldSource->SetText(text);
    ASSERT_TRUE(typeAndSearch(other, QStringLiteral("\\w+"), 120000));
    EXPECT_EQ(other->MatchList()[119999].StartPos, int(text.size()) - 3);
    EXPECT_EQ(other->MatchList()[119999].SubExpressionString(0), QStringLiteral("t"));
}
