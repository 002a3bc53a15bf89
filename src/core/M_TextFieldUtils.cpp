#include "core/M_TextFieldUtils.h"

#include "platform/RuntimeException.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace M_TextFieldUtils
{

QFont namedFont(const QString &name)
{
    if (name.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0)
        return QApplication::font();
    if (name.compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0)
        return QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    return QFont(name);
}

double TextWidth(const QString &text, const QString &fontName, int size, bool bold, bool italic)
{
    // One 1 x 1 picture serves as the paint device of every measurement, so widths are those of
    // an image (no screen needed).
    static const QImage picture(1, 1, QImage::Format_ARGB32);
    QFont font = namedFont(fontName);
    if (size > 0)
        font.setPointSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    return QFontMetricsF(font, &picture).horizontalAdvance(text);
}

double StringWidth(const QString &text, const QString &fontName, int size, bool bold, bool italic)
{
    return TextWidth(text, fontName, size, bold, italic);
}

int VisibleLineCount(const QPlainTextEdit *area, int height, int textSize)
{
    if (height <= 0)
        height = area->height();
    if (textSize <= 0)
        textSize = int(area->font().pointSizeF());
    if (textSize <= 0)
        throw RuntimeException(QStringLiteral("The font size must be set to an actual point size."));
    return int(double(height - textSize) / double(textSize + 4));
}

int lineNumAtCharPos(const QPlainTextEdit *area, int utf16Position)
{
    const QTextBlock block = area->document()->findBlock(utf16Position);
    if (!block.isValid())
        return qMax(0, area->document()->lineCount() - 1);
    int line = block.firstLineNumber();
    if (const QTextLayout *layout = block.layout(); layout && layout->lineCount() > 0) {
        const QTextLine textLine = layout->lineForTextPosition(utf16Position - block.position());
        if (textLine.isValid())
            line += textLine.lineNumber();
    }
    return line;
}

void ScrollSelectionIntoView(QPlainTextEdit *area)
{
    const int line = lineNumAtCharPos(area, area->textCursor().selectionStart());
    const int visible = VisibleLineCount(area);
    QScrollBar *bar = area->verticalScrollBar();
    const int top = bar->value();
    if (top <= line && line <= top + visible - 1)
        return;
    // Below 0 near the start of the text; the scroll bar clamps it.
    bar->setValue(line - visible / 2);
}

void CopySelectionAsPlainText(const QPlainTextEdit *area)
{
    const QTextCursor cursor = area->textCursor();
    if (!cursor.hasSelection())
        return;
    QString text = cursor.selectedText();
    // The document's paragraph separators become the platform's line end.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(text);
}

} // namespace M_TextFieldUtils
