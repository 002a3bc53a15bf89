#pragma once

#include "editors/EF_Searchable.h"

#include <QColor>
#include <QList>
#include <functional>
#include <memory>

// A read-only searchable field that draws an owner's text itself (SetOwnerText and
// AppendOwnerText) instead of putting it into a document: a line index over the shared text and
// one text layout per visible line, so a text of megabytes costs its index, not a second copy
// and a document. It keeps its own selection and caret (by code point) and scrolls by lines.
// Any other text (SetText, an owner's text with a CR LF pair) makes it an ordinary field again.
class EF_OwnerTextView : public EF_Searchable
{
    Q_OBJECT
public:
    explicit EF_OwnerTextView(QWidget *parent = nullptr);
    ~EF_OwnerTextView() override;

    // A stretch of characters (code points) drawn in a colour.
    struct ColourRun {
        qint64 start = 0;
        qint64 length = 0;
        QColor colour;
        bool underline = false;
    };
    // Where the colours of the characters from..to come from, asked for the lines being drawn.
    void SetColourSource(std::function<QList<ColourRun>(qint64 from, qint64 to)> source);
    // The colours changed: the visible lines are drawn again.
    void ColoursChanged();

    // True while it draws an owner's text (no document behind it).
    bool IsDrawing() const { return OwnerTextDrawn(); }
    // Lines of the drawn text, and the line layouts it keeps (only those on screen).
    int LineCount() const;
    int KeptLayoutCount() const;
    // Characters (UTF-16) those layouts hold: a long line is laid out only around the view.
    qsizetype LaidOutLength() const;
    // The caret's or a character's line in the drawn text.
    int LineOf(qsizetype position16) const;

    void ScrollSelectionIntoView() override;
    bool _EditCopy_Action() override;

protected:
    bool DrawsOwnerText() const override { return true; }
    void OwnerTextAppended(qsizetype from, qsizetype n) override;
    void OwnerTextDropped() override;
    Selection16 SelectionU16() const override;
    void SetSelectionU16(qsizetype anchor, qsizetype position) override;
    void DefaultKeyAction(QKeyEvent *e) override;
    void EnableMenuItems() override;

    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void inputMethodEvent(QInputMethodEvent *e) override;

private:
    struct Lines;
    struct Segment;
    qsizetype pLineStart(int line) const;
    qsizetype pLineEnd(int line) const;
    Segment &pLayout(int line);
    qreal pAverageWidth() const;
    // The x of a position on its line, and the position nearest to an x (from the line's origin).
    qreal pXOf(int line, qsizetype position);
    qsizetype pCursorAt(int line, qreal x);
    int pLineHeight() const;
    int pVisibleLines() const;
    QPointF pLineOrigin(int line) const;
    qsizetype pHit(const QPoint &point);
    qsizetype pStep(qsizetype position, int direction) const;
    void pMoveTo(qsizetype position, bool extend);
    void pUpdateScrollBars();
    void pKeepingPlace(const std::function<void()> &baseEvent);
    void pDropLayouts();

    std::unique_ptr<Lines> m;
};
