// The document window's match list, highlighting and selection sync, in a real window.
#include "app/M_AppState.h"
#include "core/M_FindOptions.h"
#include "core/Pref_Pattwick.h"
#include "dialogs/CC_DialogButtons.h"
#include "dialogs/Wnd_Find.h"
#include "editors/EF_OwnerTextView.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "mainwindow/Btn_ModeElement.h"
#include "mainwindow/LB_Special.h"
#include "mainwindow/MatchHighlighter.h"
#include "mainwindow/MatchListModel.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/MainMenuBar.h"
#include "platform/Clock.h"
#include "platform/MenuDispatch.h"
#include "platform/PositionMap.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"
#include "widgets/Btn_Platform_Pushbutton.h"
#include "widgets/Lbl_ThreadSafeLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");
constexpr double kTick = 1e6 / 60;

QStringList gLog;
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    gLog << message;
}

// The window with its protected parts, a clock that moves a tick per added row, and rows that
// can fail to be added.
class TestWindow : public Wnd_Main
{
public:
    using Wnd_Main::pPopulateListBox;
    Clock::FakeClock *clock = nullptr;
    int failingRows = 0;

protected:
    void pAddMatchRow(qint64 index) override
    {
        if (failingRows > 0) {
            --failingRows;
            throw RuntimeException("no row today");
        }
        Wnd_Main::pAddMatchRow(index);
        if (clock)
            clock->AdvanceTicks(1);
    }
};

class MatchListTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        MainMenuBar::Instance();
        sPrefs = new Pref_Pattwick;
        Pref_Pattwick::SetCurrent(sPrefs);
        MenuDispatch::SetAppLevel(qApp);
    }
    static void TearDownTestSuite()
    {
        M_AppState::ResetForTests();
        delete sPrefs;
    }
    ~MatchListTest() override
    {
        qInstallMessageHandler(nullptr);
        for (const QPointer<TestWindow> &w : std::as_const(mWindows)) {
            if (w) {
                w->SetIsDirty(false);
                w->close();
            }
        }
        QApplication::processEvents();
    }

    TestWindow *open()
    {
        auto *w = new TestWindow;
        mWindows << w;
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // Searches and waits until the list, the colours and the replaced text are done.
    static void search(TestWindow *w, const QString &source, const QString &pattern)
    {
        w->fldSource->SetText(source);
        w->fldSearch->SetText(pattern);
        QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());
        w->tmrDispatch_Action();
        settle(w);
    }
    static void settle(TestWindow *w)
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->Dispatch() == Wnd_Main::DispatchMode::Idle, 30000);
        QTRY_VERIFY(!w->tmrPopulateListBox->isActive() && !w->tmrUpdateSourceHighlighting->isActive() &&
                    !w->tmrUpdateReplacedHighlighting->isActive() && !w->tmrBuildReplacedText->isActive());
        QApplication::processEvents();
    }
    static void toReplaceMode(TestWindow *w, const QString &replacement)
    {
        w->btnMode(1)->Action();
        // The switch is animated: the replace-only fields show at its end.
        QTRY_VERIFY(w->DoReplace() && w->fldReplaced->isVisible());
        w->fldReplace->SetText(replacement);
    }
    static QStringList labels(TestWindow *w)
    {
        QStringList all;
        for (int r = 0; r < w->lbMatchList->ListCount(); ++r)
            all << w->lbMatchList->Cell(r, 0);
        return all;
    }

    // The lines of a plain field that its viewport shows whole, as it draws them.
    static QList<int> shownLines(const EF_Special_Styled *field)
    {
        QList<int> shown;
        const int height = field->viewport()->height();
        for (QTextBlock b = field->document()->firstBlock(); b.isValid(); b = b.next()) {
            const QRect at = field->cursorRect(QTextCursor(b));
            if (at.top() >= 0 && at.bottom() < height)
                shown << b.blockNumber();
        }
        return shown;
    }
    static void clickRow(TestWindow *w, int row)
    {
        LB_Special *list = w->lbMatchList;
        list->SetScrollPosition(row);
        const QPoint at = list->visualRect(list->model()->index(row, 1)).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // A key with Control, the modifier pressed and released as a key of its own.
    static void controlKey(QWidget *widget, Qt::Key key)
    {
        QTest::keyPress(widget, Qt::Key_Control);
        QTest::keyClick(widget, key, Qt::ControlModifier);
        QTest::keyRelease(widget, Qt::Key_Control, Qt::ControlModifier);
    }
    // Edit > Find by its key, the dialog answered with text and its Find button.
    static void findWithTheDialog(QWidget *field, const QString &text)
    {
        QTimer::singleShot(0, [text] {
            Wnd_Find *dialog = Wnd_Find::Shared();
            ASSERT_TRUE(dialog && dialog->isVisible());
            QTest::keyClicks(dialog->fldFind, text);
            QTest::mouseClick(dialog->CC_DialogButtons1->btnAccept(), Qt::LeftButton);
        });
        controlKey(field, Qt::Key_F);
    }
    // A click just after the caret's place before the character at column of the first line (a
    // field the window has scrolled: the user scrolls it to its top first).
    static void clickAt(EF_Special_Styled *field, int column)
    {
        field->verticalScrollBar()->setValue(0);
        const QFontMetricsF metrics(field->font());
        const qreal margin = field->document()->documentMargin();
        const QString line = field->Text().section(QLatin1Char('\r'), 0, 0);
        const QPointF at(margin + metrics.horizontalAdvance(line.left(column)) + 2,
                         margin + metrics.height() / 2);
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, at.toPoint());
    }
    template <class Line> static QString numbered(int count, Line line)
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << line(i);
        return lines.join(QLatin1Char('\n'));
    }

    static Pref_Pattwick *sPrefs;
    QList<QPointer<TestWindow>> mWindows;
};

Pref_Pattwick *MatchListTest::sPrefs = nullptr;

} // namespace

TEST_F(MatchListTest, SlicesAddRowsUntilTheTicksAdvanceAndTheListWaitsDisabled)
{
    TestWindow *w = open();
    search(w, kSmiley + "0 1 2 3 4 5 6 7 8 9", "\\d");
    ASSERT_EQ(w->lbMatchList->ListCount(), 10);
    EXPECT_TRUE(w->lbMatchList->isEnabled());

    // Every added row takes a tick: a slice ends after its fourth row.
    Clock::FakeClock clock;
    clock.SetMicroseconds(kTick / 2); // halfway between ticks: the counts are exact
    w->clock = &clock;
    w->pPopulateListBox();
    w->tmrPopulateListBox->stop();
    const int expected[] = {4, 8, 10};
    for (int slice = 0; slice < 3; ++slice) {
        w->tmrPopulateListBox_Action();
        EXPECT_EQ(w->lbMatchList->ListCount(), expected[slice]) << slice;
        const bool last = slice == 2;
        EXPECT_EQ(w->lbMatchList->isEnabled(), last) << slice;
        EXPECT_EQ(w->PopulatingRows(), !last) << slice;
        EXPECT_EQ(w->tmrPopulateListBox->isActive(), !last) << slice;
    }
    EXPECT_EQ(w->PopulateListBoxIndex(), 10);
    w->clock = nullptr;

    // While the pattern is still being coloured a tick only asks again.
    Clock::AdvancingClock slow(10 * kTick);
    w->fldSearch->SetText("\\d(?:(a)|b|c|d|e|f)?");
    w->tmrDispatch->stop();
    ASSERT_FALSE(w->fldSearch->ColorizationIsFinished());
    w->pPopulateListBox();
    w->tmrPopulateListBox->stop();
    w->tmrPopulateListBox_Action();
    EXPECT_TRUE(w->tmrPopulateListBox->isActive());
    EXPECT_EQ(w->lbMatchList->ListCount(), 10);
    EXPECT_TRUE(w->lbMatchList->isEnabled());
}

TEST_F(MatchListTest, AFailingFillTriesThreeTimesAndGivesUp)
{
    TestWindow *w = open();
    search(w, "1 2 3 4 5 6", "\\d");
    qInstallMessageHandler(captureLog);

    // Every pass fails in the first slice.
    gLog.clear();
    w->failingRows = 100;
    w->pPopulateListBox();
    w->tmrPopulateListBox->stop();
    w->tmrPopulateListBox_Action();
    EXPECT_EQ(gLog, QStringList({"Error while populating Match List.", "Trying again.",
                                 "Error while populating Match List.", "Trying again.",
                                 "Error while populating Match List.", "Giving up."}));
    EXPECT_EQ(w->lbMatchList->ListCount(), 0);
    EXPECT_FALSE(w->lbMatchList->isEnabled());
    EXPECT_FALSE(w->tmrPopulateListBox->isActive());

    // A failure in a fourth or later slice gives up at once, without trying again.
    qInstallMessageHandler(nullptr);
    w->failingRows = 0;
    search(w, "1 2 3 4 5 6 7 8 9 10 11 12 13 14", "\\d+");
    qInstallMessageHandler(captureLog);
    gLog.clear();
    Clock::FakeClock clock;
    clock.SetMicroseconds(kTick / 2); // halfway between ticks: the counts are exact
    w->clock = &clock;
    w->pPopulateListBox();
    w->tmrPopulateListBox->stop();
    for (int slice = 0; slice < 3; ++slice)
        w->tmrPopulateListBox_Action();
    EXPECT_EQ(w->lbMatchList->ListCount(), 12);
    w->failingRows = 1;
    w->tmrPopulateListBox_Action();
    EXPECT_EQ(gLog, QStringList({"Error while populating Match List.", "Giving up."}));
    EXPECT_EQ(w->lbMatchList->ListCount(), 0);
    EXPECT_FALSE(w->lbMatchList->isEnabled());
    w->clock = nullptr;
}

TEST_F(MatchListTest, OpenedRowsAndTheSelectionComeBackAfterANewSearch)
{
    TestWindow *w = open();
    search(w, "a1 b2 c3 d4 e5", "(\\w)(?<digit>\\d)");
    ASSERT_EQ(w->lbMatchList->ListCount(), 5);
    // The user opens match 3: its two group rows, named as the pattern names them.
    w->lbMatchList->SetExpanded(2, true);
    EXPECT_EQ(labels(w), QStringList({"1", "2", "3", "3: $1 ", "3: $2 'digit'", "4", "5"}));
    EXPECT_EQ(w->lbMatchList->ListIndex(), 2);
    EXPECT_EQ(w->ExpandedRowDB(), QSet<QString>{"3"});
    w->lbMatchList->SetListIndex(4);
    EXPECT_EQ(w->LastSelectedMatchNum(), "3: $2 'digit'");

    // A new search: match 3 is open again and its second group row selected again.
    w->fldSearch->SetText("(\\w)(?<digit>[0-9])");
    QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());
    w->tmrDispatch_Action();
    settle(w);
    EXPECT_EQ(labels(w), QStringList({"1", "2", "3", "3: $1 ", "3: $2 'digit'", "4", "5"}));
    EXPECT_EQ(w->lbMatchList->ListIndex(), 4);
    EXPECT_EQ(w->ExpandedRowDB(), QSet<QString>{"3"});

    // Emptying the list keeps the remembered selection; clearing it forgets it.
    w->fldSearch->SetText("");
    w->tmrDispatch_Action();
    settle(w);
    EXPECT_EQ(w->lbMatchList->ListCount(), 0);
    EXPECT_EQ(w->LastSelectedMatchNum(), "3: $2 'digit'");
    w->fldSearch->SetText("(\\w)(?<digit>\\d)");
    QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());
    w->tmrDispatch_Action();
    settle(w);
    EXPECT_EQ(w->lbMatchList->ListIndex(), 4);
    w->lbMatchList->SetListIndex(-1);
    EXPECT_EQ(w->LastSelectedRow(), -1);
    EXPECT_EQ(w->LastSelectedMatchNum(), "");
    EXPECT_EQ(w->LastMatchScrollPosition(), -1);

    // Closing the row forgets it.
    w->lbMatchList->SetExpanded(2, false);
    EXPECT_TRUE(w->ExpandedRowDB().isEmpty());
    EXPECT_EQ(w->lbMatchList->ListIndex(), 2);
}

TEST_F(MatchListTest, AfterMovingThroughTheListWithKeysTheRefillShowsTheSelectedRowWhereItWas)
{
    TestWindow *w = open();
    QString source;
    for (int i = 0; i < 40; ++i)
        source += QString::number(i) + kSmiley + " ";
    search(w, source, "\\d+");
    ASSERT_EQ(w->lbMatchList->ListCount(), 40);
    LB_Special *list = w->lbMatchList;
    // Five rows shown; the pointer rests outside the list while the keys move in it.
    list->resize(list->width(), 5 * list->RowHeight() + 2 * list->frameWidth());
    QTRY_COMPARE(list->viewport()->height(), 5 * list->RowHeight());
    list->setFocus();
    QTRY_VERIFY(list->HasFocus());

    struct Case {
        const char *name;
        int fromRow, fromTop;
        Qt::Key key;
        int times;
    };
    const Case cases[] = {
        {"Down x12", 0, 0, Qt::Key_Down, 12},
        {"Page Down", 0, 0, Qt::Key_PageDown, 1},
        {"Up past the first row shown", 12, 8, Qt::Key_Up, 6},
    };
    QStringList patterns = {"[0-9]+", "\\d+"};
    for (const Case &c : cases) {
        list->SetScrollPosition(c.fromTop);
        list->SetListIndex(c.fromRow);
        for (int i = 0; i < c.times; ++i)
            QTest::keyClick(list, c.key);
        const int row = list->ListIndex();
        const int top = list->ScrollPosition();
        ASSERT_TRUE(row >= top && row < top + 5) << c.name;
        EXPECT_EQ(w->LastMatchScrollPosition(), top) << c.name;

        // A pattern edit: the refill selects the row again with the list where the keys left it.
        w->fldSearch->SetText(patterns.first());
        patterns.append(patterns.takeFirst());
        QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());
        w->tmrDispatch_Action();
        settle(w);
        ASSERT_EQ(list->ListCount(), 40) << c.name;
        EXPECT_EQ(list->ListIndex(), row) << c.name;
        EXPECT_EQ(list->ScrollPosition(), top) << c.name;
    }
}

TEST_F(MatchListTest, ARowOpenedWhileThePatternIsColouredGetsItsGroupRows)
{
    TestWindow *w = open();
    search(w, "a1 b2 c3", "(\\w)(?<digit>\\d)");
    // The pattern changes and its colouring is still under way when the user opens a row.
    Clock::AdvancingClock slow(10 * kTick);
    w->fldSearch->SetText("(\\w)(\\d)(?:a|b|c|d|e|f|g|h)?");
    w->tmrDispatch->stop();
    ASSERT_FALSE(w->fldSearch->ColorizationIsFinished());
    w->lbMatchList->SetExpanded(1, true);
    // The rows are there, named as the last finished colouring named them.
    EXPECT_EQ(labels(w), QStringList({"1", "2", "2: $1 ", "2: $2 'digit'", "3"}));
    // Closing removes exactly those rows, never those of other matches.
    w->lbMatchList->SetExpanded(1, false);
    EXPECT_EQ(labels(w), QStringList({"1", "2", "3"}));
}

TEST_F(MatchListTest, TheSourceSelectionSelectsTheRowThatContainsIt)
{
    TestWindow *w = open();
    // smiley0 x1 12..3 y4 space5 345 6..8 space9 smiley10 6 11
    search(w, kSmiley + "x12y 345 " + kSmiley + "6", "\\d+");
    ASSERT_EQ(w->lbMatchList->ListCount(), 3);
    struct Case {
        int start, length, row;
    };
    const Case cases[] = {{2, 0, 0}, {4, 0, 0}, {5, 0, -1}, {6, 0, 1}, {7, 6, 1}, {11, 0, 2}, {0, 0, -1}};
    for (const Case &c : cases) {
        w->fldSource->Select(c.start, c.length);
        EXPECT_EQ(w->lbMatchList->ListIndex(), c.row) << c.start;
        EXPECT_EQ(w->stxtSourceStats->text(), w->fldSource->Statistics());
    }
    // The status line tells the selected match.
    w->fldSource->Select(6, 0);
    QApplication::processEvents();
    EXPECT_TRUE(w->fldStatus->text().contains("Start: 7")) << w->fldStatus->text().toStdString();
}

TEST_F(MatchListTest, SelectionsFollowEachOtherBetweenSourceListAndReplacedText)
{
    TestWindow *w = open();
    toReplaceMode(w, "NUM");
    // smiley0 x1 12..3 y4 space5 7 6 → smiley0 x1 NUM2..4 y5 space6 NUM7..9
    search(w, kSmiley + "x12y 7", "\\d+");
    ASSERT_EQ(w->fldReplaced->Text(), kSmiley + "xNUMy NUM");

    // Working in the source: the replaced text follows.
    w->fldSource->setFocus();
    QTRY_VERIFY(w->fldSource->HasFocus());
    w->fldSource->Select(3, 0);
    EXPECT_EQ(w->fldReplaced->SelStart(), 2);
    EXPECT_EQ(w->fldReplaced->SelLength(), 3);
    w->fldSource->Select(4, 0);
    EXPECT_EQ(w->fldReplaced->SelStart(), 5);
    EXPECT_EQ(w->fldReplaced->SelLength(), 1);
    w->fldSource->Select(0, 0);
    EXPECT_EQ(w->fldReplaced->SelStart(), 0);
    EXPECT_EQ(w->fldReplaced->SelLength(), 1);

    // A click into the list: the match in the source (which gets the focus) and its replacement.
    const QRect row = w->lbMatchList->visualRect(w->lbMatchList->model()->index(0, 1));
    QTest::mouseMove(w->lbMatchList->viewport(), row.center());
    QTest::mouseClick(w->lbMatchList->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(w->MouseInControl(), w->lbMatchList);
    EXPECT_EQ(w->fldSource->SelStart(), 2);
    EXPECT_EQ(w->fldSource->SelLength(), 2);
    EXPECT_TRUE(w->fldSource->HasFocus());
    EXPECT_EQ(w->fldReplaced->SelStart(), 2);
    EXPECT_EQ(w->fldReplaced->SelLength(), 3);

    // The keyboard in the list with the pointer elsewhere leaves the source alone.
    w->fldSource->Select(0, 0);
    w->lbMatchList->setFocus();
    QTRY_VERIFY(w->lbMatchList->HasFocus());
    QTest::mouseMove(w->fldSearch, QPoint(5, 5));
    QTRY_VERIFY(w->MouseInControl() != w->lbMatchList);
    QTest::keyClick(w->lbMatchList, Qt::Key_Down);
    EXPECT_EQ(w->lbMatchList->ListIndex(), 1);
    EXPECT_EQ(w->fldSource->SelStart(), 0);
    EXPECT_EQ(w->fldSource->SelLength(), 0);

    // A click in the replaced text: inside the replacement, the whole match in the source.
    w->fldReplaced->setFocus();
    QTRY_VERIFY(w->fldReplaced->HasFocus());
    w->fldReplaced->Select(3, 0);
    EXPECT_EQ(w->fldSource->SelStart(), 2);
    EXPECT_EQ(w->fldSource->SelLength(), 2);
    EXPECT_EQ(w->lbMatchList->ListIndex(), 0);
    EXPECT_EQ(w->fldReplaced->SelStart(), 3);
    EXPECT_EQ(w->fldReplaced->SelLength(), 1); // a caret shows as one character
    // After the replacement: the same distance after the match.
    w->fldReplaced->Select(5, 0);
    EXPECT_EQ(w->fldSource->SelStart(), 4);
    EXPECT_EQ(w->fldSource->SelLength(), 1);
    EXPECT_EQ(w->lbMatchList->ListIndex(), 0); // just after its last character

    // Arrow keys start from the caret, not from the end of its one-character selection.
    w->fldReplaced->Select(3, 0);
    QTest::keyClick(w->fldReplaced, Qt::Key_Right);
    EXPECT_EQ(w->fldReplaced->SelStart(), 4);
    QTest::keyClick(w->fldReplaced, Qt::Key_Left);
    EXPECT_EQ(w->fldReplaced->SelStart(), 3);
    QTest::keyClick(w->fldReplaced, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w->fldReplaced->SelStart(), 3);
    EXPECT_EQ(w->fldReplaced->SelLength(), 2);
    // So do the page keys: on its one line the caret stays where it stood.
    for (const Qt::Key page : {Qt::Key_PageDown, Qt::Key_PageUp}) {
        w->fldReplaced->Select(3, 0);
        QTest::keyClick(w->fldReplaced, page);
        EXPECT_EQ(w->fldReplaced->SelStart(), 3) << page;
    }
}

TEST_F(MatchListTest, ANewSearchWhileTheReplacedTextHasTheFocusLeavesTheSourceSelectionAlone)
{
    TestWindow *w = open();
    toReplaceMode(w, "<$0>");
    // smiley0 a1 22..3 space4 b5 3336..8 → smiley0 a1 <22>2..5 space6 b7 <333>8..12
    search(w, kSmiley + "a22 b333", "\\d+");
    ASSERT_EQ(w->fldReplaced->Text(), kSmiley + "a<22> b<333>");

    // A click into the second replacement: its match in the source and its row.
    clickAt(w->fldReplaced, 10);
    QTRY_VERIFY(w->fldReplaced->HasFocus());
    ASSERT_EQ(w->fldSource->SelStart(), 6);
    ASSERT_EQ(w->fldSource->SelLength(), 3);
    ASSERT_EQ(w->lbMatchList->ListIndex(), 1);

    // An option chosen from the Options button searches again; the replaced text that comes
    // back is the window's, not a place the user chose in it.
    QTimer::singleShot(0, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction *a : menu->actions()) {
            if (a->objectName() == "mnuRegExOptions3")
                menu->setActiveAction(a);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(w->btnOptions, Qt::LeftButton, {}, QPoint(5, 5));
    // The offscreen platform hands the focus back to no one after a popup: as the window system
    // does, the window is made active again.
    w->activateWindow();
    QTRY_VERIFY(w->fldReplaced->HasFocus());
    QTRY_COMPARE(w->Dispatch(), Wnd_Main::DispatchMode::Search);
    settle(w); // the dispatch timer's search
    ASSERT_EQ(w->fldReplaced->Text(), kSmiley + "a<22> b<333>");
    EXPECT_EQ(w->fldSource->SelStart(), 6);
    EXPECT_EQ(w->fldSource->SelLength(), 3);
    EXPECT_EQ(w->lbMatchList->ListIndex(), 1);
    QTRY_VERIFY2(w->fldStatus->text().contains("Start: 7, Length: 3"), qPrintable(w->fldStatus->text()));
}

TEST_F(MatchListTest, FindThroughTheDialogCarriesItsHitToTheOtherText)
{
    TestWindow *w = open();
    toReplaceMode(w, "$1($3, $2)");
    // Calls of two arguments, as in a C file; the replacement swaps them (the same length), the
    // replaced text of match 3 reads gzopen(mode, path).
    const QString source = "buf = calloc(n, m); // " + kSmiley + "\nvoid myfree(q, p)\n{\n    free(p);\n}\n" +
                           "gz = gzopen(path, mode);\nmyfree(q, buf);\n";
    search(w, source, "\\b(\\w+)\\((\\w+), (\\w+)\\)");
    ASSERT_EQ(w->MatchList().size(), 4u);
    const PositionMap positions(source);
    const auto at = [&](const QString &what, int from = 0) {
        return positions.ToCodePoint(int(source.indexOf(what, from)));
    };
    M_FindOptions::gUseRegEx = false;
    M_FindOptions::gCaseSensitive = false;
    M_FindOptions::gWrapAround = true;
    M_FindOptions::gStartAtTop = false;
    M_FindOptions::gFindText.clear();

    // From the source: the hit, its row, and in the replaced text its match's replacement.
    clickAt(w->fldSource, 1);
    QTRY_VERIFY(w->fldSource->HasFocus());
    ASSERT_EQ(w->fldReplaced->SelStart(), 1);
    findWithTheDialog(w->fldSource, "myfree(q");
    EXPECT_EQ(w->fldSource->SelStart(), at("myfree(q"));
    EXPECT_EQ(w->fldSource->SelLength(), 8);
    EXPECT_EQ(w->lbMatchList->ListIndex(), 1);
    EXPECT_EQ(w->fldReplaced->SelStart(), at("myfree(q"));
    EXPECT_EQ(w->fldReplaced->SelLength(), 12);
    // The focus back in the source (the offscreen platform hands it back to no one after a
    // dialog: as the window system does, the window is made active again); Find Again carries
    // its hit alike.
    w->activateWindow();
    QTRY_VERIFY(w->fldSource->HasFocus());
    controlKey(w->fldSource, Qt::Key_G);
    EXPECT_EQ(w->fldSource->SelStart(), at("myfree(q", at("gz")));
    EXPECT_EQ(w->lbMatchList->ListIndex(), 3);
    EXPECT_EQ(w->fldReplaced->SelStart(), at("myfree(q", at("gz")));
    EXPECT_EQ(w->fldReplaced->SelLength(), 14);

    // From the replaced text: its hit selects the match in the source and the list.
    clickAt(w->fldReplaced, 1);
    QTRY_VERIFY(w->fldReplaced->HasFocus());
    ASSERT_EQ(w->fldSource->SelStart(), 1);
    findWithTheDialog(w->fldReplaced, "gzopen(mode");
    EXPECT_EQ(w->fldReplaced->SelStart(), at("gzopen"));
    EXPECT_EQ(w->fldReplaced->SelLength(), 11);
    EXPECT_EQ(w->fldSource->SelStart(), at("gzopen"));
    EXPECT_EQ(w->fldSource->SelLength(), 18);
    EXPECT_EQ(w->lbMatchList->ListIndex(), 2);
    w->activateWindow();
    QTRY_VERIFY(w->fldReplaced->HasFocus());
}

TEST_F(MatchListTest, TheReplacedTextHoldsItsCrLfPairsAsTwoCharacters)
{
    // Each source gives a replaced text of 13 characters, match 2's replacement at 8..12.
    for (const QString &first : {QString("a"), kSmiley}) {
        TestWindow *w = open();
        toReplaceMode(w, "\\x0d\\n[$&]");
        search(w, first + "1 b2", "\\d");
        const QString exact = first + "\r\n[1] b\r\n[2]";
        const std::string name = first.toStdString();
        EXPECT_EQ(w->fldReplaced->Text(), exact) << name;

        // Match 2 chosen in the list: its replacement, CR LF included, in the statistics.
        const QRect row = w->lbMatchList->visualRect(w->lbMatchList->model()->index(1, 1));
        QTest::mouseMove(w->lbMatchList->viewport(), row.center());
        QTest::mouseClick(w->lbMatchList->viewport(), Qt::LeftButton, {}, row.center());
        EXPECT_EQ(w->fldReplaced->SelStart(), 8) << name;
        EXPECT_EQ(w->fldReplaced->SelLength(), 5) << name;
        EXPECT_EQ(w->stxtReplacedStats->text(), "[ \"\\r\" dec: 013 hex: 0D oct: 015 ] Sel: 5 Pos: 9 Len: 13")
            << name;

        // Find sees the LF; the hit maps back to its match in the source.
        w->fldReplaced->setFocus();
        QTRY_VERIFY(w->fldReplaced->HasFocus());
        w->fldReplaced->Select(0, 0);
        M_FindOptions::gFindText = "\\n\\[2";
        M_FindOptions::gUseRegEx = true;
        M_FindOptions::gWrapAround = true;
        EXPECT_TRUE(MenuDispatch::Dispatch("EditFindAgain"));
        M_FindOptions::gUseRegEx = false;
        EXPECT_EQ(w->fldReplaced->SelStart(), 9) << name;
        EXPECT_EQ(w->fldReplaced->SelText(), "\n[2") << name;
        EXPECT_EQ(w->stxtReplacedStats->text(),
                  "[ \"\\n\" dec: 010 hex: 0A oct: 012 ] Sel: 3 Pos: 10 Len: 13")
            << name;
        EXPECT_EQ(w->fldSource->SelStart(), 4) << name;

        // Copy gives the pairs, as the text is saved.
        w->fldReplaced->Select(0, 13);
        EXPECT_TRUE(MenuDispatch::Dispatch("EditCopy"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), exact) << name;

        // A click past the end of the first line: the caret before the pair, shown as the pair.
        const QFontMetrics metrics(w->fldReplaced->font());
        const int margin = int(w->fldReplaced->document()->documentMargin());
        QTest::mouseClick(w->fldReplaced->viewport(), Qt::LeftButton, {},
                          QPoint(w->fldReplaced->viewport()->width() - 3, margin + metrics.height() / 2));
        EXPECT_EQ(w->fldReplaced->SelStart(), 1) << name;
        EXPECT_EQ(w->fldReplaced->SelLength(), 2) << name;
        EXPECT_EQ(w->fldSource->SelStart(), 1) << name; // inside replacement 1: match 1
        EXPECT_EQ(w->fldSource->SelLength(), 1) << name;

        // Keys go over a pair as one line break, also from a selection that ends or starts
        // between its CR and its LF; Shift+Right takes in the whole pair.
        struct Step {
            int start, length;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int selStart, selLength;
        };
        const Step steps[] = {
            {1, 0, Qt::Key_Right, {}, 3, 1},
            {3, 0, Qt::Key_Left, {}, 1, 2},
            {0, 0, Qt::Key_Right, Qt::ShiftModifier, 0, 3},
            {0, 2, Qt::Key_Right, {}, 3, 1},
            {2, 3, Qt::Key_Left, {}, 1, 2},
            {0, 2, Qt::Key_Right, Qt::ShiftModifier, 0, 3},
            {6, 0, Qt::Key_Up, {}, 1, 2},
        };
        for (const Step &s : steps) {
            w->fldReplaced->Select(s.start, s.length);
            QTest::keyClick(w->fldReplaced, s.key, s.modifiers);
            EXPECT_EQ(w->fldReplaced->SelStart(), s.selStart)
                << name << " from " << s.start << "+" << s.length;
            EXPECT_EQ(w->fldReplaced->SelLength(), s.selLength)
                << name << " from " << s.start << "+" << s.length;
        }
        w->SetIsDirty(false);
        w->close();
    }
}

TEST_F(MatchListTest, OpeningOrClosingARowSelectsItsMatchWhereverTheSelectionWas)
{
    TestWindow *w = open();
    toReplaceMode(w, "[$2$1]");
    search(w, "a1 b2 c3 xx", "(\\w)(\\d)");
    ASSERT_EQ(w->fldReplaced->Text(), "[1a] [2b] [3c] xx");
    LB_Special *list = w->lbMatchList;
    const auto click = [&](const QPoint &at) {
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    };
    const auto clickRow = [&](int row) { click(list->visualRect(list->model()->index(row, 1)).center()); };
    const auto clickTriangle = [&](int row) { click(list->DisclosureRect(row).center()); };

    struct Case {
        const char *what;
        int selectedRow;
        bool open;
        QStringList rows;
    };
    const Case cases[] = {
        {"open below match 3", 2, true, {"1", "1: $1 ", "1: $2 ", "2", "3"}},
        {"close below match 3", 4, false, {"1", "2", "3"}},
        {"open below match 2", 1, true, {"1", "1: $1 ", "1: $2 ", "2", "3"}},
        {"close below a group row", 2, false, {"1", "2", "3"}},
    };
    for (const Case &c : cases) {
        clickRow(c.selectedRow);
        ASSERT_NE(w->fldSource->SelStart(), 0) << c.what;
        clickTriangle(0);
        EXPECT_EQ(labels(w), c.rows) << c.what;
        EXPECT_EQ(list->ListIndex(), 0) << c.what;
        EXPECT_EQ(w->LastSelectedMatchNum(), "1") << c.what;
        EXPECT_EQ(w->fldSource->SelStart(), 0) << c.what;
        EXPECT_EQ(w->fldSource->SelLength(), 2) << c.what;
        EXPECT_EQ(w->fldReplaced->SelStart(), 0) << c.what;
        EXPECT_EQ(w->fldReplaced->SelLength(), 4) << c.what;
        QTRY_VERIFY2(w->fldStatus->text().contains("Start: 1, Length: 2"), c.what);
        EXPECT_EQ(w->ExpandedRowDB().contains("1"), c.open) << c.what;
    }
}

TEST_F(MatchListTest, EveryKeyThatSelectsInTheReplacedTextSetsThePrimarySelection)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "the platform has no primary selection (run on X11)";
    TestWindow *w = open();
    toReplaceMode(w, "NUM");
    search(w, "ab 12 cd efgh ij\nkl 3 mn op qr\nst uv wx", "\\d+");
    ASSERT_EQ(w->fldReplaced->Text(), "ab NUM cd efgh ij\rkl NUM mn op qr\rst uv wx");
    w->fldReplaced->setFocus();
    QTRY_VERIFY(w->fldReplaced->HasFocus());

    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ShiftModifier | Qt::ControlModifier;
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char *what;
        QList<Key> keys;
        QString primary; // empty: the selection the keys made, whatever the font gives
    };
    const Case cases[] = {
        {"Shift+Right", {{Qt::Key_Right, shift}}, "d "},
        {"Shift+Right three times, then Shift+Left",
         {{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Left, shift}},
         "d e"},
        // The window's rule for Right with Shift: one more character, with Ctrl too.
        {"Ctrl+Shift+Right", {{Qt::Key_Right, ctrlShift}}, "d "},
        {"Shift+End", {{Qt::Key_End, shift}}, "d efgh ij"},
        {"Shift+Home", {{Qt::Key_Home, shift}}, "ab NUM c"},
        {"Shift+Down", {{Qt::Key_Down, shift}}, ""},
        {"Shift+Page Down", {{Qt::Key_PageDown, shift}}, ""},
    };
    for (const Case &c : cases) {
        w->fldReplaced->Select(8, 0); // a click before "d"
        clipboard->setText("before", QClipboard::Selection);
        for (const Key &k : c.keys)
            QTest::keyClick(w->fldReplaced, k.key, k.modifiers);
        const QString selected = w->fldReplaced->SelText().replace('\r', '\n');
        if (!c.primary.isEmpty()) {
            EXPECT_EQ(selected, c.primary) << c.what;
        }
        EXPECT_GT(selected.size(), 1) << c.what;
        QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(QClipboard::Selection), selected, 2000);
    }
}

TEST_F(MatchListTest, ShiftLeftOnTheReplacedTextsCaretLeavesThePrimarySelectionAlone)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "the platform has no primary selection (run on X11)";
    TestWindow *w = open();
    toReplaceMode(w, "NUM");
    search(w, "ab 12 " + kSmiley + "d ef", "\\d+");
    ASSERT_EQ(w->fldReplaced->Text(), "ab NUM " + kSmiley + "d ef");
    w->fldReplaced->setFocus();
    QTRY_VERIFY(w->fldReplaced->HasFocus());
    // The caret shows as the character after it; Shift+Left leaves it so, and it selects nothing.
    for (const int caret : {7, 8, 0}) {
        w->fldReplaced->Select(caret, 0);
        ASSERT_EQ(w->fldReplaced->SelLength(), 1) << caret;
        clipboard->setText("before", QClipboard::Selection);
        QTest::keyClick(w->fldReplaced, Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(w->fldReplaced->SelStart(), caret);
        EXPECT_EQ(w->fldReplaced->SelLength(), 1) << caret;
        EXPECT_EQ(clipboard->text(QClipboard::Selection), "before") << caret;
    }
    // Before a CR LF pair the caret shows as the pair, two characters.
    w->fldReplace->SetText("\\x0d\\n");
    search(w, "ab 12 " + kSmiley + "d", "\\d+");
    ASSERT_EQ(w->fldReplaced->Text(), "ab \r\n " + kSmiley + "d");
    w->fldReplaced->Select(3, 0);
    ASSERT_EQ(w->fldReplaced->SelLength(), 2);
    clipboard->setText("before", QClipboard::Selection);
    QTest::keyClick(w->fldReplaced, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(w->fldReplaced->SelStart(), 3);
    EXPECT_EQ(w->fldReplaced->SelLength(), 2);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "before");
}

TEST_F(MatchListTest, SelectionsTheProgramSetsAreScrolledToTheMiddleOfTheLinesShown)
{
    TestWindow *w = open();
    const QString text =
        numbered(300, [](int i) { return QString("line %1 ").arg(i, 3, 10, QChar('0')) + kSmiley; });
    search(w, text, "line 2\\d\\d");
    EF_Searchable *source = w->fldSource;
    source->setFocus();
    QTRY_VERIFY(source->HasFocus());
    source->Select(0, 0);
    int shown = shownLines(source).size();
    ASSERT_GE(shown, 3);
    ASSERT_LT(shown, 100);
    // The line on the middle one of the lines shown (as near as the text's start allows).
    const auto expectMiddle = [&](int line, const char *what) {
        const QList<int> lines = shownLines(source);
        EXPECT_EQ(lines.size(), shown) << what;
        EXPECT_EQ(lines.indexOf(line), std::min(line, shown / 2)) << what << " of " << shown;
        EXPECT_EQ(source->ScrollPosition(), std::max(0, line - shown / 2)) << what << " of " << shown;
    };

    M_FindOptions::gFindText = "line 150";
    M_FindOptions::gUseRegEx = false;
    M_FindOptions::gWrapAround = true;
    M_FindOptions::gStartAtTop = false;
    ASSERT_TRUE(MenuDispatch::Dispatch("EditFindAgain"));
    ASSERT_EQ(source->SelText(), "line 150");
    expectMiddle(150, "Find Again");
    M_FindOptions::gFindText = "line 010";
    ASSERT_TRUE(MenuDispatch::Dispatch("EditFindAgain"));
    ASSERT_EQ(source->SelText(), "line 010");
    expectMiddle(10, "Find Again round the end");

    // A match row far below: the match in the source, its replacement in the replaced text.
    toReplaceMode(w, "[$&]");
    search(w, text, "line 2\\d\\d");
    ASSERT_EQ(w->lbMatchList->ListCount(), 100);
    shown = shownLines(source).size();
    ASSERT_GE(shown, 3);
    clickRow(w, 60);
    ASSERT_EQ(source->SelText(), "line 260");
    expectMiddle(260, "a match row");
    EF_OwnerTextView *replaced = w->fldReplaced;
    ASSERT_TRUE(replaced->IsDrawing());
    ASSERT_EQ(replaced->SelText(), "[line 260]");
    // The view lays its lines out as the ordinary field does: at the source's line pitch.
    ASSERT_EQ(replaced->font(), source->font());
    const QTextDocument *lines = source->document();
    const int pitch = source->cursorRect(QTextCursor(lines->findBlockByNumber(261))).top() -
                      source->cursorRect(QTextCursor(lines->findBlockByNumber(260))).top();
    ASSERT_GT(pitch, 0);
    const int replacedShown = replaced->viewport()->height() / pitch;
    ASSERT_GE(replacedShown, 3);
    EXPECT_EQ(replaced->LineOf(replaced->FirstVisiblePosition16()), 260 - replacedShown / 2)
        << "of " << replacedShown;
}

TEST_F(MatchListTest, TypingInTheSearchPatternLeavesTheSourceWhereTheUserScrolledIt)
{
    TestWindow *w = open();
    search(w, numbered(200, [](int i) { return QString("line %1 m%1").arg(i); }), "m\\d+");
    ASSERT_EQ(w->lbMatchList->ListCount(), 200);
    clickRow(w, 105);
    EF_Searchable *source = w->fldSource;
    ASSERT_EQ(source->SelText(), "m105");
    QTRY_VERIFY(source->HasFocus());
    ASSERT_GT(source->ScrollPosition(), 0);
    source->verticalScrollBar()->setValue(0);

    QTest::mouseClick(w->fldSearch->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    QTRY_VERIFY(w->fldSearch->HasFocus());
    QTest::keyClick(w->fldSearch, Qt::Key_End);
    QTest::keyClicks(w->fldSearch, "\\b");
    ASSERT_EQ(w->fldSearch->Text(), "m\\d+\\b");
    QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());
    w->tmrDispatch_Action();
    settle(w);
    // The list is refilled with the remembered row selected; the source selection follows it,
    // but neither the focus nor the view of the source moves.
    EXPECT_EQ(w->lbMatchList->ListIndex(), 105);
    EXPECT_EQ(source->SelText(), "m105");
    EXPECT_EQ(source->ScrollPosition(), 0);
    EXPECT_TRUE(w->fldSearch->HasFocus());
}

TEST_F(MatchListTest, MatchesAreColouredWithoutTouchingTextSelectionOrVisibility)
{
    TestWindow *w = open();
    toReplaceMode(w, "<$0>");
    w->fldSource->SetText("a1" + kSmiley + "b22 c333\rd4");
    w->fldSource->setFocus();
    QTRY_VERIFY(w->fldSource->HasFocus());
    w->fldSource->Select(1, 2);
    const quint64 revision = w->fldSource->TextRevision();
    const int undoSteps = w->fldSource->UndoCount();
    int hidden = 0;
    struct HideCounter : QObject {
        int &count;
        explicit HideCounter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            count += e->type() == QEvent::Hide;
            return false;
        }
    } counter(hidden);
    w->fldSource->installEventFilter(&counter);
    w->SetIsDirty(false);
    w->fldSearch->SetText("\\d+");
    QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());
    w->SetIsDirty(false);
    const int searches = w->SearchesStarted();
    w->tmrDispatch_Action();
    settle(w);
    EXPECT_EQ(w->SearchesStarted(), searches + 1);

    // Both fields show the matches in alternating colours, underlined.
    const QList<QColor> colours = {w->MatchColors().at(0).ColorValue(), w->MatchColors().at(1).ColorValue()};
    const QList<MatchHighlighter::Run> source = w->SourceHighlighter()->RunsIn(0, w->fldSource->TextLength());
    ASSERT_EQ(source.size(), 4);
    EXPECT_EQ(source.at(0), (MatchHighlighter::Run{1, 1, colours.at(0), true}));
    EXPECT_EQ(source.at(1), (MatchHighlighter::Run{4, 2, colours.at(1), true}));
    EXPECT_EQ(source.at(2), (MatchHighlighter::Run{8, 3, colours.at(0), true}));
    EXPECT_EQ(source.at(3), (MatchHighlighter::Run{13, 1, colours.at(1), true}));
    EXPECT_FALSE(w->fldSource->document()->firstBlock().layout()->formats().isEmpty());
    const QList<MatchHighlighter::Run> replaced =
        w->ReplacedHighlighter()->RunsIn(0, w->fldReplaced->TextLength());
    ASSERT_EQ(replaced.size(), 4);
    EXPECT_EQ(replaced.at(0), (MatchHighlighter::Run{1, 3, colours.at(0), true}));
    // The replaced text's view draws them (an underline is a solid line in its colour).
    ASSERT_TRUE(w->fldReplaced->IsDrawing());
    const QImage drawn = w->fldReplaced->viewport()->grab().toImage();
    for (const QColor &colour : colours) {
        int pixels = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                pixels += (drawn.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF);
        EXPECT_GT(pixels, 0) << colour.name().toStdString();
    }

    // Styling only: the same text, selection, undo, focus; never hidden, nothing marked changed,
    // no further search.
    EXPECT_EQ(w->fldSource->TextRevision(), revision);
    EXPECT_EQ(w->fldSource->UndoCount(), undoSteps);
    EXPECT_EQ(w->fldSource->SelStart(), 1);
    EXPECT_EQ(w->fldSource->SelLength(), 2);
    EXPECT_EQ(hidden, 0);
    EXPECT_FALSE(w->IsDirty());
    EXPECT_EQ(w->SearchesStarted(), searches + 1);

    // The replaced text's run leaves the source field alone: with the source colours cleared, a
    // replaced run brings none back and keeps the source's selection and focus.
    w->SourceHighlighter()->Clear();
    w->fldSource->Select(2, 3);
    w->tmrUpdateReplacedHighlighting_Action();
    QApplication::processEvents();
    EXPECT_TRUE(w->SourceHighlighter()->RunsIn(0, w->fldSource->TextLength()).isEmpty());
    EXPECT_TRUE(w->fldSource->document()->firstBlock().layout()->formats().isEmpty());
    EXPECT_EQ(w->fldSource->SelStart(), 2);
    EXPECT_EQ(w->fldSource->SelLength(), 3);
    EXPECT_TRUE(w->fldSource->HasFocus());
    EXPECT_EQ(hidden, 0);
    w->fldSource->removeEventFilter(&counter);

    // A new search clears the source colours first.
    w->fldSource->SetText("no digits");
    EXPECT_TRUE(w->SourceHighlighter()->RunsIn(0, w->fldSource->TextLength()).isEmpty());
}

TEST_F(MatchListTest, ALongLineShowsItsColoursOnScreenWithoutBeingLaidOutAgain)
{
    TestWindow *w = open();
    // One line of over 80,000 characters: smiley0 x1 space2 then the number, a space.
    QString line;
    QList<int> starts;
    for (int i = 0; i < 9000; ++i) {
        line += kSmiley + "x ";
        starts << int(PositionMap::CodePointLength(line));
        line += QString::number(i) + " ";
    }
    search(w, line, "\\d+");
    ASSERT_EQ(w->lbMatchList->ListCount(), 9000);
    const QColor first = w->MatchColors().at(0).ColorValue();
    // The colours of the part on screen are drawn (the underlines in the match colours), with no
    // format on the block, so Qt never lays the whole line out again for them.
    const auto shownInColour = [&] {
        const QImage image = w->fldSource->viewport()->grab().toImage();
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels += QColor(image.pixel(x, y)).rgb() == first.rgb();
        return pixels;
    };
    EXPECT_GT(shownInColour(), 0);
    EXPECT_TRUE(w->fldSource->document()->firstBlock().layout()->formats().isEmpty());
    EXPECT_EQ(w->SourceHighlighter()->FormattedBlockCount(), 0);

    // Selection sync and the statistics line stay exact, also far along the line.
    for (const int row : {4321, 8999}) {
        const int start = starts.at(row);
        w->fldSource->Select(start + 1, 2);
        EXPECT_EQ(w->lbMatchList->ListIndex(), row);
        EXPECT_EQ(w->stxtSourceStats->text(), w->fldSource->Statistics());
        // What comes on screen there shows its colours as well.
        w->fldSource->ensureCursorVisible();
        QApplication::processEvents();
        EXPECT_GT(shownInColour(), 0) << row;
    }
    const QRect row = w->lbMatchList->visualRect(w->lbMatchList->model()->index(1, 1));
    QTest::mouseMove(w->lbMatchList->viewport(), row.center());
    QTest::mouseClick(w->lbMatchList->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(w->fldSource->SelStart(), starts.at(1));
    EXPECT_EQ(w->fldSource->SelLength(), 1);

    // A new search clears them.
    w->fldSearch->SetText("nothing here");
    QTRY_VERIFY(w->fldSearch->ColorizationIsFinished());
    w->tmrDispatch_Action();
    settle(w);
    EXPECT_EQ(w->lbMatchList->ListCount(), 0);
    EXPECT_EQ(shownInColour(), 0);
}
