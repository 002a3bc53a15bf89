#include "editors/EF_Special_Styled.h"

#include "core/M_Keyboard.h"
#include "core/M_TextFieldUtils.h"
#include "core/M_TextUtils.h"
#include "editors/EditorDialogs.h"
#include "editors/EditorViewKeeper.h"
#include "editors/LongLineLayout.h"
#include "editors/M_StatisticsLine.h"
#include "editors/OwnerTextState.h"
#include "editors/PlainTextMimeData.h"
#include "editors/UndoHistory.h"
#include "menus/MainMenuBar.h"
#include "platform/Appearance.h"
#include "platform/MenuDispatch.h"
#include "platform/PositionMap.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragLeaveEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>
#include <utility>

namespace
{

// Revisions are unique across editors, so a snapshot never matches another editor's text by
// number alone.
quint64 gRevisionCounter = 0;

quint64 nextRevision()
{
    return ++gRevisionCounter;
}

const char *const kEditorCloneProperty = "pattwickEditorClone";

// Above this many characters a text is cleared whole rather than removed through a cursor.
constexpr int kClearWholeLength = 1 << 16;

// The edit keys that belong to the named menu commands, not to the text control.
struct EditKey {
    QKeySequence::StandardKey key;
    const char *item;
};
const EditKey kEditKeys[] = {
    {QKeySequence::Undo, "EditUndoer"}, {QKeySequence::Redo, "EditRedoer"},
    {QKeySequence::Cut, "EditCut"},     {QKeySequence::Copy, "EditCopy"},
    {QKeySequence::Paste, "EditPaste"}, {QKeySequence::SelectAll, "EditSelectAll"},
    {QKeySequence::Find, "EditFind"},   {QKeySequence::FindNext, "EditFindAgain"},
};

QString editKeyItem(const QKeyEvent *e)
{
    for (const EditKey &k : kEditKeys) {
        if (e->matches(k.key))
            return QString::fromLatin1(k.item);
    }
    const QKeyCombination combo = e->keyCombination();
    if (combo == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V))
        return QStringLiteral("EditPasteSpecial");
    if (combo == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))
        return QStringLiteral("EditRedoer");
    if (combo == QKeyCombination(Qt::ControlModifier, Qt::Key_G))
        return QStringLiteral("EditFindAgain");
    return QString();
}

} // namespace

static_assert(EF_Special_Styled::kMaxUndoRecords == UndoHistory::kMaxRecords);

struct EF_Special_Styled::Private final : UndoHistory::Subject {
    explicit Private(EF_Special_Styled &editor) : q(editor) {}

    quint64 UndoTextRevision() const override { return mRevision; }
    QString UndoText() const override { return q.Text(); }
    UndoHistory::Record UndoSnapshot() const override { return std::make_shared<Obj_Undo_Rec>(q); }

    EF_Special_Styled &q;
    mutable QMutex zStyleClearingCS;
    // The undo and redo stacks, the selection's snapshot and the typing run.
    UndoHistory mHistory{*this};
    // The text as the program reads it: its own (UTF-16, CR line ends, kept in step with the
    // document) or its owner's.
    OwnerTextState mText;
    quint64 mRevision = 0;
    mutable PositionMap mPositions;
    mutable quint64 mPositionsRevision = 0;
    // False once a change other than an append leaves mPositions describing no prefix of the
    // text; while true, appends extend the map rather than scan the text again.
    mutable bool mPositionsPrefix = true;
    // The whole text an undo's splice makes (its record's, shared rather than copied again).
    const QString *mSplicedTo = nullptr;
    int mStylingDepth = 0;
    int mChangeDepth = 0;
    bool mTextChangePending = false;
    bool mSelChangePending = false;
    bool mFlushScheduled = false;
    int mLastAnchorU16 = 0;
    int mLastPositionU16 = 0;
    bool mOpened = false;
    Qt::KeyboardModifiers mKeyModifiers;
    bool mInKeyEvent = false;
    TextPutter mPutter;
    qsizetype mPutterMinLength = 0;
    int mMouseMoveDepth = 0;
    int mDragsStarted = 0; // the text control's drags, each begun by a move
    // While Qt's drop runs, the dropped text waits here for the paste that follows it.
    std::optional<QString> mDropped;
    bool mInDrop = false;
};

EF_Special_Styled::EF_Special_Styled(QWidget *parent)
    : QPlainTextEdit(parent), d(std::make_unique<Private>(*this))
{
    // A layout that wraps a long line at a cost in proportion to it.
    auto *doc = new QTextDocument(this);
    auto *layout = new LongLineLayout(doc);
    // As the plain-text editor gives its layout: the viewport's width, when wrapping at it.
    layout->SetWrapWidth([this] { return lineWrapMode() == WidgetWidth ? qreal(viewport()->width()) : 0; });
    doc->setDocumentLayout(layout);
    setDocument(doc);
    setUndoRedoEnabled(false);
    d->mRevision = nextRevision();
    connect(document(), &QTextDocument::contentsChange, this, &EF_Special_Styled::pOnContentsChange);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &EF_Special_Styled::pOnSelectionSignal);
    connect(this, &QPlainTextEdit::selectionChanged, this, &EF_Special_Styled::pOnSelectionSignal);
    pRegisterMenuHandlers();
    MenuDispatch::AddEnabler(this, [this] { Event_EnableMenuItems(); });
}

EF_Special_Styled::~EF_Special_Styled()
{
    // The base class takes its document down after d is gone: its changes reach no slot here.
    // (Only these: a broader disconnect would also end MenuDispatch's watch of this editor.)
    disconnect(document(), &QTextDocument::contentsChange, this, &EF_Special_Styled::pOnContentsChange);
    disconnect(this, &QPlainTextEdit::cursorPositionChanged, this, &EF_Special_Styled::pOnSelectionSignal);
    disconnect(this, &QPlainTextEdit::selectionChanged, this, &EF_Special_Styled::pOnSelectionSignal);
    MenuDispatch::RemoveMenuHandlers(this);
}

void EF_Special_Styled::pRegisterMenuHandlers()
{
    MenuDispatch::AddMenuHandlers(
        this, {{"ConvertLineEndingsToMac", &EF_Special_Styled::_ConvertLineEndingsToMac_Action},
               {"ConvertLineEndingsToUnix", &EF_Special_Styled::_ConvertLineEndingsToUnix_Action},
               {"ConvertLineEndingsToWindows", &EF_Special_Styled::_ConvertLineEndingsToWindows_Action},
               {"EditCopy", &EF_Special_Styled::_EditCopy_Action},
               {"EditPaste", &EF_Special_Styled::_EditPaste_Action},
               {"EditPasteSpecial", &EF_Special_Styled::_EditPasteSpecial_Action},
               {"EditRedoer", &EF_Special_Styled::_EditRedoer_Action},
               {"EditSelectAll", &EF_Special_Styled::_EditSelectAll_Action},
               {"EditToggleInvisibles", &EF_Special_Styled::_EditToggleInvisibles_Action},
               {"EditUndoer", &EF_Special_Styled::_EditUndoer_Action}});
    // Cut and Delete are the text control's own, after the step saved before them.
    MenuDispatch::AddMenuHandler(this, QStringLiteral("EditCut"), [this] { return CutLargeSelection(true); });
    MenuDispatch::AddMenuHandler(this, QStringLiteral("EditClear"),
                                 [this] { return CutLargeSelection(false); });
}

// ---- Text, selection and the document ---------------------------------------------------------

QString EF_Special_Styled::Text() const
{
    return d->mText.Text();
}

QTextCharFormat EF_Special_Styled::LongLineFormat(QStringView text)
{
    // Marks and joiners are placed by shaping: laid out without it, they would stand apart from
    // the letters they belong to.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (c < 0x300 && c != 0xad) // below the first marks, a soft hyphen is the one format character
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing || category == QChar::Other_Format)
            return QTextCharFormat();
    }
    QTextCharFormat format;
    format.setFontStyleStrategy(QFont::PreferNoShaping);
    return format;
}

bool EF_Special_Styled::IsLineBreak(QChar ch)
{
    return OwnerTextState::IsLineBreak(ch);
}

QStringView EF_Special_Styled::pTextView() const
{
    return d->mText.View();
}

void EF_Special_Styled::SetOwnerText(const QString &text)
{
    // The document makes one break of a CR LF pair: its positions would no longer be the text's.
    // A field with a document looks for a pair in each piece as it goes in (AppendOwnerText);
    // a field that draws the text itself keeps the pair's two positions.
    SetText(QString());
    d->mText.StartOwner(text, DrawsOwnerText());
}

void EF_Special_Styled::ContinueOwnerText(const QString &text, qsizetype in)
{
    Q_ASSERT(!DrawsOwnerText() && in <= document()->characterCount() - 1);
    d->mText.StartOwner(text, false, in);
}

void EF_Special_Styled::AppendOwnerText(qsizetype n)
{
    AppendOwnerText(n, QTextCharFormat());
}

void EF_Special_Styled::AppendOwnerText(qsizetype n, const QTextCharFormat &format)
{
    Q_ASSERT(d->mText.IsOwners() && n >= 0 && n <= d->mText.Remaining());
    n = std::min(n, d->mText.Remaining());
    if (!d->mText.IsOwners() || n <= 0)
        return;
    if (d->mText.IsDrawn()) {
        const qsizetype from = d->mText.AppendDrawn(n);
        pTextChanged(true);
        OwnerTextAppended(from, n);
        return;
    }
    // Put at the end by its position in an edit block: a move would look for the line (the
    // script analysis of the whole last block) and read the block's direction from its text.
    QTextCursor end(document());
    end.beginEditBlock();
    end.setPosition(document()->characterCount() - 1);
    end.endEditBlock();
    const QStringView piece = d->mText.BeginAppend(n);
    const auto done = qScopeGuard([this] { d->mText.EndAppend(); });
    // A CR LF pair inserted at once is one break in the document: from there on the field keeps
    // a text of its own, read back from the document. (Split between two pieces, the pair is two
    // breaks there, as it is read.)
    if (piece.contains(QLatin1String("\r\n"))) {
        const QString text = piece.toString();
        d->mText.EndAppend();
        pKeepOwnText();
        end.beginEditBlock();
        end.insertText(text, format);
        end.endEditBlock();
        return;
    }
    // In an edit block, so the cursor does not work out its x afterwards (on a long line, the
    // character attributes of the whole block once more).
    end.beginEditBlock();
    end.insertText(piece.toString(), format);
    end.endEditBlock();
}

void EF_Special_Styled::EndHeldBackChange()
{
    InChange([this] {
        if (!DisableTextChange())
            d->mTextChangePending = true;
    });
    SaveUndoRecord(false);
}

bool EF_Special_Styled::KeepsOwnText() const
{
    return !d->mText.IsOwners();
}

bool EF_Special_Styled::OwnerTextDrawn() const
{
    return d->mText.IsDrawn();
}

void EF_Special_Styled::OwnerTextAppended(qsizetype, qsizetype) {}

void EF_Special_Styled::OwnerTextDropped() {}

// Leaves drawing the owner's text: the field is empty and keeps a text of its own from now on.
void EF_Special_Styled::pDropDrawnText()
{
    if (!d->mText.IsDrawn())
        return;
    const bool hadText = d->mText.DropOwner();
    OwnerTextDropped();
    if (hadText)
        pTextChanged();
}

void EF_Special_Styled::pKeepOwnText()
{
    if (!d->mText.IsOwners())
        return;
    Q_ASSERT(!d->mText.IsDrawn());
    d->mText.KeepAsOwn();
}

quint64 EF_Special_Styled::TextRevision() const
{
    return d->mRevision;
}

qsizetype EF_Special_Styled::SpareReady() const
{
    return d->mText.SpareReady();
}

int EF_Special_Styled::UndoCount() const
{
    return d->mHistory.UndoCount();
}

int EF_Special_Styled::RedoCount() const
{
    return d->mHistory.RedoCount();
}

void EF_Special_Styled::pEnterChange()
{
    ++d->mChangeDepth;
}

void EF_Special_Styled::pLeaveChange()
{
    --d->mChangeDepth;
}

void EF_Special_Styled::pEndChange()
{
    if (d->mChangeDepth == 0)
        pFlushChanges();
}

int EF_Special_Styled::TextLength() const
{
    return Positions().Length();
}

const PositionMap &EF_Special_Styled::Positions() const
{
    if (d->mPositionsRevision != d->mRevision) {
        const QStringView text = pTextView();
        if (d->mPositionsPrefix && d->mPositions.Utf16Length() <= text.size())
            d->mPositions.Extend(text);
        else
            d->mPositions = PositionMap(QString::fromRawData(text.data(), text.size()));
        d->mPositionsRevision = d->mRevision;
        d->mPositionsPrefix = true;
    }
    return d->mPositions;
}

QString EF_Special_Styled::pDocumentText(int from, int to) const
{
    if (to <= from)
        return QString();
    QTextCursor c(document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    QString text = c.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    return text;
}

// Keeps the field's own text in step with the document and tells real text changes from styling,
// which Qt reports the same way (a range removed and added again).
void EF_Special_Styled::pOnContentsChange(int position, int removed, int added)
{
    if (d->mStylingDepth > 0 && removed == added)
        return;
    const int docLength = qMax(0, document()->characterCount() - 1);
    // Text put into the document of a field that draws its owner's text ends the drawing.
    if (d->mText.IsDrawn()) {
        if (docLength == 0)
            return;
        pDropDrawnText();
    }
    if (d->mText.IsOwners()) {
        // The owner's text going in at the end is known: nothing to read back.
        if (d->mText.TakeDocumentGrowth(docLength)) {
            pTextChanged(true);
            return;
        }
        // Emptied: nothing to keep. Any other change: from now on the field keeps its own text.
        if (docLength == 0) {
            if (d->mText.DropOwner())
                pTextChanged();
            return;
        }
        pKeepOwnText();
    }
    const int oldLength = int(d->mText.Own().size());
    bool changed = true;
    bool appended = false;
    bool mapped = false; // the position map edited in step
    if (position < 0 || position > oldLength) {
        const QString full = pDocumentText(0, docLength);
        changed = full != d->mText.Own();
        d->mText.Own() = full;
    } else {
        // Qt may count the document's final paragraph end in; cut both ranges to the texts.
        const int cutRemoved = qBound(0, removed, oldLength - position);
        const QString inserted = pDocumentText(position, qMin(position + added, docLength));
        if (oldLength - cutRemoved + inserted.size() != docLength) {
            const QString full = pDocumentText(0, docLength);
            changed = full != d->mText.Own();
            d->mText.Own() = full;
        } else if (cutRemoved == inserted.size() &&
                   QStringView(d->mText.Own()).mid(position, cutRemoved) == QStringView(inserted)) {
            changed = false;
        } else if (d->mSplicedTo && d->mSplicedTo->size() == docLength &&
                   QStringView(*d->mSplicedTo).mid(position, inserted.size()) == QStringView(inserted)) {
            // What the splice was made from: that text is shared, not this one copied.
            mapped = d->mPositionsRevision == d->mRevision && d->mPositionsPrefix &&
                     d->mPositions.Utf16Length() == oldLength;
            d->mText.Own() = *d->mSplicedTo;
            if (mapped)
                d->mPositions.Replace(position, cutRemoved, int(inserted.size()), pTextView());
        } else {
            appended = position == oldLength && cutRemoved == 0;
            d->mText.Replace(position, cutRemoved, inserted);
            // A map in step is edited where the text changed, not made again over all of it.
            if (!appended && d->mPositionsRevision == d->mRevision && d->mPositionsPrefix &&
                d->mPositions.Utf16Length() == oldLength) {
                d->mPositions.Replace(position, cutRemoved, int(inserted.size()), pTextView());
                mapped = true;
            }
        }
    }
    if (!changed)
        return;
    pTextChanged(appended);
    if (mapped) {
        d->mPositionsRevision = d->mRevision;
        d->mPositionsPrefix = true;
    }
}

void EF_Special_Styled::pTextChanged(bool appended)
{
    d->mRevision = nextRevision();
    // Text appended extends a map in step at once (a piece's worth of work); any other change
    // leaves it to be made again when asked, except for an empty text.
    if (!appended) {
        d->mPositionsPrefix = pTextView().isEmpty();
        if (d->mPositionsPrefix)
            d->mPositions = PositionMap();
    } else if (d->mPositionsPrefix) {
        Positions();
    }
    if (DisableTextChange())
        return;
    d->mTextChangePending = true;
    // Outside the editor's own changes (another cursor, Qt's cut) the document is still inside
    // its edit here: the handlers, which may change the text, run once it has finished.
    if (d->mChangeDepth == 0)
        pScheduleFlush();
}

void EF_Special_Styled::pScheduleFlush()
{
    if (d->mFlushScheduled)
        return;
    d->mFlushScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            d->mFlushScheduled = false;
            if (d->mChangeDepth == 0)
                pFlushChanges();
        },
        Qt::QueuedConnection);
}

bool EF_Special_Styled::pNoteSelection()
{
    const Selection16 s = SelectionU16();
    const int start = int(std::min(s.anchor, s.position));
    const int end = int(std::max(s.anchor, s.position));
    if (start == d->mLastAnchorU16 && end == d->mLastPositionU16)
        return false;
    d->mLastAnchorU16 = start;
    d->mLastPositionU16 = end;
    if (DisableSelChange())
        return false;
    d->mSelChangePending = true;
    return true;
}

void EF_Special_Styled::pOnSelectionSignal()
{
    // A text change waiting for its turn keeps its place before the selection change.
    if (pNoteSelection() && d->mChangeDepth == 0 && !d->mFlushScheduled)
        pFlushChanges();
}

void EF_Special_Styled::pFlushChanges()
{
    if (d->mTextChangePending) {
        d->mTextChangePending = false;
        Event_TextChange();
    }
    pNoteSelection();
    if (d->mSelChangePending) {
        d->mSelChangePending = false;
        Event_SelChange();
    }
}

void EF_Special_Styled::pSetTextSilently(const QString &text)
{
    qsizetype lineStart = 0;
    bool longLine = false;
    for (qsizetype i = 0; i <= text.size() && !longLine; ++i) {
        if (i == text.size() || IsLineBreak(text.at(i))) {
            longLine = i - lineStart > kLongLine;
            lineStart = i + 1;
        }
    }
    // A large text goes out at once: a cursor takes it out block by block.
    if (document()->characterCount() > kClearWholeLength)
        clear();
    QTextCursor c(document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.insertText(text, longLine ? LongLineFormat(text) : QTextCharFormat());
    c.endEditBlock();
}

void EF_Special_Styled::SetText(const QString &text)
{
    InChange([&] {
        pDropDrawnText();
        // Replacing it would drop the styles, and no TextChange would bring them back.
        if (!d->mText.IsOwners() && text == d->mText.Own())
            return;
        pSetTextSilently(text);
        QTextCursor c = textCursor();
        if (c.position() > c.document()->characterCount() - 1)
            c.movePosition(QTextCursor::End);
        setTextCursor(c);
    });
}

EF_Special_Styled::Selection16 EF_Special_Styled::SelectionU16() const
{
    const QTextCursor c = textCursor();
    return {c.anchor(), c.position()};
}

void EF_Special_Styled::SetSelectionU16(qsizetype anchor, qsizetype position)
{
    QTextCursor c = textCursor();
    c.setPosition(int(anchor));
    c.setPosition(int(position), QTextCursor::KeepAnchor);
    // Setting the cursor scrolls the least amount to it; a selection the program sets leaves the
    // view where it is, and the caller scrolls it to the middle where it wants it seen.
    const EditorViewKeeper keep(this, EditorViewKeeper::Scroll);
    setTextCursor(c);
}

void EF_Special_Styled::NoteSelectionMoved()
{
    pOnSelectionSignal();
}

int EF_Special_Styled::SelStart() const
{
    const Selection16 s = SelectionU16();
    return Positions().ToCodePoint(int(std::min(s.anchor, s.position)));
}

int EF_Special_Styled::SelLength() const
{
    const Selection16 s = SelectionU16();
    const PositionMap &map = Positions();
    return map.ToCodePoint(int(std::max(s.anchor, s.position))) -
           map.ToCodePoint(int(std::min(s.anchor, s.position)));
}

void EF_Special_Styled::Select(int start, int length)
{
    InChange([&] {
        const PositionMap &map = Positions();
        const int from = qBound(0, start, map.Length());
        const int to = qBound(from, from + qMax(0, length), map.Length());
        SetSelectionU16(map.ToUtf16(from), map.ToUtf16(to));
    });
}

void EF_Special_Styled::SetSelStart(int start)
{
    Select(start, 0);
}

void EF_Special_Styled::SetSelLength(int length)
{
    Select(SelStart(), length);
}

QString EF_Special_Styled::SelText() const
{
    const Selection16 s = SelectionU16();
    const qsizetype start = std::min(s.anchor, s.position);
    const QStringView selected = pTextView().mid(start, std::max(s.anchor, s.position) - start);
    return d->mText.IsOwners() ? d->mText.Read(start, start + selected.size()) : selected.toString();
}

void EF_Special_Styled::SetSelText(const QString &text)
{
    InChange([&] {
        // A change puts a drawn text into the document first.
        if (d->mText.IsDrawn()) {
            const Selection16 s = SelectionU16();
            const QString whole = Text();
            pDropDrawnText();
            pSetTextSilently(whole);
            SetSelectionU16(s.anchor, s.position);
        }
        if (ReplaceSelectionItself(text))
            return;
        DocumentCursorNeeded();
        QTextCursor c = textCursor();
        c.insertText(text);
        setTextCursor(c);
    });
}

int EF_Special_Styled::ScrollPosition() const
{
    return verticalScrollBar()->value();
}

void EF_Special_Styled::SetScrollPosition(int line)
{
    verticalScrollBar()->setValue(line);
}

int EF_Special_Styled::ScrollPositionX() const
{
    return horizontalScrollBar()->value();
}

void EF_Special_Styled::SetScrollPositionX(int x)
{
    horizontalScrollBar()->setValue(x);
}

void EF_Special_Styled::ScrollSelectionIntoView()
{
    M_TextFieldUtils::ScrollSelectionIntoView(this);
}

QString EF_Special_Styled::ReplaceLineEndings(const QString &text, const QString &lineEnding)
{
    // Line feeds stay line feeds: such a text (what a cut leaves on the clipboard) is kept as it is.
    if (lineEnding == QLatin1String("\n") && !text.contains(QLatin1Char('\r')))
        return text;
    return M_TextUtils::ReplaceLineEndings(text, lineEnding);
}

// ---- Switches -----------------------------------------------------------------------------------

namespace
{
void count(int &counter, bool on)
{
    counter = on ? counter + 1 : qMax(0, counter - 1);
}
} // namespace

void EF_Special_Styled::SetDisableSelChange(bool on)
{
    count(zDisableSelChangeCounter, on);
}

void EF_Special_Styled::SetDisableTextChange(bool on)
{
    count(zDisableTextChangeCounter, on);
}

void EF_Special_Styled::SetPerformingUndoOrRedo(bool on)
{
    count(zPerformingUndoCounter, on);
}

bool EF_Special_Styled::IsClearingStyles() const
{
    QMutexLocker lock(&d->zStyleClearingCS);
    return zIsClearingStyles;
}

void EF_Special_Styled::SetIsClearingStyles(bool on)
{
    QMutexLocker lock(&d->zStyleClearingCS);
    zIsClearingStyles = on;
}

QColor EF_Special_Styled::OrdinaryTextColor()
{
    return Appearance::isDarkMode() ? QColor(255, 254, 254) : QColor(0, 0, 0);
}

Qt::KeyboardModifiers EF_Special_Styled::KeyModifiers() const
{
    return d->mInKeyEvent ? d->mKeyModifiers : QGuiApplication::keyboardModifiers();
}

// ---- Undo and redo --------------------------------------------------------------------------------

void EF_Special_Styled::SaveUndoRecord(bool force)
{
    if (ReadOnly()) {
        d->mHistory.SkipNextSelectionSave();
        return;
    }
    if (PerformingUndoOrRedo())
        return;
    d->mHistory.Save(force);
}

void EF_Special_Styled::RestoreUndoRecord()
{
    const UndoHistory::UndoStep step = d->mHistory.TakeUndo();
    if (!step.target)
        return;
    pRestore(step.target, [this, step] { d->mHistory.FinishUndo(step); });
}

void EF_Special_Styled::RestoreRedoRecord()
{
    const UndoHistory::Record record = d->mHistory.TakeRedo();
    if (!record)
        return;
    SaveUndoRecord(false);
    pRestore(record, [] {});
}

// Puts the record back, at once or through the putter; after runs once it is back.
void EF_Special_Styled::pRestore(const std::shared_ptr<Obj_Undo_Rec> &record, std::function<void()> after)
{
    SetPerformingUndoOrRedo(true);
    if (!pPutsLarge(record->Text.size())) {
        {
            const auto done = qScopeGuard([this] { SetPerformingUndoOrRedo(false); });
            record->Restore(*this);
            d->mHistory.Restored(record);
            pFlushChanges();
        }
        after();
        return;
    }
    // A step that changed a little of a large text (typing, a deletion) changes only that back.
    bool spliced = false;
    {
        auto done = qScopeGuard([this] { SetPerformingUndoOrRedo(false); });
        InChange([&] {
            spliced = pRestoreByDifference(record->Text);
            if (spliced)
                record->RestoreView(*this, true);
        });
        if (spliced)
            d->mHistory.Restored(record);
        else
            done.dismiss();
    }
    if (spliced) {
        after();
        return;
    }
    // Undoing stays under way until all of the text is in: its change keeps the redo history and
    // saves no step.
    try {
        d->mPutter(SplicedText(record->Text), [this, record, after = std::move(after)](bool complete) {
            {
                const auto done = qScopeGuard([this] { SetPerformingUndoOrRedo(false); });
                record->RestoreView(*this, complete);
                d->mHistory.Restored(record);
                pRaiseReplaced();
            }
            after();
        });
    } catch (...) {
        SetPerformingUndoOrRedo(false);
        throw;
    }
}

// Puts text in by replacing only the stretch where it differs from the field's, where that
// stretch is small and holds no line break on either side: the rest keeps its layout and styles,
// as after the edit being undone. False where it would not be that small change.
bool EF_Special_Styled::pRestoreByDifference(const QString &text)
{
    if (d->mText.IsDrawn())
        return false;
    const QStringView now = pTextView();
    if (now.size() != document()->characterCount() - 1)
        return false;
    // Compared a block at a time first: a pass over tens of megabytes.
    constexpr qsizetype kBlock = 4096;
    const auto same = [](const QChar *a, const QChar *b, qsizetype n) {
        return std::memcmp(a, b, size_t(n) * sizeof(QChar)) == 0;
    };
    const qsizetype common = std::min(now.size(), text.size());
    const QChar *a = now.data();
    const QChar *b = text.constData();
    qsizetype head = 0;
    while (head + kBlock <= common && same(a + head, b + head, kBlock))
        head += kBlock;
    while (head < common && a[head] == b[head])
        ++head;
    const QChar *aEnd = a + now.size();
    const QChar *bEnd = b + text.size();
    qsizetype tail = 0;
    while (tail + kBlock <= common - head && same(aEnd - tail - kBlock, bEnd - tail - kBlock, kBlock))
        tail += kBlock;
    while (tail < common - head && aEnd[-1 - tail] == bEnd[-1 - tail])
        ++tail;
    // Never between the halves of a surrogate pair.
    if (head > 0 && now[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && now[now.size() - tail].isLowSurrogate())
        --tail;
    const QStringView removed = now.mid(head, now.size() - tail - head);
    const QStringView inserted = QStringView(text).mid(head, text.size() - tail - head);
    if (removed.isEmpty() && inserted.isEmpty())
        return false;
    if (pPutsLarge(removed.size()) || pPutsLarge(inserted.size()))
        return false;
    const auto breaks = [](QStringView part) {
        return std::any_of(part.begin(), part.end(), [](QChar c) {
            return IsLineBreak(c) || c == QChar::LineSeparator || c == QLatin1Char('\n');
        });
    };
    if (breaks(removed) || breaks(inserted))
        return false;
    QTextCursor c(document());
    c.beginEditBlock();
    c.setPosition(int(head));
    // The inserted characters take the format there, as typed ones do.
    const QTextCharFormat format = c.charFormat();
    c.setPosition(int(head + removed.size()), QTextCursor::KeepAnchor);
    c.insertText(inserted.toString(), format);
    d->mSplicedTo = &text;
    const auto done = qScopeGuard([this] { d->mSplicedTo = nullptr; });
    c.endEditBlock();
    return true;
}

void EF_Special_Styled::SetTextPutter(qsizetype minLength, TextPutter putter)
{
    d->mPutterMinLength = minLength;
    d->mPutter = std::move(putter);
}

bool EF_Special_Styled::pPutsLarge(qsizetype length) const
{
    return d->mPutter && length >= d->mPutterMinLength;
}

bool EF_Special_Styled::CutLargeSelection(bool toClipboard)
{
    const Selection16 s = SelectionU16();
    const qsizetype from = std::min(s.anchor, s.position);
    const qsizetype to = std::max(s.anchor, s.position);
    // As Paste does: the text before the cut is a step of its own, with its selection (after an
    // Undo it is no record of the history yet).
    if (!ReadOnly() && from != to)
        SaveUndoRecord(true);
    if (ReadOnly() || !pPutsLarge(to - from)) {
        if (!ReadOnly() && from != to && CutSelectionItself(toClipboard))
            return true;
        // The text control's own Cut or Delete follows.
        DocumentCursorNeeded();
        return false;
    }
    if (toClipboard)
        QGuiApplication::clipboard()->setText(
            PlainTextMimeData::ClipboardText(pTextView().mid(from, to - from)));
    pPutReplacingSelection(QString());
    return true;
}

// Replaces the selection by inserted through the putter (the rest of the text goes in anew, in the
// plain look); the caret ends after the inserted text, and the change is raised as at once.
void EF_Special_Styled::pPutReplacingSelection(const QString &inserted)
{
    const Selection16 s = SelectionU16();
    // The caret after the inserted text, found in the text once it is in (counting a large text's
    // characters costs a pass over it).
    const qsizetype caret16 = std::min(s.anchor, s.position) + inserted.size();
    // A selection dropped onto itself reads as it did: nothing to put in again.
    if (pSelectionReadsAs(inserted)) {
        InChange([&] {
            Select(Positions().ToCodePoint(int(caret16)), 0);
            ScrollSelectionIntoView();
            pRaiseReplaced();
        });
        return;
    }
    // Written as the putter reads it, not made whole here.
    // Its breaks written as the field reads them, so that the field can read the new text as it is.
    SplicedText next(Text(), std::min(s.anchor, s.position), std::max(s.anchor, s.position), inserted,
                     !inserted.contains(QLatin1Char('\r')));
    d->mPutter(std::move(next), [this, caret16](bool) {
        Select(Positions().ToCodePoint(int(caret16)), 0);
        ScrollSelectionIntoView();
        pRaiseReplaced();
    });
}

// Whether the selection is text, a line break read as any line break.
bool EF_Special_Styled::pSelectionReadsAs(QStringView text) const
{
    const Selection16 s = SelectionU16();
    const qsizetype from = std::min(s.anchor, s.position);
    const QStringView selected = pTextView().mid(from, std::max(s.anchor, s.position) - from);
    if (selected.size() != text.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (selected[i] != text[i] && !(IsLineBreak(selected[i]) && IsLineBreak(text[i])))
            return false;
    }
    return true;
}

// TextChange and then SelChange, as a text replaced at once raises them.
void EF_Special_Styled::pRaiseReplaced()
{
    InChange([this] {
        if (!DisableTextChange())
            d->mTextChangePending = true;
        if (!DisableSelChange())
            d->mSelChangePending = true;
    });
}

bool EF_Special_Styled::pTypeOverLargeSelection(QKeyEvent *e)
{
    const Selection16 s = SelectionU16();
    if (ReadOnly() || !pPutsLarge(std::abs(s.position - s.anchor)))
        return false;
    // Deleting a word deletes the selection where there is one.
    if (e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfWord)) {
        pPutReplacingSelection(QString());
        return true;
    }
    if (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    QString typed;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        typed = QStringLiteral("\n");
    else if (e->key() != Qt::Key_Backspace && e->key() != Qt::Key_Delete)
        typed = e->text();
    if (typed.isEmpty() && e->key() != Qt::Key_Backspace && e->key() != Qt::Key_Delete)
        return false;
    if (std::any_of(typed.begin(), typed.end(),
                    [](QChar ch) { return !ch.isPrint() && ch != QLatin1Char('\n'); }))
        return false;
    pPutReplacingSelection(typed);
    return true;
}

void EF_Special_Styled::ResetRedoHistory()
{
    d->mHistory.ResetRedo();
}

void EF_Special_Styled::ResetUndoHistory()
{
    d->mHistory.Reset();
}

bool EF_Special_Styled::EnableUndoMenu() const
{
    return !ReadOnly() && d->mHistory.CanUndo();
}

bool EF_Special_Styled::EnableRedoMenu() const
{
    return !ReadOnly() && d->mHistory.CanRedo();
}

// ---- Event layer --------------------------------------------------------------------------------

namespace
{
// The editor whose state the Edit items carry (between its GotFocus and LostFocus). The items are
// shared by every window: what it has set there is not what a field opening meanwhile (in a new
// window) finds in its own menu bar.
QPointer<EF_Special_Styled> gCaptionHolder;
} // namespace

void EF_Special_Styled::Event_Open()
{
    if (d->mOpened)
        return;
    d->mOpened = true;
    if (gCaptionHolder && gCaptionHolder != this) {
        zDefaultUndoMenuText = gCaptionHolder->zDefaultUndoMenuText;
        zDefaultRedoMenuText = gCaptionHolder->zDefaultRedoMenuText;
    } else {
        if (QAction *undo = MenuItem(QStringLiteral("EditUndoer")))
            zDefaultUndoMenuText = undo->text();
        if (QAction *redo = MenuItem(QStringLiteral("EditRedoer")))
            zDefaultRedoMenuText = redo->text();
    }
    if (!ReadOnly())
        SaveUndoRecord(false);
    Open();
}

void EF_Special_Styled::Event_GotFocus()
{
    zHasFocus = true;
    gCaptionHolder = this;
    d->mText.SetEditLikely(true);
    GotFocus();
}

void EF_Special_Styled::Event_LostFocus()
{
    if (QAction *undo = MenuItem(QStringLiteral("EditUndoer")))
        undo->setText(zDefaultUndoMenuText);
    if (QAction *redo = MenuItem(QStringLiteral("EditRedoer")))
        redo->setText(zDefaultRedoMenuText);
    zHasFocus = false;
    if (gCaptionHolder == this)
        gCaptionHolder = nullptr;
    // A long text's spare for the next edit costs a second text's memory.
    d->mText.SetEditLikely(false);
    LostFocus();
}

void EF_Special_Styled::WithFocusBack(bool had, const std::function<void()> &f)
{
    if (!had || zHasFocus) {
        f();
        return;
    }
    zHasFocus = true;
    // Unless it has come back meanwhile, the focus-in still to come raises GotFocus as usual.
    const auto restore = qScopeGuard([this] { zHasFocus = QApplication::focusWidget() == this; });
    f();
}

int EF_Special_Styled::CodeOf(const QString &key)
{
    return M_Keyboard::CharCode(key);
}

bool EF_Special_Styled::Event_KeyDown(const QString &key)
{
    const bool command = KeyModifiers() & Qt::ControlModifier;
    const bool forced = ForceSaveUndoRecord(key, d->mHistory.LastKey());
    const UndoHistory::KeyStep step =
        d->mHistory.KeyDown(key, SelStart(), SelLength(), command, forced, EnableUndoMenu());
    if (step.save)
        SaveUndoRecord(step.forceSave);
    return KeyDown(key);
}

void EF_Special_Styled::Event_SelChange()
{
    if (DisableSelChange())
        return;
    if (!PerformingUndoOrRedo())
        d->mHistory.NoteSelectionChange();
    if (!d->mHistory.SkipsSelectionSave())
        SaveUndoRecord(false);
    d->mHistory.EndSelectionChange(SelStart());
    SelChange();
}

void EF_Special_Styled::Event_TextChange()
{
    if (DisableTextChange())
        return;
    TextChange();
    if (!PerformingUndoOrRedo())
        ResetRedoHistory();
}

QAction *EF_Special_Styled::MenuItem(const QString &name)
{
    try {
        return MainMenuBar::Instance().Lookup(name);
    } catch (const std::exception &) {
        return nullptr;
    }
}

QAction *EF_Special_Styled::AppendMenuCloneIf(QMenu *menu, const QString &itemName, bool condition)
{
    if (!condition || !menu)
        return nullptr;
    QAction *item = MenuItem(itemName);
    if (!item)
        return nullptr;
    QAction *clone = MainMenuBar::CloneForContextMenu(item, menu, this);
    if (!clone)
        return nullptr;
    clone->setProperty(kEditorCloneProperty, true);
    menu->addAction(clone);
    return clone;
}

bool EF_Special_Styled::Event_ConstructContextualMenu(QMenu *base, int x, int y)
{
    base->clear();
    if (!ReadOnly()) {
        if (QAction *undo = AppendMenuCloneIf(base, QStringLiteral("EditUndoer"), EnableUndoMenu()))
            undo->setText(QStringLiteral("&Undo Typing"));
        if (QAction *redo = AppendMenuCloneIf(base, QStringLiteral("EditRedoer"), EnableRedoMenu()))
            redo->setText(QStringLiteral("&Redo Typing"));
        if (!base->actions().isEmpty())
            base->addSeparator();
        const bool hasSelection = SelLength() != 0;
        AppendMenuCloneIf(base, QStringLiteral("EditCut"), hasSelection);
        AppendMenuCloneIf(base, QStringLiteral("EditCopy"), hasSelection);
        const bool clipboardText = !QGuiApplication::clipboard()->text().isEmpty();
        AppendMenuCloneIf(base, QStringLiteral("EditPaste"), clipboardText);
        AppendMenuCloneIf(base, QStringLiteral("EditPasteSpecial"), clipboardText);
        AppendMenuCloneIf(base, QStringLiteral("EditClear"), hasSelection);
    }
    const bool hasText = !pTextView().isEmpty();
    if (hasText && !base->actions().isEmpty() && !base->actions().constLast()->isSeparator())
        base->addSeparator();
    AppendMenuCloneIf(base, QStringLiteral("EditSelectAll"), hasText);
    ModifyContextualMenu(base, x, y);
    if (base->actions().isEmpty()) {
        QAction *none = base->addAction(QStringLiteral("No Actions"));
        none->setEnabled(false);
    }
    return true;
}

bool EF_Special_Styled::Event_ContextualMenuAction(QAction *item)
{
    return ContextualMenuAction(item);
}

void EF_Special_Styled::Event_EnableMenuItems()
{
    QAction *paste = MenuItem(QStringLiteral("EditPaste"));
    QAction *undo = MenuItem(QStringLiteral("EditUndoer"));
    QAction *redo = MenuItem(QStringLiteral("EditRedoer"));
    if (ReadOnly()) {
        for (QAction *item : {paste, undo, redo}) {
            if (item)
                item->setEnabled(false);
        }
    } else if (paste) {
        paste->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    }
    if (SelLength() == 0) {
        if (QAction *copy = MenuItem(QStringLiteral("EditCopy")))
            copy->setEnabled(false);
    }
    if (undo) {
        undo->setEnabled(EnableUndoMenu());
        undo->setText(undo->isEnabled() ? QStringLiteral("&Undo Typing") : zDefaultUndoMenuText);
    }
    if (redo) {
        redo->setEnabled(EnableRedoMenu());
        redo->setText(redo->isEnabled() ? QStringLiteral("&Redo Typing") : zDefaultRedoMenuText);
    }
    if (QAction *special = MenuItem(QStringLiteral("EditPasteSpecial")); special && paste)
        special->setEnabled(paste->isEnabled());
    EnableMenuItems();
}

// ---- Hooks: by default they reach the window through the signals -------------------------------

bool EF_Special_Styled::ContextualMenuAction(QAction *item)
{
    bool handled = false;
    emit contextualMenuAction(item, &handled);
    return handled;
}

void EF_Special_Styled::EnableMenuItems()
{
    emit enableMenuItems();
}

bool EF_Special_Styled::ForceSaveUndoRecord(const QString &, const QString &)
{
    return false;
}

void EF_Special_Styled::GotFocus()
{
    emit gotFocus();
}

bool EF_Special_Styled::KeyDown(const QString &key)
{
    bool consumed = false;
    emit keyDown(key, &consumed);
    return consumed;
}

void EF_Special_Styled::LostFocus()
{
    emit lostFocus();
}

void EF_Special_Styled::ModifyContextualMenu(QMenu *menu, int x, int y)
{
    emit modifyContextualMenu(menu, x, y);
}

void EF_Special_Styled::Open()
{
    emit opened();
}

void EF_Special_Styled::SelChange()
{
    emit selChange();
}

void EF_Special_Styled::TextChange()
{
    emit textChange();
}

// ---- Menu handlers ------------------------------------------------------------------------------

bool EF_Special_Styled::_ConvertLineEndingsToMac_Action()
{
    ConvertLineEndingsTo(QStringLiteral("\r"));
    return true;
}

bool EF_Special_Styled::_ConvertLineEndingsToUnix_Action()
{
    ConvertLineEndingsTo(QStringLiteral("\n"));
    return true;
}

bool EF_Special_Styled::_ConvertLineEndingsToWindows_Action()
{
    ConvertLineEndingsTo(QStringLiteral("\r\n"));
    return true;
}

bool EF_Special_Styled::_EditCopy_Action()
{
    // From the field's own text, which holds the document's characters at its positions.
    M_TextFieldUtils::CopySelectionAsPlainText(this, pTextView());
    return true;
}

// The command reaches the field past the text control's key handling, which would have made the
// selection the primary one; a selection the program sets stays out of it.
bool EF_Special_Styled::_EditSelectAll_Action()
{
    selectAll();
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && textCursor().hasSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
    return true;
}

bool EF_Special_Styled::_EditPaste_Action()
{
    SaveUndoRecord(true);
    Paste();
    return true;
}

bool EF_Special_Styled::_EditPasteSpecial_Action()
{
    QString text;
    if (EditorDialogs::ShowPasteSpecialDialog(text, window())) {
        SaveUndoRecord(false);
        SetSelText(text);
    }
    return true;
}

bool EF_Special_Styled::_EditRedoer_Action()
{
    RestoreRedoRecord();
    return true;
}

bool EF_Special_Styled::_EditToggleInvisibles_Action()
{
    ToggleInvisibles();
    return true;
}

bool EF_Special_Styled::_EditUndoer_Action()
{
    RestoreUndoRecord();
    return true;
}

// ---- Text operations ----------------------------------------------------------------------------

void EF_Special_Styled::AutomaticEverything(bool)
{
    // Qt's text control has no automatic spelling or substitution services to switch.
}

void EF_Special_Styled::BeginStyling()
{
    if (d->mStylingDepth++ == 0) {
        setUpdatesEnabled(false);
        QTextCursor(document()).beginEditBlock();
    }
}

void EF_Special_Styled::EndStyling()
{
    if (d->mStylingDepth <= 0)
        return;
    if (d->mStylingDepth == 1) {
        // The batch's contents change arrives here, while the styling mark still holds.
        QTextCursor(document()).endEditBlock();
        setUpdatesEnabled(true);
    }
    --d->mStylingDepth;
}

void EF_Special_Styled::ApplyCharFormat(int start, int length, const QTextCharFormat &format)
{
    const PositionMap &map = Positions();
    const int from = qBound(0, start, map.Length());
    const int to = qBound(from, from + qMax(0, length), map.Length());
    if (to == from || d->mText.IsDrawn())
        return;
    BeginStyling();
    QTextCursor c(document());
    c.setPosition(map.ToUtf16(from));
    c.setPosition(map.ToUtf16(to), QTextCursor::KeepAnchor);
    c.mergeCharFormat(format);
    EndStyling();
}

void EF_Special_Styled::ClearStyles()
{
    SetIsClearingStyles(true);
    SetDisableSelChange(true);
    SetDisableTextChange(true);
    const auto restore = qScopeGuard([this] {
        if (d->mStylingDepth > 0) {
            d->mStylingDepth = 1;
            EndStyling();
        }
        SetDisableTextChange(false);
        SetDisableSelChange(false);
        SetIsClearingStyles(false);
    });
    BeginStyling();
    QTextCharFormat plain;
    plain.setForeground(OrdinaryTextColor());
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    c.setCharFormat(plain);
    EndStyling();
}

std::unique_ptr<QTextDocument> EF_Special_Styled::CloneOfStyledText() const
{
    auto clone = std::make_unique<QTextDocument>();
    clone->setDefaultFont(font());
    QTextCharFormat look;
    look.setForeground(palette().text());
    QTextCursor c(clone.get());
    c.insertText(Text(), look);
    return clone;
}

void EF_Special_Styled::ConvertLineEndingsTo(const QString &lineEnding)
{
    if (pTextView().isEmpty())
        return;
    LoadTextWithLF(ReplaceLineEndings(Text(), lineEnding));
}

void EF_Special_Styled::LoadTextWithLF(const QString &text)
{
    // What was typed since the last step is kept as a step of its own: Undo gives it back.
    SaveUndoRecord(false);
    SetText(text);
}

void EF_Special_Styled::LoadTextAtStart(const QString &text)
{
    InChange([&] {
        LoadTextWithLF(text);
        Select(0, 0);
        SetScrollPositionX(0);
        ScrollSelectionIntoView();
    });
}

void EF_Special_Styled::Paste()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    Paste(data->text());
}

void EF_Special_Styled::Paste(const QString &text)
{
    if (text.isEmpty())
        return;
    const int start = SelStart();
    // Clipboard text arrives decoded, so there is no encoding to guess and no mark to drop.
    // A text without a CR is as it reads (a pass over megabytes otherwise).
    const QString inserted =
        text.contains(QLatin1Char('\r')) ? ReplaceLineEndings(text, QStringLiteral("\n")) : text;
    if (!ReadOnly() && pPutsLarge(inserted.size())) {
        pPutReplacingSelection(inserted);
        return;
    }
    InChange([&] {
        SetDisableTextChange(true);
        {
            const auto enable = qScopeGuard([this] { SetDisableTextChange(false); });
            {
                // As for a selection set: the scroll below decides where the caret is seen.
                const EditorViewKeeper keep(this, EditorViewKeeper::Scroll);
                SetSelText(inserted);
            }
            ClearStyles();
            Select(start + PositionMap::CodePointLength(inserted), 0);
            ScrollSelectionIntoView();
        }
        Event_TextChange();
    });
}

QString EF_Special_Styled::Statistics() const
{
    const QStringView text = pTextView();
    return M_StatisticsLine::For(QString::fromRawData(text.data(), text.size()), Positions(), SelStart(),
                                 SelLength());
}

void EF_Special_Styled::StyledTextColor(int start, int length, int textLength, const QColor &color)
{
    if (start < 0 || length <= 0 || textLength == 0)
        return;
    if (textLength < 0)
        textLength = TextLength();
    if (start >= textLength)
        return;
    if (start + length > textLength)
        length = textLength - start;
    QTextCharFormat format;
    format.setForeground(color);
    ApplyCharFormat(start, length, format);
}

// ---- Qt events ----------------------------------------------------------------------------------

bool EF_Special_Styled::pHandleStandardEditKey(QKeyEvent *e)
{
    const QString item = editKeyItem(e);
    if (item.isEmpty())
        return false;
    QAction *entry = MenuItem(item);
    if (!entry)
        return MenuDispatch::Dispatch(item);
    // The entry's own shortcut reaches us only while the entry is disabled; another key of the
    // same command (Shift+Insert, F3, ...) works as the entry would.
    if (entry->shortcut().matches(QKeySequence(e->keyCombination())) == QKeySequence::ExactMatch)
        return true;
    MenuDispatch::EnableMenuItems();
    if (entry->isEnabled())
        MenuDispatch::Dispatch(item);
    return true;
}

bool EF_Special_Styled::event(QEvent *e)
{
    if (e->type() == QEvent::Polish) {
        // The window polishes all its controls as it opens, hidden ones too: a field first shown
        // later must not take the captions another field has set meanwhile for its defaults.
        const bool handled = QPlainTextEdit::event(e);
        Event_Open();
        return handled;
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Leave the standard edit keys to the named menu commands.
        if (!editKeyItem(static_cast<QKeyEvent *>(e)).isEmpty() &&
            MenuItem(editKeyItem(static_cast<QKeyEvent *>(e)))) {
            e->ignore();
            return true;
        }
    }
    return QPlainTextEdit::event(e);
}

void EF_Special_Styled::keyPressEvent(QKeyEvent *e)
{
    const Qt::KeyboardModifiers outerModifiers = d->mKeyModifiers;
    const bool outerInKey = d->mInKeyEvent;
    d->mKeyModifiers = e->modifiers();
    d->mInKeyEvent = true;
    const auto leave = qScopeGuard([&] {
        d->mKeyModifiers = outerModifiers;
        d->mInKeyEvent = outerInKey;
    });
    InChange([&] {
        if (pHandleStandardEditKey(e)) {
            e->accept();
            return;
        }
        QString key = M_Keyboard::KeyText(e);
        if (key.isEmpty() && e->key() == Qt::Key_Help)
            key = QStringLiteral("\x05");
        if (!key.isEmpty() && Event_KeyDown(key)) {
            e->accept();
            return;
        }
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            (e->modifiers() & Qt::ShiftModifier)) {
            // A line break is a line break: no soft line separator. It goes where Return goes.
            QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text(),
                            e->isAutoRepeat(), ushort(e->count()));
            DefaultKeyAction(&plain);
            return;
        }
        DefaultKeyAction(e);
    });
}

void EF_Special_Styled::DefaultKeyAction(QKeyEvent *e)
{
    // The text control would take a large selection out block by block.
    if (pTypeOverLargeSelection(e))
        return;
    QPlainTextEdit::keyPressEvent(e);
}

void EF_Special_Styled::keyReleaseEvent(QKeyEvent *e)
{
    QPlainTextEdit::keyReleaseEvent(e);
}

void EF_Special_Styled::inputMethodEvent(QInputMethodEvent *e)
{
    InChange([&] { QPlainTextEdit::inputMethodEvent(e); });
}

bool EF_Special_Styled::FocusReachesTextControl(bool)
{
    return true;
}

void EF_Special_Styled::focusInEvent(QFocusEvent *e)
{
    if (FocusReachesTextControl(true))
        QPlainTextEdit::focusInEvent(e);
    else
        QAbstractScrollArea::focusInEvent(e);
    if (e->reason() != Qt::PopupFocusReason && !zHasFocus)
        Event_GotFocus();
}

void EF_Special_Styled::focusOutEvent(QFocusEvent *e)
{
    if (FocusReachesTextControl(false))
        QPlainTextEdit::focusOutEvent(e);
    else
        QAbstractScrollArea::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason || !zHasFocus)
        return;
    // A menu bar in keyboard mode (Alt, Escape out of a menu) holds the focus for the field the
    // user was in: the field loses it only once the bar hands it to another control.
    if (e->reason() == Qt::MenuBarFocusReason && qobject_cast<QMenuBar *>(QApplication::focusWidget())) {
        auto handOver = std::make_shared<QMetaObject::Connection>();
        *handOver =
            connect(qApp, &QApplication::focusChanged, this, [this, handOver](QWidget *, QWidget *now) {
                if (qobject_cast<QMenuBar *>(now) || qobject_cast<QMenu *>(now))
                    return;
                disconnect(*handOver);
                if (now != this && zHasFocus)
                    Event_LostFocus();
            });
        return;
    }
    Event_LostFocus();
}

void EF_Special_Styled::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu(this);
    if (!Event_ConstructContextualMenu(&menu, e->pos().x(), e->pos().y()))
        return;
    QAction *chosen = menu.exec(e->globalPos());
    if (chosen && !chosen->property(kEditorCloneProperty).toBool())
        Event_ContextualMenuAction(chosen);
}

void EF_Special_Styled::mouseMoveEvent(QMouseEvent *e)
{
    const int dragsBefore = d->mDragsStarted;
    {
        const QScopedValueRollback moving(d->mMouseMoveDepth, d->mMouseMoveDepth + 1);
        QPlainTextEdit::mouseMoveEvent(e);
    }
    if (d->mDragsStarted == dragsBefore)
        return;
    // The text control's drag ran to its end inside this move and took the button's release. A
    // move outside the field has then set the base's scroll timer going, whose replayed
    // left-button moves would start the drag again and again with the button up. The drag is
    // over for the field as one that left it.
    QDragLeaveEvent over;
    QPlainTextEdit::dragLeaveEvent(&over);
}

void EF_Special_Styled::mouseReleaseEvent(QMouseEvent *e)
{
    InChange([&] { QPlainTextEdit::mouseReleaseEvent(e); });
}

void EF_Special_Styled::dropEvent(QDropEvent *e)
{
    // Qt inserts a drop inside an edit block of the document, which holds back the change the
    // field's own text follows: pasted there, the text would be placed by the text before the
    // drop (the caret before the dropped text). The paste runs once the block is closed; one
    // undo step, saved before, takes back the drop with a move's removal.
    InChange([&] {
        if (!ReadOnly() && canInsertFromMimeData(e->mimeData()))
            SaveUndoRecord(true);
        {
            const QScopedValueRollback dropping(d->mInDrop, true);
            QPlainTextEdit::dropEvent(e);
        }
        if (const std::optional<QString> text = std::exchange(d->mDropped, std::nullopt))
            Paste(*text);
    });
}

bool EF_Special_Styled::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

QMimeData *EF_Special_Styled::createMimeDataFromSelection() const
{
    // Read during a move only as the text control's drag starts.
    if (d->mMouseMoveDepth > 0)
        ++d->mDragsStarted;
    // Qt's own copies the selection into a document fragment first, a pass in proportion to it at
    // every step of a selection by keys; the field hands out plain text only.
    const Selection16 s = SelectionU16();
    if (s.anchor == s.position)
        return new PlainTextMimeData(QString(), 0, 0);
    // The text shares the field's, whose positions are the document's (one unit for each break).
    return new PlainTextMimeData(Text(), std::min(s.anchor, s.position), std::max(s.anchor, s.position));
}

// Middle-click paste and dropped text go through the editor's own paste.
void EF_Special_Styled::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText() || ReadOnly())
        return;
    if (d->mInDrop) {
        d->mDropped = source->text();
        return;
    }
    SaveUndoRecord(true);
    Paste(source->text());
}
