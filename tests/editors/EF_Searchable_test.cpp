#include "app/M_AppState.h"
#include "core/M_FindOptions.h"
#include "dialogs/CC_DialogButtons.h"
#include "dialogs/Wnd_Find.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/EF_Searchable.h"
#include "menus/MainMenuBar.h"
#include "platform/Clock.h"
#include "platform/DialogSeams.h"
#include "platform/MenuDispatch.h"
#include "platform/RegExMBS.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "widgets/Btn_Platform_Pushbutton.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

struct SearchWindow : EditorWindow<EF_Searchable> {
    explicit SearchWindow(const QString &text)
    {
        editor->SetText(text);
        editor->SetSelStart(0);
    }
};

void setOptions(const QString &find, bool regex, bool caseSensitive, bool wrap)
{
    M_FindOptions::gFindText = find;
    M_FindOptions::gUseRegEx = regex;
    M_FindOptions::gCaseSensitive = caseSensitive;
    M_FindOptions::gWrapAround = wrap;
    M_FindOptions::gStartAtTop = false;
}

// Answers the next showing of the find dialog.
void answerFindDialog(std::function<void(Wnd_Find *)> answer)
{
    QTimer::singleShot(0, [answer] {
        Wnd_Find *dialog = Wnd_Find::Shared();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        answer(dialog);
    });
}

void typeInto(Wnd_Find *dialog, const QString &text)
{
    dialog->fldFind->selectAll();
    QTest::keyClick(dialog->fldFind, Qt::Key_Delete);
    QTest::keyClicks(dialog->fldFind, text);
}

struct MessageLog {
    QStringList texts;
    MessageLog()
    {
        DialogSeams::SetMessageBoxResponder([this](QMessageBox &box) -> QAbstractButton * {
            texts << box.text() + QStringLiteral(" | ") + box.informativeText();
            return box.buttons().value(0);
        });
    }
    ~MessageLog() { DialogSeams::SetMessageBoxResponder({}); }
};

QStringList contextMenuOf(EF_Special_Styled *editor)
{
    QStringList shown;
    QTimer::singleShot(0, [&shown] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), editor->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(editor->viewport(), &event);
    return shown;
}

} // namespace

TEST(EF_Searchable, FindsExactlyTheCharacterInEveryMode)
{
    SearchWindow w(QStringLiteral("é€") + kSmiley + QStringLiteral("x"));
    for (const bool regex : {false, true}) {
        for (const bool caseSensitive : {false, true}) {
            setOptions(QStringLiteral("x"), regex, caseSensitive, false);
            w.editor->SetSelStart(0);
            EXPECT_EQ(w.editor->DoFindAgain(0), 4) << regex << caseSensitive;
            EXPECT_EQ(w.editor->SelStart(), 3);
            EXPECT_EQ(w.editor->SelText(), QStringLiteral("x"));
        }
    }
}

TEST(EF_Searchable, FindAgainContinuesAfterTheSelectionAndWrapsOnce)
{
    struct Case {
        bool regex, wrap;
        int selStart, selLength;
        int expected, expectedStart;
    };
    const Case cases[] = {
        {false, true, 4, 3, 1, 0},                             // wraps to the first abc
        {true, true, 4, 3, 1, 0},  {false, false, 4, 3, 0, 4}, // no wrap: the selection stays
        {true, false, 4, 3, 0, 4}, {false, true, 0, 3, 5, 4},  // the next one after the selection
    };
    SearchWindow w(QStringLiteral("abc abc") + kSmiley);
    for (const Case &c : cases) {
        setOptions(QStringLiteral("abc"), c.regex, false, c.wrap);
        w.editor->Select(c.selStart, c.selLength);
        EXPECT_EQ(w.editor->DoFindAgain(0), c.expected) << c.regex << c.wrap << c.selStart;
        EXPECT_EQ(w.editor->SelStart(), c.expectedStart);
        EXPECT_EQ(w.editor->SelLength(), 3);
    }

    // A single occurrence already selected is found again; from the top nothing wraps.
    w.editor->SetText(kSmiley + QStringLiteral("abc"));
    setOptions(QStringLiteral("abc"), false, false, true);
    w.editor->Select(1, 3);
    EXPECT_EQ(w.editor->DoFindAgain(0), 2);
    setOptions(QStringLiteral("zzz"), false, false, true);
    w.editor->SetSelStart(0);
    EXPECT_EQ(w.editor->DoFindAgain(0), 0);
}

TEST(EF_Searchable, CaseAndRegularExpressions)
{
    struct Case {
        QString text, find;
        bool regex, caseSensitive;
        int expected, selStart, selLength;
    };
    const Case cases[] = {
        {kSmiley + "abc", "ABC", false, true, 0, 0, 0},       {kSmiley + "abc", "ABC", false, false, 2, 1, 3},
        {kSmiley + "abc", "ABC", true, true, 0, 0, 0},        {kSmiley + "abc", "ABC", true, false, 2, 1, 3},
        {"a" + kSmiley + "bbbc", "b+", true, false, 3, 2, 3}, {"abc", "x*", true, false, 1, 0, 0},
        {"a.c" + kSmiley, ".", false, false, 2, 1, 1},
    };
    SearchWindow w{QString()};
    for (const Case &c : cases) {
        w.editor->SetText(c.text);
        w.editor->SetSelStart(0);
        setOptions(c.find, c.regex, c.caseSensitive, false);
        EXPECT_EQ(w.editor->DoFindAgain(0), c.expected) << c.find.toStdString();
        if (c.expected == 0)
            continue;
        EXPECT_EQ(w.editor->SelStart(), c.selStart) << c.find.toStdString();
        EXPECT_EQ(w.editor->SelLength(), c.selLength) << c.find.toStdString();
    }
}

TEST(EF_Searchable, FindDialogStartsAtTopAndFindAgainContinues)
{
    SearchWindow w(QStringLiteral("one two one two") + kSmiley);
    setOptions(QString(), false, false, true);
    w.editor->SetSelStart(10);
    answerFindDialog([](Wnd_Find *dialog) {
        typeInto(dialog, QStringLiteral("two"));
        QTest::mouseClick(dialog->cbStartAtTop, Qt::LeftButton);
        QTest::mouseClick(dialog->CC_DialogButtons1->btnAccept(), Qt::LeftButton);
    });
    QTest::keyClick(w.editor, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(M_FindOptions::gFindText, QStringLiteral("two"));
    EXPECT_TRUE(M_FindOptions::gStartAtTop);
    EXPECT_EQ(w.editor->SelStart(), 4);
    EXPECT_EQ(w.editor->SelLength(), 3);

    w.refocus();
    QTest::keyClick(w.editor, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(w.editor->SelStart(), 12);
}

TEST(EF_Searchable, InvalidPatternIsReportedAndAskedAgain)
{
    SearchWindow w(QStringLiteral("(a)") + kSmiley);
    setOptions(QStringLiteral("earlier"), true, false, true);
    MessageLog messages;
    QString shownAgain;
    answerFindDialog([&shownAgain](Wnd_Find *dialog) {
        typeInto(dialog, QStringLiteral("("));
        // The message box comes next, then the dialog again with the rejected pattern.
        answerFindDialog([&shownAgain](Wnd_Find *again) {
            shownAgain = again->fldFind->Text();
            QTest::mouseClick(again->CC_DialogButtons1->btnCancel(), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->CC_DialogButtons1->btnAccept(), Qt::LeftButton);
    });
    w.editor->_EditFind_Action();

    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith(
        QStringLiteral("Invalid search pattern. Please try again. | The problem is: ")));
    EXPECT_GT(messages.texts[0].size(), 60);
    EXPECT_EQ(shownAgain, QStringLiteral("("));
    EXPECT_EQ(M_FindOptions::gFindText, QStringLiteral("earlier"));
}

TEST(EF_Searchable, FindAgainReportsABadPatternItself)
{
    SearchWindow w(QStringLiteral("abc") + kSmiley + QStringLiteral("x"));
    MessageLog messages;
    setOptions(QStringLiteral("[x"), true, false, true);
    EXPECT_TRUE(w.editor->_EditFindAgain_Action());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith(QStringLiteral("Invalid search pattern. Please try again.")));
    EXPECT_FALSE(M_AppState::gSearchPatternExceptionCaught);

    // The next valid search finds its hit; no old error comes back.
    setOptions(QStringLiteral("x"), true, false, true);
    EXPECT_TRUE(w.editor->_EditFindAgain_Action());
    EXPECT_EQ(w.editor->SelStart(), 4);
    EXPECT_EQ(messages.texts.size(), 1);
}

TEST(EF_Searchable, FindEntriesInMenus)
{
    SearchWindow w{QString()};
    setOptions(QString(), false, false, true);
    MenuDispatch::EnableMenuItems();
    QAction *find = MainMenuBar::Instance().Lookup(QStringLiteral("EditFind"));
    QAction *again = MainMenuBar::Instance().Lookup(QStringLiteral("EditFindAgain"));
    EXPECT_FALSE(find->isEnabled());
    EXPECT_FALSE(contextMenuOf(w.editor).contains(QStringLiteral("&Find...")));

    w.editor->SetText(QStringLiteral("text") + kSmiley);
    w.refocus();
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(find->isEnabled());
    EXPECT_FALSE(again->isEnabled());
    QStringList menu = contextMenuOf(w.editor);
    EXPECT_EQ(menu.mid(menu.size() - 2), QStringList({"-", "&Find..."})) << menu.join(' ').toStdString();

    setOptions(QStringLiteral("t"), false, false, true);
    w.refocus();
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(again->isEnabled());
    menu = contextMenuOf(w.editor);
    EXPECT_EQ(menu.mid(menu.size() - 3), QStringList({"-", "&Find...", "Find A&gain"}))
        << menu.join(' ').toStdString();
}

TEST(EF_Searchable, FindThroughTheDialogSelectsExactlyTheHit)
{
    SearchWindow w(QStringLiteral("é") + kSmiley + QStringLiteral("abc"));
    for (const bool regex : {false, true}) {
        setOptions(QString(), regex, false, true);
        w.editor->SetSelStart(0);
        answerFindDialog([](Wnd_Find *dialog) {
            typeInto(dialog, QStringLiteral("abc"));
            QTest::keyClick(dialog->fldFind, Qt::Key_Return);
        });
        QTest::keyClick(w.editor, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(M_FindOptions::gFindText, QStringLiteral("abc")) << regex;
        EXPECT_EQ(w.editor->SelStart(), 2) << regex;
        EXPECT_EQ(w.editor->SelText(), QStringLiteral("abc")) << regex;
        w.refocus();
    }
}

// On the GUI thread a pattern that recurses once per character used to overflow the stack
// with the engine's own recursion limit, and one that backtracks without end held the window
// as long as the settings' backtracking limit allowed; now both end at a limit, as no match.
TEST(EF_Searchable, PathologicalPatternEndsAtALimitLikeNoMatch)
{
    QString text = QStringLiteral("ab").repeated(4500) + kSmiley;
    SearchWindow w(text);
    struct Case {
        qint64 recursion, backtracking;
    };
    const Case cases[] = {{10000000, 0}, {10000, 0}, {0, 0}, {10000000, 1000}};
    for (const Case &c : cases) {
        EF_Searchable::SetFindLimitsSource([c] {
            return EF_Searchable::FindLimits{c.recursion, c.backtracking};
        });
        setOptions(QStringLiteral("(a|b)*c"), true, false, true);
        w.editor->Select(1, 0);
        EXPECT_EQ(w.editor->DoFindAgain(0), 0) << c.recursion << " " << c.backtracking;
        EXPECT_EQ(w.editor->SelStart(), 1);
        EXPECT_EQ(w.editor->SelLength(), 0);
    }
    {
        // The second hit lies behind several million steps of backtracking, which the settings
        // would allow but Find does not.
        EF_Searchable::SetFindLimitsSource([] { return EF_Searchable::FindLimits{10000, 4000000000}; });
        struct Backtracking {
            QString pattern, text;
        };
        const Backtracking cases[] = {{"(x+x+)+[yz]", QString(5000, QLatin1Char('x'))},
                                      {"(x+x+)+y", QString(22, QLatin1Char('x')) + "-xxy"}};
        for (const Backtracking &c : cases) {
            SearchWindow backtracking(c.text);
            setOptions(c.pattern, true, false, true);
            EXPECT_EQ(backtracking.editor->DoFindAgain(0), 0) << c.pattern.toStdString();
            EXPECT_EQ(backtracking.editor->SelLength(), 0);
        }
    }
    // A search that needs no deep recursion still finds its hit under the settings' defaults.
    EF_Searchable::SetFindLimitsSource({});
    setOptions(QStringLiteral("b") + kSmiley, true, false, true);
    EXPECT_EQ(w.editor->DoFindAgain(0), 9000);
    EXPECT_EQ(w.editor->SelLength(), 2);
}

// PCRE counts its backtracking limit per start position: 600 runs of 18 x, none of whose start
// positions reaches the limit, held the window for seconds, and the wrap-around searched them all
// again. A Find stops at one budget over all its start positions and both its passes, also with a
// pattern at the engine's size limit, which has no room for the engine to count its steps.
TEST(EF_Searchable, AFindEndsAtOneBudgetOverAllItsStartPositions)
{
    EF_Searchable::SetFindLimitsSource([] { return EF_Searchable::FindLimits{10000, 4000000000}; });
    const QString runs = (QString(18, QLatin1Char('x')) + QLatin1Char('a')).repeated(600);
    SearchWindow w(runs + kSmiley);
    for (const QString &pattern :
         {QStringLiteral("(x+x+)+[yz]"), QStringLiteral("(x+x+)+[yz]|") + QString(32738, QLatin1Char('q'))}) {
        for (const int from : {0, 5000}) { // from the top; from the middle, wrapping around
            setOptions(pattern, true, false, true);
            w.editor->Select(from, 0);
            EXPECT_EQ(w.editor->DoFindAgain(0), 0) << from << " " << pattern.size();
            EXPECT_TRUE(w.editor->FindStoppedAtLimit()) << from << " " << pattern.size();
            EXPECT_EQ(w.editor->SelStart(), from);
        }
    }
    // The budget is the Find's own: the next one starts afresh and finds what lies past the runs.
    setOptions(QStringLiteral("xa") + kSmiley, true, false, true);
    w.editor->Select(0, 0);
    EXPECT_EQ(w.editor->DoFindAgain(0), runs.size() - 1);
    EXPECT_FALSE(w.editor->FindStoppedAtLimit());
    EF_Searchable::SetFindLimitsSource({});
}

// A pattern at the engine's size limit has no room for the engine to count its steps; a Find with
// it finds what the engine finds with the pattern on its own: a leading (*COMMIT) ends the whole
// search, the engine's own start rules hold, and a budget shared out among the start positions
// counts the line starts a pattern can begin at, not every character.
TEST(EF_Searchable, AFindWithAPatternAtTheSizeLimitFindsWhatTheEngineFinds)
{
    Clock::FakeClock clock; // the Find's deadline does not pass on a busy machine; its steps still count
    const auto atSizeLimit = [](const QString &head, const QString &tail, bool caseless) {
        const auto padded = [&](int length) { return head + QString(length, QLatin1Char('q')) + tail; };
        const auto compiles = [&](int length) {
            RegExMBS re;
            re.SetCompileOptionUTF8(true);
            re.SetCompileOptionCaseLess(caseless);
            return re.Compile(padded(length));
        };
        int low = 1, high = 40000;
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            (compiles(middle) ? low : high) = middle;
        }
        return padded(low);
    };
    QString words;
    for (int i = 0; i < 2000; ++i)
        words += QStringLiteral("w%1x|").arg(i);
    const QString lines = QStringLiteral("no word of them here\n").repeated(1000);
    struct Case {
        const char *what;
        QString head, tail;
        bool caseSensitive;
        QString text;
        int found; // DoFindAgain's answer: the 1-based position of the hit, 0 for none
    };
    const QString ss = QStringLiteral("\u00DF"), capitalSs = QStringLiteral("\u1E9E");
    const Case cases[] = {
        {"a leading (*COMMIT)", "(*COMMIT)a+b|", "", false, kSmiley + "aac ab", 0},
        {"the last literal looked for near the end", "(?:(?=a).?a)(?:", ")?", true, kSmiley + "xa", 0},
        {"a caseless first character of two bytes", "(?=" + ss + ")(?:", ")?", false,
         "B" + capitalSs + capitalSs, 0},
        {"line starts only", "(*ANYCRLF)(?m)^(?:" + words + "gamma|", ")$", true, kSmiley + lines + "gamma",
         int(lines.size()) + 2},
    };
    for (const Case &c : cases) {
        SearchWindow w(c.text);
        setOptions(atSizeLimit(c.head, c.tail, !c.caseSensitive), true, c.caseSensitive, false);
        w.editor->Select(0, 0);
        EXPECT_EQ(w.editor->DoFindAgain(0), c.found) << c.what;
        EXPECT_FALSE(w.editor->FindStoppedAtLimit()) << c.what;
    }
}

// The fields break their lines with CR: a regular expression's dot must stop there as it does
// in the window's own search, so a Find of o.* selects the rest of one line, not everything
// down to the end of the text.
TEST(EF_Searchable, ARegularExpressionFindKeepsToTheLinesOfTheText)
{
    SearchWindow w(QStringLiteral("one") + kSmiley + QStringLiteral("\rtwo\rxone"));
    setOptions(QString(), false, false, false);
    answerFindDialog([](Wnd_Find *dialog) {
        typeInto(dialog, QStringLiteral("o.*"));
        QTest::mouseClick(dialog->cbUseRegEx, Qt::LeftButton);
        QTest::keyClick(dialog->fldFind, Qt::Key_Return);
    });
    QTest::keyClick(w.editor, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(M_FindOptions::gUseRegEx);
    EXPECT_EQ(w.editor->SelText(), QStringLiteral("one") + kSmiley);

    const struct {
        int start;
        QString text;
    } next[] = {{7, QStringLiteral("o")}, {10, QStringLiteral("one")}};
    for (const auto &hit : next) {
        w.refocus();
        QTest::keyClick(w.editor, Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(w.editor->SelStart(), hit.start);
        EXPECT_EQ(w.editor->SelText(), hit.text);
    }
}
