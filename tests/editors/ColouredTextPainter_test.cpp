#include "editors/ColouredTextPainter.h"
#include "editors/LongLineLayout.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

namespace
{

// Draws the editor's viewport through the painter, with the characters' own colours.
class PaintThroughPainter : public QObject
{
public:
    explicit PaintThroughPainter(QPlainTextEdit *editor) : mEditor(editor) {}
    bool on = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!on || event->type() != QEvent::Paint)
            return false;
        return ColouredTextPainter::PaintViewport(mEditor, static_cast<QPaintEvent *>(event),
                                                  [](int, int) { return ColourRuns(); });
    }

private:
    QPlainTextEdit *mEditor;
};

} // namespace

TEST(ColouredTextPainter, TheLinesOfALongBlockAreDrawnAsQtDrawsThem)
{
    // One block of some 40,000 characters wrapped into many lines: words, accents, a character
    // outside the BMP, a bold stretch, and the cursor.
    QString text;
    for (int i = 0; i < 2500; ++i)
        text += QStringLiteral("word%1 caf\u00e9 ").arg(i) + QString::fromUcs4(U"\U0001F600") + " ";
    QApplication::setCursorFlashTime(0); // the cursor always shown
    QPlainTextEdit editor;
    editor.setUndoRedoEnabled(false);
    editor.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor.setCursorWidth(2);
    editor.resize(420, 260);
    editor.setPlainText(text);
    QTextCursor bold(editor.document());
    bold.setPosition(40);
    bold.setPosition(90, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(format);
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    const QTextBlock block = editor.document()->firstBlock();
    ASSERT_GT(block.length(), 1 << 12);
    ASSERT_GT(block.layout()->lineCount(), 100);
    PaintThroughPainter painter(&editor);
    editor.viewport()->installEventFilter(&painter);

    struct Case {
        const char *name;
        int line;            // the line scrolled to the top
        int cursorLine;      // the line the cursor is on, -1 for the block's end
        int cursorFromStart; // characters after that line's start
    };
    const Case cases[] = {
        {"top, cursor mid-line", 0, 2, 7},
        {"far along, cursor at a line's start", 600, 603, 0},
        {"the end, cursor at the block's end", block.layout()->lineCount() - 5, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextCursor cursor(editor.document());
        const int at = c.cursorLine < 0
                           ? block.length() - 1
                           : block.layout()->lineAt(c.cursorLine).textStart() + c.cursorFromStart;
        cursor.setPosition(at);
        editor.setTextCursor(cursor);
        editor.verticalScrollBar()->setValue(c.line);
        QApplication::processEvents();
        painter.on = false;
        const QImage own = editor.viewport()->grab().toImage();
        painter.on = true;
        const QImage drawn = editor.viewport()->grab().toImage();
        ASSERT_EQ(own.size(), drawn.size());
        int differing = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                differing += own.pixel(x, y) != drawn.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
    QApplication::setCursorFlashTime(1000);
}

TEST(ColouredTextPainter, ALongBlockIsDrawnInTheDirectionItsTextNowHas)
{
    // A long block's direction is taken from its layout, not read from the text for every line
    // drawn: a letter typed at its start that turns it right to left is drawn so at once.
    QApplication::setCursorFlashTime(0);
    QPlainTextEdit editor;
    auto *layout = new LongLineLayout(editor.document());
    layout->SetWrapWidth([&editor] { return qreal(editor.viewport()->width()); });
    editor.document()->setDocumentLayout(layout);
    editor.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor.resize(420, 260);
    QString numbers;
    for (int i = 1000; i < 3000; ++i)
        numbers += QString::number(i) + QLatin1Char(' ');
    editor.setPlainText(numbers); // ordered from the right in a right-to-left paragraph
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_GT(editor.document()->firstBlock().length(), 1 << 12);
    PaintThroughPainter painter(&editor);
    editor.viewport()->installEventFilter(&painter);
    const auto differingPixels = [&] {
        QApplication::processEvents();
        painter.on = false;
        const QImage own = editor.viewport()->grab().toImage();
        painter.on = true;
        const QImage drawn = editor.viewport()->grab().toImage();
        int differing = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                differing += own.pixel(x, y) != drawn.pixel(x, y);
        return differing;
    };
    painter.on = true;
    editor.viewport()->grab(); // drawn left to right
    EXPECT_EQ(differingPixels(), 0);
    editor.moveCursor(QTextCursor::Start);
    QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_unknown, QString::fromUtf8("\u05d0"), Qt::NoModifier);
    ASSERT_EQ(editor.document()->firstBlock().textDirection(), Qt::RightToLeft);
    EXPECT_EQ(differingPixels(), 0);
    QApplication::setCursorFlashTime(1000);
}
