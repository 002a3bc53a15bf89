/*
 * Records an editor's view state in the constructor and writes it back in the destructor, so the
 * change to be hidden must happen within the keeper's scope. The selection goes back before the
 * scroll positions, because setting a cursor can itself scroll the editor.
 */
#include "editors/EditorViewKeeper.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

EditorViewKeeper::EditorViewKeeper(QPlainTextEdit *editor, Parts parts) : mEditor(editor), mParts(parts)
{
    if (!editor)
        return;
    mScrollX = editor->horizontalScrollBar()->value();
    mScrollY = editor->verticalScrollBar()->value();
    const QTextCursor cursor = editor->textCursor();
    mAnchor = cursor.anchor();
    mPosition = cursor.position();
    mHadFocus = editor->hasFocus();
    mModified = editor->document()->isModified();
}

EditorViewKeeper::~EditorViewKeeper()
{
    // Null when the editor was destroyed during the keeper's life.
    QPlainTextEdit *editor = mEditor;
    if (!editor)
        return;
    if (mParts & Modified)
        editor->document()->setModified(mModified);
    if (mParts & Selection) {
        QTextCursor cursor = editor->textCursor();
        if (cursor.anchor() != mAnchor || cursor.position() != mPosition) {
            // characterCount includes the final paragraph separator: "abc" counts 4, so a saved
            // position of 5 is clamped to 3.
            const int end = qMax(0, editor->document()->characterCount() - 1);
            cursor.setPosition(qMin(mAnchor, end));
            // Moving only the caret keeps a backward selection backward.
            cursor.setPosition(qMin(mPosition, end), QTextCursor::KeepAnchor);
            editor->setTextCursor(cursor);
        }
    }
    if (mParts & Scroll) {
        // Horizontal first: a vertical move may lay lines out anew and change the horizontal range.
        if (editor->horizontalScrollBar()->value() != mScrollX)
            editor->horizontalScrollBar()->setValue(mScrollX);
        if (editor->verticalScrollBar()->value() != mScrollY)
            editor->verticalScrollBar()->setValue(mScrollY);
    }
    if ((mParts & Focus) && mHadFocus && !editor->hasFocus())
        editor->setFocus();
}
