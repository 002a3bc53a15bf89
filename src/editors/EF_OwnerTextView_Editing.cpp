#include "editors/EF_OwnerTextView.h"
#include "editors/EF_OwnerTextView_State.h"
#include "editors/LongLineLayout.h"
#include "editors/LongLines.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <utility>

namespace
{

// Every break is at most a CR or at least U+2029 (a single test for most characters).
bool breaksAt(char16_t u)
{
    return (u <= u'\r' || u >= 0x2029) && EF_Special_Styled::IsLineBreak(QChar(u));
}

// Where each paragraph starts: the index made for the text before the changes since, mended
// where they changed it (the cost of the edit, not of the text), or, where they are not known,
// made again over all of it.
void indexParagraphs(std::vector<qsizetype> &starts, OwnerTextViewParts::TextChanges &changes,
                     QStringView text)
{
    const char16_t *units = text.utf16();
    if (changes.Known() && changes.Length() == text.size() && !starts.empty()) {
        if (changes.Any()) {
            // A paragraph starts after each break: those of the changed units go, those after move.
            const auto first = std::upper_bound(starts.begin(), starts.end(), changes.From());
            const auto last = std::upper_bound(first, starts.end(), changes.OldEnd());
            for (auto it = last; it != starts.end(); ++it)
                *it += changes.NewEnd() - changes.OldEnd();
            std::vector<qsizetype> found;
            for (qsizetype i = changes.From(); i < changes.NewEnd(); ++i) {
                if (breaksAt(units[i]))
                    found.push_back(i + 1);
            }
            starts.insert(starts.erase(first, last), found.begin(), found.end());
        }
    } else {
        starts.assign(1, 0);
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (breaksAt(units[i]))
                starts.push_back(i + 1);
        }
    }
    changes.Start(text.size());
}

// Whether the text control would type the key's text (its test of acceptable input).
bool typesItsText(const QKeyEvent *e)
{
    const QString text = e->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return c.isPrint() || c == QLatin1Char('\t') || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

} // namespace

// ---- The field's own text, laid out here --------------------------------------------------------
//
// Qt's document keeps the text and takes the edits (typed keys, paste, drops, undo), while the
// caret, the selection, the lines, the view and the drawing are this field's, as for a drawn
// text: Qt would lay a long line out whole, shaping all of it, at every change and at most moves.
// The document's layout gives such lines no lines of their own (LongLineLayout::LeaveToField); the
// document's cursor follows the caret kept here, so an edit lands where it is.

bool EF_OwnerTextView::DrawsOwnerText() const
{
    // A field that lays its own text out is an editable one: an owner's text goes into its document.
    return m->ownAbove == 0;
}

bool EF_OwnerTextView::pOwnLayout() const
{
    return IsDrawing() || m->own;
}

qsizetype EF_OwnerTextView::LaysOutLinesLongerThan() const
{
    return m->ownAbove;
}

bool EF_OwnerTextView::LaysOutOwnText() const
{
    return m->own;
}

void EF_OwnerTextView::SetLaysOutLinesLongerThan(qsizetype length)
{
    m->ownAbove = std::max<qsizetype>(0, length);
    if (auto *layout = qobject_cast<LongLineLayout *>(document()->documentLayout()))
        layout->LeaveToField(m->ownAbove);
    connect(document(), &QTextDocument::contentsChange, this, &EF_OwnerTextView::pOnDocumentChange,
            Qt::UniqueConnection);
    if (m->ownAbove == 0) {
        if (m->own)
            pLeaveOwnLayout();
        return;
    }
    if (IsDrawing() || m->own)
        return;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        if (block.length() - 1 > m->ownAbove) {
            block.layout()->clearLayout();
            pEnterOwnLayout();
            return;
        }
    }
}

// Runs as the document changes, before its layout hears of it: a line growing past the limit is
// laid out here from then on, never by Qt.
void EF_OwnerTextView::pOnDocumentChange(int from, int removed, int added)
{
    if (m->ownAbove == 0 || IsDrawing())
        return;
    if (m->own) {
        if (TextRevision() == m->ownRevision)
            return; // styling only
        if (TextRevision() != m->changedRevision) {
            m->changes.Take(from, removed, added, TextView().size());
            m->changedRevision = TextRevision();
        }
        // The caret follows the document's cursor after a change made elsewhere, wherever that
        // cursor is; an edit made here sets the caret itself.
        m->docAnchor = -1;
        // Where the top line starts, from the layouts made for the text before the change.
        if (m->ownTop < 0) {
            const auto laidOut = m->layouts.find({m->top.para, m->top.piece});
            if (laidOut != m->layouts.end() && laidOut->second.layout &&
                laidOut->second.layout->lineCount() > 0) {
                const QTextLayout *layout = laidOut->second.layout.get();
                m->ownTop = laidOut->second.from +
                            layout->lineAt(std::clamp(m->top.line, 0, layout->lineCount() - 1)).textStart();
            } else {
                m->ownTop = size_t(m->top.para) < m->starts.size() ? m->starts[size_t(m->top.para)] : 0;
            }
        }
        // A text replaced whole (undo, a new source) keeps its top line's place, as the base class
        // keeps its scroll position.
        const bool whole = from == 0 && added >= document()->characterCount() - 1;
        if (m->ownTop >= from + removed)
            m->ownTop += added - removed;
        else if (m->ownTop > from && !whole)
            m->ownTop = from;
        return;
    }
    if (TextRevision() == m->seenRevision)
        return; // styling only
    m->seenRevision = TextRevision();
    // The blocks at the ends of the change, and any line within what went in.
    const QTextDocument *doc = document();
    const QTextBlock first = doc->findBlock(from);
    QTextBlock last = doc->findBlock(from + added);
    if (!last.isValid())
        last = doc->lastBlock();
    bool longer = (first.isValid() && first.length() - 1 > m->ownAbove) ||
                  (last.isValid() && last.length() - 1 > m->ownAbove);
    if (!longer && added > m->ownAbove && first.isValid()) {
        const QStringView text = TextView();
        const char16_t *units = text.utf16();
        qsizetype lineStart = first.position();
        const qsizetype end = std::min<qsizetype>(text.size(), from + added);
        for (qsizetype i = lineStart; i < end && !longer; ++i) {
            if (breaksAt(units[i]))
                lineStart = i + 1;
            else
                longer = i + 1 - lineStart > m->ownAbove;
        }
    }
    if (longer)
        pEnterOwnLayout();
}

void EF_OwnerTextView::pEnterOwnLayout()
{
    m->own = true;
    m->ownRevision = 0; // counted when next needed: the text may still be going in
    m->changes.Forget();
    const QTextBlock top = firstVisibleBlock();
    m->ownTop = m->leftTop >= 0 ? m->leftTop : top.isValid() ? top.position() : 0;
    m->leftTop = -1;
    // Out of the document's change first.
    if (m->controlFocused)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m->own)
                    pFocusTextControl(false);
            },
            Qt::QueuedConnection);
    m->x = -1;
    m->pageYValid = false;
    m->barsDirty = true;
    // The caret starts from the document's cursor.
    m->docAnchor = -1;
    m->docBehind = false;
    viewport()->update();
}

void EF_OwnerTextView::pLeaveOwnLayout()
{
    const qsizetype top = std::max<qsizetype>(0, m->ownTop);
    // The ordinary field goes on from the caret; the line is short now.
    DocumentCursorNeeded();
    m->own = false;
    m->changes.Forget();
    m->starts.assign(1, 0);
    m->lines.Clear();
    m->lines.Push(1);
    m->pieceLines.clear();
    m->directions.clear();
    m->top = {};
    m->ownTop = -1;
    m->leftTop = top;
    pDropLayouts();
    // The base class lays the lines out as it shows them, from the same top line.
    QMetaObject::invokeMethod(
        this,
        [this, top] {
            if (m->own || IsDrawing() || m->leftTop != top)
                return;
            m->leftTop = -1;
            pFocusTextControl(hasFocus());
            QMetaObject::invokeMethod(this, "_q_adjustScrollbars", Qt::DirectConnection);
            const QTextBlock block = document()->findBlock(int(std::min<qsizetype>(top, TextView().size())));
            if (block.isValid()) {
                blockBoundingRect(block);
                const QTextLine line = block.layout()->lineForTextPosition(int(top - block.position()));
                verticalScrollBar()->setValue(block.firstLineNumber() +
                                              (line.isValid() ? line.lineNumber() : 0));
            }
            ensureCursorVisible();
        },
        Qt::QueuedConnection);
    viewport()->update();
}

// Brings the paragraphs, their lines and the caret up to the document's text and cursor.
void EF_OwnerTextView::pSyncOwnText()
{
    if (!m->own)
        return;
    const QTextCursor cursor = textCursor();
    const QStringView text = TextView();
    // Moved from outside (a cursor set on the document, an edit through it): the caret follows.
    const bool moved = cursor.anchor() != m->docAnchor || cursor.position() != m->docPosition;
    if (moved) {
        m->docAnchor = cursor.anchor();
        m->docPosition = cursor.position();
        m->docBehind = false;
    }
    if (m->ownRevision == TextRevision()) {
        if (moved) {
            m->anchor = std::clamp<qsizetype>(cursor.anchor(), 0, text.size());
            m->position = std::clamp<qsizetype>(cursor.position(), 0, text.size());
            m->x = -1;
            m->pageYValid = false;
            viewport()->update();
        }
        return;
    }
    m->ownRevision = TextRevision();
    // The changes taken are all there are only while the revision is the last one taken.
    if (m->changedRevision != TextRevision())
        m->changes.Forget();
    indexParagraphs(m->starts, m->changes, text);
    m->changedRevision = TextRevision();
    qsizetype longest = text.size() - m->starts.back();
    for (size_t k = 1; k < m->starts.size(); ++k)
        longest = std::max(longest, m->starts[k] - 1 - m->starts[k - 1]);
    if (longest <= m->ownAbove) {
        pLeaveOwnLayout();
        return;
    }
    m->directions.clear();
    // An edit made here (the caret set after it) left the document's cursor where it was.
    m->anchor = std::clamp<qsizetype>(moved ? cursor.anchor() : m->anchor, 0, text.size());
    m->position = std::clamp<qsizetype>(moved ? cursor.position() : m->position, 0, text.size());
    m->docBehind = m->anchor != m->docAnchor || m->position != m->docPosition;
    m->x = -1;
    m->pageYValid = false;
    m->top = {};
    const qsizetype top = std::clamp<qsizetype>(m->ownTop, 0, text.size());
    m->ownTop = -1;
    pRelayoutFrom(top);
    // The lines below the top still fill the screen, as the base class keeps them.
    pSetTop(m->top);
}

// The field's font, unshaped where the document's own text is (a long line of a script that needs
// no shaping goes in so): the glyphs stand where the ordinary field puts them.
QFont EF_OwnerTextView::pPieceFont(qsizetype from) const
{
    QFont f = font();
    if (!m->own) {
        // A line over kLongLine goes into the ordinary field in its long-line format (no shaping
        // where the script needs none), which wraps it elsewhere in a font that kerns by shaping.
        const int para = pParaOf(from);
        const qsizetype start = pParaStart(para);
        const qsizetype length = pParaEnd(para) - start;
        if (length <= kLongLine)
            return f;
        auto known = m->longFormats.find(para);
        if (known == m->longFormats.end())
            known = m->longFormats.emplace(para, LongLineFormat(TextView().mid(start, length))).first;
        return known->second.font().resolve(f);
    }
    const QTextBlock block = document()->findBlock(int(from));
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() + fragment.length() <= from)
            continue;
        if (fragment.charFormat().fontStyleStrategy() & QFont::PreferNoShaping)
            f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
        break;
    }
    return f;
}

void EF_OwnerTextView::pSetDocumentCursor(qsizetype anchor, qsizetype position)
{
    const QTextCursor now = textCursor();
    if (now.anchor() == anchor && now.position() == position)
        return;
    // Set in an edit block: its x on the line is not worked out.
    QTextCursor c(document());
    c.beginEditBlock();
    c.setPosition(int(anchor));
    c.setPosition(int(position), QTextCursor::KeepAnchor);
    c.endEditBlock();
    pAsQtScrolls([&] { setTextCursor(c); });
}

// The document's cursor as it is now, taken as where it was left.
void EF_OwnerTextView::pNoteDocumentCursor()
{
    const QTextCursor cursor = textCursor();
    m->docAnchor = cursor.anchor();
    m->docPosition = cursor.position();
    m->docBehind = m->own && (m->anchor != m->docAnchor || m->position != m->docPosition);
}

// The text control reads its cursor next (an edit it makes, a paste, Cut): it goes to the caret.
// Qt analyses the caret's whole line there, once for each revision of the text.
void EF_OwnerTextView::DocumentCursorNeeded()
{
    if (!m->own)
        return;
    pSyncOwnText();
    if (!m->own || !m->docBehind)
        return;
    pSetDocumentCursor(m->anchor, m->position);
    pNoteDocumentCursor();
}

// Runs f, in which the base class scrolls by its own document: the view stays where it is here.
void EF_OwnerTextView::pAsQtScrolls(const std::function<void()> &f)
{
    ++m->qtScrolling;
    const auto done = qScopeGuard([this] {
        --m->qtScrolling;
        m->barsDirty = true;
        pScheduleScrollBars();
    });
    f();
}

// A key that edits goes to the document at the caret, or over the selection, made here with a
// cursor of the field's own inside an edit block: Qt would find what a deletion takes from the
// character attributes of the whole line, and its cursor would work out its x on the line (both a
// pass over all of it). Only the caret's own place changes, so an undo run goes on as in the
// ordinary field. What this does not know (overwriting, other keys, a selection the putter takes)
// goes to the text control; a modifier, lock or function key alone goes nowhere, as the text
// control ignores it.
void EF_OwnerTextView::pOwnEditKey(QKeyEvent *e)
{
    using K = QKeySequence;
    const qsizetype at = m->position;
    const bool selected = m->anchor != m->position;
    qsizetype from = std::min(m->anchor, m->position);
    qsizetype to = std::max(m->anchor, m->position);
    QString text;
    bool block = false;
    bool ours = !overwriteMode() && !(selected && PutsWhole(to - from));
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (!ours) {
    } else if (e->key() == Qt::Key_Backspace && !(mods & ~Qt::ShiftModifier)) {
        // One code unit, as the control's Backspace takes (a combining mark alone), a surrogate
        // pair whole; a selection whole.
        if (!selected) {
            const QStringView view = TextView();
            from = at -
                   (at >= 2 && view.at(at - 1).isLowSurrogate() && view.at(at - 2).isHighSurrogate() ? 2 : 1);
            if (at == 0) {
                e->accept();
                return;
            }
        }
    } else if (e->matches(K::Delete)) {
        if (!selected)
            to = pCharacterStep(at, true);
    } else if (e->matches(K::DeleteEndOfWord)) {
        if (!selected)
            to = pWordStep(at, true);
    } else if (e->matches(K::DeleteStartOfWord)) {
        if (!selected)
            from = pWordStep(at, false);
    } else if (e->matches(K::InsertParagraphSeparator)) {
        block = true;
    } else if (typesItsText(e)) {
        text = e->text();
    } else {
        ours = false;
    }
    if (!ours) {
        const int k = e->key();
        const bool inert = (k >= Qt::Key_Shift && k <= Qt::Key_ScrollLock) ||
                           (k >= Qt::Key_F1 && k <= Qt::Key_F35) || k == Qt::Key_Super_L ||
                           k == Qt::Key_Super_R || k == Qt::Key_Hyper_L || k == Qt::Key_Hyper_R ||
                           k == Qt::Key_AltGr || k == Qt::Key_Escape || k == Qt::Key_Menu;
        if (inert && !typesItsText(e)) {
            // The text control would work out its cursor's place on the line, and then ignore it.
            e->ignore();
            return;
        }
        DocumentCursorNeeded();
        pAsQtScrolls([&] { EF_Searchable::DefaultKeyAction(e); });
    } else {
        e->accept();
        if (from == to && text.isEmpty() && !block)
            return;
        pOwnEdit(from, to, text, block);
    }
    pAfterOwnEdit();
}

// Replaces from..to by the text (or a paragraph break) with a cursor of the field's own, in the
// formats at the caret, as the document's cursor there would give them; the caret goes after it.
// The document's cursor stays where the edit leaves it.
void EF_OwnerTextView::pOwnEdit(qsizetype from, qsizetype to, const QString &text, bool block)
{
    // The document's cursor, left behind, moves with the text: the caret stays what is selected.
    ++m->ownEditing;
    const auto edited = qScopeGuard([this] { --m->ownEditing; });
    QTextCursor edit(document());
    edit.beginEditBlock();
    edit.setPosition(int(m->position));
    const QTextCharFormat format = edit.charFormat();
    const QTextBlockFormat blockFormat = edit.blockFormat();
    edit.setPosition(int(from));
    edit.setPosition(int(to), QTextCursor::KeepAnchor);
    if (from != to)
        edit.removeSelectedText();
    if (block)
        edit.insertBlock(blockFormat, format);
    else if (!text.isEmpty())
        edit.insertText(text, format);
    edit.endEditBlock();
    m->anchor = m->position = edit.position();
    pNoteDocumentCursor();
}

// The lines brought up to an edit, and the caret into view (not after a menu's Cut or Delete,
// which leave the view where it is, as the text control's do).
void EF_OwnerTextView::pAfterOwnEdit(bool showCaret)
{
    pSyncOwnText();
    if (!m->own)
        return;
    if (showCaret)
        pEnsureVisible(m->position);
    m->barsDirty = true;
    pUpdateScrollBars();
    viewport()->update();
    pCaretMoved();
}

// A text put over the selection (a paste, Ctrl+Tab, an insertion) while the lines are laid out
// here: setting the document's cursor there first, and after the edit, would make Qt analyse the
// line twice. Not where the text control edits at its cursor anyway (a drop).
bool EF_OwnerTextView::ReplaceSelectionItself(const QString &text)
{
    pSyncOwnText();
    if (!m->own || m->docFollowing > 0)
        return false;
    pOwnEdit(std::min(m->anchor, m->position), std::max(m->anchor, m->position), text, false);
    pAfterOwnEdit();
    return true;
}

// Cut and Delete of a selection as Delete over it: the text control's would bring its cursor to
// the selection first. The clipboard gets what the text control's Cut gives it.
bool EF_OwnerTextView::CutSelectionItself(bool toClipboard)
{
    pSyncOwnText();
    if (!m->own || m->docFollowing > 0)
        return false;
    if (toClipboard)
        QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection());
    InChange([&] {
        pOwnEdit(std::min(m->anchor, m->position), std::max(m->anchor, m->position), QString(), false);
    });
    pAfterOwnEdit(false);
    return true;
}

// The middle button pastes the primary selection where it is released, as in the ordinary field.
bool EF_OwnerTextView::pOwnMouseRelease(QMouseEvent *e)
{
    if (!m->own || e->button() != Qt::MiddleButton)
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (ReadOnly() || !clipboard->supportsSelection())
        return true;
    // The paste is made at the caret as a text put over the selection (ReplaceSelectionItself).
    const QMimeData *data = clipboard->mimeData(QClipboard::Selection);
    InChange([&] {
        pMoveTo(pHit(e->position()), false);
        if (data)
            pAsQtScrolls([&] { insertFromMimeData(data); });
    });
    pSyncOwnText();
    if (m->own) {
        pEnsureVisible(m->position);
        pUpdateScrollBars();
    }
    return true;
}

void EF_OwnerTextView::dragEnterEvent(QDragEnterEvent *e)
{
    if (!pOwnDragMove(e))
        EF_Searchable::dragEnterEvent(e);
}

void EF_OwnerTextView::dragMoveEvent(QDragMoveEvent *e)
{
    if (!pOwnDragMove(e))
        EF_Searchable::dragMoveEvent(e);
}

// A drag over a field laying out its own text: any text is taken where it is editable.
bool EF_OwnerTextView::pOwnDragMove(QDragMoveEvent *e)
{
    pSyncOwnText();
    if (!m->own)
        return false;
    if (ReadOnly() || !canInsertFromMimeData(e->mimeData()))
        e->ignore();
    else
        e->acceptProposedAction();
    return true;
}

// As the field drops: the text at the point, and a text moved within the field taken from where
// it was; the paste follows the edit block, once the field's text holds the removal.
void EF_OwnerTextView::dropEvent(QDropEvent *e)
{
    pSyncOwnText();
    if (!m->own) {
        EF_Searchable::dropEvent(e);
        return;
    }
    if (ReadOnly() || !canInsertFromMimeData(e->mimeData())) {
        e->ignore();
        return;
    }
    const qsizetype at = pHit(e->position());
    const bool within = e->source() == this || e->source() == viewport();
    DocumentCursorNeeded();
    ++m->docFollowing;
    const auto followed = qScopeGuard([this] { --m->docFollowing; });
    pAsQtScrolls([&] {
        InChange([&] {
            SaveUndoRecord(true);
            QTextCursor insertion(document());
            insertion.setPosition(int(at));
            insertion.beginEditBlock();
            if (e->dropAction() == Qt::MoveAction && within)
                textCursor().removeSelectedText();
            setTextCursor(insertion);
            insertion.endEditBlock();
            Paste(e->mimeData()->text());
        });
    });
    e->acceptProposedAction();
    pSyncOwnText();
    if (m->own) {
        pEnsureVisible(m->position);
        pUpdateScrollBars();
    }
}

// ---- The view and the focus while the lines are laid out here -------------------------------

// While the lines are laid out here, the top line is told by where it starts: its line number
// follows line counts guessed anew at each change, so an undo that brings the text back would
// land elsewhere by the number alone.
int EF_OwnerTextView::ScrollPosition() const
{
    auto *self = const_cast<EF_OwnerTextView *>(this);
    self->pSyncOwnText();
    if (!m->own)
        return EF_Searchable::ScrollPosition();
    return int(-1 - std::min<qsizetype>(self->pLineStartOf(m->top), INT_MAX - 1));
}

void EF_OwnerTextView::SetScrollPosition(int line)
{
    pSyncOwnText();
    if (line >= 0) {
        EF_Searchable::SetScrollPosition(line);
        return;
    }
    const qsizetype start = std::min<qsizetype>(-1 - qsizetype(line), TextView().size());
    if (m->own) {
        pSetTop(pLineAt(start));
        return;
    }
    // Laid out by Qt again: the line holding that place.
    const QTextBlock block = document()->findBlock(int(start));
    if (!block.isValid())
        return;
    blockBoundingRect(block);
    const QTextLine textLine = block.layout()->lineForTextPosition(int(start - block.position()));
    EF_Searchable::SetScrollPosition(block.firstLineNumber() +
                                     (textLine.isValid() ? textLine.lineNumber() : 0));
}

bool EF_OwnerTextView::FocusReachesTextControl(bool gotFocus)
{
    if (!gotFocus)
        return std::exchange(m->controlFocused, false);
    m->controlFocused = !m->own;
    return m->controlFocused;
}

// The text control told of the focus as the field has it, once it shows the lines again, and
// not told while they are laid out here.
void EF_OwnerTextView::pFocusTextControl(bool focused)
{
    if (m->controlFocused == focused)
        return;
    m->controlFocused = focused;
    QFocusEvent event(focused ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason);
    if (focused)
        QPlainTextEdit::focusInEvent(&event);
    else
        QPlainTextEdit::focusOutEvent(&event);
}
