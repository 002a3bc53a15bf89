/*
 * Drives whole main windows with real key presses, mouse clicks, menus, timers and search threads,
 * and checks what they then show. The fixture opens windows of a subclass that counts saves and
 * source colourings and can refuse to start a search, and it answers their message boxes through a
 * responder. An edit leaves a dispatch mode and starts a 200 ms timer, whose tick starts the
 * search. Most search tests call that tick directly and then turn the event loop until the window
 * is idle, since results, status texts and colourings arrive through it. Preferences, find
 * options, the clipboard, the clock source and the dialog responders outlive a window, so a test
 * that changes them can affect the next one.
 */
#include "core/FileFixtures.h"
#include "core/M_FindOptions.h"
#include "core/M_HelpTags.h"
#include "core/M_Zip.h"
#include "core/Pref_Pattwick.h"
#include "documents/PattwickDocument.h"
#include "editors/EF_OwnerTextView.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"
#include "export/ExportFixtures.h"
#include "mainwindow/Btn_ModeElement.h"
#include "mainwindow/LB_Special.h"
#include "mainwindow/M_MainWindowLayout.h"
#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/RoundRectangle.h"
#include "mainwindow/SlicedTextFill.h"
#include "mainwindow/WindowSplitter.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/MainMenuBar.h"
#include "platform/Clock.h"
#include "platform/DialogSeams.h"
#include "platform/MenuDispatch.h"
#include "platform/PositionMap.h"
#include "platform/RuntimeException.h"
#include "platform/WindowName.h"
#include "support/TestSupport.h"
#include "widgets/AKCore.h"
#include "widgets/Lbl_ThreadSafeLabel.h"
#include "widgets/bevelButtonReplacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>

namespace
{

// One code point but two UTF-16 units. The fields count positions in code points, so a text with
// this character in front of the checked place shows at once when the two counts are mixed up: in
// "ab" + smiley + "cd", c is at 3, not at 4.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// The window with the protected parts a test drives, and a save that does what it is told.
class TestWindow : public Wnd_Main
{
public:
    using Wnd_Main::pUpdateStatusField;
    // Counts the calls and not the successes: a save that reports an error or a cancelled dialog
    // counts as well.
    int saveCalls = 0;
    // What Save returns: 0 lets the window close, 1 brings the error message, 2 stands for a
    // cancelled save dialog and brings no message. With the default of 1 a test that answers
    // "&Save" keeps its window open unless it sets another value.
    int saveResult = 1;
    // Counts how often a colouring of the source was started, not its slices. Tests compare it
    // with a value read earlier, because opening a window and its first search may already have
    // added to it.
    int sourceColourings = 0;
    // While true, a dispatch tick that gets as far as making its matcher throws.
    bool failToStart = false;
    int Save(const QString &) override
    {
        // The base class's Save is not called, so nothing reaches the disk and no save dialog
        // opens.
        ++saveCalls;
        return saveResult;
    }

protected:
    void pUpdateSourceHighlighting() override
    {
        // The base class still does the real colouring, so the count changes nothing in the
        // window's behaviour.
        ++sourceColourings;
        Wnd_Main::pUpdateSourceHighlighting();
    }
    std::unique_ptr<MainMatcher> CreateMatcher(MainMatcher::Inputs inputs) override
    {
        // Throwing here puts the exception in the middle of the dispatch tick, after the tick has
        // decided to search and before a thread exists.
        if (failToStart)
            throw RuntimeException("no search today", 7);
        return Wnd_Main::CreateMatcher(std::move(inputs));
    }
};

// Keeps the windows in the base fixture's list and the message box texts in its own lists. A test
// that needs a shown, active window calls open(); one that checks only what the constructor did
// calls build().
class WndMainTest : public MainWindowFixture<TestWindow>
{
protected:
    // The responder holds a pointer to this fixture, and the hooks may refer to a test's local
    // variables. Both are cleared here, before the base fixture's destructor runs, so no later
    // call can reach them once those objects are gone.
    ~WndMainTest() override
    {
        DialogSeams::SetMessageBoxResponder({});
        Wnd_Main::SetWindowListHooks({});
    }

    // Makes the window without showing it, so its opening code has not run: the title is still
    // plain "Untitled" and the layout is the designed one.
    TestWindow *build()
    {
        auto *w = new TestWindow;
        mWindows << w;
        return w;
    }
    // Waits until the window system has made the window active, because keyboard focus and key
    // events depend on that. The check is an EXPECT, since gtest's ASSERT macros cannot be used in
    // a function that returns a value; the window is returned even when activation failed.
    TestWindow *open()
    {
        TestWindow *w = build();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // Answers the next message boxes with the button of that caption, and records their texts.
    void answerWith(const QString &caption)
    {
        // The responder stays installed for the boxes that follow until another call replaces it.
        // It holds its own copy of the caption and writes into the fixture's lists, which a test
        // clears itself when it wants to look at one step only.
        DialogSeams::SetMessageBoxResponder([this, caption](QMessageBox &box) -> QAbstractButton * {
            boxes << box.text();
            explanations << box.informativeText();
            // Captions are compared exactly, with their ampersand: "&Save" matches and "Save" does
            // not. Cancel is also found by its role, so its caption on the platform does not
            // matter.
            for (QAbstractButton *b : box.buttons()) {
                if (b->text() == caption ||
                    (caption == "Cancel" && box.buttonRole(b) == QMessageBox::RejectRole))
                    return b;
            }
            // With no matching caption the first button is pressed, so a box with a single button
            // is answered whatever it is called. A box without buttons gives a null pointer here,
            // not a read past the end.
            return box.buttons().value(0);
        });
    }

    // The main text of each box in the order the boxes appeared; empty means that no question was
    // asked.
    QStringList boxes;
    // The informative text of the same boxes, index for index with their main texts.
    QStringList explanations;
};

// Finds the widget that belongs to a row of the layout table. Rows with an index of 0 or more are
// mode buttons, which the window hands out by number; the others are looked up by name.
QWidget *control(Wnd_Main *w, const M_MainWindowLayout::ControlEntry &entry)
{
    if (entry.Index >= 0)
        return w->btnMode(entry.Index);
    // Only direct children count, so a widget of the same name nested inside a control cannot be
    // taken for it.
    return w->findChild<QWidget *>(entry.Name, Qt::FindDirectChildrenOnly);
}

} // namespace

// Compares the constructed window with the layout table row by row, so a control added to the
// table is checked here without a change to the test.
TEST_F(WndMainTest, ConstructionBuildsTheDesignedWindow)
{
    TestWindow *w = build();
    EXPECT_EQ(w->ClientSize(), QSize(735, 670));
    EXPECT_EQ(WindowName::Of(w), "Untitled");
    // Every control of the table, under its name, a direct child of the window, where the
    // layout puts it; the replace-only ones hidden.
    for (const auto &entry : M_MainWindowLayout::Controls()) {
        // Only for the failure messages: the index is added so that the mode buttons can be told
        // apart, as they are looked up by index and not by name.
        const std::string name =
            entry.Name.toStdString() + (entry.Index >= 0 ? std::to_string(entry.Index) : "");
        QWidget *c = control(w, entry);
        ASSERT_TRUE(c) << name;
        EXPECT_EQ(c->objectName(), entry.Name) << name;
        EXPECT_EQ(c->parentWidget(), w) << name;
        EXPECT_EQ(w->ClientGeometry(c), entry.Frame) << name;
        EXPECT_EQ(w->LocksOf(c), entry.Locks) << name;
        // isHidden() and not isVisible(): the window has not been shown, so isVisible() would be
        // false for each child, while isHidden() tells whether the control itself was hidden.
        EXPECT_EQ(c->isHidden(), !entry.Visible) << name;
    }
    for (const QString &name : M_MainWindowLayout::ReplaceOnlyControls())
        EXPECT_TRUE(w->findChild<QWidget *>(name)->isHidden()) << name.toStdString();
    EXPECT_EQ(w->btnMode(0)->Index(), 0);
    EXPECT_EQ(w->btnMode(1)->Index(), 1);
    EXPECT_EQ(w->btnMode(0)->Caption(), "Search");
    EXPECT_EQ(w->btnMode(1)->Caption(), "Replace");
    // The client width of 735 less the left edge at 24 and the distance of 18 from the right edge
    // gives 693. Later tests expect the same width after a return to the search layout.
    EXPECT_EQ(w->ClientGeometry(w->fldSearch).width(), 693);

    // The timers: only the size check runs.
    for (const auto &entry : M_MainWindowLayout::Timers()) {
        auto *timer = w->findChild<QTimer *>(entry.Name);
        ASSERT_TRUE(timer) << entry.Name.toStdString();
        EXPECT_EQ(timer->interval(), entry.Period) << entry.Name.toStdString();
        // A timer whose mode is Off must stand still after construction. Looking each one up by
        // name also proves that the table and the window's objects agree.
        EXPECT_EQ(timer->isActive(), entry.Mode != M_MainWindowLayout::TimerMode::Off)
            << entry.Name.toStdString();
    }
    EXPECT_EQ(w->tmrCheckWindowSize->interval(), 200);
    EXPECT_TRUE(w->tmrCheckWindowSize->isActive());
    EXPECT_FALSE(w->tmrCheckWindowSize->isSingleShot());
    EXPECT_EQ(w->tmrDispatch->interval(), 200);

    // The window cannot be made smaller than its minimum.
    w->SetClientSize(QSize(100, 100));
    // The request for 100 by 100 is raised to the minimum in both directions, not refused: the
    // size becomes 490 by 570 instead of staying at 735 by 670.
    EXPECT_EQ(w->ClientSize(), QSize(490, 570));
}

TEST_F(WndMainTest, TwoWindowsShareTheMenusAndNothingElse)
{
    TestWindow *a = build();
    TestWindow *b = build();
    EXPECT_NE(a->fldSearch, b->fldSearch);
    EXPECT_NE(a->tmrDispatch, b->tmrDispatch);
    const QList<QMenu *> menus = MainMenuBar::Instance().TopMenus();
    // Each window has a menu bar of its own, but the bars hold the very same action objects.
    // Comparing the pointers shows that a change of a menu item reaches both windows, which the
    // code that updates captions and enabled states has to reckon with.
    for (Wnd_Main *w : {static_cast<Wnd_Main *>(a), static_cast<Wnd_Main *>(b)}) {
        ASSERT_EQ(w->MenuBar()->actions().size(), menus.size());
        for (int i = 0; i < menus.size(); ++i)
            EXPECT_EQ(w->MenuBar()->actions().at(i), menus.at(i)->menuAction());
    }
}

// Uses open(), so this is the state after the opening code has run, in contrast to the
// construction test: numbered title, focus in the search field, and search layout applied.
TEST_F(WndMainTest, OpeningGivesTheStartingState)
{
    QStringList hooks;
    Wnd_Main::SetWindowListHooks({[&](Wnd_Main *) { hooks << "register"; },
                                  [&](Wnd_Main *) { hooks << "unregister"; },
                                  [&](Wnd_Main *) { hooks << "last active"; }});
    // Read before opening, because opening a window uses this number up.
    const int number = Wnd_Main::NextWindowNumber();
    TestWindow *w = open();
    // Only the first two entries are compared: the window must be registered before it is reported
    // as last active, and more activations may follow while the test waits for the window.
    EXPECT_EQ(hooks.mid(0, 2), QStringList({"register", "last active"}));
    EXPECT_EQ(WindowName::Of(w), QStringLiteral("Untitled Pattwick %1").arg(number));
    // Focus may arrive only after some turns of the event loop, hence the waiting comparison.
    QTRY_COMPARE(QApplication::focusWidget(), w->fldSearch);

    // The search layout.
    for (QWidget *c :
         {static_cast<QWidget *>(w->fldReplace), static_cast<QWidget *>(w->stxtReplace),
          static_cast<QWidget *>(w->sptrBetweenPatterns), static_cast<QWidget *>(w->sptrBetweenOutput),
          static_cast<QWidget *>(w->fldReplaced), static_cast<QWidget *>(w->stxtReplacedStats),
          static_cast<QWidget *>(w->stxtReplaced), static_cast<QWidget *>(w->bbInsertReplaceMenu)})
        EXPECT_FALSE(c->isVisible()) << c->objectName().toStdString();
    EXPECT_TRUE(w->btnMode(0)->Value());
    EXPECT_FALSE(w->btnMode(1)->Value());
    EXPECT_FALSE(w->rrOutput->isVisible());
    // In the search layout the output parts are not only hidden but also moved to x = -1000,
    // outside the client area, so the geometry has to be compared as well as the visibility.
    EXPECT_EQ(w->ClientGeometry(w->rrOutput).left(), -1000);
    EXPECT_EQ(w->ClientGeometry(w->rrOutput).width(), 5);
    EXPECT_EQ(w->ClientGeometry(w->fldReplaced).left(), -1000);
    EXPECT_EQ(w->ClientGeometry(w->sptrBetweenOutput).left(), -1000);
    EXPECT_FALSE(w->cvsBackground->isVisible()); // the desktop is composed

    // The fields keep their designed places; the relayout puts labels, bars and buttons by them.
    for (QWidget *c : {static_cast<QWidget *>(w->fldSearch), static_cast<QWidget *>(w->fldSource),
                       static_cast<QWidget *>(w->lbMatchList), static_cast<QWidget *>(w->fldStatus)})
        EXPECT_EQ(w->ClientGeometry(c), M_MainWindowLayout::Control(c->objectName())->Frame)
            << c->objectName().toStdString();

    EXPECT_EQ(w->Mode(), 0);
    EXPECT_FALSE(w->DoReplace());
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Idle);
    EXPECT_FALSE(w->tmrDispatch->isActive());
    // The highest index is one less than the number of colours: two colours, index 1.
    EXPECT_EQ(w->MatchColors().size(), 2);
    EXPECT_EQ(w->MatchColorHighestIndex(), 1);
    // Matches the designed search field, whose right edge is at 24 + 693 = 717 in a client area
    // 735 wide.
    EXPECT_EQ(w->FieldDistanceFromRightEdge(), 18);
    EXPECT_EQ(w->fldReplace->font(), w->fldSearch->font());
    EXPECT_EQ(w->fldReplaced->font(), w->fldSource->font());
    EXPECT_EQ(w->stxtSourceStats->text(), w->fldSource->Statistics());
    EXPECT_EQ(w->stxtReplacedStats->text(), w->fldReplaced->Statistics());
    EXPECT_FALSE(w->IsDirty());
    // Opening must leave no other timer running; in particular, filling in the starting state must
    // not start a search period.
    for (const auto &entry : M_MainWindowLayout::Timers())
        EXPECT_EQ(w->findChild<QTimer *>(entry.Name)->isActive(), entry.Name == "tmrCheckWindowSize");

    w->close();
    EXPECT_EQ(hooks.last(), "unregister");
}

// The number counts windows opened, not windows present: after two windows are opened and deleted,
// the third still gets first + 2.
TEST_F(WndMainTest, UntitledNumbersCountUpAndAreNeverReused)
{
    const int first = Wnd_Main::NextWindowNumber();
    QPointer<TestWindow> a = open();
    QPointer<TestWindow> b = open();
    EXPECT_EQ(a->UntitledDocumentName(), QStringLiteral("Untitled Pattwick %1").arg(first));
    EXPECT_EQ(b->UntitledDocumentName(), QStringLiteral("Untitled Pattwick %1").arg(first + 1));
    a->close();
    b->close();
    // The pointers become null when Qt deletes the windows. That happens after close() has
    // returned, so the test has to wait before it can say that the numbers of deleted windows are
    // not given out again.
    QTRY_VERIFY(!a && !b);
    TestWindow *c = open();
    EXPECT_EQ(WindowName::Of(c), QStringLiteral("Untitled Pattwick %1").arg(first + 2));
}

TEST_F(WndMainTest, TitlesOfDocumentFiles)
{
    struct Case {
        QString file, title;
    };
    // Exactly one ".pattwick" is taken off, whatever its case: "a.pattwick.pattwick" becomes
    // "a.pattwick". Other extensions stay, and a file called just "pattwick" has no extension to
    // lose.
    const Case cases[] = {
        {"/docs/Report.pattwick", "Report"},         {"/docs/Report.PATTWICK", "Report"},
        {"/docs/Report.txt", "Report.txt"},          {"/docs/a.pattwick.pattwick", "a.pattwick"},
        {"/docs/" + kSmiley + ".pattwick", kSmiley}, {"/docs/pattwick", "pattwick"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Wnd_Main::TitleForDocumentFile(c.file), c.title) << c.file.toStdString();

    TestWindow *w = open();
    const QString untitled = WindowName::Of(w);
    w->SetDocumentFolderItem("/docs/Report.PATTWICK");
    EXPECT_EQ(WindowName::Of(w), "Report");
    EXPECT_EQ(w->DocumentFolderItem(), "/docs/Report.PATTWICK");
    EXPECT_FALSE(w->IsDirty());
    // An empty path takes the document file away again; the window goes back to the untitled name
    // it got on opening and uses no new number.
    w->SetDocumentFolderItem(QString());
    EXPECT_EQ(WindowName::Of(w), untitled);
    EXPECT_EQ(w->DocumentFolderItem(), QString());
}

TEST_F(WndMainTest, TheTitleMarksChangesAndShowsTheNameAsWritten)
{
    TestWindow *w = open();
    // The native window's title is the text after Qt has dealt with its "[*]" placeholder.
    // windowTitle() would still contain the placeholder, so it could not show whether the mark
    // appears in the right place.
    const QWindow *shown = w->windowHandle();
    ASSERT_NE(shown, nullptr);
    const QString untitled = w->UntitledDocumentName();
    EXPECT_EQ(shown->title(), untitled);
    QTest::keyClick(w->fldSearch, Qt::Key_A);
    ASSERT_TRUE(w->IsDirty());
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_EQ(shown->title(), untitled + "*");
    EXPECT_EQ(WindowName::Of(w), untitled);

    // Qt's placeholder in a name is shown as written, the mark after it.
    const QString name = "Report [*] draft [*][*]";
    // In a window title Qt replaces "[*]" by the change mark and reads a doubled one as literal
    // text, so a file name with such characters must be escaped before it is set. One single and
    // one doubled placeholder cover both readings.
    w->SetDocumentFolderItem("/docs/" + name + ".pattwick");
    EXPECT_EQ(shown->title(), name + "*");
    EXPECT_EQ(WindowName::Of(w), name);
    w->SetIsDirty(false);
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_EQ(shown->title(), name);

    // While a document is read in, nothing marks it changed.
    w->SetJustOpened(true);
    w->SetIsDirty(true);
    EXPECT_FALSE(w->isWindowModified());
    w->SetJustOpened(false);
}

TEST_F(WndMainTest, ChangesAndTheSourceFile)
{
    // The first steps set the flag by hand to show that it is ignored while a document is being
    // read in and works again afterwards.
    TestWindow *w = open();
    w->SetJustOpened(true);
    w->SetIsDirty(true);
    EXPECT_FALSE(w->IsDirty());
    w->SetJustOpened(false);
    w->SetIsDirty(true);
    EXPECT_TRUE(w->IsDirty());
    w->SetIsDirty(false);

    w->SetSourceFolderItem(QString()); // none before: stays clean
    EXPECT_FALSE(w->IsDirty());
    w->SetSourceFolderItem("/texts/source.txt");
    EXPECT_TRUE(w->IsDirty());
    EXPECT_EQ(w->SourceFolderItem(), "/texts/source.txt");
    w->SetIsDirty(false);
    // Setting the path that is already there is no change, so the document stays clean; only a
    // different path marks it, and so does taking a path away.
    w->SetSourceFolderItem("/texts/source.txt");
    EXPECT_FALSE(w->IsDirty());
    w->SetSourceFolderItem(QString());
    EXPECT_TRUE(w->IsDirty());
    EXPECT_TRUE(w->IsReplaceMode() == false);
}

// Walks through the answers to the question in turn. The same dirty window is used until Don't
// Save closes it, so each refused close must leave it fit for the next attempt.
TEST_F(WndMainTest, ClosingWithChangesAsksFirst)
{
    // Without changes: no question.
    answerWith("Cancel");
    QPointer<TestWindow> clean = open();
    clean->close();
    QTRY_VERIFY(!clean);
    EXPECT_TRUE(boxes.isEmpty());

    // Cancel keeps the window with its changes.
    QPointer<TestWindow> w = open();
    // Text set by code marks the document as changed just as typing does.
    w->fldSearch->SetText("abc");
    EXPECT_TRUE(w->IsDirty());
    EXPECT_FALSE(w->close());
    EXPECT_EQ(boxes, QStringList{"Save changes?"});
    // Gives anything the refused close may have queued its turn, a deletion for example, before
    // the test checks that the window is still there.
    QApplication::processEvents();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->IsDirty());
    EXPECT_EQ(w->saveCalls, 0);

    // A failed save shows its message and keeps the window.
    answerWith("&Save");
    // The save result is still its default of 1, an error, so close() is refused after one call of
    // Save.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(w->saveCalls, 1);
    EXPECT_EQ(boxes.last(), "An error occurred while saving.");
    // A cancelled save dialog keeps it without a message.
    w->saveResult = 2;
    boxes.clear();
    EXPECT_FALSE(w->close());
    EXPECT_EQ(boxes, QStringList{"Save changes?"});

    // Don't Save closes without writing.
    answerWith("&Don't Save");
    EXPECT_TRUE(w->close());
    // Still 2, from the failed and the cancelled save: Don't Save must not call Save at all.
    EXPECT_EQ(w->saveCalls, 2);
    QTRY_VERIFY(!w);

    // A successful save closes.
    QPointer<TestWindow> saved = open();
    saved->fldSource->SetText("x" + kSmiley);
    // 0 has to be set before closing; with the default the window would stay and the wait for its
    // deletion would fail.
    saved->saveResult = 0;
    answerWith("&Save");
    EXPECT_TRUE(saved->close());
    QTRY_VERIFY(!saved);
}

// Closing stops work that is under way only when the window really goes. After Cancel the timers
// of the pattern field must still do their job, both for the highlighted brackets and for a long
// colouring.
TEST_F(WndMainTest, ACancelledCloseLeavesThePatternColouringRunning)
{
    answerWith("Cancel");
    QPointer<TestWindow> w = open();
    w->fldSearch->setFocus();
    QTest::keyClicks(w->fldSearch, "x(a)");
    // Positions count from 0: in "x(a)" the closing bracket is at 3. A value of 0 means that no
    // pair is highlighted, which is what the test waits for below.
    ASSERT_EQ(w->fldSearch->ClosingBracePos(), 3);
    ASSERT_TRUE(w->fldSearch->UnboldTimer()->isActive());
    EXPECT_FALSE(w->close());
    ASSERT_EQ(boxes, QStringList{"Save changes?"});
    // The pair goes plain as without the close.
    QTRY_COMPARE(w->fldSearch->ClosingBracePos(), 0);

    // A long run still under way at the close goes on to its end.
    w->fldSearch->SetText(QString("(a)").repeated(20000));
    // The pattern is 60,000 characters long, too much for one turn, so the colouring must still be
    // unfinished right after the key. That is checked before the close, as otherwise the test
    // would prove nothing.
    w->fldSearch->moveCursor(QTextCursor::End);
    QTest::keyClick(w->fldSearch, Qt::Key_X);
    ASSERT_FALSE(w->fldSearch->ColorizationIsFinished());
    EXPECT_FALSE(w->close());
    QTRY_VERIFY_WITH_TIMEOUT(w->fldSearch->ColorizationIsFinished(), 20000);
    // 20,000 groups and one further entry, so a run that was cut off at the close would leave
    // fewer.
    EXPECT_EQ(w->fldSearch->GroupNames().size(), 20001);

    answerWith("&Don't Save");
    EXPECT_TRUE(w->close());
    QTRY_VERIFY(!w);
}

TEST_F(WndMainTest, TheQuestionHasTheThreeButtons)
{
    QStringList captions;
    // Replaces the fixture's usual responder by one that looks at the buttons, then answers Cancel
    // by its standard button and not by caption.
    DialogSeams::SetMessageBoxResponder([&](QMessageBox &box) -> QAbstractButton * {
        EXPECT_EQ(box.windowTitle(), "Pattwick");
        for (QAbstractButton *b : box.buttons())
            captions << b->text();
        return box.button(QMessageBox::Cancel);
    });
    TestWindow *w = open();
    w->SetIsDirty(true);
    w->close();
    EXPECT_TRUE(captions.contains("&Save"));
    EXPECT_TRUE(captions.contains("&Don't Save"));
    // Two captions are checked by text and the third button only by the count, because Cancel is a
    // standard button whose caption comes from Qt.
    EXPECT_EQ(captions.size(), 3);
}

TEST_F(WndMainTest, HelpTagsHoldTheExactTexts)
{
    TestWindow *w = build();
    struct Case {
        QWidget *control;
        QString text;
    };
    // The expected texts pass through the same conversion to a tool tip as the window's, so the
    // comparison is about the wording and not about how line breaks are turned into markup.
    const Case cases[] = {
        {w->fldSearch, M_HelpTags::kSearchField()},
        {w->fldReplace, M_HelpTags::kReplaceField()},
        {w->fldSource, M_HelpTags::kSourceField()},
        {w->btnOptions,
         "Set the regular expression search options. You can change the defaults in Preferences."},
        {w->bbInsertSearchMenu, "Use this menu to insert acceptable tokens into the search pattern."},
        {w->bbInsertReplaceMenu,
         "Use this menu to insert acceptable tokens into the replace pattern, including any subexpressions."},
        {w->stxtSourceStats,
         "Displays stats about the text in the Source field below, including info about the "
         "character directly to the right of the cursor."},
        {w->stxtReplacedStats,
         "Displays stats about the text in the Replaced field below, including info about "
         "the character directly to the right of the cursor."},
        {w->fldReplaced,
         "This is what the Source looks like after the replace pattern is applied. Clicking on "
         "text here will show you the corresponding text in the Source above, and vice versa."},
        {w->lbMatchList,
         "Shows the matches that resulted from your search pattern. If your pattern has "
         "subexpressions, turn down the arrows to see those. Clicking on any item will highlight "
         "the corresponding text in the Source field and, if applicable, the Replaced field "
         "above."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.control->toolTip(), M_HelpTags::toolTip(c.text)) << c.control->objectName().toStdString();
    // The search field's two paragraphs are a blank line apart.
    EXPECT_TRUE(M_HelpTags::kSearchField().contains("\"\\n\".\r\rYou can enter a tab"));
    // These controls have no help text on purpose of the layout: an entry added for one of them by
    // mistake would show here.
    for (QWidget *c : {static_cast<QWidget *>(w->stxtSearch), static_cast<QWidget *>(w->fldStatus),
                       static_cast<QWidget *>(w->btnMode(0)), static_cast<QWidget *>(w->sptrAfterPatterns)})
        EXPECT_TRUE(c->toolTip().isEmpty()) << c->objectName().toStdString();
}

TEST_F(WndMainTest, TheMatchListIsEmptyWithTwoColumnsAndNoHeader)
{
    TestWindow *w = open();
    EXPECT_EQ(w->lbMatchList->ListCount(), 0);
    EXPECT_EQ(w->lbMatchList->model()->columnCount(), 2);
    EXPECT_TRUE(w->lbMatchList->horizontalHeader()->isHidden());
    // The first column has a fixed starting width although the header, with which a user could
    // change it, is hidden.
    EXPECT_EQ(w->lbMatchList->FirstColumnWidth(), 135);
    EXPECT_EQ(w->lbMatchList->selectionMode(), QAbstractItemView::SingleSelection);
}

// build() is enough, because the handlers must be there from construction on. The two pattern
// fields take patterns pasted from program code, the two text fields take Find and Find Again, and
// the rest is common to the four.
TEST_F(WndMainTest, EachTextFieldHandlesItsOwnCommands)
{
    TestWindow *w = build();
    const QStringList common = {"ConvertLineEndingsToMac",
                                "ConvertLineEndingsToUnix",
                                "ConvertLineEndingsToWindows",
                                "EditCopy",
                                "EditPaste",
                                "EditPasteSpecial",
                                "EditRedoer",
                                "EditToggleInvisibles",
                                "EditUndoer"};
    const QStringList pasteFrom = {"PastePatternFromAppleScript", "PastePatternFromJavaScript",
                                   "PastePatternFromObjectiveC",  "PastePatternFromPHP",
                                   "PastePatternFromRuby",        "PastePatternFromXojo"};
    const QStringList find = {"EditFind", "EditFindAgain"};
    struct Case {
        QObject *field;
        QStringList handled, notHandled;
    };
    const Case cases[] = {
        {w->fldSearch, common + pasteFrom, find},
        {w->fldReplace, common + pasteFrom, find},
        {w->fldSource, common + find, pasteFrom},
        {w->fldReplaced, common + find, pasteFrom},
    };
    // The fields that must not have a command are checked too: a handler too many would let a
    // field answer a command that is meant for another one.
    for (const Case &c : cases) {
        for (const QString &name : c.handled)
            EXPECT_TRUE(MenuDispatch::HasMenuHandler(c.field, name))
                << c.field->objectName().toStdString() << " " << name.toStdString();
        for (const QString &name : c.notHandled)
            EXPECT_FALSE(MenuDispatch::HasMenuHandler(c.field, name))
                << c.field->objectName().toStdString() << " " << name.toStdString();
    }
}

TEST_F(WndMainTest, TheReplacedTextDeclinesEveryCommandThatWouldChangeIt)
{
    TestWindow *w = open();
    w->btnMode(1)->Action();
    QTRY_VERIFY(w->fldReplaced->isVisible());
    const QString text = "one\rtwo " + kSmiley + " two";
    // As a text of its own and as the window's text it draws.
    for (const bool drawn : {false, true}) {
        // The field has two ways to hold a text: its own document, as set by SetText, or the
        // window's string, which it only draws. The refusal of changes must not depend on which of
        // the two is in use.
        if (drawn) {
            w->fldReplaced->SetOwnerText(text);
            w->fldReplaced->AppendOwnerText(text.size());
            ASSERT_TRUE(w->fldReplaced->IsDrawing());
        } else {
            w->fldReplaced->SetText(text);
        }
        w->fldReplaced->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w->fldReplaced);
        // Positions in "one\rtwo " are 0 to 7, so the smiley is at 8 and counts as one. A real
        // selection is needed, as Cut and Delete would have nothing to do without one.
        w->fldReplaced->Select(8, 1); // the smiley
        QGuiApplication::clipboard()->setText("pasted");

        for (const char *item :
             {"EditPaste", "EditPasteSpecial", "ConvertLineEndingsToWindows", "ConvertLineEndingsToUnix",
              "ConvertLineEndingsToMac", "EditUndoer", "EditRedoer", "EditCut", "EditClear"}) {
            // The return value is left aside: whether a handler refuses the command or none is
            // found, only the unchanged text counts.
            MenuDispatch::Dispatch(QString::fromLatin1(item));
            EXPECT_EQ(w->fldReplaced->Text(), text) << item;
        }
        // A plain letter and Ctrl+V take the keyboard's way into the field and not the menu's, so
        // they need a check of their own.
        QTest::keyClick(w->fldReplaced, Qt::Key_A);
        QTest::keyClick(w->fldReplaced, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(w->fldReplaced->Text(), text);

        // The menus say so too, while Copy, Find and Find Again stay.
        MenuDispatch::EnableMenuItems();
        for (const char *item :
             {"EditPaste", "EditPasteSpecial", "ConvertLineEndingsToWindows", "EditUndoer", "EditCut"})
            EXPECT_FALSE(MainMenuBar::Instance().Lookup(QString::fromLatin1(item))->isEnabled()) << item;
        for (const char *item : {"EditCopy", "EditFind"})
            EXPECT_TRUE(MainMenuBar::Instance().Lookup(QString::fromLatin1(item))->isEnabled()) << item;

        EXPECT_TRUE(MenuDispatch::Dispatch("EditCopy"));
        // One selected code point must copy both of its UTF-16 units.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kSmiley);

        // The find options are global, so each one the search reads is set here and not left as an
        // earlier test had it.
        M_FindOptions::gFindText = "two";
        M_FindOptions::gUseRegEx = false;
        M_FindOptions::gWrapAround = true;
        M_FindOptions::gStartAtTop = false;
        EXPECT_TRUE(MenuDispatch::Dispatch("EditFindAgain"));
        // The search goes on from the selected smiley at 8: a space at 9, then "two" at 10. The
        // first "two" at 4 would be the result if the search started at the top.
        EXPECT_EQ(w->fldReplaced->SelStart(), 10);
        EXPECT_EQ(w->fldReplaced->SelText(), "two");
        EXPECT_EQ(w->fldReplaced->Text(), text);
        // Copy and Find must leave a drawn text drawn; falling back to a copy of its own would
        // show here as a change of mode.
        EXPECT_EQ(w->fldReplaced->IsDrawing(), drawn);
    }
}

// Cut and Delete, like Copy, need a selection; the match list offers none of the three.
TEST_F(WndMainTest, CutAndDeleteNeedASelectionLikeCopy)
{
    TestWindow *w = open();
    w->fldSource->SetText("one " + kSmiley + " two");
    // Opens the Edit menu for real and reads the item while it is open, so the answer is what a
    // user would see at that moment.
    const auto shown = [](const char *name) {
        QMenu *edit = MainMenuBar::Instance().LookupMenu("EditMenu");
        edit->popup(QPoint(0, 0));
        const bool enabled = MainMenuBar::Instance().Lookup(QString::fromLatin1(name))->isEnabled();
        edit->hide();
        return enabled;
    };
    struct Case {
        QWidget *focus;
        int selLength;
        bool enabled;
    };
    // A caret alone is not enough for the three commands. With a length of 2 from position 4 the
    // selection is the smiley and the space after it.
    const Case cases[] = {
        {w->fldSource, 0, false},
        {w->fldSource, 2, true},
        {w->fldSearch, 0, false},
        {w->lbMatchList, 0, false},
    };
    for (const Case &c : cases) {
        c.focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), c.focus);
        // Only the source field gets a selection set. The search field is empty, and the match
        // list has no text to cut, so neither needs any.
        if (c.focus == w->fldSource)
            w->fldSource->Select(4, c.selLength);
        for (const char *item : {"EditCut", "EditCopy", "EditClear"})
            EXPECT_EQ(shown(item), c.enabled) << c.focus->objectName().toStdString() << " " << item;
    }
}

TEST_F(WndMainTest, UndoAfterACutOrDeleteGivesBackTheTextBeforeItWithItsSelection)
{
    TestWindow *w = open();
    // A stylesheet read by File > Load Source, and a pattern typed into the search field.
    QTemporaryDir dir;
    // Counted in code points, ".btn{color:#0d6efd}" takes 0 to 18, ".card" 19 to 23 and the smiley
    // 24. So 19 to 25 selects ".card" with the smiley, six characters but seven UTF-16 units.
    const QString css = ".btn{color:#0d6efd}.card" + kSmiley + "{color:#6610f2}.nav{}";
    const QString file = dir.filePath("style.css");
    FileFixtures::writeFile(file, css.toUtf8());
    DialogSeams::SetFileDialogResponder([&](const DialogSeams::FileDialogRequest &) { return file; });
    // Runs on each way out of the test, also when an ASSERT returns early; the responder refers to
    // local variables and must not outlive them.
    const auto noSeam = qScopeGuard([] { DialogSeams::SetFileDialogResponder({}); });
    ASSERT_TRUE(MenuDispatch::DispatchFrom(w, "FileLoadSource"));
    QTRY_COMPARE(w->fldSource->Text(), css);
    w->fldSearch->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->fldSearch);
    // Typed in two runs, so the pattern is the result of real typing with an undo history behind
    // it. Positions 6 to 14 hold "#(?<hex>".
    QTest::keyClicks(w->fldSearch, "color:#(?<hex>");
    QTest::keyClicks(w->fldSearch, "[0-9a-f]+)");
    const QString pattern = w->fldSearch->Text();

    // Control pressed as its own key, as the keyboard sends it.
    const auto control = [](QWidget *field, Qt::Key key) {
        QTest::keyPress(field, Qt::Key_Control);
        QTest::keyClick(field, key, Qt::ControlModifier);
        QTest::keyRelease(field, Qt::Key_Control, Qt::ControlModifier);
    };
    // A click at one character and a Shift+click at another.
    const auto dragSelect = [](EF_Special_Styled *field, int from, int to) {
        const auto at = [field](int codePoint) {
            QTextCursor c(field->document());
            // QTextCursor counts UTF-16 units while the case gives code points, so the position is
            // converted before the caret's rectangle is asked for.
            c.setPosition(PositionMap::ToUtf16(field->Text(), codePoint));
            // One pixel to the right of the caret line, so the click lands on the near part of the
            // character and puts the caret before it.
            return field->cursorRect(c).center() + QPoint(1, 0);
        };
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, at(from));
        // The Shift+click extends from where the first click left the caret; the order of the two
        // decides the start of the selection.
        QTest::mouseClick(field->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(to));
    };
    struct Case {
        EF_Special_Styled *field;
        QString text;
        int from, to; // code points
    };
    const Case cases[] = {
        {w->fldSource, css, 19, 25}, // ".card" and the smiley
        {w->fldSearch, pattern, 6, 14},
    };
    for (const Case &c : cases) {
        const std::string name = c.field->objectName().toStdString();
        c.field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), c.field);
        dragSelect(c.field, c.from, c.to);
        ASSERT_EQ(c.field->SelStart(), c.from) << name;
        ASSERT_EQ(c.field->SelLength(), c.to - c.from) << name;
        // Text, start and length belong together: an Undo that restores the text but leaves a bare
        // caret would pass a check of the text alone.
        const auto undoneAsBefore = [&](const char *step) {
            EXPECT_EQ(c.field->Text(), c.text) << name << " " << step;
            EXPECT_EQ(c.field->SelStart(), c.from) << name << " " << step;
            EXPECT_EQ(c.field->SelLength(), c.to - c.from) << name << " " << step;
        };
        control(c.field, Qt::Key_X);
        // TextLength counts code points. The stylesheet has 46, and cutting 6 leaves 40.
        ASSERT_EQ(c.field->TextLength(), PositionMap::CodePointLength(c.text) - (c.to - c.from)) << name;
        control(c.field, Qt::Key_Z);
        undoneAsBefore("the first cut");
        // The selection that Undo gave back, cut again, and then removed with Edit > Delete.
        control(c.field, Qt::Key_X);
        control(c.field, Qt::Key_Z);
        undoneAsBefore("a cut after an undo");
        // The item's enabled state must be brought up to date first, because triggering a disabled
        // action does nothing and the test would then wait for a deletion that had not happened.
        MenuDispatch::EnableMenuItems();
        QAction *del = MainMenuBar::Instance().Lookup("EditClear");
        ASSERT_TRUE(del->isEnabled()) << name;
        del->trigger();
        ASSERT_EQ(c.field->TextLength(), PositionMap::CodePointLength(c.text) - (c.to - c.from)) << name;
        control(c.field, Qt::Key_Z);
        undoneAsBefore("Edit > Delete after an undo");
    }
}

TEST_F(WndMainTest, StatusLineAndLabelsFollowTheAppearance)
{
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, QColor(240, 240, 240));

    // A failed check ends the test early: the next tests' windows must not open dark.
    const auto restore = qScopeGuard([&saved] { QApplication::setPalette(saved); });

    // Opened with the saved palette, so the window has to notice the change while it runs and not
    // just read the palette on opening.
    TestWindow *w = open();
    // The palette's refresh asks for a search, whose tick would write the result line over the
    // statuses set here: its period does not end in this test.
    w->tmrDispatch->setInterval(std::chrono::hours(1));
    // The second argument makes the line an error, shown in red; with false it takes the palette's
    // text colour.
    w->pUpdateStatusField("Processing search...", false, true);
    QTRY_COMPARE(w->fldStatus->text(), "Processing search...");
    EXPECT_EQ(w->fldStatus->TextColor(), saved.color(QPalette::WindowText));
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Idle);

    QApplication::setPalette(dark);
    // The next check re-colours the patterns and refreshes the source once.
    QTRY_COMPARE(w->fldStatus->TextColor(), QColor(230, 230, 230));
    // The new colours for the source come through a search, so the appearance change leaves one
    // pending. The long interval keeps it pending.
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Search);
    for (QLabel *label : {w->stxtSearch, w->stxtSource, w->stxtMatches, w->stxtSourceStats})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(230, 230, 230))
            << label->objectName().toStdString();

    w->pUpdateStatusField("Invalid Expression", true, true);
    // Red stays red in the dark appearance, and the next ordinary text has to go back to the
    // palette's colour and not to the one used before the change.
    QTRY_COMPARE(w->fldStatus->TextColor(), QColor(255, 0, 0));
    w->pUpdateStatusField("Processing replace...", false, true);
    QTRY_COMPARE(w->fldStatus->TextColor(), QColor(230, 230, 230));

    QApplication::setPalette(saved);
    QTRY_COMPARE(w->fldStatus->TextColor(), saved.color(QPalette::WindowText));
}

TEST_F(WndMainTest, EditsAskForASearchAndMarkTheDocument)
{
    TestWindow *w = open();
    struct Case {
        EF_Special_Styled *field;
        Wnd_Main::DispatchMode mode;
    };
    // The replace field comes first: its edit may ask for the lighter replace-only search only
    // while no full search is pending. After one of the other two rows the mode would stay at
    // Search.
    const Case cases[] = {
        {w->fldReplace, Wnd_Main::DispatchMode::ReplaceOnly},
        {w->fldSearch, Wnd_Main::DispatchMode::Search},
        {w->fldSource, Wnd_Main::DispatchMode::Search},
    };
    for (const Case &c : cases) {
        w->SetIsDirty(false);
        // Stopped by hand so that the check below proves that the edit started it again. The
        // dispatch mode is left as the previous row made it.
        w->tmrDispatch->stop();
        c.field->SetText("a" + kSmiley);
        QTRY_VERIFY(w->IsDirty());
        EXPECT_EQ(w->Dispatch(), c.mode) << c.field->objectName().toStdString();
        EXPECT_TRUE(w->tmrDispatch->isActive());
        EXPECT_FALSE(w->tmrDispatch->isSingleShot());
    }
    EXPECT_EQ(w->stxtSourceStats->text(), w->fldSource->Statistics());
}

TEST_F(WndMainTest, TheOptionsMenuIsMadeFromItsModelAndEachChoiceCountsOnce)
{
    TestWindow *w = open();
    MNU_OptionsMenu &model = w->OptionsMenu();
    EXPECT_EQ(model.OptionItem(0)->Checked, w->MyRegExOptions().CaseSensitive);
    EXPECT_EQ(model.OptionItem(3)->Checked, w->MyRegExOptions().MatchEmpty);

    // A real press: the menu pops up below the button and the user chooses Allow Empty Matches.
    const bool before = model.OptionItem(3)->Checked;
    QStringList shown;
    // Queued before the click, so that it runs once the menu is up even if the click does not
    // return until the menu has closed. It records the captions and then chooses by object name,
    // which does not depend on the wording.
    QTimer::singleShot(0, [&shown] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction *a : menu->actions())
            shown << (a->isSeparator() ? "-" : a->text());
        for (QAction *a : menu->actions()) {
            if (a->objectName() == "mnuRegExOptions3")
                menu->setActiveAction(a);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(w->btnOptions, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE(model.OptionItem(3)->Checked, !before);
    // Thirteen rows with the separators counted, each of which is recorded as "-".
    EXPECT_EQ(shown.size(), 13);
    EXPECT_EQ(shown.value(0), "Case Sensitive [ mode (?-&i) ]");
    EXPECT_EQ(shown.value(8), "&Line End Type");
    EXPECT_EQ(shown.value(12), "specified as modes at the start of the pattern");
    EXPECT_TRUE(w->IsDirty());
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Search);

    // The action Qt already flipped is not what the window reads.
    w->btnOptions_MouseDown(0, 0);
    QAction *greedy = w->btnOptions->Menu()->findChild<QAction *>("mnuRegExOptions2");
    ASSERT_TRUE(greedy);
    const bool greedyBefore = model.OptionItem(2)->Checked;
    // trigger() already flips the check mark of the action itself. The model must still change by
    // exactly one flip: a window that took over the action's new state and then toggled it would
    // end where it began.
    greedy->trigger();
    w->btnOptions_MenuAction(greedy);
    EXPECT_EQ(model.OptionItem(2)->Checked, !greedyBefore);

    // A line-end type: exactly that row checked, the window's type follows.
    w->btnOptions_MouseDown(0, 0);
    QAction *unixRow = w->btnOptions->Menu()->findChild<QAction *>("mnuLineEndings4");
    ASSERT_TRUE(unixRow);
    unixRow->trigger();
    w->btnOptions_MenuAction(unixRow);
    // Choosing the checked type once more must not uncheck it: the types form a group in which one
    // row stays chosen, here the one with index 4.
    w->btnOptions_MenuAction(unixRow); // the type already checked: the same
    for (int i = 0; i < model.LineEndingsMenu()->Count(); ++i)
        EXPECT_EQ(model.LineEndingsMenu()->Item(i)->Checked, i == 4) << i;
    EXPECT_EQ(w->LineEndTypePref(), 4);
    EXPECT_EQ(w->MyRegExOptions().LineEndType, 4);
}

// A switch has two moments: the mode changes at once, and the layout and DoReplace() follow when
// the animation ends. Code that depends on the replace layout has to wait for the second.
TEST_F(WndMainTest, ModeButtonsSwitchTheLayout)
{
    TestWindow *w = open();
    // The dispatch's period does not end in this test, so what a switch asks for stays to be read.
    w->tmrDispatch->setInterval(std::chrono::hours(1));
    w->btnMode(1)->Action();
    EXPECT_EQ(w->Mode(), 1);
    EXPECT_TRUE(w->IsReplaceMode());
    // The running timer is the animation; its stop is what marks the end of the switch further
    // down.
    EXPECT_TRUE(w->tmrModeSwitcher->isActive());
    QTRY_VERIFY(w->fldReplaced->isVisible()); // the end of the animation
    EXPECT_TRUE(w->DoReplace());
    EXPECT_FALSE(w->tmrModeSwitcher->isActive());
    for (const QString &name : M_MainWindowLayout::ReplaceOnlyControls())
        EXPECT_TRUE(w->findChild<QWidget *>(name)->isVisible()) << name.toStdString();
    EXPECT_TRUE(w->btnMode(1)->Value());
    EXPECT_FALSE(w->btnMode(0)->Value());
    // Going to the replace layout needs only the replacement worked out on top of the matches,
    // hence the lighter mode. Going back asks for a full search.
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::ReplaceOnly);
    // The replaced text lies below the source and ends where the source ended.
    const QRect source = w->ClientGeometry(w->fldSource);
    const QRect replaced = w->ClientGeometry(w->fldReplaced);
    EXPECT_LT(source.bottom(), replaced.top());
    // In the search layout the source begins at 152 and is 270 high, so its last row is 152 + 270
    // - 1 = 421. The two fields now share that space.
    EXPECT_EQ(replaced.bottom(), 421);
    EXPECT_LT(w->ClientGeometry(w->fldSearch).right(), w->ClientGeometry(w->fldReplace).left());

    // Pressing the current mode again switches to it again.
    w->btnMode(1)->Action();
    EXPECT_EQ(w->Mode(), 1);
    QTRY_VERIFY(!w->tmrModeSwitcher->isActive());
    EXPECT_TRUE(w->DoReplace());

    // Layout work still waiting in the task queue would mix with the next switch, so the queue
    // must be empty before the switch back, and again before the geometry is read.
    QTRY_VERIFY(AKCore::TaskQueue().empty());
    w->btnMode(0)->Action();
    QTRY_VERIFY(!w->DoReplace());
    QTRY_VERIFY(AKCore::TaskQueue().empty());
    EXPECT_EQ(w->ClientGeometry(w->fldSearch).width(), 693);
    EXPECT_EQ(w->ClientGeometry(w->fldSource), QRect(24, 152, 693, 270));
    for (const QString &name : M_MainWindowLayout::ReplaceOnlyControls())
        EXPECT_FALSE(w->findChild<QWidget *>(name)->isVisible()) << name.toStdString();
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Search);
}

TEST_F(WndMainTest, ResizingKeepsTheLockedEdges)
{
    TestWindow *w = open();
    // A control locked at both sides takes the change in its size, one locked only at the far side
    // takes it in its position. So the search field grows from 693 to 858, and the options button
    // keeps its width of 70 and moves.
    w->SetClientSize(QSize(900, 800)); // 165 wider, 130 taller
    QTRY_COMPARE(w->ClientSize(), QSize(900, 800));
    EXPECT_EQ(w->ClientGeometry(w->fldSearch), QRect(24, 65, 858, 56));
    EXPECT_EQ(w->ClientGeometry(w->btnOptions), QRect(812, 36, 70, 20));
    // The bar above the match list stands high enough: the list takes the change of height.
    EXPECT_EQ(w->ClientGeometry(w->lbMatchList), QRect(22, 482, 858, 251));
    EXPECT_EQ(w->ClientGeometry(w->fldStatus), QRect(22, 738, 858, 55));
    EXPECT_EQ(w->ClientGeometry(w->stxtSearch), QRect(24, 38, 100, 20));
    EXPECT_EQ(w->ClientGeometry(w->fldSource), QRect(24, 152, 858, 270));
    // Back at the old size, the old frames must return exactly; a rounding or a lost lock would
    // leave a difference here.
    w->SetClientSize(QSize(735, 670));
    QTRY_COMPARE(w->ClientGeometry(w->fldSource), QRect(24, 152, 693, 270));
    EXPECT_EQ(w->ClientGeometry(w->lbMatchList), QRect(22, 482, 693, 121));
}

TEST_F(WndMainTest, DraggingTheMatchListSplitterSharesTheSpace)
{
    TestWindow *w = open();
    // A point inside the bar, in the bar's own coordinates. Press, move and release use the same
    // base, so the bar moves by the difference of -20 alone.
    const QPoint start(135, 7);
    QTest::mousePress(w->sptrBeforeMatchList, Qt::LeftButton, {}, start);
    QTest::mouseMove(w->sptrBeforeMatchList, start + QPoint(0, -20));
    QTest::mouseRelease(w->sptrBeforeMatchList, Qt::LeftButton, {}, start + QPoint(0, -20));
    // The bar and the label below it go up by 20, the list begins 20 higher and grows from 121 to
    // 141, and the source above gives up the same 20, from 270 to 250.
    EXPECT_EQ(w->ClientGeometry(w->sptrBeforeMatchList).top(), 428);
    EXPECT_EQ(w->ClientGeometry(w->stxtMatches).top(), 444);
    EXPECT_EQ(w->ClientGeometry(w->lbMatchList), QRect(22, 462, 693, 141));
    EXPECT_EQ(w->ClientGeometry(w->fldSource), QRect(24, 152, 693, 250));
    // How far a bar may be dragged depends on where its neighbours stand, so after one bar has
    // moved the limits of the others are worked out anew, the hidden replace bars included.
    EXPECT_EQ(w->sptrBeforeMatchList->MinBeforeArea, 361);
    EXPECT_EQ(w->sptrBeforeMatchList->MinAfterArea, 168);
    EXPECT_EQ(w->sptrAfterPatterns->MinBeforeArea, 126);
    EXPECT_EQ(w->sptrAfterPatterns->MinAfterArea, 402);
    EXPECT_EQ(w->sptrBetweenOutput->MinBeforeArea, 233);
    EXPECT_EQ(w->sptrBetweenOutput->MinAfterArea, 297);
    EXPECT_EQ(w->sptrBetweenPatterns->MinBeforeArea, 225);
}

TEST_F(WndMainTest, KeysTheWindowTypesItself)
{
    TestWindow *w = open();
    w->btnMode(1)->Action();
    QTRY_VERIFY(w->fldReplace->isVisible());

    w->fldReplace->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->fldReplace);
    w->fldReplace->SetText(kSmiley);
    // Position 1 is behind the smiley, one code point. Counted in UTF-16 units it would lie in the
    // middle of the pair.
    w->fldReplace->SetSelStart(1);
    QTest::keyClick(w->fldReplace, Qt::Key_Space, Qt::ControlModifier);
    // Ctrl+Space writes the space as the visible escape \x20, which can be told from nothing at
    // the end of a pattern; a plain Space still types a space.
    EXPECT_EQ(w->fldReplace->Text(), kSmiley + "\\x20");
    QTest::keyClick(w->fldReplace, Qt::Key_Space);
    EXPECT_EQ(w->fldReplace->Text(), kSmiley + "\\x20 ");

    w->fldSource->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->fldSource);
    w->fldSource->SetText(kSmiley);
    w->fldSource->SetSelStart(1);
    // A plain Tab moves the focus on, so Ctrl+Tab is the way to type a tab into the source. The
    // two are checked one after the other because the second leaves the field.
    QTest::keyClick(w->fldSource, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w->fldSource->Text(), kSmiley + "\t");
    EXPECT_EQ(QApplication::focusWidget(), w->fldSource);
    QTest::keyClick(w->fldSource, Qt::Key_Tab); // a plain Tab leaves the field
    EXPECT_NE(QApplication::focusWidget(), w->fldSource);
}

TEST_F(WndMainTest, TheSourceContextMenuSplitsTheSource)
{
    TestWindow *w = open();
    w->fldSource->SetText("ab" + kSmiley + "cd");
    w->fldSource->Select(2, 2); // the smiley and c
    QMenu menu;
    w->fldSource_ModifyContextualMenu(&menu, 0, 0);
    // In an empty menu the item stands alone; the separator is added only when other items come
    // before it, as the second menu shows.
    ASSERT_EQ(menu.actions().size(), 1);
    QAction *split = menu.actions().constFirst();
    EXPECT_EQ(split->text(), "Split Source Here (treat the source like separate documents)");
    menu.insertAction(split, new QAction("Find", &menu));
    QMenu withItems;
    withItems.addAction("Find");
    w->fldSource_ModifyContextualMenu(&withItems, 0, 0);
    EXPECT_TRUE(withItems.actions().at(1)->isSeparator());

    // False tells the caller that the item was not this field's own, so the text must still be
    // untouched when the split item is chosen next.
    EXPECT_FALSE(w->fldSource_ContextualMenuAction(menu.actions().constFirst()));
    EXPECT_TRUE(w->fldSource_ContextualMenuAction(split));
    // The marker and a line break go in at the start of the selection and the selected smiley and
    // c stay in the text: the split replaces nothing.
    EXPECT_EQ(w->fldSource->Text(), "ab<<Pattwick_Split>>\r" + kSmiley + "cd");
}

TEST_F(WndMainTest, SettingsChangesReachTheFields)
{
    TestWindow *w = open();
    // The setter alone must reach the open window; nothing here tells the window to look at its
    // settings again.
    sPrefs->SetPatternFontSize(17);
    EXPECT_EQ(w->fldSearch->font().pointSize(), 17);
    EXPECT_EQ(w->fldReplace->font().pointSize(), 17);
    sPrefs->SetTextFontSize(9);
    EXPECT_EQ(w->fldSource->font().pointSize(), 9);
    EXPECT_EQ(w->fldReplaced->font().pointSize(), 9);
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Idle); // a font starts no search
    EXPECT_FALSE(w->tmrDispatch->isActive());

    // Set to some other colour first, so that the second call is surely a change. The tick in
    // between uses up the search this asks for: with both fields empty none is started and the
    // mode returns to Idle.
    sPrefs->SetMatchTextHighlightColor2(QColor(9, 9, 9));
    w->tmrDispatch_Action();
    ASSERT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Idle);
    sPrefs->SetMatchTextHighlightColor2(QColor(1, 2, 3));
    EXPECT_EQ(w->MatchColors().at(1).ColorValue(), SmartColor_HVN(QColor(1, 2, 3)).ColorValue());
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Search);
    EXPECT_TRUE(w->tmrDispatch->isActive());

    // Settings outlive the window, so later tests would otherwise open with these font sizes.
    sPrefs->SetPatternFontSize(12);
    sPrefs->SetTextFontSize(11);
}

TEST_F(WndMainTest, ActivationAppliesTheHelpTagSettingAndDeactivationTheCaptions)
{
    QStringList lastActive;
    Wnd_Main::SetWindowListHooks({{}, {}, [&](Wnd_Main *w) { lastActive << w->windowTitle(); }});
    TestWindow *a = open();
    TestWindow *b = open();
    // Changed while the second window is active. The first takes the setting over when it is
    // activated, which is what the wait below looks for.
    sPrefs->SetDisableHelpTags(true);
    a->activateWindow();
    QTRY_VERIFY(!a->HelpTagsEnabled());
    EXPECT_TRUE(a->fldSearch->toolTip().isEmpty());
    EXPECT_EQ(lastActive.last(), a->windowTitle());
    sPrefs->SetDisableHelpTags(false);
    b->activateWindow();
    QTRY_COMPARE(lastActive.last(), b->windowTitle());
    // Deactivation sets the three captions; the next menu update sets them again.
    QEvent deactivate(QEvent::WindowDeactivate);
    // Sent straight to the window and handled before the call returns, so the captions can be read
    // before any menu update writes them again.
    QCoreApplication::sendEvent(b, &deactivate);
    EXPECT_EQ(MainMenuBar::Instance().Lookup("FileReloadSource")->text(), "Reload Source");
    EXPECT_EQ(MainMenuBar::Instance().Lookup("FileClose")->text(), "Close");
    EXPECT_EQ(MainMenuBar::Instance().Lookup("EditCopyPatternAs")->text(), "Copy Pattern As");
    MenuDispatch::EnableMenuItems();
    EXPECT_EQ(MainMenuBar::Instance().Lookup("FileClose")->text(), "&Close");
    EXPECT_EQ(MainMenuBar::Instance().Lookup("EditCopyPatternAs")->text(), "Cop&y Pattern As");
    a->activateWindow();
    QTRY_VERIFY(a->HelpTagsEnabled());
    EXPECT_EQ(a->fldSearch->toolTip(), M_HelpTags::toolTip(M_HelpTags::kSearchField()));
}

TEST_F(WndMainTest, FieldsFirstShownInTheReplaceLayoutKeepTheWindowsDefaultUndoCaptions)
{
    // The replace-only fields open with the window, while the Edit items read their own captions:
    // what typing in the search field sets there before they are first shown is not their default.
    TestWindow *w = open();
    QAction *undo = MainMenuBar::Instance().Lookup("EditUndoer");
    QAction *redo = MainMenuBar::Instance().Lookup("EditRedoer");
    w->fldSearch->setFocus();
    QTest::keyClicks(w->fldSearch, "ab cd");
    // One Undo of two words leaves something to undo as well as something to redo, so that both
    // shared items carry the search field's captions when the layout is switched.
    QTest::keyClick(w->fldSearch, Qt::Key_Z, Qt::ControlModifier);
    MenuDispatch::EnableMenuItems();
    ASSERT_EQ(undo->text(), "&Undo Typing");
    ASSERT_EQ(redo->text(), "&Redo Typing");
    w->btnMode(1)->Action();
    QTRY_VERIFY(w->fldReplaced->isVisible());
    // None of these has a change of its own. The items must show the plain captions, and Undo must
    // be off, although the search field set other captions just before.
    for (QWidget *next : {static_cast<QWidget *>(w->fldReplace), static_cast<QWidget *>(w->fldReplaced),
                          static_cast<QWidget *>(w->lbMatchList)}) {
        next->setFocus();
        QTRY_VERIFY(next->hasFocus());
        MenuDispatch::EnableMenuItems();
        EXPECT_EQ(undo->text(), "&Undo") << next->objectName().toStdString();
        EXPECT_FALSE(undo->isEnabled()) << next->objectName().toStdString();
        EXPECT_EQ(redo->text(), "&Redo") << next->objectName().toStdString();
    }

    // Nor does a new window opened meanwhile (Ctrl+N while the search field can undo): the items
    // are shared, but each window's fields open with the captions of a bar no field has set.
    w->fldSearch->setFocus();
    QTRY_VERIFY(w->fldSearch->hasFocus());
    MenuDispatch::EnableMenuItems();
    ASSERT_EQ(undo->text(), "&Undo Typing");
    // Opened while the shared items still say "Undo Typing": a new window that took its default
    // captions from the items at that moment would keep the wrong ones.
    TestWindow *b = open();
    for (QWidget *next : {static_cast<QWidget *>(b->fldSearch), static_cast<QWidget *>(b->lbMatchList)}) {
        next->setFocus();
        QTRY_VERIFY(next->hasFocus());
        MenuDispatch::EnableMenuItems();
        EXPECT_EQ(undo->text(), "&Undo") << next->objectName().toStdString();
        EXPECT_EQ(redo->text(), "&Redo") << next->objectName().toStdString();
    }
}

// ---- The search dispatch ------------------------------------------------------------------------

namespace
{

// Starts the pending search now and waits until the window has shown its outcome.
void runSearch(TestWindow *w)
{
    // Calls the tick itself, so the test does not wait for the 200 ms and knows exactly when the
    // search starts. The text and pattern must be set before.
    w->tmrDispatch_Action();
    QTRY_VERIFY_WITH_TIMEOUT(w->Dispatch() == Wnd_Main::DispatchMode::Idle, 30000);
    QApplication::processEvents(); // the status line's requests
}

// After the search has ended, the match list is filled and the replaced text built and put into
// its field, each in slices: waits until all of them are done.
void waitForTheResults(TestWindow *w)
{
    // Idle means only that the search has ended. The list and the replaced text follow on timers
    // of their own, and checking just one of these could let a test read a half-filled result.
    QTRY_VERIFY_WITH_TIMEOUT(!w->tmrPopulateListBox->isActive() && !w->tmrBuildReplacedText->isActive() &&
                                 !w->ReplacedTextFill()->IsFilling(),
                             30000);
}

void toReplaceMode(TestWindow *w)
{
    // The focus, the visible fields and DoReplace() are right only after the switch has ended, so
    // tests call this before they touch the replace field.
    w->btnMode(1)->Action();
    QTRY_VERIFY(w->fldReplaced->isVisible()); // the switch's animation has ended
}

QString status(TestWindow *w)
{
    // The label takes its text through queued requests, so one turn of the event loop is needed
    // before the text is up to date.
    QApplication::processEvents();
    return w->fldStatus->text();
}

// The status line as the window last asked for it, while a search runs: only the label's own
// queued request is delivered, since a turn of the event loop could end the search first.
QString requestedStatus(TestWindow *w)
{
    QCoreApplication::sendPostedEvents(w->fldStatus, QEvent::MetaCall);
    return w->fldStatus->text();
}

} // namespace

TEST_F(WndMainTest, EditsInQuickSuccessionStartOneSearchAfterTheLast)
{
    TestWindow *w = open();
    // Five edits 100 ms apart take 400 ms. If an edit did not start the period anew, the first
    // one's 200 ms would run out during the series and a search for an unfinished pattern would
    // begin.
    w->fldSource->SetText("a1b22c333" + kSmiley);
    // Five edits 100 ms apart, made by the event loop: each starts the 200 ms period anew.
    const QStringList patterns = {"\\", "\\d", "\\d+", "(\\d", "(\\d+)"};
    int edits = 0;
    std::function<void()> edit = [&] {
        w->fldSearch->SetText(patterns.at(edits));
        // No search may have started yet, including for "\\" and "(\\d", which are not valid and
        // would put an error on the status line.
        EXPECT_EQ(w->SearchesStarted(), 0) << edits;
        EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Search);
        EXPECT_TRUE(w->tmrDispatch->isActive());
        if (++edits < patterns.size())
            QTimer::singleShot(100, w, edit);
    };
    edit();
    QTRY_VERIFY_WITH_TIMEOUT(edits == patterns.size() && w->Dispatch() == Wnd_Main::DispatchMode::Idle,
                             10000);
    EXPECT_EQ(w->SearchesStarted(), 1);
    EXPECT_EQ(w->MatcherThread()->SearchPattern(), patterns.last());
    // In "a1b22c333" the pattern finds 1, 22 and 333.
    EXPECT_EQ(w->MatchList().size(), 3u);
    EXPECT_TRUE(status(w).startsWith("Found: 3\nSearch Time: ")) << status(w).toStdString();
    EXPECT_EQ(w->fldStatus->TextColor(), w->palette().color(QPalette::WindowText));
    // Once idle, the next tick switches the timer off; the finished search keeps its timings.
    QTRY_VERIFY(!w->tmrDispatch->isActive());
    // An empty text asked for while the window is idle brings back the last search's result line
    // and does not blank it.
    w->pUpdateStatusField(QString(), false, true);
    EXPECT_TRUE(status(w).startsWith("Found: 3\nSearch Time: ")) << status(w).toStdString();
}

TEST_F(WndMainTest, AnEmptySourceOrPatternStartsNoSearchAndClearsTheResults)
{
    TestWindow *w = open();
    toReplaceMode(w);
    w->fldSearch->SetText("\\d");
    w->fldReplace->SetText("#");
    w->fldSource->SetText("1" + kSmiley + "2");
    // A first search with matches and a replaced text makes sure that there is something to clear.
    runSearch(w);
    ASSERT_EQ(w->MatchList().size(), 2u);
    EXPECT_EQ(w->fldReplaced->Text(), "#" + kSmiley + "#");

    // Each field is emptied in turn and given its text back with a new search, so the second pass
    // also starts from a full list.
    for (EF_Special_Styled *emptied :
         {static_cast<EF_Special_Styled *>(w->fldSource), static_cast<EF_Special_Styled *>(w->fldSearch)}) {
        const QString before = emptied->Text();
        emptied->SetText(QString());
        const int started = w->SearchesStarted();
        // With nothing to search the tick clears the results itself, within this call, so the
        // checks below need no waiting.
        w->tmrDispatch_Action();
        EXPECT_EQ(w->SearchesStarted(), started);
        EXPECT_FALSE(w->MatcherThread() && w->MatcherThread()->IsRunning());
        EXPECT_EQ(w->MatchList().size(), 0u);
        EXPECT_EQ(w->fldReplaced->Text(), "");
        EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Idle);
        // The period the edit started may have ended by now: no tick may come before the next.
        EXPECT_EQ(requestedStatus(w), "");
        // The tick that did the clearing leaves the timer running; the next one finds the window
        // idle and stops it.
        EXPECT_TRUE(w->tmrDispatch->isActive());
        w->tmrDispatch_Action();
        EXPECT_FALSE(w->tmrDispatch->isActive());
        emptied->SetText(before);
        runSearch(w);
    }
}

TEST_F(WndMainTest, ASearchErrorIsShownInRedWithItsPosition)
{
    TestWindow *w = open();
    w->fldSource->SetText("abc" + kSmiley);
    // The bracket is left open, so the engine notices the error at the end of the pattern, after
    // its seven characters.
    w->fldSearch->SetText("abc(def");
    runSearch(w);
    const QString text = status(w);
    EXPECT_TRUE(text.startsWith("Invalid Expression: ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\nerror starts around char. 7 in search pattern: ...def"))
        << text.toStdString();
    // The error colour must not stick: the next search that succeeds writes its line in the
    // palette's colour again.
    EXPECT_EQ(w->fldStatus->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(w->MatchList().size(), 0u);

    // The next good search writes its result line in the ordinary colour.
    w->fldSearch->SetText("abc");
    runSearch(w);
    EXPECT_TRUE(status(w).startsWith("Found: 1")) << status(w).toStdString();
    EXPECT_EQ(w->fldStatus->TextColor(), w->palette().color(QPalette::WindowText));

    w->fldSearch->SetText("zzz");
    runSearch(w);
    EXPECT_TRUE(status(w).startsWith("No match found")) << status(w).toStdString();
}

TEST_F(WndMainTest, ReplaceBuildsTheReplacedTextAndItsPositions)
{
    TestWindow *w = open();
    toReplaceMode(w);
    w->fldSource->SetText("x1y2z");
    w->fldSearch->SetText("(\\d)");
    w->fldReplace->SetText("[n]");
    runSearch(w);
    // In the result x is at 0, the first "[n]" at 1 to 3, y at 4 and the second at 5 to 7. That is
    // why the second match has position 5 below although it stands at 3 in the source.
    EXPECT_EQ(w->fldReplaced->Text(), "x[n]y[n]z");
    ASSERT_EQ(w->MatchList().size(), 2u);
    EXPECT_EQ(w->MatchList()[0].ReplacementPos, 1);
    EXPECT_EQ(w->MatchList()[1].ReplacementPos, 5);
    EXPECT_EQ(w->SubexpressionCount(), 1);
    EXPECT_TRUE(status(w).startsWith("Found: 2")) << status(w).toStdString();
    EXPECT_EQ(w->stxtReplacedStats->text(), w->fldReplaced->Statistics());
}

TEST_F(WndMainTest, TheReplacedTextFieldReadsTheWindowsTextWithoutACopy)
{
    TestWindow *w = open();
    toReplaceMode(w);
    w->fldSource->SetText("one 1\rtwo " + kSmiley + " 2\rthree");
    w->fldSearch->SetText("\\d");
    // The replacement holds a line feed while the source uses carriage returns, so the text mixes
    // two kinds of line break that the field must keep apart.
    w->fldReplace->SetText("<$0\\x0A>");
    runSearch(w);
    QTRY_VERIFY(!w->ReplacedTextFill()->IsFilling());
    // o0 n1 e2 _3 <4 1 5 LF6 >7 CR8 t9 w10 o11 _12 smiley13 _14 <15 2 16 LF17 >18 CR19 ...
    const QString exact = "one <1\n>\rtwo " + kSmiley + " <2\n>\rthree";
    ASSERT_EQ(w->ReplacedText(), exact);
    // The field reads the window's text (no copy of its own), as an ordinary field would show it.
    EXPECT_FALSE(w->fldReplaced->KeepsOwnText());
    // An ordinary field with a copy of the same text serves as the measure: whatever the drawing
    // field reports must be equal to what this one says.
    EF_Searchable ordinary;
    ordinary.SetText(exact);
    EXPECT_EQ(w->fldReplaced->Text(), ordinary.Text());
    // The places are chosen for their kind: a letter, the line feed, the carriage return, the
    // smiley and the second digit, whose selection runs into a line feed.
    for (const int at : {0, 6, 8, 13, 16}) {
        w->fldReplaced->Select(at, 2);
        ordinary.Select(at, 2);
        EXPECT_EQ(w->fldReplaced->Statistics(), ordinary.Statistics()) << at;
        EXPECT_EQ(w->stxtReplacedStats->text(), w->fldReplaced->Statistics()) << at;
        EXPECT_EQ(w->fldReplaced->SelText(), ordinary.SelText()) << at;
    }

    // Selection sync from the source, Copy and Find Again over it.
    w->fldSource->setFocus();
    QTRY_VERIFY(w->fldSource->HasFocus());
    w->fldSource->Select(4, 0);
    // Position 4 in the source is the digit 1. Its replacement "<1\n>" starts at 4 as well and is
    // four characters long, and the whole of it is selected.
    EXPECT_EQ(w->fldReplaced->SelStart(), 4);
    EXPECT_EQ(w->fldReplaced->SelLength(), 4);
    w->fldReplaced->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->fldReplaced);
    w->fldReplaced->Select(6, 3);
    EXPECT_TRUE(MenuDispatch::Dispatch("EditCopy"));
    // The selection is the line feed, ">" and the carriage return at 6 to 8. On the clipboard the
    // carriage return becomes a line feed.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "\n>\n");
    M_FindOptions::gFindText = "<2";
    M_FindOptions::gUseRegEx = false;
    M_FindOptions::gWrapAround = true;
    M_FindOptions::gStartAtTop = false;
    EXPECT_TRUE(MenuDispatch::Dispatch("EditFindAgain"));
    // Find Again goes on behind the selection, so it finds "<2" at 15.
    EXPECT_EQ(w->fldReplaced->SelStart(), 15);
    EXPECT_EQ(w->fldReplaced->SelText(), "<2");
    EXPECT_FALSE(w->fldReplaced->KeepsOwnText());

    // A new search's text is read from the window as well.
    w->fldReplace->SetText("#");
    runSearch(w);
    QTRY_VERIFY(!w->ReplacedTextFill()->IsFilling());
    EXPECT_EQ(w->fldReplaced->Text(), "one #\rtwo " + kSmiley + " #\rthree");
    EXPECT_FALSE(w->fldReplaced->KeepsOwnText());
}

TEST_F(WndMainTest, TheReplacedTextViewIsSelectedByMouseAndKeysAndFollowsTheSource)
{
    TestWindow *w = open();
    toReplaceMode(w);
    QString source;
    for (int i = 0; i < 3000; ++i)
        source += QString("row %1 x").arg(i) + (i % 2 ? kSmiley : QString()) + '\r';
    w->fldSource->SetText(source);
    w->fldSearch->SetText("x");
    w->fldReplace->SetText("YY");
    runSearch(w);
    waitForTheResults(w);
    EF_OwnerTextView *view = w->fldReplaced;
    ASSERT_TRUE(view->IsDrawing());
    // A drawn text leaves the field's own document empty; positions and lines come from the view
    // itself, not from the document.
    EXPECT_TRUE(view->document()->isEmpty());
    // 3,000 rows that each end in a line break leave one empty line after the last.
    EXPECT_EQ(view->LineCount(), 3001);

    // A click between the two Ys of the first line: the whole match in the source, its row, the
    // statistics line.
    const QFontMetricsF metrics(view->font());
    const int margin = int(view->document()->documentMargin());
    const int lineHeight = int(std::ceil(metrics.height()));
    // The width of "row 0 Y" is the caret's place between the two Ys, position 7, and half a line
    // height puts the click on the first line.
    const QPoint between(margin + int(metrics.horizontalAdvance("row 0 Y")), margin + lineHeight / 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, between);
    EXPECT_TRUE(view->HasFocus());
    EXPECT_EQ(view->SelStart(), 7);
    EXPECT_EQ(view->SelLength(), 1); // a caret shows as one character
    // The caret stands inside the replacement, so the whole match is selected in the source: the x
    // at 6.
    EXPECT_EQ(w->fldSource->SelStart(), 6);
    EXPECT_EQ(w->fldSource->SelLength(), 1);
    EXPECT_EQ(w->lbMatchList->ListIndex(), 0);
    EXPECT_EQ(w->stxtReplacedStats->text(), view->Statistics());

    // Shift+arrows extend from the caret, the second line's smiley counting as one character.
    const int second = int(QString("row 0 YY\r").size());
    view->Select(second + 7, 0);
    // Select with length 0 already covers the Y at the caret, so a single Shift+Right adds the
    // smiley and gives two characters.
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view->SelText(), "Y" + kSmiley);
    EXPECT_EQ(w->stxtReplacedStats->text(), view->Statistics());
    // Down from the end of the selection: the shorter third line's end.
    QTest::keyClick(view, Qt::Key_Down);
    // The second line has ten characters with its break. The selection ended at column 9, the
    // third line is only 8 long, so the caret stops at that line's end.
    EXPECT_EQ(view->SelStart(), second + 10 + 8);

    // A match far down selected in the source: its replacement is selected and scrolled into view.
    w->fldSource->setFocus();
    QTRY_VERIFY(w->fldSource->HasFocus());
    // indexOf counts UTF-16 units, and 1,250 smileys stand before row 2500, so the place must be
    // converted. The x stands nine characters into "row 2500 x".
    w->fldSource->Select(PositionMap(source).ToCodePoint(int(source.indexOf("row 2500 x") + 9)), 1);
    const int line = view->LineOf(PositionMap(view->Text()).ToUtf16(view->SelStart()));
    EXPECT_EQ(line, 2500);
    EXPECT_EQ(view->SelText(), "YY");
    const QScrollBar *bar = view->verticalScrollBar();
    EXPECT_LE(bar->value(), line);
    EXPECT_GT(bar->value() + bar->pageStep(), line);
    view->viewport()->repaint();
    // Layouts are kept for about one page of lines only. More would mean that the view stores a
    // layout for lines it does not show.
    EXPECT_LE(view->KeptLayoutCount(), bar->pageStep() + 2);
}

TEST_F(WndMainTest, TheReplacedTextKeepsItsCrLfPairsAndIsSavedWithTheseAndLineFeeds)
{
    TestWindow *w = open();
    toReplaceMode(w);
    w->fldSource->SetText("a1" + kSmiley + "2b\rc");
    w->fldSearch->SetText("\\d");
    w->fldReplace->SetText("\\x0D\\x0A");
    runSearch(w);
    const QString exact = "a\r\n" + kSmiley + "\r\nb\rc";
    EXPECT_EQ(w->ReplacedText(), exact);
    EXPECT_EQ(w->fldReplaced->Text(), exact); // each pair one line break, and two characters

    QTemporaryDir dir;
    const QString path = dir.filePath("replaced.txt");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Longer than the new text on purpose of the check below: if the file were written over
        // without being cut, the old end would still follow the new text.
        old.write("an older and much longer text than the new one");
    }
    QStringList offered;
    DialogSeams::SetFileDialogResponder([&](const DialogSeams::FileDialogRequest &request) {
        // Holds the name the dialog starts with: a standard name the first time, the last saved
        // path afterwards.
        offered << request.directory;
        EXPECT_EQ(request.kind, DialogSeams::FileDialogRequest::Save);
        return path;
    });
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(MainMenuBar::Instance().Lookup("FileSaveReplacedTextAs")->isEnabled());
    EXPECT_TRUE(MenuDispatch::DispatchFrom(w->fldSearch, "FileSaveReplacedTextAs"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The pairs the text holds stay; the field's own line break is the platform's.
    EXPECT_EQ(saved.readAll(), QString("a\r\n" + kSmiley + "\r\nb\nc").toUtf8());
    saved.close();

    // The next save offers the last name; a folder is refused and nothing is written.
    answerWith("OK");
    DialogSeams::SetFileDialogResponder([&](const DialogSeams::FileDialogRequest &request) {
        offered << request.directory;
        return dir.path();
    });
    // True means that the command was handled, which also holds for a refused folder and a
    // cancelled dialog.
    EXPECT_TRUE(w->_FileSaveReplacedTextAs_Action());
    EXPECT_EQ(offered, QStringList({"Replaced Text.txt", path}));
    EXPECT_EQ(boxes, QStringList{"Can't replace a folder with a file."});
    // Cancelled: nothing written, handled.
    DialogSeams::SetFileDialogResponder([](const DialogSeams::FileDialogRequest &) { return QString(); });
    EXPECT_TRUE(w->_FileSaveReplacedTextAs_Action());

    // A name typed without an extension is saved as a text file; one typed with its own keeps it.
    for (const auto &[typed, written] : {std::pair{"Plain", "Plain.txt"}, std::pair{"Notes.md", "Notes.md"}}) {
        DialogSeams::SetFileDialogResponder([&](const DialogSeams::FileDialogRequest &request) {
            EXPECT_EQ(request.defaultSuffix, "txt");
            EXPECT_EQ(request.filter, "TEXT (.txt) (*.txt)");
            return dir.filePath(typed);
        });
        EXPECT_TRUE(w->_FileSaveReplacedTextAs_Action());
        EXPECT_TRUE(QFileInfo(dir.filePath(written)).isFile()) << typed;
        // The remembered name is the one really written, with the added extension, so that the
        // next save offers the existing file.
        EXPECT_EQ(w->ReplacedTextFileName(), dir.filePath(written)) << typed;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Plain")));
    DialogSeams::SetFileDialogResponder({});
}

TEST_F(WndMainTest, SavingTheReplacedTextOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    TestWindow *w = open();
    toReplaceMode(w);
    // Each replacement has the length of its match, so the replaced text is exactly as long as the
    // source and its size can be checked below.
    w->fldSearch->SetText("^x");
    w->fldReplace->SetText("y");
    // Short enough to wait in a buffer for the final flush, and larger than the whole disk.
    for (const int length : {10, 1500000}) {
        // Lines of 100 characters: one long line would make the field's layout the slow part.
        QString source;
        // Each round adds up to 99 letters and a line break. For a length of 10 that makes 11
        // characters, and left() takes the surplus break off again.
        for (int at = 0; at < length; at += 100)
            source += QString(std::min(99, length - at), QLatin1Char('x')) + QLatin1Char('\r');
        w->fldSource->SetText(source.left(length));
        runSearch(w);
        waitForTheResults(w);
        ASSERT_EQ(w->ReplacedText().size(), length);
        FileFixtures::FullFolder folder;
        const QString path = folder.filePath("replaced.txt");
        // The old file has to exist before the disk is filled up, otherwise this write would
        // already fail.
        FileFixtures::writeFile(path, "the old text");
        folder.Fill();
        DialogSeams::SetFileDialogResponder([&](const DialogSeams::FileDialogRequest &) { return path; });
        boxes.clear();
        explanations.clear();
        answerWith("OK");
        EXPECT_TRUE(w->_FileSaveReplacedTextAs_Action());
        EXPECT_EQ(boxes, QStringList{"An unknown error has occurred."}) << length;
        ASSERT_EQ(explanations.size(), 1) << length;
        EXPECT_TRUE(explanations.first().contains(folder.reason())) << explanations.first().toStdString();
        // The old content must survive the failure, and the folder must hold nothing but this
        // file, so no half-written copy stays behind.
        EXPECT_EQ(FileFixtures::readFile(path), "the old text") << length;
        EXPECT_EQ(folder.entries(), QStringList{"replaced.txt"}) << length;
    }
    DialogSeams::SetFileDialogResponder({});
}

TEST_F(WndMainTest, AReplaceBeyondTheLimitIsAnErrorInRedAndTheMatchesStayListed)
{
    TestWindow *w = open();
    toReplaceMode(w);
    // 100,000 replacements of 200 characters: the bound is passed half-way through.
    w->fldSource->SetText(QString(100000, QLatin1Char('a')));
    w->fldSearch->SetText("a");
    w->fldReplace->SetText(QString(200, QLatin1Char('b')));
    struct Case {
        const char *name;
        std::function<void()> edit;
        int matches;
    };
    // The rows build on each other: each changes one field and keeps the rest, so the last still
    // has the source of 100,001 characters from the row before.
    const Case cases[] = {
        {"the first search", [] {}, 100000},
        {"only the replacement changed", [w] { w->fldReplace->SetText(QString(201, QLatin1Char('c'))); },
         100000},
        {"the source changed", [w] { w->fldSource->SetText(QString(100001, QLatin1Char('a'))); }, 100001},
        {"the pattern changed", [w] { w->fldSearch->SetText("[a]"); }, 100001},
    };
    for (const Case &c : cases) {
        c.edit();
        runSearch(w);
        waitForTheResults(w);
        QTRY_VERIFY_WITH_TIMEOUT(!w->tmrUpdateSourceHighlighting->isActive(), 30000);
        // 100,000 matches times 200 characters would make 20 million. The error belongs to the
        // replacement alone, so the list, the colours and the export below must still be there.
        EXPECT_EQ(status(w), "Error during replace: Replacement is too large") << c.name;
        EXPECT_EQ(w->fldStatus->TextColor(), QColor(255, 0, 0)) << c.name;
        EXPECT_EQ(w->fldReplaced->Text(), "") << c.name;
        // The search's matches: listed, coloured in the source and ready to export.
        EXPECT_EQ(w->MatchList().size(), size_t(c.matches)) << c.name;
        EXPECT_EQ(w->lbMatchList->ListCount(), c.matches) << c.name;
        EXPECT_TRUE(w->lbMatchList->isEnabled()) << c.name;
        // A colour index of 0 or more for the last match shows that the colouring went through to
        // the end and did not stop with the failed replacement.
        EXPECT_GE(w->SourceHighlighter()->ColourOf(c.matches - 1), 0) << c.name;
        MenuDispatch::EnableMenuItems();
        EXPECT_TRUE(MainMenuBar::Instance().Lookup("ExportMatchListToText")->isEnabled()) << c.name;
        EXPECT_FALSE(MainMenuBar::Instance().Lookup("FileSaveReplacedTextAs")->isEnabled()) << c.name;
    }
}

TEST_F(WndMainTest, AFailedReplaceKeepsItsErrorWhenTheRowIsSelectedAgainAndExportsNoReplacement)
{
    TestWindow *w = open();
    toReplaceMode(w);
    QTemporaryDir dir;
    // 1,000 lines of 100 characters, 100,000 matches of "a". A replace that fits: at its end the
    // loaded source's caret at 0 selects match 1.
    const QString source = dir.filePath("lines.txt");
    FileFixtures::writeFile(source, (QByteArray(100, 'a') + '\n').repeated(1000));
    w->fldSearch->SetText("a");
    w->fldReplace->SetText("b");
    QStringList chosen{source};
    // Hands out the prepared paths one by one. With none left it returns an empty path, which the
    // window takes as a cancelled dialog.
    DialogSeams::SetFileDialogResponder([&](const DialogSeams::FileDialogRequest &) {
        return chosen.isEmpty() ? QString() : chosen.takeFirst();
    });
    const auto noSeam = qScopeGuard([] { DialogSeams::SetFileDialogResponder({}); });
    ASSERT_TRUE(MenuDispatch::DispatchFrom(w, "FileLoadSource"));
    // The count is checked along with Idle, because the window is idle before the search starts as
    // well and the wait could end too early.
    QTRY_VERIFY_WITH_TIMEOUT(w->SearchesStarted() == 1 && w->Dispatch() == Wnd_Main::DispatchMode::Idle,
                             30000);
    waitForTheResults(w);
    QTRY_VERIFY_WITH_TIMEOUT(!w->tmrUpdateReplacedHighlighting->isActive(), 30000);
    // 1,000 lines of 100 letters and a break make 101,000 characters, and replacing one letter by
    // one keeps that length.
    ASSERT_EQ(w->fldReplaced->TextLength(), 101000);
    ASSERT_EQ(w->lbMatchList->ListIndex(), 0);

    // Replacements of 200 characters pass the bound of the replaced text. The list is filled
    // again by a search without the replacement, and match 1 is selected again.
    w->fldReplace->SetText(QString(200, QLatin1Char('b')));
    // The new replacement text starts the second search, which fails at the limit, and that one
    // brings a third without the replacement, which fills the list again.
    QTRY_VERIFY_WITH_TIMEOUT(w->SearchesStarted() == 3 && w->Dispatch() == Wnd_Main::DispatchMode::Idle,
                             30000);
    waitForTheResults(w);
    ASSERT_EQ(w->lbMatchList->ListCount(), 100000);
    EXPECT_EQ(w->lbMatchList->ListIndex(), 0);
    // Selecting row 1 again at the end of the third search must not write over the error of the
    // second.
    EXPECT_EQ(status(w), "Error during replace: Replacement is too large");
    EXPECT_EQ(w->fldStatus->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(w->fldReplaced->Text(), "");

    // The exports leave the replacement out, as in the search layout: the records hold none.
    struct Export {
        const char *item;
        const char *name;
    };
    for (const Export e : {Export{"ExportMatchListToExcel", "matches.xlsx"},
                           Export{"ExportMatchListToFMPXML", "matches.xml"}}) {
        chosen = {dir.filePath(e.name)};
        ASSERT_TRUE(MenuDispatch::DispatchFrom(w, e.item)) << e.item;
    }
    const QString unpacked = dir.filePath("unpacked");
    ASSERT_TRUE(QDir().mkpath(unpacked));
    ASSERT_TRUE(M_Zip::ExtractArchive(dir.filePath("matches.xlsx"), unpacked))
        << M_Zip::lastError().toStdString();
    const ExportFixtures::DocPtr sheet =
        ExportFixtures::parseXml(FileFixtures::readFile(unpacked + "/xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(sheet);
    // 100,000 matches and the heading, and no cell outside column A: a replacement column would
    // show up in either check.
    EXPECT_EQ(ExportFixtures::xpath(sheet.get(), "//s:sheetData/s:row/s:c").size(), 100001);
    EXPECT_TRUE(ExportFixtures::xpath(sheet.get(), "//s:c[not(starts-with(@r, 'A'))]/@r").isEmpty());
    // The texts of every cell, held in the cells or in the shared table.
    QStringList texts = ExportFixtures::xpath(sheet.get(), "//s:c/s:is");
    // A workbook may keep its texts in the cells or in a shared table, so both places are read
    // before the texts are compared.
    if (QFile::exists(unpacked + "/xl/sharedStrings.xml")) {
        const ExportFixtures::DocPtr strings =
            ExportFixtures::parseXml(FileFixtures::readFile(unpacked + "/xl/sharedStrings.xml"));
        ASSERT_TRUE(strings);
        texts += ExportFixtures::xpath(strings.get(), "/s:sst/s:si");
    }
    texts.removeDuplicates();
    texts.sort();
    // With duplicates removed, two texts are left. Capitals sort before small letters, so "Match"
    // comes first.
    EXPECT_EQ(texts, QStringList({"Match", "a"}));
    const ExportFixtures::DocPtr xml =
        ExportFixtures::parseXml(FileFixtures::readFile(dir.filePath("matches.xml")));
    ASSERT_TRUE(xml);
    EXPECT_EQ(ExportFixtures::xpath(xml.get(), "//f:FIELD/@NAME"), QStringList{"Match"});
    EXPECT_EQ(ExportFixtures::xpath(xml.get(), "//f:ROW").size(), 100000);
    EXPECT_EQ(ExportFixtures::xpath(xml.get(), "//f:ROW/f:COL").size(), 100000);

    // A replace that fits again exports its replacements.
    w->fldReplace->SetText("c");
    QTRY_VERIFY_WITH_TIMEOUT(w->SearchesStarted() == 4 && w->Dispatch() == Wnd_Main::DispatchMode::Idle,
                             30000);
    waitForTheResults(w);
    ASSERT_EQ(w->fldReplaced->TextLength(), 101000);
    chosen = {dir.filePath("matches.xml")};
    ASSERT_TRUE(MenuDispatch::DispatchFrom(w, "ExportMatchListToFMPXML"));
    const ExportFixtures::DocPtr replaced =
        ExportFixtures::parseXml(FileFixtures::readFile(dir.filePath("matches.xml")));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(ExportFixtures::xpath(replaced.get(), "//f:FIELD/@NAME"),
              QStringList({"Match", "Replacement"}));
    // The last row is looked at, so the replacements are known to reach the end of the list.
    EXPECT_EQ(ExportFixtures::xpath(replaced.get(), "//f:ROW[100000]/f:COL/f:DATA"), QStringList({"a", "c"}));
}

TEST_F(WndMainTest, StoredLimitsAreRepairedAndSetOnTheEngine)
{
    TestWindow *w = open();
    // Written as raw text under its key and not through the setter, so that an unusable value gets
    // into the settings. The search must correct both the stored value and what the engine is
    // given.
    sPrefs->Set("RecursionLimit", "0");
    w->fldSource->SetText("abc");
    w->fldSearch->SetText("b");
    runSearch(w);
    ASSERT_TRUE(w->MyRegEx());
    EXPECT_EQ(w->MyRegEx()->MatchLimitRecursion(), 10000ul);
    EXPECT_EQ(sPrefs->RecursionLimit(), 10000);
    // A new limit asks for a new search.
    sPrefs->SetRecursionLimit(2001);
    // Changing a limit can change the outcome of a search that has already ended, hence the new
    // full search.
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Search);
    runSearch(w);
    EXPECT_EQ(w->MyRegEx()->MatchLimitRecursion(), 2001ul);
    sPrefs->SetRecursionLimit(10000);
}

TEST_F(WndMainTest, ACatastrophicPatternEndsAtTheLimitWhileTheWindowAnswers)
{
    sPrefs->SetRecursionLimit(10000);
    sPrefs->SetBacktrackingLimit(0);
    TestWindow *w = open();
    // The forty letters can be divided among the nested repeats in 2^39 ways, and the b at the end
    // makes each of them fail, so only the limit ends the search.
    w->fldSource->SetText(QString(40, QLatin1Char('a')) + "b");
    w->fldSearch->SetText("(a+)+$");
    w->tmrDispatch_Action();
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Matching);
    // The window goes on answering while the thread searches.
    w->fldSource->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->fldSource);
    // Behind the b: forty letters and the b make 41 characters. The key typed there is an edit
    // during a running search, so a second search has to follow.
    w->fldSource->SetSelStart(41);
    QTest::keyClick(w->fldSource, Qt::Key_B);
    EXPECT_EQ(w->fldSource->Text(), QString(40, QLatin1Char('a')) + "bb");
    // Two searches started and none running: the edit's search has taken the place of the first,
    // and the message read below belongs to it.
    QTRY_VERIFY_WITH_TIMEOUT(w->Dispatch() == Wnd_Main::DispatchMode::Idle && w->SearchesStarted() == 2,
                             60000);
    QTRY_VERIFY_WITH_TIMEOUT(status(w).contains("limit set in Preferences has been exceeded."), 10000);
    EXPECT_EQ(w->fldStatus->TextColor(), QColor(255, 0, 0));
}

TEST_F(WndMainTest, TheOptionsButtonShowsWhatThePatternSets)
{
    TestWindow *w = open();
    // Checked in the model on purpose: the pattern's (?i) must win over it in the menu, which
    // shows the item unchecked and locked.
    w->OptionsMenu().OptionItem(0)->Checked = true;
    w->fldSearch->SetText("(?i)x");
    QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());
    w->btnOptions_MouseDown(0, 0);
    QAction *caseSensitive = w->btnOptions->Menu()->findChild<QAction *>("mnuRegExOptions0");
    ASSERT_TRUE(caseSensitive);
    EXPECT_FALSE(caseSensitive->isChecked());
    EXPECT_FALSE(caseSensitive->isEnabled());
    EXPECT_TRUE(w->btnOptions->Menu()->findChild<QAction *>("mnuRegExOptions1")->isEnabled());
}

TEST_F(WndMainTest, TwoWindowsSearchIndependentlyAndAtTheSameTime)
{
    sPrefs->SetBacktrackingLimit(0);
    TestWindow *a = open();
    TestWindow *b = open();
    toReplaceMode(a);
    for (TestWindow *w : {a, b}) {
        w->fldSearch->SetText("\\d");
        w->fldSource->SetText(w == a ? "1a2" : "1b2c3");
        if (w == a)
            w->fldReplace->SetText("<$&>");
        runSearch(w);
    }
    EXPECT_EQ(a->MatchList().size(), 2u);
    EXPECT_EQ(b->MatchList().size(), 3u);
    // The source colourings come in slices after the searches; a replace-only search leaves a
    // finished one alone (one it stopped half-way, it starts again).
    QTRY_VERIFY(!a->tmrUpdateSourceHighlighting->isActive() && !b->tmrUpdateSourceHighlighting->isActive());

    // A replace-only search in one window and a full one in the other, running together.
    a->fldReplace->SetText("[$&]");
    b->fldSearch->SetText("\\d|c");
    const int aColourings = a->sourceColourings;
    const int bColourings = b->sourceColourings;
    // Both ticks are called without a turn of the event loop between them, so neither search can
    // report its end before the second has started, and both windows must read Matching.
    a->tmrDispatch_Action();
    b->tmrDispatch_Action();
    EXPECT_EQ(a->Dispatch(), Wnd_Main::DispatchMode::Matching);
    EXPECT_EQ(b->Dispatch(), Wnd_Main::DispatchMode::Matching);
    EXPECT_NE(a->MatcherThread(), b->MatcherThread());
    EXPECT_NE(a->MyRegEx(), b->MyRegEx());
    EXPECT_EQ(requestedStatus(a), "Processing replace...");
    EXPECT_EQ(requestedStatus(b), "Processing search...");
    QTRY_VERIFY_WITH_TIMEOUT(a->Dispatch() == Wnd_Main::DispatchMode::Idle &&
                                 b->Dispatch() == Wnd_Main::DispatchMode::Idle,
                             30000);
    EXPECT_EQ(a->fldReplaced->Text(), "[1]a[2]");
    EXPECT_EQ(a->sourceColourings, aColourings); // the source colouring stays
    // The full search colours the source once more; the replace-only one next to it leaves the
    // source's colours alone. The new pattern finds 1, 2, c and 3.
    EXPECT_EQ(b->sourceColourings, bColourings + 1);
    EXPECT_EQ(b->MatchList().size(), 4u);
}

TEST_F(WndMainTest, APendingFullSearchIsNeverDowngradedToReplaceOnly)
{
    TestWindow *w = open();
    toReplaceMode(w);
    w->fldSource->SetText("1a2");
    w->fldSearch->SetText("\\d");
    w->fldReplace->SetText("#");
    runSearch(w);
    ASSERT_EQ(w->MatchList().size(), 2u);
    const int colourings = w->sourceColourings;

    // The source changes, and within the period the replace pattern as well.
    w->fldSource->SetText("1a2b3");
    // The order matters: the replace edit comes second and must not turn the pending full search
    // into a replace-only one, which would keep the two old matches and overlook the 3.
    w->fldReplace->SetText("%");
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Search);
    w->tmrDispatch_Action();
    EXPECT_EQ(requestedStatus(w), "Processing search...");
    QTRY_VERIFY_WITH_TIMEOUT(w->Dispatch() == Wnd_Main::DispatchMode::Idle, 30000);
    EXPECT_EQ(w->MatchList().size(), 3u);
    EXPECT_EQ(w->sourceColourings, colourings + 1);
    EXPECT_EQ(w->fldReplaced->Text(), "%a%b%");
    // A colouring that is still running would be started again by the replace-only search below
    // and would raise the count.
    QTRY_VERIFY(!w->tmrUpdateSourceHighlighting->isActive()); // the colouring has finished

    // The replace pattern alone: replace-only, the source colouring is left as it is.
    w->fldReplace->SetText("&");
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::ReplaceOnly);
    runSearch(w);
    EXPECT_EQ(w->sourceColourings, colourings + 1);
    EXPECT_EQ(w->fldReplaced->Text(), "&a&b&");
}

TEST_F(WndMainTest, AReplaceOnlySearchFinishesAColouringItStopped)
{
    TestWindow *w = open();
    toReplaceMode(w);
    w->fldSource->SetText("1a2");
    w->fldSearch->SetText("\\d");
    w->fldReplace->SetText("#");
    runSearch(w);
    const int colourings = w->sourceColourings;
    // The source colouring is still under way (its slices come from its timer) ...
    w->tmrUpdateSourceHighlighting->start(60000);
    w->fldReplace->SetText("%");
    runSearch(w);
    // ... so the replace-only search, which stopped it, starts it again.
    EXPECT_EQ(w->sourceColourings, colourings + 1);
    EXPECT_EQ(w->fldReplaced->Text(), "%a%");
}

TEST_F(WndMainTest, ASearchThatCannotStartIsAnError)
{
    TestWindow *w = open();
    // A recursion limit whose stack the system cannot give.
    sPrefs->SetRecursionLimit(Q_INT64_C(9000000000000));
    w->fldSource->SetText("abc");
    w->fldSearch->SetText("b");
    runSearch(w);
    const QString text = status(w);
    // A search that never ran has found out nothing about the text, so it must not be reported as
    // a search without matches.
    EXPECT_NE(text, "No match found");
    EXPECT_TRUE(text.contains("stack")) << text.toStdString();
    EXPECT_EQ(w->fldStatus->TextColor(), QColor(255, 0, 0));
    sPrefs->SetRecursionLimit(10000);
}

TEST_F(WndMainTest, AnExceptionInADispatchTickStopsTheDispatch)
{
    TestWindow *w = open();
    w->fldSource->SetText("abc");
    w->fldSearch->SetText("b");
    w->failToStart = true;
    // Called directly, so that the exception comes out to the test and not into Qt's event loop.
    EXPECT_THROW(w->tmrDispatch_Action(), RuntimeException);
    // If the timer went on, the same failure would come back each 200 ms; with the mode at Idle
    // and the timer stopped, the next edit can start afresh.
    EXPECT_FALSE(w->tmrDispatch->isActive());
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Idle);
    w->failToStart = false;
}

TEST_F(WndMainTest, ClearingTheStatusLineCannotBeOvertakenByAnOlderText)
{
    TestWindow *w = open();
    w->fldSource->SetText("abc");
    w->pUpdateStatusField("Found: 1", false, true); // requested, not yet shown
    w->fldSearch->SetText("b");                     // a new search clears the line
    // Its tick, due once the period has passed, would write the line again.
    EXPECT_EQ(requestedStatus(w), "");
}

TEST_F(WndMainTest, ClosingAWindowWhoseSearchRunsReturnsAtOnce)
{
    // A search whose one engine call takes a long time.
    sPrefs->SetBacktrackingLimit(300000000);
    // The matcher reads the clock right before each engine call: that tells when it is inside one.
    static std::atomic<bool> searching{false};
    searching = false;
    Clock::SetSource([] {
        // The window's own thread reads the clock too; only a reading from another thread shows
        // that the search has got as far as the engine.
        if (QThread::currentThread() != qApp->thread())
            searching = true;
        return double(std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    });
    QPointer<TestWindow> w = open();
    w->fldSource->SetText(QString(40, QLatin1Char('a')) + "b");
    w->fldSearch->SetText("(a+)+$");
    // Without this the close would stop at the question about the changes.
    w->SetIsDirty(false);
    w->tmrDispatch_Action();
    ASSERT_TRUE(w->MatcherThread());
    // Becomes null when the thread object is deleted, so it can be watched after the window that
    // started it has gone.
    QPointer<Thd_Matcher> thread = w->MatcherThread()->Thread();
    ASSERT_TRUE(thread);
    QTRY_VERIFY(searching);
    EXPECT_TRUE(w->close());
    // close() did not wait: the search is still in its engine call, told to stop.
    ASSERT_TRUE(thread);
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_TRUE(thread->WasKilled());
    QTRY_VERIFY(!w);
    // The thread ends on its own and deletes itself.
    QTRY_VERIFY_WITH_TIMEOUT(!thread, 120000);
    Clock::SetSource({});
    sPrefs->SetBacktrackingLimit(0);
}

TEST_F(WndMainTest, SwitchingToReplaceKeepsAPendingFullSearch)
{
    TestWindow *w = open();
    w->fldSource->SetText("1a2");
    w->fldSearch->SetText("\\d");
    runSearch(w);
    ASSERT_EQ(w->MatchList().size(), 2u);
    const int colourings = w->sourceColourings;
    // Changes the matches from the two digits to the single letter, so the result shows whether
    // the full search or a replace-only one was run after the switch.
    w->fldSearch->SetText("[a-z]");
    // The full search is still pending when the switch ends: the period does not end while the
    // test waits for the switch.
    w->tmrDispatch->setInterval(std::chrono::hours(1));
    toReplaceMode(w);
    EXPECT_EQ(w->Dispatch(), Wnd_Main::DispatchMode::Search);
    runSearch(w);
    EXPECT_EQ(w->MatchList().size(), 1u);
    EXPECT_EQ(w->sourceColourings, colourings + 1);
}

TEST_F(WndMainTest, TheWindowSystemPlacesANewWindowAndAPlacedOneGoesTenDown)
{
    // A position of ours would pin each new window on the one before, its title bar off the screen.
    QList<QPointer<Wnd_Main>> made;
    for (int i = 0; i < 2; ++i) {
        Wnd_Main *w = Wnd_Main::NewDocumentWindow();
        made << w;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // Qt sets this attribute when a window is moved to a position by the program; unset, it
        // leaves the place to the window system.
        EXPECT_FALSE(w->testAttribute(Qt::WA_Moved)) << "window " << i;
    }
    // A document that stores only a size leaves the place to the window system as well.
    PattwickDocument sized;
    sized.Width = 800;
    sized.Height = 700;
    made.constLast()->FromDocument(sized, false);
    EXPECT_FALSE(made.constLast()->testAttribute(Qt::WA_Moved));
    QTRY_COMPARE(made.constLast()->ClientSize(), QSize(800, 700));

    // A window placed before it opens goes 10 down.
    TestWindow *placed = build();
    // Only y changes, from 200 to 210, and the size stays, so the offset moves the window and does
    // not stretch it.
    placed->SetScreenClientFrame(QRect(120, 200, 735, 670));
    placed->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(placed));
    QTRY_COMPARE(placed->ScreenClientFrame(), QRect(120, 210, 735, 670));

    // These windows were made by the class itself and are not in the fixture's list, so the test
    // closes them. One that has gone already reads as null.
    for (const QPointer<Wnd_Main> &w : made) {
        if (w)
            w->close();
    }
}

// A source line of 200,000 characters is laid out, drawn, clicked and moved through by the
// source field in pieces; Qt never lays it out whole, and the field stays the editable field.
TEST_F(WndMainTest, TheSourceFieldLaysOutALongLineItselfAndTakesKeysInIt)
{
    TestWindow *w = open();
    QString words;
    for (int i = 0; words.size() < 200000; ++i)
        words += QString("word%1 ").arg(i);
    w->fldSource->SetText("before\r" + words + "\rafter");
    w->fldSearch->SetText("word\\d+");
    runSearch(w);
    waitForTheResults(w);
    auto *source = qobject_cast<EF_OwnerTextView *>(w->fldSource);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->LaysOutOwnText());
    // Looks the block up anew on each use, since the edits in between change the document.
    const auto longBlock = [&] { return source->document()->findBlockByNumber(1); };
    QWidget *viewport = source->viewport();
    const int line = source->fontMetrics().height();
    // Two line heights down lies on the second line, the long one. "before" and its break take the
    // positions 0 to 6, so the caret has to be above 6.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(4, line * 2));
    const int at = source->SelStart();
    EXPECT_GT(at, 6); // on the long line
    QTest::keyClicks(source, "Q");
    EXPECT_EQ(source->Text().mid(at, 1), "Q");
    EXPECT_EQ(source->SelStart(), at + 1);
    QTest::keyClick(source, Qt::Key_PageDown);
    EXPECT_GT(source->SelStart(), at + 1);
    QTest::keyClick(source, Qt::Key_End, Qt::ShiftModifier);
    const int selected = source->SelLength();
    EXPECT_GT(selected, 0);
    const int length = source->TextLength();
    // One key removes the whole selection; the length must fall by exactly that, however many
    // drawn rows it spans.
    QTest::keyClick(source, Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_EQ(source->TextLength(), length - selected);
    // No line in Qt's own layout of the block means that Qt has not laid it out, even after the
    // clicks, keys and edits above.
    EXPECT_EQ(longBlock().layout()->lineCount(), 0);
    EXPECT_TRUE(source->LaysOutOwnText());
}

// A run of Deletes where the caret stands still is a step each, in a source line the field lays
// out itself as in a short one, wherever the caret stands and wherever the document's cursor was
// left: each Undo brings back one character, and Redo takes it again.
TEST_F(WndMainTest, ARunOfDeletesInTheSourceIsAStepEachInALongLineAsInAShortOne)
{
    struct Row {
        const char *name;
        int length;
        int caret;
    };
    // The words are five characters long, so 22 and 150,002 both stand behind the second letter of
    // a word and the five Deletes cross a space. A step that ended at a word's end would show
    // there.
    const Row rows[] = {
        {"a short line", 700, 22},
        {"a line of 70,000 characters", 70000, 22},
        {"a line of 200,000 characters", 200000, 22},
        {"deep in a line of 200,000 characters", 200000, 150002},
    };
    for (const Row &row : rows) {
        TestWindow *w = open();
        QString words;
        while (words.size() < row.length)
            words += QStringLiteral("word ");
        w->fldSource->SetText(words);
        w->fldSource->setFocus();
        QTRY_VERIFY(w->fldSource->HasFocus());
        auto *source = qobject_cast<EF_OwnerTextView *>(w->fldSource);
        // The field takes over the layout for lines above 65,536 characters, so the row of 700
        // uses Qt's layout and the others the field's own.
        ASSERT_EQ(source->LaysOutOwnText(), row.length > 65536) << row.name;
        source->Select(row.caret, 0);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(source, Qt::Key_Delete);
        // Compared inside ASSERT_TRUE, so a failure reports the row's name and does not print two
        // texts of up to 200,000 characters.
        ASSERT_TRUE(source->Text() == words.left(row.caret) + words.mid(row.caret + 5)) << row.name;
        for (int i = 1; i <= 5; ++i) {
            QTest::keyClick(source, Qt::Key_Z, Qt::ControlModifier);
            // After Undo number i there are 5 - i characters still gone behind the caret: after
            // the first four, after the fifth none.
            ASSERT_TRUE(source->Text() == words.left(row.caret) + words.mid(row.caret + 5 - i))
                << row.name << ", Undo " << i;
            // The last brings back the text as it was set, with its caret.
            if (i < 5) {
                EXPECT_EQ(source->SelStart(), row.caret) << row.name << ", Undo " << i;
            }
        }
        QTest::keyClick(source, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        // One Redo takes away one character and not the whole run of five.
        EXPECT_TRUE(source->Text() == words.left(row.caret) + words.mid(row.caret + 1)) << row.name;
        w->SetIsDirty(false);
        w->close();
    }
}
