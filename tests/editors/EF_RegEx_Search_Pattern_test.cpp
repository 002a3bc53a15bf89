/*
 * Tests the search pattern field, where colouring can be spread over several time slices. Setting
 * or typing text starts a run; if its first slice does not reach the end, the colorize timer
 * carries on, and group names, token lists and derived patterns are complete once the run has
 * finished. A typed closing bracket is emphasised together with its partner until the unbold timer
 * fires. The tests steer this with a clock that stands still or moves on by itself, and with
 * timers fired by hand. Emphasis is read from the document's formats, syntax colours mostly from
 * rendered pixels.
 */
#include "editors/EF_RegEx_Search_Pattern.h"
#include "editors/RegExTokenList_HVN.h"
#include "platform/Clock.h"
#include "platform/PositionMap.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

namespace
{

const QString kEmoji = QStringLiteral("\U0001F600");

// One letter per character: E for bold and underlined, b or u for only one of them, . for plain.
QString emphasisCodes(const QPlainTextEdit &edit)
{
    QString codes;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // The two properties are judged separately, so a half-removed emphasis shows up as "b"
            // or "u" instead of passing for plain.
            const bool bold = format.fontWeight() >= QFont::Bold;
            const bool underline = format.fontUnderline();
            const QChar code = bold && underline ? 'E' : bold ? 'b' : underline ? 'u' : '.';
            codes += QString(PositionMap::CodePointLength(it.fragment().text()), code);
        }
        // The line end takes a place of its own, so the letters line up with positions in the
        // text.
        if (block.next().isValid())
            codes += '.';
    }
    return codes;
}

// Large enough that some pixels of a glyph's strokes are the pure colour.
void useLargeFont(QPlainTextEdit &edit)
{
    QFont font = edit.font();
    font.setPixelSize(30);
    edit.setFont(font);
}

// Whether the field shows any pixel of the colour.
bool drawsColour(QPlainTextEdit &edit, quint32 rgb)
{
    // The comparison is exact, apart from alpha. Antialiased edges are blends of text and paper
    // and do not count, which is why callers enlarge the font first.
    const QImage image = edit.viewport()->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == rgb)
                return true;
    return false;
}

// Fires a running timer now, as its period ending would.
void fire(QTimer *timer)
{
    // A timer that is not running has no valid id, and the event below would be ignored without a
    // word.
    ASSERT_TRUE(timer->isActive());
    // QTimer reacts to an event with its own id by emitting timeout, and a single-shot timer stops
    // itself first. The tests can so end a period of a second or an hour without waiting.
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

} // namespace

TEST(EF_RegEx_Search_Pattern, SyntaxCharactersBeginTheirOwnUndoSteps)
{
    // Typed after "xy"; one Undo then shows where the last undo step began.
    struct Case {
        QString typed;
        QString afterUndo;
    };
    // After "a)b" the undo takes back just the "b", because the key after a closing bracket starts
    // a step. After "a(" it takes back just the "(", because an opening one starts its own.
    const Case cases[] = {
        {"a(", "xya"},   // "(" begins a step
        {"a)b", "xya)"}, // the key after ")" begins one
        {"a]b", "xya]"}, {"a}b", "xya}"}, {"a|b", "xya|"},
        {"a.b", "xya"}, // "." begins one; the "b" after it does not
        {"a+", "xya"},   {"a?", "xya"},   {"a[", "xya"},
        {"a{", "xya"},   {"a*b^c", "xy"}, // "*" and "^" are ordinary keys here
    };
    for (const auto &c : cases) {
        EF_RegEx_Search_Pattern field;
        showFocused(field);
        QTest::keyClicks(&field, "xy");
        // The space and its deletion leave "xy" but separate it from what follows. That is why
        // "a*b^c", typed as one step, goes back to "xy" and not to an empty field.
        QTest::keyClick(&field, Qt::Key_Space);
        QTest::keyClick(&field, Qt::Key_Backspace);
        ASSERT_EQ(field.Text(), "xy");
        QTest::keyClicks(&field, c.typed);
        ASSERT_EQ(field.Text(), "xy" + c.typed);
        field._EditUndoer_Action();
        EXPECT_EQ(field.Text(), c.afterUndo) << "typed " << c.typed.toStdString();
    }
}

TEST(EF_RegEx_Search_Pattern, ATypedClosingBracketIsEmphasisedWithItsPartnerForASecond)
{
    struct Case {
        QString before;
        char bracket;
        int closing;
        QString emphasis;
    };
    // In the first case the emoji is 0, "(" is 1 and the typed ")" is 4. In the last, the ")" at 5
    // belongs to the "(" at 0, since the inner pair at 2 and 4 is already matched.
    const Case cases[] = {
        {kEmoji + "(ab", ')', 4, ".E..E"},
        {kEmoji + "[ab", ']', 4, ".E..E"},
        {kEmoji + "a{2,4", '}', 6, "..E...E"},
        {"(" + kEmoji + "(a)", ')', 5, "E....E"},
    };
    for (const auto &c : cases) {
        const std::string label = (c.before + QChar(c.bracket)).toStdString();
        EF_RegEx_Search_Pattern field;
        showFocused(field);
        field.SetText(c.before);
        field.SetSelStart(PositionMap::CodePointLength(c.before));
        QTest::keyClick(&field, c.bracket);
        ASSERT_EQ(field.Text(), c.before + QChar(c.bracket)) << label;
        EXPECT_EQ(field.ClosingBracePos(), c.closing) << label;
        EXPECT_TRUE(field.UnboldTimer()->isActive()) << label;
        EXPECT_EQ(field.UnboldTimer()->interval(), 1000) << label;
        EXPECT_TRUE(field.UnboldTimer()->isSingleShot()) << label;
        // The partner is known once the run has got through the pattern, so the emphasis is
        // checked only then.
        QTRY_VERIFY(field.ColorizationIsFinished());
        EXPECT_EQ(emphasisCodes(field), c.emphasis) << label;

        // Emphasis and its removal are styling: no text change, no undo step.
        QSignalSpy changes(&field, &EF_Special_Styled::textChange);
        // Taken after the emphasis was applied, so the comparisons below concern its removal.
        const quint64 revision = field.TextRevision();
        const int undoSteps = field.UndoCount();
        fire(field.UnboldTimer());
        EXPECT_EQ(changes.count(), 0) << label;
        EXPECT_EQ(field.TextRevision(), revision) << label;
        EXPECT_EQ(field.UndoCount(), undoSteps) << label;
        EXPECT_EQ(emphasisCodes(field), QString(c.emphasis.size(), '.')) << label;
        // 0 stands for no bracket. A closing bracket with a partner cannot be at 0, but an opening
        // one can, as in the last case.
        EXPECT_EQ(field.ClosingBracePos(), 0) << label;
        EXPECT_EQ(field.OpeningBracePos(), 0) << label;
        EXPECT_FALSE(field.UnboldTimer()->isActive()) << label;
    }
}

TEST(EF_RegEx_Search_Pattern, TextTypedWhileAPairIsEmphasisedTakesThePatternsOwnLook)
{
    // Typed characters take the format of the one before them (at a line's start, the one after).
    // What the keys give must look as if the pair had been plain all along: the same text, undo
    // steps and changes, and the same picture once the emphasis is gone.
    using Field = EditorWindow<EF_RegEx_Search_Pattern>;
    struct Case {
        const char *label;
        QString typed; // ends with the closing bracket
        std::function<void(Field &)> then;
        QString text;
        QString whileShown;
    };
    // A copy of the keys: an initializer list's array ends with the expression that made it.
    const auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> given) {
        return [list = std::vector(given)](Field &f) {
            for (const auto &[key, modifiers] : list) {
                if (modifiers & Qt::ControlModifier)
                    QTest::keyPress(f.editor, Qt::Key_Control);
                QTest::keyClick(f.editor, key, modifiers);
                if (modifiers & Qt::ControlModifier)
                    QTest::keyRelease(f.editor, Qt::Key_Control);
            }
        };
    };
    // Builds a step that runs the given keys, if there are any, and then types the text. Passing
    // nullptr gives an empty std::function, which is skipped.
    const auto then = [](std::function<void(Field &)> first, QString text) {
        return [first, text](Field &f) {
            if (first)
                first(f);
            typeText(f.editor, text);
        };
    };
    // Text typed before the pair or between its brackets ends the emphasis, as the all-plain codes
    // show. Text typed after the pair leaves it in place, and "b😀" must not pick up the bold
    // underlined format of the ")" in front of it.
    const Case cases[] = {
        {"Home, then typed before the pair", "[ab]", then(keys({{Qt::Key_Home, Qt::NoModifier}}), "qq"),
         "qq[ab]", "......"},
        {"Select All, then typed over it", "(a)", then(keys({{Qt::Key_A, Qt::ControlModifier}}), "hello"),
         "hello", "....."},
        {"typed right after the pair", kEmoji + "(a)", then(nullptr, "b" + kEmoji), kEmoji + "(a)b" + kEmoji,
         ".E.E.."},
        {"typed between the brackets", "(" + kEmoji + ")", then(keys({{Qt::Key_Left, Qt::NoModifier}}), "z"),
         "(" + kEmoji + "z)", "...."},
    };
    for (const auto &c : cases) {
        Field shown;   // the keys typed while the pair is emphasised
        Field settled; // the same keys typed once the emphasis is gone
        for (Field *f : {&shown, &settled}) {
            useLargeFont(*f->editor);
            f->editor->setCursorWidth(0); // a blinking caret would differ between the pictures
            // With an hour to run, the emphasis ends when the test fires the timer and not by
            // itself on a slow machine.
            f->editor->UnboldTimer()->setInterval(std::chrono::hours(1));
            f->refocus();
            typeText(f->editor, c.typed);
            QTRY_VERIFY(f->editor->ColorizationIsFinished());
            ASSERT_TRUE(emphasisCodes(*f->editor).contains('E')) << c.label;
        }
        // From here on the two windows differ in one thing: the pair is still emphasised in shown
        // and already plain in settled.
        fire(settled.editor->UnboldTimer());
        ASSERT_FALSE(emphasisCodes(*settled.editor).contains('E')) << c.label;
        // Created after the opening keys, so the spies count the changes of the compared step
        // alone.
        QSignalSpy shownChanges(shown.editor, &EF_Special_Styled::textChange);
        QSignalSpy settledChanges(settled.editor, &EF_Special_Styled::textChange);
        for (Field *f : {&shown, &settled}) {
            // The two windows compete for the focus, so each has to get it back before its keys
            // are sent.
            f->refocus();
            c.then(*f);
            QTRY_VERIFY(f->editor->ColorizationIsFinished());
        }
        ASSERT_EQ(shown.editor->Text(), c.text) << c.label;
        EXPECT_EQ(emphasisCodes(*shown.editor), c.whileShown) << c.label;
        EXPECT_EQ(shownChanges.count(), settledChanges.count()) << c.label;
        EXPECT_EQ(shown.editor->UndoCount(), settled.editor->UndoCount()) << c.label;
        EXPECT_EQ(shown.editor->document()->isModified(), settled.editor->document()->isModified())
            << c.label;

        // Some of the typed text has ended the emphasis already, and fire() insists on a running
        // timer.
        if (shown.editor->UnboldTimer()->isActive())
            fire(shown.editor->UnboldTimer());
        EXPECT_EQ(emphasisCodes(*shown.editor), QString(c.whileShown.size(), '.')) << c.label;
        // Comparing pictures also catches what the letters cannot show, such as a wrong colour or
        // font left on the typed characters.
        EXPECT_EQ(shown.editor->viewport()->grab().toImage(), settled.editor->viewport()->grab().toImage())
            << c.label << ": the typed text looks as the pattern's colours make it";
    }
}

TEST(EF_RegEx_Search_Pattern, TheEmphasisedPairIsUnderlinedInItsWindow)
{
    // The field drawn as part of its window, as the screen shows it, not on its own.
    EditorWindow<EF_RegEx_Search_Pattern> w;
    useLargeFont(*w.editor);
    w.editor->UnboldTimer()->setInterval(std::chrono::hours(1));
    w.refocus();
    typeText(w.editor, "x(ab)");
    QTRY_VERIFY(w.editor->ColorizationIsFinished());
    ASSERT_EQ(emphasisCodes(*w.editor), ".E..E");

    // Under character k: a row of the line's descent inked across most of the character's width.
    const auto underlined = [&w](const QImage &picture, int k) {
        // The caret's places before and after the character give its left and right edges. The
        // text is plain ASCII, so k serves as a cursor position directly.
        QTextCursor at(w.editor->document());
        at.setPosition(k);
        const QRect left = w.editor->cursorRect(at);
        at.setPosition(k + 1);
        const QRect right = w.editor->cursorRect(at);
        const QTextLine line = w.editor->document()->begin().layout()->lineAt(0);
        // The caret rectangles are in viewport coordinates while the picture shows the whole
        // window, so each pixel is shifted by this.
        const QPoint origin = w.editor->viewport()->mapTo(&w.window, QPoint(0, 0));
        const int baseline = left.top() + int(line.ascent());
        // Takes the paper colour from near the top right corner of the viewport, beyond the end of
        // the short text.
        const QRgb paper = picture.pixel(origin + QPoint(w.editor->viewport()->width() - 2, 2));
        for (int y = baseline + 1; y < left.top() + int(line.height()); ++y) {
            int inked = 0;
            for (int x = left.left() + 2; x < right.left() - 2; ++x)
                inked += picture.pixel(origin + QPoint(x, y)) != paper;
            // Two pixels are left out on either side, and 80 percent of the remaining columns must
            // be inked. For a character 14 wide that is 8 of 10 columns. The foot of a bracket
            // below the baseline is too narrow to reach that, an underline does.
            if (inked * 10 >= (right.left() - left.left() - 4) * 8)
                return true;
        }
        return false;
    };
    const QImage picture = w.window.grab().toImage();
    EXPECT_TRUE(underlined(picture, 1)) << "(";
    EXPECT_TRUE(underlined(picture, 4)) << ")";
    // The emphasis marks the two brackets and not the text between them.
    EXPECT_FALSE(underlined(picture, 2)) << "a";
    fire(w.editor->UnboldTimer());
    EXPECT_FALSE(underlined(w.window.grab().toImage(), 1)) << "( once plain";
}

TEST(EF_RegEx_Search_Pattern, TheEmphasisEndsSafelyAfterTheTextWasShortened)
{
    Clock::FakeClock clock; // the first slice colours it all, however busy the machine is
    EF_RegEx_Search_Pattern field;
    showFocused(field);
    field.SetText(kEmoji + "(ab");
    field.SetSelStart(4);
    QTest::keyClick(&field, ')');
    ASSERT_EQ(field.OpeningBracePos(), 1);
    ASSERT_EQ(field.ClosingBracePos(), 4);
    // Both brackets' places are gone before the timer fires.
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Backspace);
    ASSERT_EQ(field.Text(), kEmoji);

    // The remembered places 1 and 4 now lie beyond a text of one character. The timer still has to
    // clear them without touching what is left.
    fire(field.UnboldTimer());
    EXPECT_EQ(field.ClosingBracePos(), 0);
    EXPECT_EQ(field.OpeningBracePos(), 0);
    EXPECT_EQ(emphasisCodes(field), ".");
    // A pair that later closes at the old place, without a typed bracket, stays plain.
    field.SetText(kEmoji + "(ab)");
    // Had the old places been kept, the new brackets at 1 and 4 would be emphasised although
    // nobody typed them.
    ASSERT_TRUE(field.ColorizationIsFinished());
    EXPECT_EQ(emphasisCodes(field), ".....");
}

TEST(EF_RegEx_Search_Pattern, UnboldingWaitsForAPendingRun)
{
    EF_RegEx_Search_Pattern field;
    showFocused(field);
    // 200 groups of three characters fill 0 to 599, so the open "(" is at 600, the emoji at 601
    // and the typed ")" at 602.
    const QString before = QString("(a)").repeated(200) + "(" + kEmoji;
    field.SetText(before);
    field.SetSelStart(602);
    {
        // On this clock the time passes so quickly that the first slice ends before the pattern
        // does, which leaves the run pending.
        Clock::AdvancingClock clock(20000);
        QTest::keyClick(&field, ')');
        ASSERT_FALSE(field.ColorizationIsFinished());
        // Called directly to meet the run halfway. It must put itself off by keeping the timer
        // active, since the opening bracket may not have been found yet.
        field.pDoUnboldTimerAction(field.UnboldTimer());
        EXPECT_TRUE(field.UnboldTimer()->isActive()) << "tries again a period later";
        EXPECT_EQ(field.ClosingBracePos(), 602) << "nothing is undone while the run is pending";
        // Completes the run at once instead of waiting for the colorize timer, so the same action
        // can be tried again on a finished run.
        field.FinishColorization();
    }
    ASSERT_EQ(field.OpeningBracePos(), 600);
    // Starts one character early: 599 is the plain ")" of the last short group, followed by "(",
    // the emoji and ")".
    ASSERT_EQ(emphasisCodes(field).mid(599), ".E.E");
    field.pDoUnboldTimerAction(field.UnboldTimer());
    EXPECT_EQ(field.OpeningBracePos(), 0);
    EXPECT_EQ(field.ClosingBracePos(), 0);
    EXPECT_FALSE(emphasisCodes(field).contains('E'));
}

TEST(EF_RegEx_Search_Pattern, ResultsOfAFinishedRun)
{
    // A clock that stands still: the short pattern is coloured in the first slice however busy
    // the machine is.
    Clock::FakeClock clock;
    EF_RegEx_Search_Pattern field;
    // The results can be asked for before there are any: the lists of names and the pattern are
    // empty and the token lists are null.
    EXPECT_TRUE(field.GroupNames().isEmpty()) << "before the first run";
    EXPECT_EQ(field.TokenList(), nullptr);
    EXPECT_EQ(field.TokenListWithoutComments(), nullptr);
    EXPECT_EQ(field.PatternWithoutComments(), "");

    QSignalSpy finished(&field, &EF_RegEx_Search_Pattern::colorizationFinished);
    const QString pattern = kEmoji + "(?<year>\\d+).(b)(?#note)";
    field.SetText(pattern);
    ASSERT_TRUE(field.ColorizationIsFinished());
    EXPECT_EQ(finished.count(), 1);
    // Entry 0 belongs to the whole match, so a group's number is its index. Named groups appear in
    // single quotes and unnamed ones as empty strings, which gives three entries for two groups.
    EXPECT_EQ(field.GroupNames(), QStringList({"", "'year'", ""}));
    EXPECT_GT(field.LongestGroupNameWidth(), 0);
    EXPECT_EQ(field.PatternWithoutComments(), kEmoji + "(?<year>\\d+).(b)");
    // The dot becomes [\s\S], which also matches line breaks. The comment stays here and is gone
    // in the variant without comments.
    EXPECT_EQ(field.DotMatchAllPattern(), kEmoji + "(?<year>\\d+)[\\s\\S](b)(?#note)");
    EXPECT_EQ(field.DotMatchAllPatternWithoutComments(), kEmoji + "(?<year>\\d+)[\\s\\S](b)");
    ASSERT_NE(field.TokenList(), nullptr);
    EXPECT_EQ(field.TokenList()->StringValue(), pattern);
    EXPECT_EQ(field.TokenListWithoutComments()->StringValue(), field.PatternWithoutComments());

    // What a caller does with the answers does not reach the field.
    QStringList names = field.GroupNames();
    names.clear();
    EXPECT_EQ(field.GroupNames().size(), 3);
    const auto tokens = field.TokenList();
    // Changes the list that was handed out. The next TokenList() must still spell the original
    // pattern, so the field's own tokens are not shared with the caller.
    tokens->Append("x", 99, RegExTokenList_HVN::TokenType::Literal, 0);
    EXPECT_EQ(field.TokenList()->StringValue(), pattern);
}

TEST(EF_RegEx_Search_Pattern, ResultsWhileARunIsPending)
{
    Clock::AdvancingClock clock(2000);
    EF_RegEx_Search_Pattern field;
    showFocused(field);
    QSignalSpy finished(&field, &EF_RegEx_Search_Pattern::colorizationFinished);
    // Named groups stand at both ends with a hundred comments between them, so the presence of 'z'
    // tells whether the run has got to the end.
    const QString pattern = "(?<a>x)(y)" + QString("a.b(?#c)").repeated(100) + "(?<z>" + kEmoji + ")";
    field.SetText(pattern);

    ASSERT_FALSE(field.ColorizationIsFinished());
    EXPECT_TRUE(field.IsColorizing());
    EXPECT_TRUE(field.ColorizeTimer()->isActive());
    // Until the run ends, the derived patterns fall back to the text as it stands, comments and
    // dots included, and the token lists are null.
    EXPECT_EQ(field.PatternWithoutComments(), pattern);
    EXPECT_EQ(field.DotMatchAllPattern(), pattern);
    EXPECT_EQ(field.DotMatchAllPatternWithoutComments(), pattern);
    EXPECT_EQ(field.TokenList(), nullptr);
    EXPECT_EQ(field.TokenListWithoutComments(), nullptr);
    const QStringList final = {"", "'a'", "", "'z'"};
    // The groups reached so far; the last one's name may still be being read.
    const QStringList sofar = field.GroupNames();
    // There must be at least one name and fewer than the final four. Each must equal its final
    // counterpart, except that the last may still be empty, for instance when "(?<a" has been read
    // but not its ">".
    bool prefix = !sofar.isEmpty() && sofar.size() < final.size();
    for (qsizetype k = 0; prefix && k < sofar.size(); ++k)
        prefix = sofar[k] == final[k] || (k == sofar.size() - 1 && sofar[k].isEmpty());
    EXPECT_TRUE(prefix) << "the groups reached so far: " << sofar.join(',').toStdString();
    EXPECT_EQ(finished.count(), 0);
    // Asked again for the same text, the pending run goes on.
    field.ColorizePattern();
    EXPECT_FALSE(field.ColorizationIsFinished());
    EXPECT_EQ(field.TokenList(), nullptr);

    // Waiting runs the event loop, through which the colorize timer delivers the remaining slices.
    QTRY_VERIFY_WITH_TIMEOUT(field.ColorizationIsFinished(), 10000);
    // One signal in all: the second ColorizePattern call joined the pending run and did not start
    // another.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(field.IsColorizing());
    EXPECT_EQ(field.GroupNames(), final);
    EXPECT_EQ(field.PatternWithoutComments(),
              "(?<a>x)(y)" + QString("a.b").repeated(100) + "(?<z>" + kEmoji + ")");
    EXPECT_TRUE(field.hasFocus());
}

TEST(EF_RegEx_Search_Pattern, AnUndoColoursItsTextAtOnce)
{
    Clock::AdvancingClock clock(2000);
    EF_RegEx_Search_Pattern field;
    showFocused(field);
    field.SetText(QString("(a)").repeated(100));
    QTRY_VERIFY_WITH_TIMEOUT(field.ColorizationIsFinished(), 10000);
    // Typing over the selection replaces a hundred groups with one, so the undo has to bring back
    // a long text in a single step.
    field.selectAll();
    QTest::keyClicks(&field, "(b)");
    QTRY_VERIFY_WITH_TIMEOUT(field.ColorizationIsFinished(), 10000);

    field._EditUndoer_Action();
    ASSERT_EQ(field.Text(), QString("(a)").repeated(100));
    // Checked without running the event loop, so the undo itself must have completed the run. The
    // 101 names are the whole match and the hundred groups.
    EXPECT_TRUE(field.ColorizationIsFinished());
    EXPECT_EQ(field.GroupNames().size(), 101);
}

TEST(EF_RegEx_Search_Pattern, AFieldThatHoldsNoPatternIsPlainText)
{
    EF_RegEx_Search_Pattern field;
    useLargeFont(field);
    showFocused(field);
    field.SetText("(a." + kEmoji);
    field.SetSelStart(2);
    QTest::keyClick(&field, ')');
    // The key's first slice of colouring has a time budget, which a starved machine can use up;
    // the brackets' emphasis stays while the test waits for the rest.
    field.UnboldTimer()->setInterval(std::chrono::hours(1));
    QTRY_VERIFY(field.ColorizationIsFinished());
    ASSERT_TRUE(emphasisCodes(field).contains('E'));
    ASSERT_TRUE(drawsColour(field, 0xFF0000)) << "the group's parentheses";
    // Created after the first run has finished, so a count of 0 means that leaving pattern mode
    // starts no new one.
    QSignalSpy finished(&field, &EF_RegEx_Search_Pattern::colorizationFinished);

    field.SetIsPattern(false);
    EXPECT_TRUE(field.ColorizationIsFinished());
    EXPECT_EQ(finished.count(), 0) << "no run";
    EXPECT_EQ(emphasisCodes(field), ".....");
    // Only the entry for the whole match is left, although the text still contains a group. The
    // dot likewise stays a dot, as nothing is read as syntax any more.
    EXPECT_EQ(field.GroupNames(), QStringList{""});
    EXPECT_EQ(field.DotMatchAllPattern(), "(a)." + kEmoji);
    EXPECT_EQ(field.TokenList(), nullptr);
    // Checks the formats stored in the document. The pixel check after it covers colours that are
    // drawn without being stored there.
    for (QTextBlock block = field.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            EXPECT_EQ(it.fragment().charFormat().foreground().color(),
                      EF_Special_Styled::OrdinaryTextColor());
    }
    EXPECT_FALSE(drawsColour(field, 0xFF0000)) << "no colours of the last run";
}

TEST(EF_RegEx_Search_Pattern, TheWindowMayTakeAKey)
{
    EF_RegEx_Search_Pattern field;
    showFocused(field);
    QStringList seen;
    QObject::connect(&field, &EF_Pattern::patternKeyDown,
                     [&](const QString &key, const QString &, bool *consumed) {
                         seen << key;
                         *consumed = key == "q";
                     });
    QTest::keyClicks(&field, "aq)");
    EXPECT_EQ(seen, QStringList({"a", "q", ")"}));
    EXPECT_EQ(field.Text(), "a)");
    // The ")" lands at 1 because the "q" was not inserted. Its place is remembered even though it
    // has no partner.
    EXPECT_EQ(field.ClosingBracePos(), 1);
}

TEST(EF_RegEx_Search_Pattern, ClosingTheWindowStopsTheTimers)
{
    Clock::AdvancingClock clock(2000);
    QWidget window;
    auto *field = new EF_RegEx_Search_Pattern(&window);
    showFocused(window);
    field->setFocus();
    QSignalSpy closed(field, &EF_Pattern::closed);
    // Long enough that the run is still pending after the key, so both timers are active when the
    // window closes.
    field->SetText(QString("(a)").repeated(200));
    QTest::keyClick(field, ')');
    ASSERT_TRUE(field->UnboldTimer()->isActive());
    ASSERT_TRUE(field->ColorizeTimer()->isActive());

    window.close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(field->UnboldTimer()->isActive());
    EXPECT_FALSE(field->ColorizeTimer()->isActive());

    // Shown again, the field finishes the held run once its text is coloured again.
    showFocused(window);
    field->ColorizePattern();
    // Closing held the run back but did not lose it: asked again, it runs to its end. The
    // unmatched ")" adds no group, which leaves 200 groups and the whole match.
    QTRY_VERIFY_WITH_TIMEOUT(field->ColorizationIsFinished(), 10000);
    EXPECT_EQ(field->GroupNames().size(), 201);
}

TEST(EF_RegEx_Search_Pattern, ArrayToDotMatchAll)
{
    struct Case {
        QStringList tokens;
        QList<int> indexes;
        QString expected;
    };
    // The indexes alone decide what is replaced, as the third case shows, where the emoji goes
    // too. Indexes outside the list, such as 5 and -1 for a single token, are ignored.
    const Case cases[] = {
        {{"a", ".", "b"}, {1}, "a[\\s\\S]b"},
        {{"a", ".", "b"}, {}, "a.b"},
        {{kEmoji, "."}, {0, 1}, "[\\s\\S][\\s\\S]"},
        {{"a"}, {5, -1}, "a"},
        {{}, {}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EF_RegEx_Search_Pattern::pArrayToDotMatchAll(c.tokens, c.indexes), c.expected)
            << c.tokens.join(',').toStdString();
}

TEST(EF_RegEx_Search_Pattern, ParsePatternReadsTheHeader)
{
    QStringList directives, on, off;
    QString rest;
    // Splits "(*UCP)(?x-i)😀" into the leading directive, the option before the hyphen as switched
    // on, the one after it as switched off, and the remaining pattern.
    EF_RegEx_Search_Pattern::ParsePattern("(*UCP)(?x-i)" + kEmoji, directives, on, off, rest);
    EXPECT_EQ(directives, QStringList{"(*UCP)"});
    EXPECT_EQ(on, QStringList{"x"});
    EXPECT_EQ(off, QStringList{"i"});
    EXPECT_EQ(rest, kEmoji);
}

TEST(EF_RegEx_Search_Pattern, ClearStylesAlsoClearsTheDrawnColours)
{
    Clock::FakeClock clock; // the first slice colours it all, however busy the machine is
    EF_RegEx_Search_Pattern field;
    useLargeFont(field);
    showFocused(field);
    field.SetText("(a)" + kEmoji);
    ASSERT_TRUE(field.ColorizationIsFinished());
    // The colour has to be there first, or its absence after ClearStyles would prove nothing.
    ASSERT_TRUE(drawsColour(field, 0xFF0000));
    QSignalSpy changes(&field, &EF_Special_Styled::textChange);

    field.ClearStyles();
    EXPECT_FALSE(drawsColour(field, 0xFF0000));
    // The text has not changed since the finished run, and the colours must still come back from
    // this call. Neither clearing nor colouring counts as a change of text.
    field.ColorizePattern();
    EXPECT_TRUE(drawsColour(field, 0xFF0000));
    EXPECT_EQ(changes.count(), 0);
}
