#pragma once

#include "core/SplicedText.h"
#include "editors/LongLines.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QString>
#include <functional>
#include <memory>

class Obj_Undo_Rec;
class PositionMap;
class QAction;
class QMenu;
class QTextCharFormat;
class QTextDocument;

// The base of every editor field: snapshot undo and redo, a context menu of Edit-menu clones,
// enabling of the Edit menu while it has the focus, paste, statistics and style clearing.
//
// Positions, lengths and the text are the program's: code points, 0-based, every line end read
// as a carriage return. This class is the one place where they meet Qt's UTF-16 positions.
// Styling never counts as a text change: it raises no TextChange and enters no undo step.
//
// Each Qt event is handled here first and then passed on through a protected virtual hook of
// the same meaning (GotFocus, TextChange, ...). The hooks' default implementations emit the
// signals below, so a window reacts to whatever a subclass leaves unhandled.
class EF_Special_Styled : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit EF_Special_Styled(QWidget *parent = nullptr);
    ~EF_Special_Styled() override;

    // --- Text, selection, scrolling (code points) -------------------------------------------
    QString Text() const;
    // The text it holds already leaves the field as it is: styles, selection, no TextChange.
    void SetText(const QString &text);
    // Number of characters of the text.
    int TextLength() const;
    int SelStart() const;
    // Puts the caret there, selecting nothing.
    void SetSelStart(int start);
    int SelLength() const;
    // Selects length characters from the selection start.
    void SetSelLength(int length);
    // Selects start..start+length at once (one selection change).
    void Select(int start, int length);
    QString SelText() const;
    // Replaces the selection; the caret ends after the inserted text.
    void SetSelText(const QString &text);
    // The first visible line, and the horizontal scroll offset. (A field laying out its own long
    // lines tells its top line by where it starts, as -1 - position: its line counts are guesses.)
    virtual int ScrollPosition() const;
    virtual void SetScrollPosition(int line);
    int ScrollPositionX() const;
    void SetScrollPositionX(int x);
    bool ReadOnly() const { return isReadOnly(); }
    // Changes whenever the text changes (never for styling); unique across editors.
    quint64 TextRevision() const;
    // Code point <-> UTF-16 positions of the current text, made once per revision.
    const PositionMap &Positions() const;

    // --- A text its owner keeps -------------------------------------------------------------
    // Empties the field, whose text is then read from text (shared, never copied) as far as it
    // has gone in with AppendOwnerText; the document is not read back. Any other change of the
    // text makes the field keep a text of its own again, and so does a CR LF pair going into the
    // document, which makes one line break of it (a field that draws the text keeps both).
    void SetOwnerText(const QString &text);
    // The same without emptying the field: the document holds the first `in` units of text
    // already, which read as the field's text does now.
    void ContinueOwnerText(const QString &text, qsizetype in);
    // Appends the next n UTF-16 units of the owner's text at the end (into the document, in the
    // format given or the plain look, or to what the field draws itself when DrawsOwnerText).
    void AppendOwnerText(qsizetype n);
    void AppendOwnerText(qsizetype n, const QTextCharFormat &format);
    // False while the text is the owner's.
    bool KeepsOwnText() const;
    // The text without a copy: as Text(), except that an owner's line breaks stay as it keeps
    // them (LF, CR or a paragraph separator, where Text() reads each as CR).
    QStringView TextView() const { return pTextView(); }
    // Whether the document makes a line break of ch (which Text() reads as CR).
    static bool IsLineBreak(QChar ch);
    // Ends a change of the text made with TextChange held back (a text put in piece by piece) as
    // a change made at once ends: TextChange, the redo history cleared, the new text a step of
    // the undo history.
    void EndHeldBackChange();
    // A line longer than this goes into the document in LongLineFormat: Qt lays a block out
    // whole, shaping all of it, whenever it changes; this format skips the shaping where the
    // script needs none, unless the text holds a character that only shaping places (a
    // combining mark, a joiner).
    static constexpr qsizetype kLongLine = LongLines::kRelaidWhole;
    static QTextCharFormat LongLineFormat(QStringView text);

    // --- Whole texts that commands put in ------------------------------------------------------
    // How Undo and Redo, and a Cut or Paste of a large text, put the field's new whole text in:
    // at once, unless the owner sets a putter, which is asked for Undo and Redo of a text of at
    // least minLength and for a Cut or Paste of that much (whatever length remains). The putter
    // puts the text in (a large one over several passes, refusing meanwhile whatever would act on
    // a part of it) with TextChange and SelChange held back, then calls done once; complete is
    // false when another text took its place before all of it was in. done raises the change. A
    // paste's text comes spliced, written only as far as it is read.
    using TextPutter = std::function<void(SplicedText text, std::function<void(bool complete)> done)>;
    void SetTextPutter(qsizetype minLength, TextPutter putter);
    // Edit > Cut (or Delete): saves the text with its selection as an undo step, then cuts a
    // selection of at least the putter's length: its text to the clipboard as plain text, the rest
    // put in through the putter. False leaves the cut to the text control. Keys typed over such a
    // selection go the same way.
    bool CutLargeSelection(bool toClipboard = true);

    // --- Switches ----------------------------------------------------------------------------
    // Nesting counters: true adds one, false removes one (never below 0), reading gives > 0.
    bool DisableSelChange() const { return zDisableSelChangeCounter > 0; }
    void SetDisableSelChange(bool on);
    bool DisableTextChange() const { return zDisableTextChangeCounter > 0; }
    void SetDisableTextChange(bool on);
    bool PerformingUndoOrRedo() const { return zPerformingUndoCounter > 0; }
    void SetPerformingUndoOrRedo(bool on);

    bool EnableRedoMenu() const;
    bool EnableUndoMenu() const;
    bool HasFocus() const { return zHasFocus; }
    // True while ClearStyles runs; safe to read from any thread.
    bool IsClearingStyles() const;
    void SetIsClearingStyles(bool on);
    bool IsShowingInvisibles() const { return mIsShowingInvisibles; }
    // The plain text colour of the current appearance.
    static QColor OrdinaryTextColor();

    // --- Events from outside -------------------------------------------------------------------
    // Runs once, when the field is first polished (its window polishes all its controls as it
    // opens, hidden ones too), or when called before.
    void Event_Open();
    // Sets the Edit items for this editor; MenuDispatch calls it while the editor has the focus.
    void Event_EnableMenuItems();

    // --- Menu handlers (registered for this editor under the items' names) ---------------------
    virtual bool _ConvertLineEndingsToMac_Action();
    virtual bool _ConvertLineEndingsToUnix_Action();
    virtual bool _ConvertLineEndingsToWindows_Action();
    virtual bool _EditCopy_Action();
    virtual bool _EditPaste_Action();
    virtual bool _EditPasteSpecial_Action();
    virtual bool _EditRedoer_Action();
    // The whole text, also as the X11 primary selection, as the text control's own Ctrl+A makes it.
    virtual bool _EditSelectAll_Action();
    virtual bool _EditToggleInvisibles_Action();
    virtual bool _EditUndoer_Action();

    // --- Operations ----------------------------------------------------------------------------
    virtual void AutomaticEverything(bool on);
    // Puts every character back to the field's font and the plain text colour. Keeps the text,
    // the selection, the view and the focus; raises nothing.
    virtual void ClearStyles();
    // The text in the field's plain look, as a document of its own.
    virtual std::unique_ptr<QTextDocument> CloneOfStyledText() const;
    // Every line ending (CR LF, CR, LF) becomes lineEnding.
    virtual void ConvertLineEndingsTo(const QString &lineEnding);
    virtual void LoadTextWithLF(const QString &text);
    // LoadTextWithLF, then the caret before the first character and the first line in view, as
    // one change: the new text's undo step holds that selection and view, not the end where the
    // text control leaves its cursor.
    void LoadTextAtStart(const QString &text);
    // Pastes the clipboard's text (nothing when it holds none).
    virtual void Paste();
    // Replaces the selection by text with normalised line ends, in the plain look; raises
    // TextChange once.
    virtual void Paste(const QString &text);
    void ResetRedoHistory();
    void ResetUndoHistory();
    void RestoreRedoRecord();
    void RestoreUndoRecord();
    void SaveUndoRecord(bool force);
    virtual void SetUnlimitedTabs() {}
    // The statistics line: the character at the selection, Sel:, Pos: and Len:.
    virtual QString Statistics() const;
    // Colours start..start+length; a negative textLength means the text's own length.
    virtual void StyledTextColor(int start, int length, int textLength, const QColor &color);
    virtual void ToggleInvisibles() {}

    // Styling without a text change: brackets a batch of ApplyCharFormat calls (nestable).
    void BeginStyling();
    void EndStyling();
    // Merges format into start..start+length (code points, cut to the text).
    void ApplyCharFormat(int start, int length, const QTextCharFormat &format);

    // Appends a context-menu clone of the menu-bar item itemName when condition holds; the
    // clone is enabled, has no shortcut and dispatches by name. nullptr when nothing was added.
    QAction *AppendMenuCloneIf(QMenu *menu, const QString &itemName, bool condition);

    // Scrolls a selection's line that is not on screen to the middle of the lines shown.
    virtual void ScrollSelectionIntoView();

    // Read-only views of the history, for the window and tests.
    int UndoCount() const;
    int RedoCount() const;
    // Units of the spare buffer ready for the next edit of a long text (0: none), for tests and
    // benchmarks: kept only while the field has the focus.
    qsizetype SpareReady() const;
    static constexpr int kMaxUndoRecords = 51;

    // Every line ending (CR LF, CR, LF) replaced by lineEnding (M_TextUtils::ReplaceLineEndings).
    static QString ReplaceLineEndings(const QString &text, const QString &lineEnding);

signals:
    void contextualMenuAction(QAction *item, bool *handled);
    void enableMenuItems();
    void gotFocus();
    void keyDown(const QString &key, bool *consumed);
    void lostFocus();
    void modifyContextualMenu(QMenu *menu, int x, int y);
    void opened();
    void selChange();
    void textChange();

protected:
    // Hooks, raised after this class's own work.
    virtual bool ContextualMenuAction(QAction *item);
    virtual void EnableMenuItems();
    virtual bool ForceSaveUndoRecord(const QString &key, const QString &previousKey);
    virtual void GotFocus();
    virtual bool KeyDown(const QString &key);
    virtual void LostFocus();
    virtual void ModifyContextualMenu(QMenu *menu, int x, int y);
    virtual void Open();
    virtual void SelChange();
    virtual void TextChange();

    // The platform events' handlers.
    virtual bool Event_ConstructContextualMenu(QMenu *base, int x, int y);
    virtual bool Event_ContextualMenuAction(QAction *item);
    void Event_GotFocus();
    bool Event_KeyDown(const QString &key);
    void Event_LostFocus();
    void Event_SelChange();
    void Event_TextChange();

    // The code point of a key's first character; 0 for an empty key.
    static int CodeOf(const QString &key);
    // Modifiers of the key being handled (the keyboard's state outside a key event).
    Qt::KeyboardModifiers KeyModifiers() const;
    // Runs f with the editor's change events held back until the outermost change ends, so
    // that TextChange and then SelChange are raised once, after the control is consistent.
    template <class F> void InChange(F &&f)
    {
        pEnterChange();
        {
            // A change that throws only ends its nesting; the held-back events are raised by
            // the next change that completes.
            auto leave = qScopeGuard([this] { pLeaveChange(); });
            f();
        }
        pEndChange();
    }
    // Runs f as the field with the focus when had is true: a modal dialog it opened has closed,
    // and the window system gives the focus back only after f, once the event loop runs again.
    void WithFocusBack(bool had, const std::function<void()> &f);
    // Raises the held-back events now, even inside a change.
    void pFlushChanges();
    // The edit-menu item of that name in the menu bar; nullptr when there is none.
    static QAction *MenuItem(const QString &name);

    // A field that draws an owner's text itself (no document behind it) answers true; it keeps
    // the selection then, and hears of the text through the two hooks below.
    virtual bool DrawsOwnerText() const { return false; }
    // True while the owner's text is drawn rather than in the document.
    bool OwnerTextDrawn() const;
    virtual void OwnerTextAppended(qsizetype from, qsizetype n);
    virtual void OwnerTextDropped();
    // The selection in UTF-16 units of TextView(): anchor and caret.
    struct Selection16 {
        qsizetype anchor = 0;
        qsizetype position = 0;
    };
    virtual Selection16 SelectionU16() const;
    // Sets the selection without scrolling.
    virtual void SetSelectionU16(qsizetype anchor, qsizetype position);
    // A field that keeps its own selection tells the base of a move through this.
    void NoteSelectionMoved();
    // What a key does once the editor's own rules have passed it on.
    virtual void DefaultKeyAction(QKeyEvent *e);
    // Whether a change of that many units goes in through the putter, the rest of the text with it.
    bool PutsWhole(qsizetype length) const { return pPutsLarge(length); }
    // Whether a focus change reaches Qt's text control (its caret and its blinking).
    virtual bool FocusReachesTextControl(bool gotFocus);
    // Called before the text control's cursor is used for the selection: a field that lets it
    // lag behind its own caret brings it there.
    virtual void DocumentCursorNeeded() {}
    // SetSelText's edit, where a field makes it itself with the caret it keeps (true); false
    // leaves it to the text control's cursor.
    virtual bool ReplaceSelectionItself(const QString &) { return false; }
    // The text control's Cut (its selection to the clipboard first) or Delete of the selection,
    // where a field makes it itself (true) as ReplaceSelectionItself.
    virtual bool CutSelectionItself(bool) { return false; }

    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    // The selection as plain text, as Edit > Copy gives it, made only when it is read: what the
    // text control hands the primary selection, a drag and its own Cut.
    QMimeData *createMimeDataFromSelection() const override;

    bool mIsShowingInvisibles = false;

private:
    friend class Obj_Undo_Rec;

    void pOnContentsChange(int position, int removed, int added);
    void pTextChanged(bool appended = false);
    QStringView pTextView() const;
    void pKeepOwnText();
    void pDropDrawnText();
    void pOnSelectionSignal();
    void pScheduleFlush();
    bool pNoteSelection();
    QString pDocumentText(int from, int to) const;
    void pSetTextSilently(const QString &text);
    bool pPutsLarge(qsizetype length) const;
    void pPutReplacingSelection(const QString &inserted);
    void pRaiseReplaced();
    bool pSelectionReadsAs(QStringView text) const;
    // A character typed over a selection of at least the putter's length, Return, Backspace,
    // Delete or a word's deletion: the rest goes in through the putter.
    bool pTypeOverLargeSelection(QKeyEvent *e);
    void pRestore(const std::shared_ptr<Obj_Undo_Rec> &record, std::function<void()> after);
    bool pRestoreByDifference(const QString &text);
    bool pHandleStandardEditKey(QKeyEvent *e);
    void pRegisterMenuHandlers();
    void pEnterChange();
    void pLeaveChange();
    void pEndChange();

    QString zDefaultRedoMenuText;
    QString zDefaultUndoMenuText;
    int zDisableSelChangeCounter = 0;
    int zDisableTextChangeCounter = 0;
    bool zHasFocus = false;
    bool zIsClearingStyles = false;
    int zPerformingUndoCounter = 0;
    // The text as the program reads it, its positions, the undo history and the state of the
    // change and key handling (EF_Special_Styled.cpp).
    struct Private;
    std::unique_ptr<Private> d;
};
