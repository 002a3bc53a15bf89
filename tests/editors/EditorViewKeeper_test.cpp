/*
 * Checks that an EditorViewKeeper puts back the parts of a QPlainTextEdit it was asked to keep and
 * leaves the others as changed. Each case builds a new window, sets a known state, upsets it while
 * a keeper is alive, and compares the editor once the keeper is gone.
 */
#include "editors/EditorViewKeeper.h"
#include "support/WidgetTestSupport.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace
{

// Moves everything the keeper can keep: the view, the selection, the focus and the modified flag.
void disturb(QPlainTextEdit &editor, QWidget &other)
{
    editor.verticalScrollBar()->setValue(0);
    editor.horizontalScrollBar()->setValue(0);
    // With no move mode given, this also drops the selection: anchor and position both become 0.
    editor.moveCursor(QTextCursor::Start);
    editor.document()->setModified(true);
    other.setFocus();
}

} // namespace

TEST(EditorViewKeeper, PutsBackThePartsAskedFor)
{
    using K = EditorViewKeeper;
    struct Case {
        const char *label;
        K::Parts parts;
        bool scrollKept, selectionKept, focusKept, modifiedKept;
    };
    const Case cases[] = {
        {"everything", K::Scroll | K::Selection | K::Focus | K::Modified, true, true, true, true},
        {"scroll only", K::Scroll, true, false, false, false},
        {"selection and focus", K::Selection | K::Focus, false, true, true, false},
        {"modified flag", K::Modified, false, false, false, true},
    };
    for (const Case &c : cases) {
        QWidget window;
        auto *editor = new QPlainTextEdit(&window);
        auto *other = new QPlainTextEdit(&window);
        editor->setGeometry(0, 0, 200, 100);
        other->setGeometry(0, 100, 200, 50);
        editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        QString text;
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("line %1 \U0001F600 ").arg(i) + QString(80, QLatin1Char('x')) + "\n";
        editor->setPlainText(text);
        showFocused(window);
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        // A backwards selection after a character outside the BMP, scrolled into the middle.
        QTextCursor cursor(editor->document()->findBlockByNumber(100));
        cursor.setPosition(cursor.position() + 12);
        cursor.setPosition(cursor.position() - 4, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        // The bars are set after the cursor because setTextCursor scrolls to make the cursor
        // visible.
        editor->verticalScrollBar()->setValue(90);
        editor->horizontalScrollBar()->setValue(40);
        editor->document()->setModified(false);
        const int anchor = editor->textCursor().anchor();
        const int position = editor->textCursor().position();

        {
            // The parts come back when the end of this block destroys the keeper, so the checks
            // have to stay outside it.
            const EditorViewKeeper keep(editor, c.parts);
            disturb(*editor, *other);
        }
        // Both bars must match to count as kept; a case without Scroll passes when either one is
        // off.
        EXPECT_EQ(editor->verticalScrollBar()->value() == 90 && editor->horizontalScrollBar()->value() == 40,
                  c.scrollKept)
            << c.label;
        EXPECT_EQ(editor->textCursor().anchor() == anchor && editor->textCursor().position() == position,
                  c.selectionKept)
            << c.label;
        EXPECT_EQ(editor->hasFocus(), c.focusKept) << c.label;
        EXPECT_EQ(!editor->document()->isModified(), c.modifiedKept) << c.label;
    }
}
