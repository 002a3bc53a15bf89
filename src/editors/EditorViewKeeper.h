#pragma once

#include <QFlags>
#include <QPointer>

class QPlainTextEdit;

// Keeps what the user sees of a text editor across styling or a rewrite of its text: reads the
// parts asked for when made and puts back, when it ends, those that have changed. A selection is
// kept as Qt's positions, so it is only kept across changes that leave the text as it was.
class EditorViewKeeper
{
public:
    enum Part {
        Scroll = 0x1,    // both scroll positions
        Selection = 0x2, // anchor and caret
        Focus = 0x4,     // the focus, when the editor had it
        Modified = 0x8,  // the document's modified flag
    };
    Q_DECLARE_FLAGS(Parts, Part)

    EditorViewKeeper(QPlainTextEdit *editor, Parts parts);
    ~EditorViewKeeper();
    EditorViewKeeper(const EditorViewKeeper &) = delete;
    EditorViewKeeper &operator=(const EditorViewKeeper &) = delete;

private:
    QPointer<QPlainTextEdit> mEditor;
    Parts mParts;
    int mScrollX = 0;
    int mScrollY = 0;
    int mAnchor = 0;
    int mPosition = 0;
    bool mHadFocus = false;
    bool mModified = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(EditorViewKeeper::Parts)
