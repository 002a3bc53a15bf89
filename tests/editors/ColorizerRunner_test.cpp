#include "editors/ColorizerRunner.h"
#include "platform/Clock.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <optional>
#include <set>

namespace
{

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The format of the character at a UTF-16 position of the editor.
QTextCharFormat formatAt(QPlainTextEdit &editor, int utf16Pos)
{
    QTextCursor cursor(editor.document());
    cursor.setPosition(utf16Pos);
    cursor.setPosition(utf16Pos + 1, QTextCursor::KeepAnchor);
    return cursor.charFormat();
}

// What the editor draws at a UTF-16 position: the kept colour, or the plain colour where the
// run keeps none.
quint32 colorAt(const ColorizerRunner &runner, int utf16Pos)
{
    const quint32 kept = runner.colorAt(utf16Pos);
    return kept == ColorizerRunner::kUnpainted ? 0x000000 : kept;
}

struct EditorState {
    int selectionStart;
    int selectionEnd;
    int vertical;
    int horizontal;
    bool focus;
    bool operator==(const EditorState &) const = default;
};

EditorState stateOf(QPlainTextEdit &editor)
{
    const QTextCursor cursor = editor.textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd(), editor.verticalScrollBar()->value(),
            editor.horizontalScrollBar()->value(), editor.hasFocus()};
}

std::ostream &operator<<(std::ostream &os, const EditorState &s)
{
    return os << "sel " << s.selectionStart << "-" << s.selectionEnd << " scroll " << s.vertical << "/"
              << s.horizontal << " focus " << s.focus;
}

} // namespace

TEST(ColorizerRunner, ColoursCodePointsAtTheirEditorPositions)
{
    const Clock::FakeClock still; // time stands: every run ends in its first slice
    QPlainTextEdit editor;
    editor.setUndoRedoEnabled(false);
    editor.setPlainText(S("😀\\d(?<n>a)[😀]"));
    ColorizerRunner runner(&editor);
    QSignalSpy finished(&runner, &ColorizerRunner::colorizationFinished);
    QSignalSpy textChanged(&editor, &QPlainTextEdit::textChanged);
    editor.document()->setModified(false);

    runner.start();
    ASSERT_TRUE(runner.isFinished());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(textChanged.count(), 0);
    EXPECT_FALSE(editor.document()->isModified());
    EXPECT_FALSE(runner.sliceTimer()->isActive());

    // UTF-16: 0-1 smiley, 2-3 \d, 4 (, 5 ?, 6-8 <n>, 9 a, 10 ), 11 [, 12-13 smiley, 14 ]
    struct Expect {
        int pos;
        quint32 color;
    };
    const Expect expects[] = {{0, 0x000000},  {2, 0xCE11FF},  {3, 0xCE11FF},  {4, 0xFF0000},
                              {5, 0xFF0000},  {6, 0x804000},  {8, 0x804000},  {9, 0x000000},
                              {10, 0xFF0000}, {11, 0x800000}, {12, 0x333333}, {14, 0x800000}};
    for (const auto &e : expects)
        EXPECT_EQ(colorAt(runner, e.pos), e.color) << "at " << e.pos;
    EXPECT_EQ(runner.groupNames(), QStringList({"", "'n'"}));
    ASSERT_TRUE(runner.tokenList());
    EXPECT_EQ(runner.tokenList()->StringValue(), editor.toPlainText());
    EXPECT_GT(runner.longestGroupNameWidth(), 0);
}

TEST(ColorizerRunner, TypedBracketPairIsShownBoldAndUnderlined)
{
    const Clock::FakeClock still; // time stands: every run ends in its first slice
    QPlainTextEdit editor;
    editor.setUndoRedoEnabled(false);
    editor.setPlainText(S("😀(ab)c"));
    ColorizerRunner runner(&editor);
    QSignalSpy emphasised(&runner, &ColorizerRunner::bracesEmphasized);
    runner.setClosingBracePos(4);
    runner.start();
    ASSERT_EQ(emphasised.count(), 1);
    EXPECT_EQ(emphasised.at(0).at(0).value<qsizetype>(), 1);
    EXPECT_EQ(emphasised.at(0).at(1).value<qsizetype>(), 4);
    for (int pos : {2, 5}) {
        EXPECT_EQ(formatAt(editor, pos).fontWeight(), QFont::Bold) << pos;
        EXPECT_TRUE(formatAt(editor, pos).fontUnderline()) << pos;
        EXPECT_EQ(colorAt(runner, pos), 0xFF0000u) << pos;
    }
    EXPECT_NE(formatAt(editor, 3).fontWeight(), QFont::Bold);

    // The next run starts from plain styles.
    runner.setClosingBracePos(-1);
    editor.setPlainText(S("😀(ab)c!"));
    runner.start();
    EXPECT_NE(formatAt(editor, 2).fontWeight(), QFont::Bold);
    EXPECT_FALSE(formatAt(editor, 5).fontUnderline());
}

TEST(ColorizerRunner, DarkAppearanceChangesTheAppearanceColours)
{
    const Clock::FakeClock still; // time stands: every run ends in its first slice
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(dark);

    QPlainTextEdit editor;
    editor.setUndoRedoEnabled(false);
    editor.setPlainText(S("😀[a]"));
    ColorizerRunner runner(&editor);
    runner.start();
    QApplication::setPalette(saved);

    EXPECT_EQ(colorAt(runner, 0), 0xFFFEFEu);
    EXPECT_EQ(colorAt(runner, 2), 0xA00906u);
    EXPECT_EQ(colorAt(runner, 3), 0xA8A8A8u);
}

TEST(ColorizerRunner, LongPatternRunsInSlicesAndKeepsTheEditorAsTheUserLeftIt)
{
    QString pattern;
    while (pattern.size() < 200000)
        pattern += S("(?<n>a{2})[b-c]\\d😀|x(?#note) and some plain words to make a long line\n");

    QPlainTextEdit editor;
    editor.setUndoRedoEnabled(false);
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.resize(300, 200);
    editor.setPlainText(pattern);
    editor.show();
    QApplication::setActiveWindow(&editor);
    editor.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    QTextCursor selection = editor.textCursor();
    selection.setPosition(100);
    selection.setPosition(140, QTextCursor::KeepAnchor);
    editor.setTextCursor(selection);
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 2);
    editor.horizontalScrollBar()->setValue(20);

    ColorizerRunner runner(&editor);
    QSignalSpy finished(&runner, &ColorizerRunner::colorizationFinished);
    QSignalSpy textChanged(&editor, &QPlainTextEdit::textChanged);
    EditorState expected = stateOf(editor);
    int slices = 0;
    QObject::connect(runner.sliceTimer(), &QTimer::timeout, [&] {
        ++slices;
        EXPECT_EQ(stateOf(editor), expected) << "after slice " << slices;
    });

    Clock::AdvancingClock clock(20);
    runner.start();
    EXPECT_FALSE(runner.isFinished());
    EXPECT_TRUE(runner.sliceTimer()->isActive());
    EXPECT_EQ(stateOf(editor), expected);
    EXPECT_FALSE(runner.tokenList());
    const QString startText = ColorizerRunner::editorText(&editor);
    EXPECT_TRUE(runner.patternWithoutComments() == startText);
    // The end of the pattern has not been reached yet.
    EXPECT_EQ(colorAt(runner, pattern.size() - 3), 0x000000u);

    // Let a few slices run, then type into the pattern.
    QTRY_VERIFY(slices >= 5);
    EXPECT_FALSE(runner.isFinished());
    QTest::keyClicks(&editor, "(?<late>z)");
    expected = stateOf(editor);

    QTRY_VERIFY_WITH_TIMEOUT(runner.isFinished(), 60000);
    EXPECT_GT(slices, 20);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(textChanged.count(), 10); // the typed keys, nothing from styling
    EXPECT_EQ(stateOf(editor), expected);

    const QString finalText = ColorizerRunner::editorText(&editor);
    EXPECT_TRUE(finalText != startText);
    EXPECT_TRUE(runner.tokenList()->StringValue() == finalText);
    EXPECT_TRUE(runner.groupNames().contains("'late'"));
    EXPECT_TRUE(runner.dotMatchAllPattern() == finalText);
    // The typed group replaced the selection at 100: its "(?" is painted in a level colour.
    EXPECT_NE(colorAt(runner, 100), 0x000000u);
    EXPECT_EQ(colorAt(runner, finalText.size() - 3), 0x000000u);  // 'n' of "line"
    EXPECT_EQ(colorAt(runner, finalText.size() - 47), 0xA1A1A1u); // inside the last comment
    EXPECT_EQ(colorAt(runner, finalText.size() - 60), 0x333333u); // class member of the last line
}

TEST(ColorizerRunner, ChangedTextRestartsTheRunAndOldPaintsNeverLand)
{
    QString pattern;
    while (pattern.size() < 20000)
        pattern += S("[a-z]😀\\d+");
    QPlainTextEdit editor;
    editor.setUndoRedoEnabled(false);
    editor.setPlainText(pattern);
    ColorizerRunner runner(&editor);
    QSignalSpy finished(&runner, &ColorizerRunner::colorizationFinished);

    Clock::AdvancingClock clock(200);
    runner.start();
    ASSERT_FALSE(runner.isFinished());

    // A start for the same text lets the run go on; a much shorter text replaces it.
    runner.start();
    EXPECT_EQ(finished.count(), 0);
    editor.setPlainText(S("😀a"));
    QTRY_VERIFY(runner.isFinished());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(runner.tokenList()->StringValue(), S("😀a"));
    EXPECT_EQ(colorAt(runner, 2), 0x000000u);

    // start() itself replaces a run whose text is out of date, and finish() completes it.
    editor.setPlainText(pattern);
    runner.start();
    ASSERT_FALSE(runner.isFinished());
    editor.setPlainText(S("(a)😀"));
    runner.start();
    runner.finish();
    ASSERT_TRUE(runner.isFinished());
    EXPECT_EQ(runner.tokenList()->StringValue(), S("(a)😀"));
    EXPECT_EQ(runner.groupNames(), QStringList({"", ""}));
    EXPECT_EQ(colorAt(runner, 0), 0xFF0000u);
}

TEST(ColorizerRunner, EmptyEditorFinishesAtOnce)
{
    const Clock::FakeClock still; // time stands: every run ends in its first slice
    QPlainTextEdit editor;
    ColorizerRunner runner(&editor);
    QSignalSpy finished(&runner, &ColorizerRunner::colorizationFinished);
    runner.start();
    EXPECT_TRUE(runner.isFinished());
    EXPECT_EQ(finished.count(), 1);
    ASSERT_TRUE(runner.tokenList());
    EXPECT_EQ(runner.tokenList()->Count(), 0);
    EXPECT_FALSE(runner.tokenListWithoutComments());
    EXPECT_EQ(runner.groupNames(), QStringList{""});
    runner.finish(); // nothing in progress
    EXPECT_EQ(finished.count(), 1);
}

TEST(ColorizerRunner, FailureFinishesTheRunAndReachesOnlyDirectCallers)
{
    std::optional<Clock::FakeClock> still(std::in_place); // the first run ends in its first slice
    QPlainTextEdit editor;
    editor.setUndoRedoEnabled(false);
    ColorizerRunner runner(&editor);
    runner.setTextMeasure([](const QString &) -> double { throw RuntimeException("cannot measure", 7); });
    QSignalSpy finished(&runner, &ColorizerRunner::colorizationFinished);

    // The first slice runs inside start(), which passes the failure on.
    editor.setPlainText(S("a😀(?<n>b)c"));
    EXPECT_THROW(runner.start(), RuntimeException);
    EXPECT_TRUE(runner.isFinished());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(runner.lastError(), "cannot measure");
    ASSERT_TRUE(runner.tokenList());
    EXPECT_EQ(runner.tokenList()->StringValue(), S("a😀(?<n>"));
    EXPECT_EQ(colorAt(runner, 3), 0xFF0000u); // painted before the failure

    // A failure in a timer slice ends the run without leaving the event loop.
    QString pattern;
    while (pattern.size() < 5000)
        pattern += S("a😀b");
    editor.setPlainText(pattern + "(?<n>x)");
    still.reset();
    Clock::AdvancingClock clock(500);
    runner.start();
    ASSERT_FALSE(runner.isFinished());
    QTRY_VERIFY(runner.isFinished());
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(runner.lastError(), "cannot measure");
    EXPECT_TRUE(runner.tokenList()->StringValue().endsWith("(?<n>"));

    runner.setTextMeasure({});
    runner.start();
    runner.finish();
    EXPECT_EQ(runner.lastError(), "");
    EXPECT_EQ(runner.groupNames(), QStringList({"", "'n'"}));
}

TEST(ColorizerRunner, DrawsTheKeptColoursOnTheScreen)
{
    const Clock::FakeClock still; // time stands: every run ends in its first slice
    // A line of ASCII is drawn from one shaping of the line; other text range by range.
    for (const QString &lead : {S("😀"), S("xy")}) {
        SCOPED_TRACE(lead.toStdString());
        QPlainTextEdit editor;
        editor.setUndoRedoEnabled(false);
        QFont font = editor.font();
        font.setPixelSize(40);
        editor.setFont(font);
        editor.resize(600, 200);
        editor.setPlainText(lead + S("a|(b)\\d"));
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        ColorizerRunner runner(&editor);
        // The ")" of the group (a code point position): its pair is underlined.
        runner.setClosingBracePos(lead.toUcs4().size() + 4);
        runner.start();
        ASSERT_TRUE(runner.isFinished());

        // The colours found in the drawn area of one character.
        const QImage image = editor.viewport()->grab().toImage();
        const auto colorsOf = [&](int utf16Pos, int utf16Length) {
            QTextCursor cursor(editor.document());
            cursor.setPosition(utf16Pos);
            const QRect left = editor.cursorRect(cursor);
            cursor.setPosition(utf16Pos + utf16Length);
            const QRect right = editor.cursorRect(cursor);
            std::set<quint32> found;
            for (int y = left.top(); y <= left.bottom(); ++y)
                for (int x = left.right() + 1; x < right.left(); ++x)
                    found.insert(image.pixel(x, y) & 0xFFFFFF);
            return found;
        };
        // UTF-16: 0-1 lead, 2 a, 3 |, 4 (, 5 b, 6 ), 7-8 \d
        EXPECT_TRUE(colorsOf(3, 1).count(0x008080)) << "alternation";
        EXPECT_FALSE(colorsOf(3, 1).count(0x000000)) << "alternation";
        EXPECT_TRUE(colorsOf(4, 1).count(0xFF0000)) << "group";
        EXPECT_TRUE(colorsOf(2, 1).count(0x000000)) << "literal";
        EXPECT_TRUE(colorsOf(7, 2).count(0xCE11FF)) << "escape";
        EXPECT_FALSE(colorsOf(7, 2).count(0x000000)) << "escape";
        // The underlines of the pair lie under the pair, not elsewhere on the line.
        EXPECT_FALSE(colorsOf(0, 3).count(0xFF0000)) << "lead and a";
        EXPECT_TRUE(formatAt(editor, 6).fontUnderline());

        // Without a run, the editor draws its text as usual.
        runner.clear();
        EXPECT_EQ(runner.colorAt(4), ColorizerRunner::kUnpainted);
        const QImage plain = editor.viewport()->grab().toImage();
        bool anyRed = false;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                anyRed = anyRed || (plain.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
        EXPECT_FALSE(anyRed);
    }
}

TEST(ColorizerRunner, GroupNamesAreMeasuredOncePerFont)
{
    const Clock::FakeClock still; // time stands: every run ends in its first slice
    QPlainTextEdit editor;
    editor.setUndoRedoEnabled(false);
    ColorizerRunner runner(&editor);
    QStringList measured;
    runner.setTextMeasure([&](const QString &entry) {
        measured << entry;
        return 10.0 * entry.size();
    });
    // Every restart meets the names again; their widths are kept from the first run.
    editor.setPlainText(S("(?<ab>x)(?<c😀>y)"));
    runner.start();
    ASSERT_TRUE(runner.isFinished());
    EXPECT_EQ(measured, QStringList({S("'ab'"), S("'c😀'")}));
    EXPECT_EQ(runner.longestGroupNameWidth(), 50);
    for (const QString &text : {S("(?<ab>x)(?<c😀>y)z"), S("(?<c😀>y)")}) {
        editor.setPlainText(text);
        runner.start();
        ASSERT_TRUE(runner.isFinished());
    }
    EXPECT_EQ(measured.size(), 2);
    EXPECT_EQ(runner.longestGroupNameWidth(), 50);

    // A change of the fonts measures again.
    QFont font = editor.font();
    font.setPointSize(font.pointSize() + 3);
    editor.setFont(font);
    editor.setPlainText(S("(?<ab>x)"));
    runner.start();
    EXPECT_EQ(measured.size(), 3);
    EXPECT_EQ(runner.longestGroupNameWidth(), 40);
}

TEST(ColorizerRunner, AnEditMovesTheKeptColoursWithTheirCharacters)
{
    const Clock::FakeClock still; // time stands: every run ends in its first slice
    QPlainTextEdit editor;
    editor.setUndoRedoEnabled(false);
    editor.setPlainText(S("(a)😀[b]"));
    ColorizerRunner runner(&editor);
    runner.start();
    ASSERT_TRUE(runner.isFinished());
    // UTF-16: 0 (, 1 a, 2 ), 3-4 smiley, 5 [, 6 b, 7 ]
    const std::vector<quint32> before = {0xFF0000, 0x000000, 0xFF0000, 0x000000,
                                         0x000000, 0x800000, 0x333333, 0x800000};
    for (int pos = 0; pos < 8; ++pos)
        ASSERT_EQ(runner.colorAt(pos), before[size_t(pos)]) << pos;

    // Text typed and removed before the run is restarted: the colours stay with their characters.
    QTextCursor cursor(editor.document());
    cursor.setPosition(3);
    cursor.insertText(S("x😀"));
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Now: 0 a, 1 ), 2 x, 3-4 smiley (new), 5-6 smiley, 7 [, 8 b, 9 ]
    const std::vector<quint32> after = {0x000000,
                                        0xFF0000,
                                        ColorizerRunner::kUnpainted,
                                        ColorizerRunner::kUnpainted,
                                        ColorizerRunner::kUnpainted,
                                        0x000000,
                                        0x000000,
                                        0x800000,
                                        0x333333,
                                        0x800000};
    for (int pos = 0; pos < 10; ++pos)
        EXPECT_EQ(runner.colorAt(pos), after[size_t(pos)]) << pos;

    // A format change is no edit.
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.setPosition(7);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(bold);
    EXPECT_EQ(runner.colorAt(8), 0x333333u);

    runner.start();
    ASSERT_TRUE(runner.isFinished());
    EXPECT_EQ(runner.colorAt(1), 0x000000u) << "a \")\" with no group open is a literal";
    EXPECT_EQ(runner.colorAt(3), 0x000000u);
}

TEST(ColorizerRunner, ARunLeavesNoOlderColourBehindIt)
{
    const Clock::FakeClock still; // time stands: every run ends in its first slice
    QPlainTextEdit editor;
    editor.setUndoRedoEnabled(false);
    editor.setPlainText(S("😀[ "));
    ColorizerRunner runner(&editor);
    runner.start();
    ASSERT_EQ(runner.colorAt(3), 0x333333u) << "the class opening paints the blank after it";
    // The same blank, now a free-spacing blank at the end that the run does not paint.
    QTextCursor cursor(editor.document());
    cursor.setPosition(2);
    cursor.deleteChar();
    cursor.setPosition(0);
    cursor.insertText(S("(?x)"));
    ASSERT_EQ(ColorizerRunner::editorText(&editor), S("(?x)😀 "));
    ASSERT_EQ(runner.colorAt(6), 0x333333u);
    runner.start();
    ASSERT_TRUE(runner.isFinished());
    EXPECT_EQ(runner.colorAt(6), ColorizerRunner::kUnpainted);
}
