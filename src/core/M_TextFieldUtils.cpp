#include "core/M_TextFieldUtils.h"

#include "platform/RuntimeException.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace M_TextFieldUtils
{
namespace
{

const QString kSelectionHider = QStringLiteral("M_TextFieldUtils_selectionHider");

// Qt draws the selection of a text area without the focus in the inactive Highlight and
// HighlightedText of its palette; empty brushes there draw no background and leave the text's own
// colours alone.
void setInactiveSelectionBrushes(QWidget *area, const QBrush &highlight, const QBrush &highlightedText)
{
    QPalette palette = area->palette();
    if (palette.brush(QPalette::Inactive, QPalette::Highlight) == highlight &&
        palette.brush(QPalette::Inactive, QPalette::HighlightedText) == highlightedText)
        return;
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, highlight);
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText, highlightedText);
    area->setPalette(palette);
}

// The inactive selection as Qt shows it in an area of the inherited palette.
void showInactiveSelection(QWidget *area)
{
    const QPalette inherited =
        area->parentWidget() ? area->parentWidget()->palette() : QApplication::palette(area);
    setInactiveSelectionBrushes(area, inherited.brush(QPalette::Inactive, QPalette::Highlight),
                                inherited.brush(QPalette::Inactive, QPalette::HighlightedText));
}

// Keeps the empty brushes while the area lacks the focus, also after a new palette is given to it.
// A popup (the area's context menu, a menu of the menu bar) leaves the focus with the area: Qt
// tells it a focus-out then and draws its selection inactive, so the selection is shown until
// the focus comes back or really leaves.
class SelectionHider : public QObject
{
public:
    explicit SelectionHider(QWidget *area) : QObject(area)
    {
        setObjectName(kSelectionHider);
        area->installEventFilter(this);
        apply(area);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            mPopupUp = false;
            break;
        case QEvent::FocusOut:
            mPopupUp = static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason;
            break;
        case QEvent::PaletteChange:
            break;
        default:
            return false;
        }
        apply(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void apply(QWidget *area) const
    {
        if (mPopupUp)
            showInactiveSelection(area);
        else
            setInactiveSelectionBrushes(area, QBrush(), QBrush());
    }

    bool mPopupUp = false;
};

QObject *selectionHider(const QWidget *area)
{
    return area->findChild<QObject *>(kSelectionHider, Qt::FindDirectChildrenOnly);
}

} // namespace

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

int ShownLineCount(const QPlainTextEdit *area)
{
    // The height of a line as the area lays them out (its leading included), not as the font
    // size would suggest it.
    qreal lineHeight = QFontMetricsF(area->document()->defaultFont()).lineSpacing();
    const QTextBlock block = area->document()->findBlock(area->textCursor().selectionStart());
    if (const QTextLayout *layout = block.isValid() ? block.layout() : nullptr;
        layout && layout->lineCount() > 0)
        lineHeight = layout->lineAt(0).height();
    if (lineHeight <= 0)
        return 1;
    return std::max(1, int(area->viewport()->height() / lineHeight));
}

void ScrollSelectionIntoView(QPlainTextEdit *area)
{
    const int line = lineNumAtCharPos(area, area->textCursor().selectionStart());
    const int visible = ShownLineCount(area);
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

void CopySelectionAsPlainText(const QPlainTextEdit *area, QStringView text)
{
    // A text that is not the document's, unit for unit, cannot stand for it.
    if (text.size() != area->document()->characterCount() - 1) {
        CopySelectionAsPlainText(area);
        return;
    }
    const QTextCursor cursor = area->textCursor();
    if (!cursor.hasSelection())
        return;
    QGuiApplication::clipboard()->setText(
        ClipboardText(text.mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart())));
}

QString ClipboardText(QStringView text)
{
    // A plain pass over the units, which the compiler can run several at a time.
    QString plain(text.size(), Qt::Uninitialized);
    const char16_t *from = text.utf16();
    char16_t *to = reinterpret_cast<char16_t *>(plain.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        to[i] = IsDocumentBreak(QChar(from[i])) ? u'\n' : from[i];
    return plain;
}

void SetHideSelection(QWidget *area, bool hide)
{
    QObject *hider = selectionHider(area);
    if (hide == (hider != nullptr))
        return;
    if (hide) {
        new SelectionHider(area);
        return;
    }
    delete hider;
    showInactiveSelection(area);
}

bool HideSelection(const QWidget *area)
{
    return selectionHider(area) != nullptr;
}

} // namespace M_TextFieldUtils
