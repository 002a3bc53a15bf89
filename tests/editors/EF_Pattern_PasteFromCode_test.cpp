/*
 * Runs the paste-from-code menu commands against the search, replace and plain pattern fields and
 * checks the text and selection each leaves. Nearly every case starts from the same small text, so
 * a shared helper sets the field, the selection and the clipboard, then dispatches the command by
 * name. The JavaScript, Objective-C, PHP and Ruby commands leave the caret after what they insert,
 * and an empty result changes nothing. The Xojo command leaves its result selected, or pastes
 * plainly when it cannot evaluate the clipboard. The last test checks that one undo takes back
 * exactly one paste.
 */
#include "editors/EF_Pattern.h"
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "platform/MenuDispatch.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace
{

// One character but two UTF-16 units, so a position counted in the wrong unit shows up as an
// off-by-one.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// Puts the clipboard text, selects a range of "x<smiley>y" and runs the command by its name,
// as the menu does.
template <class Editor>
void paste(EditorWindow<Editor> &w, const char *command, const QString &clipboard, int selStart = 1,
           int selLength = 1)
{
    // The text goes in before the selection, whose positions refer to it. The defaults, 1 and 1,
    // select just the smiley. A failed ASSERT_TRUE leaves only this helper; the caller's checks
    // still run.
    w.editor->SetText("x" + kSmiley + "y");
    w.editor->Select(selStart, selLength);
    QGuiApplication::clipboard()->setText(clipboard);
    ASSERT_TRUE(MenuDispatch::DispatchFrom(w.editor, QString::fromLatin1(command)));
}

// The inserted text is what should stand in place of the smiley, with line breaks already written
// as CR.
struct Case {
    const char *command;
    QString clipboard, inserted;
};

template <class Editor> void checkPastes(std::initializer_list<Case> cases)
{
    EditorWindow<Editor> w;
    for (const Case &c : cases) {
        paste(w, c.command, c.clipboard);
        // Fields hold line breaks as CR; the smiley was selected and is replaced.
        EXPECT_EQ(w.editor->Text(), "x" + c.inserted + "y") << c.command << ": " << c.clipboard.toStdString();
        // Selection positions count characters, not UTF-16 units: the first JavaScript case
        // inserts 7 characters in 8 units, so the caret belongs at 8, not 9.
        const int length = int(c.inserted.toUcs4().size());
        EXPECT_EQ(w.editor->SelStart(), 1 + length) << c.command;
        EXPECT_EQ(w.editor->SelLength(), 0) << c.command;
    }
}

} // namespace

TEST(EF_Pattern_PasteFromCode, EveryFieldReadsItsLiterals)
{
    checkPastes<EF_RegEx_Search_Pattern>({
        // "\r\n" is two line ends.
        {"PastePatternFromJavaScript", "\"a\\\\d\\t\\r\\n" + kSmiley + "\"", "a\\d\t\r\r" + kSmiley},
        {"PastePatternFromObjectiveC", "@\"a\\\\d\" @\"\\t\"", "a\\d\t"},
        {"PastePatternFromPHP", "/a\\\\d+/", "a\\d+"},
        {"PastePatternFromRuby", "/a\\/b/", "a\\/b"},
    });
    // Slashes are ordinary text in a replacement: /\\1/ becomes /\1/ here, while the search field
    // drops the pair around a pattern.
    checkPastes<EF_RegEx_Replace_Pattern>({
        {"PastePatternFromPHP", "/\\\\1/", "/\\1/"},
        {"PastePatternFromRuby", "\\\"\\1\\\"", "\"\\1\""},
    });
    // The plain field leaves the Ruby text untouched, even the backslash before the quote, which
    // the replace field removes.
    checkPastes<EF_Pattern>({
        {"PastePatternFromPHP", "/\\\\1/", "/\\1/"},
        {"PastePatternFromRuby", "/\\\"/", "/\\\"/"},
    });
}

TEST(EF_Pattern_PasteFromCode, EmptyClipboardOrResultChangesNothing)
{
    EditorWindow<EF_RegEx_Search_Pattern> w;
    const std::pair<const char *, QString> empties[] = {
        {"PastePatternFromJavaScript", "\"\""},
        {"PastePatternFromObjectiveC", "@\"\""},
        {"PastePatternFromPHP", "||"},
        {"PastePatternFromRuby", "//"},
    };
    for (const auto &[command, emptyLiteral] : empties) {
        // The smiley must stay selected as well as present: an empty result is not a deletion
        // here, unlike the empty Xojo literal, which removes the selection.
        for (const QString &clipboard : {QString(), emptyLiteral}) {
            paste(w, command, clipboard);
            EXPECT_EQ(w.editor->Text(), "x" + kSmiley + "y") << command << clipboard.toStdString();
            EXPECT_EQ(w.editor->SelStart(), 1) << command;
            EXPECT_EQ(w.editor->SelLength(), 1) << command;
        }
    }
}

// The evaluated text is left selected, exactly: its line breaks and characters outside the BMP
// count as the field holds them.
TEST(EF_Pattern_PasteFromCode, XojoLeavesTheInsertedTextSelected)
{
    EditorWindow<EF_RegEx_Search_Pattern> w;
    struct XCase {
        QString clipboard;
        int selStart, selLength;
        QString text, selected;
    };
    // The unquoted \d+ goes in as it stands and is still left selected, so it does not count as a
    // failed evaluation.
    const XCase cases[] = {
        {"\"a\" + EndOfLine + _\r\n\"" + kSmiley + "b\"", 1, 1, "xa\r" + kSmiley + "by",
         "a\r" + kSmiley + "b"},
        {"\"(?mi-Us)\" + Chr(233) + EndOfLine.Windows + EndOfLine.Unix", 3, 0,
         "x" + kSmiley + "y(?mi-Us)\u00e9\r\r", "(?mi-Us)\u00e9\r\r"},
        {"\\d+", 0, 3, "\\d+", "\\d+"},
        // The field writes a control character as an escape; the selection covers the escape.
        {"\"a\" + Chr(7)", 0, 0, "a\\cGx" + kSmiley + "y", "a\\cG"},
        {"\"\"", 1, 1, "xy", ""},
    };
    for (const XCase &c : cases) {
        paste(w, "PastePatternFromXojo", c.clipboard, c.selStart, c.selLength);
        EXPECT_EQ(w.editor->Text(), c.text) << c.clipboard.toStdString();
        EXPECT_EQ(w.editor->SelText(), c.selected) << c.clipboard.toStdString();
        EXPECT_EQ(w.editor->SelStart(), c.selStart == 3 ? 3 : c.selStart) << c.clipboard.toStdString();
    }
}

// What cannot be evaluated is pasted as Edit > Paste would.
TEST(EF_Pattern_PasteFromCode, XojoFallsBackToThePlainPaste)
{
    EditorWindow<EF_RegEx_Search_Pattern> w;
    paste(w, "PastePatternFromXojo", "a\"b", 1, 1);
    EXPECT_EQ(w.editor->Text(), "xa\"by");
    EXPECT_EQ(w.editor->SelStart(), 4);
    EXPECT_EQ(w.editor->SelLength(), 0);
    // Without the underscore that continues a Xojo line, the break ends the expression, so the
    // quotes and the plus sign are pasted literally.
    paste(w, "PastePatternFromXojo", "\"a\" +\n\"b\"", 0, 0);
    EXPECT_EQ(w.editor->Text(), "\"a\" +\r\"b\"x" + kSmiley + "y");
    QGuiApplication::clipboard()->clear();
    w.editor->SetText("keep");
    ASSERT_TRUE(MenuDispatch::DispatchFrom(w.editor, QStringLiteral("PastePatternFromXojo")));
    EXPECT_EQ(w.editor->Text(), "keep");
}

TEST(EF_Pattern_PasteFromCode, APasteFromCodeCanBeUndone)
{
    EditorWindow<EF_RegEx_Search_Pattern> w;
    // A single undo must both remove the insertion and bring back the smiley it replaced.
    paste(w, "PastePatternFromJavaScript", "\"a\\tb\"");
    EXPECT_EQ(w.editor->Text(), "xa\tby");
    ASSERT_TRUE(MenuDispatch::DispatchFrom(w.editor, QStringLiteral("EditUndoer")));
    EXPECT_EQ(w.editor->Text(), "x" + kSmiley + "y");

    // Right after typing, too.
    w.editor->SetText(QString());
    // The paste must not merge with the typing before it: undo removes "c" and keeps "ab". The
    // Xojo command, tried after one more typed letter, must likewise give back "abd".
    QTest::keyClicks(w.editor, "ab");
    QGuiApplication::clipboard()->setText("\"c\"");
    ASSERT_TRUE(MenuDispatch::DispatchFrom(w.editor, QStringLiteral("PastePatternFromJavaScript")));
    EXPECT_EQ(w.editor->Text(), "abc");
    ASSERT_TRUE(MenuDispatch::DispatchFrom(w.editor, QStringLiteral("EditUndoer")));
    EXPECT_EQ(w.editor->Text(), "ab");
    QTest::keyClicks(w.editor, "d");
    QGuiApplication::clipboard()->setText("\"e\"");
    ASSERT_TRUE(MenuDispatch::DispatchFrom(w.editor, QStringLiteral("PastePatternFromXojo")));
    EXPECT_EQ(w.editor->Text(), "abde");
    ASSERT_TRUE(MenuDispatch::DispatchFrom(w.editor, QStringLiteral("EditUndoer")));
    EXPECT_EQ(w.editor->Text(), "abd");
}
