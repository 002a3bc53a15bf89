#pragma once

#include "editors/EF_Special_Styled.h"

#include <QStringList>
#include <optional>

// The base of the editors in which the user writes regular-expression text. Special keys are
// typed as pattern escapes, invisible clipboard characters are pasted as escapes, and after
// every text change control characters are rewritten as escapes with the selection kept.
//
// Its own event layer: PatternOpen, PatternTextChange, PatternLostFocus, PatternKeyDown (with
// the key's name), PatternClose and ColorizeText (right after every PatternTextChange). By
// default they emit opened(), textChange(), lostFocus(), patternKeyDown(), closed() and
// colorizeText(). The base class's Open, TextChange, LostFocus, KeyDown and EnableMenuItems are
// this class's own.
class EF_Pattern : public EF_Special_Styled
{
    Q_OBJECT
public:
    explicit EF_Pattern(QWidget *parent = nullptr);
    ~EF_Pattern() override;

    // Whether special keys are typed as escapes. Changing it on a non-empty editor runs the
    // text-change pass, so the editor colours itself anew.
    bool IsPattern() const { return zIsPattern; }
    void SetIsPattern(bool on);
    QString Pattern() const { return Text(); }
    void SetPattern(const QString &pattern) { SetText(pattern); }

    bool _EditPaste_Action() override;
    virtual bool _PastePatternFromAppleScript_Action();
    virtual bool _PastePatternFromJavaScript_Action();
    virtual bool _PastePatternFromObjectiveC_Action();
    virtual bool _PastePatternFromPHP_Action();
    virtual bool _PastePatternFromRuby_Action();
    virtual bool _PastePatternFromXojo_Action();

    // Adds the Paste Pattern From submenu to a context menu when the clipboard holds text: the
    // way to it where the menu bar is out of reach. The AppleScript paste is never offered in a
    // pattern field. Returns the submenu's item, or nullptr when none was added.
    QAction *AppendPastePatternSubmenu(QMenu *menu);

    virtual void Colorize() {}
    // Escape typing of one key (or one dropped character); true when it was handled here and
    // the control must not insert it.
    virtual bool DoKeyDown(const QString &key);
    // The pattern paste: invisible characters of the clipboard's text become escapes.
    using EF_Special_Styled::Paste;
    void Paste() override;
    // The clean-up pass after a text change; then PatternTextChange and ColorizeText.
    virtual void pDoTextChange();
    virtual QString pGetClipboardText() const;
    void RaiseColorizeTextEvent();

    // Reading a pattern by characters (one character per element).
    static QString pCharAtPosition(const QStringList &chars, int index, int last);
    static void pCharsAtPosition(const QStringList &chars, int index, int last, QString &first,
                                 QString &second, QString &third, int &firstCode, int &secondCode,
                                 int &thirdCode);
    static QString pStringAtPos(const QStringList &chars, int index, int count);

    // Raised when the window really closes: its close was accepted and it is being hidden.
    void Event_Close();
    // Whether a drag's saved state is pending (between a drag entering and its end).
    bool HasSavedState() const { return zSavedState.has_value(); }

signals:
    void closed();
    void colorizeText();
    void patternKeyDown(const QString &key, const QString &keyName, bool *consumed);

protected:
    virtual void PatternClose();
    virtual void ColorizeText();
    virtual bool PatternKeyDown(const QString &key, const QString &keyName);
    virtual void PatternLostFocus();
    virtual void PatternOpen();
    virtual void PatternTextChange();

    void EnableMenuItems() final;
    bool KeyDown(const QString &key) final;
    void LostFocus() final;
    void Open() final;
    void TextChange() final;

    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void pSaveState();

    // Off while a saved drag state is being dealt with: the pass then does nothing at all.
    bool zDisableTextChange = false;
    bool zIsPattern = true;
    // Set by the subclasses' colouring after ClearStyles, cleared when they colour.
    bool zStyleCleared = false;

private:
    struct SavedState {
        QString text;
        int selStart = 0;
        int selLength = 0;
    };
    std::optional<SavedState> zSavedState;
    // The window had a close event and has not been hidden or shown since.
    bool mWindowClosing = false;
    bool pInsertKeyText(const QString &text);
    bool pCaretTo(int position);

protected:
    // Inserts the text a Paste Pattern From reader made of the clipboard.
    void pPasteConverted(const QString &text);
};
