#pragma once

#include "editors/ColourRun.h"
#include "editors/EF_Searchable.h"

#include <QBasicTimer>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>

class QTextLayout;
class QTextLine;

// A read-only searchable field that draws an owner's text itself (SetOwnerText and
// AppendOwnerText) instead of putting it into a document: an index of the text's lines over the
// shared string, and layouts of only the lines on screen (and the caret's), so a text of
// megabytes costs its index, not a second copy and a document.
//
// It behaves as the ordinary read-only field (a QPlainTextEdit showing the same text): every line
// wraps at the field's width, keys, clicks, drags and the wheel move the caret, the selection and
// the view alike, a CR LF pair is one line break and U+2028 breaks a line within its line. A line
// longer than LongLines::kViewLaidOutWhole is wrapped in pieces, each laid out alone, so its
// visual lines break at the pieces' edges where the ordinary field may break them elsewhere.
// Any other text (SetText) makes it an ordinary field again.
//
// A field told to lay out lines longer than a length (the source field) is editable and keeps
// its text in its document, but while a line of it is that long, its lines, caret, view and
// drawing are laid out here in the same way: what a key or a click costs follows the screen.
class EF_OwnerTextView : public EF_Searchable
{
    Q_OBJECT
public:
    explicit EF_OwnerTextView(QWidget *parent = nullptr);
    ~EF_OwnerTextView() override;

    using ColourRun = ::ColourRun;
    // Where the colours of the characters (code points) from..to come from, asked for the
    // lines being laid out.
    using ColourSource = std::function<ColourRuns(qint64 from, qint64 to)>;
    void SetColourSource(ColourSource source);
    // The colours changed: the visible lines are drawn again.
    void ColoursChanged();

    // True while it draws an owner's text (no document behind it).
    bool IsDrawing() const { return OwnerTextDrawn(); }
    // Lines (paragraphs) of the drawn text, and the layouts it keeps (only around the screen).
    int LineCount() const;
    int KeptLayoutCount() const;
    // Characters (UTF-16) those layouts hold: a long line is laid out only around the view.
    qsizetype LaidOutLength() const;
    // The line (paragraph) of a UTF-16 position of the drawn text.
    int LineOf(qsizetype position16) const;
    // The UTF-16 position where the topmost visual line on screen starts.
    qsizetype FirstVisiblePosition16() const;

    // Lays out, draws, hits and moves through the field's own text here, as a drawn text, while
    // a line of it is longer than `length` (0: never): Qt's document keeps the text and takes its
    // edits, but would lay such a line out whole at each of them. Keys that edit go to the
    // document at the caret kept here.
    void SetLaysOutLinesLongerThan(qsizetype length);
    qsizetype LaysOutLinesLongerThan() const;
    // True while it lays out its own text so.
    bool LaysOutOwnText() const;

    int ScrollPosition() const override;
    void SetScrollPosition(int line) override;
    void ScrollSelectionIntoView() override;
    bool _EditCopy_Action() override;
    bool _EditSelectAll_Action() override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

protected:
    bool DrawsOwnerText() const override;
    void OwnerTextAppended(qsizetype from, qsizetype n) override;
    void OwnerTextDropped() override;
    Selection16 SelectionU16() const override;
    void SetSelectionU16(qsizetype anchor, qsizetype position) override;
    void DefaultKeyAction(QKeyEvent *e) override;
    bool FocusReachesTextControl(bool gotFocus) override;
    void DocumentCursorNeeded() override;
    bool ReplaceSelectionItself(const QString &text) override;
    bool CutSelectionItself(bool toClipboard) override;
    void EnableMenuItems() override;

    bool event(QEvent *e) override;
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
    void timerEvent(QTimerEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    struct State;
    struct Piece;
    // A visual line: paragraph, piece of it and line of the piece's layout.
    struct LineRef {
        int para = 0;
        int piece = 0;
        int line = 0;
        bool operator==(const LineRef &) const = default;
    };

    // Paragraphs and their pieces.
    qsizetype pParaStart(int para) const;
    qsizetype pParaEnd(int para) const;
    int pParaOf(qsizetype position) const;
    int pPieceCount(int para) const;
    qsizetype pPieceStart(int para, int piece) const;
    int pPieceOf(int para, qsizetype position) const;
    Piece &pPiece(int para, int piece);
    Qt::LayoutDirection pDirection(int para);

    // Visual lines.
    LineRef pLineAt(qsizetype position);
    bool pNext(LineRef &ref);
    bool pPrevious(LineRef &ref);
    bool pIsFirst(const LineRef &ref) const { return ref == LineRef{}; }
    bool pIsLast(const LineRef &ref);
    QTextLine pTextLine(const LineRef &ref);
    qreal pHeight(const LineRef &ref);
    qsizetype pLineStartOf(const LineRef &ref);
    qsizetype pLineEndOf(const LineRef &ref); // where the line's text ends
    qreal pXOf(qsizetype position);
    qsizetype pCursorAt(const LineRef &ref, qreal x);
    // The viewport y of the top line's top, as the plain-text editor places it.
    qreal pTopMargin();
    qsizetype pHit(const QPointF &point);
    qint64 pLineNumber(const LineRef &ref) const;
    QRectF pCaretRect(qsizetype position);
    void pCaretMoved();

    // Moves as the document's cursor moves.
    qsizetype pOutOfPair(qsizetype position, bool forward) const; // out from between a CR and its LF
    qsizetype pCharacterStep(qsizetype position, bool forward);
    qsizetype pWordStep(qsizetype position, bool forward);
    qsizetype pAcrossPieceEdge(int para, qsizetype at, bool forward);
    qsizetype pWordStart(qsizetype position);
    qsizetype pWordEnd(qsizetype position);
    bool pVertical(qsizetype &position, bool down);
    void pPageUpDown(bool down, bool extend, bool moveCaret);

    // Scrolling.
    void pSetTop(LineRef top);
    LineRef pMaxTop();
    void pEnsureVisible(qsizetype position);
    void pUpdateScrollBars();
    void pScheduleScrollBars();
    void pRelayout();
    void pRelayoutFrom(qsizetype topStart);
    void pDropLayouts();
    void pPruneLayouts();
    void pKeepingPlace(const std::function<void()> &baseEvent);
    QString pSelectedPlainText() const;
    void pSetPrimarySelection();
    void pSetSelection(qsizetype anchor, qsizetype position);
    void pMoveTo(qsizetype position, bool extend, bool keepX = false);
    void pExtendTo(qsizetype at, qreal x);

    // The field's own text laid out here.
    bool pOwnLayout() const;
    void pOnDocumentChange(int from, int removed, int added);
    void pEnterOwnLayout();
    void pLeaveOwnLayout();
    void pSyncOwnText();
    void pSetDocumentCursor(qsizetype anchor, qsizetype position);
    void pNoteDocumentCursor();
    QFont pPieceFont(qsizetype from) const;
    void pAsQtScrolls(const std::function<void()> &f);
    void pFocusTextControl(bool focused);
    void pOwnEditKey(QKeyEvent *e);
    void pOwnEdit(qsizetype from, qsizetype to, const QString &text, bool block);
    void pAfterOwnEdit(bool showCaret = true);
    bool pOwnMouseRelease(QMouseEvent *e);
    bool pOwnDragMove(QDragMoveEvent *e);

    std::unique_ptr<State> m;
};
