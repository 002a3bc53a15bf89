#include "editors/EF_Pattern.h"

#include "code/M_PasteFromCode.h"
#include "core/M_Escaping.h"
#include "core/M_Keyboard.h"
#include "editors/EditorViewKeeper.h"
#include "editors/M_PatternKeys.h"
#include "engine/M_RegExUtils.h"
#include "menus/MainMenuBar.h"
#include "platform/GuiThread.h"
#include "platform/MenuDispatch.h"
#include "platform/PositionMap.h"
#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <memory>
#include <utility>

namespace
{

// Kept by the paste (tab, space, CR, LF) and by the clean-up pass (tab, CR, LF).
const M_Escaping::ReplacementTable kPasteKeep = {
    {U'\t', std::nullopt}, {U' ', std::nullopt}, {U'\r', std::nullopt}, {U'\n', std::nullopt}};
const M_Escaping::ReplacementTable kCleanUpKeep = {
    {U'\r', std::nullopt}, {U'\n', std::nullopt}, {U'\t', std::nullopt}};

// While one of these is held down every key passes: arrows, deletions, function keys, Clear.
const int kHeldKeys[] = {Qt::Key_F1,        Qt::Key_F2,     Qt::Key_F3,   Qt::Key_F4,    Qt::Key_F5,
                         Qt::Key_F6,        Qt::Key_F7,     Qt::Key_F8,   Qt::Key_F9,    Qt::Key_F10,
                         Qt::Key_F11,       Qt::Key_F12,    Qt::Key_F13,  Qt::Key_F14,   Qt::Key_F15,
                         Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                         Qt::Key_Down,      Qt::Key_Clear};

// The control-character detector, compiled once and shared by every pattern editor (all on the
// GUI thread).
std::unique_ptr<RegExMBS> gDetector;

RegExMBS &detector()
{
    Q_ASSERT(GuiThread::IsCurrent());
    if (!gDetector) {
        std::unique_ptr<RegExMBS> engine = M_RegExUtils::NewRegEx();
        if (!engine->Compile(QStringLiteral("(?mi-Us)(?![\\t\\r\\n])\\pC")) || !engine->Study())
            throw RegExSearchPatternException();
        gDetector = std::move(engine);
    }
    return *gDetector;
}

// True when the detector cannot match: nothing but printable ASCII, tab, CR and LF. Most patterns
// are such text, and the scan costs a fraction of the engine's run over a long pattern.
bool plainAscii(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 || u > 0x7e) && u != u'\t' && u != u'\r' && u != u'\n')
            return false;
    }
    return true;
}

} // namespace

EF_Pattern::EF_Pattern(QWidget *parent) : EF_Special_Styled(parent)
{
    M_Keyboard::TrackKeys(this);
    MenuDispatch::AddMenuHandlers(
        this, {{"PastePatternFromAppleScript", &EF_Pattern::_PastePatternFromAppleScript_Action},
               {"PastePatternFromJavaScript", &EF_Pattern::_PastePatternFromJavaScript_Action},
               {"PastePatternFromObjectiveC", &EF_Pattern::_PastePatternFromObjectiveC_Action},
               {"PastePatternFromPHP", &EF_Pattern::_PastePatternFromPHP_Action},
               {"PastePatternFromRuby", &EF_Pattern::_PastePatternFromRuby_Action},
               {"PastePatternFromXojo", &EF_Pattern::_PastePatternFromXojo_Action}});
}

EF_Pattern::~EF_Pattern() = default;

void EF_Pattern::SetIsPattern(bool on)
{
    if (on == zIsPattern)
        return;
    zIsPattern = on;
    if (!Text().isEmpty())
        pDoTextChange();
}

// ---- Event layer --------------------------------------------------------------------------------

void EF_Pattern::Open()
{
    zIsPattern = true;
    AutomaticEverything(false);
    if (QWidget *w = window(); w && w != this)
        w->installEventFilter(this);
    PatternOpen();
}

bool EF_Pattern::eventFilter(QObject *watched, QEvent *event)
{
    // A window may refuse its close (its Save question answered Cancel), and it refuses after this
    // filter has seen the event: only the hiding that follows an accepted close is the close.
    if (watched == window()) {
        if (event->type() == QEvent::Close) {
            mWindowClosing = true;
        } else if (event->type() == QEvent::Show) {
            mWindowClosing = false;
        } else if (event->type() == QEvent::Hide && !event->spontaneous() && mWindowClosing) {
            mWindowClosing = false;
            Event_Close();
        }
    }
    return EF_Special_Styled::eventFilter(watched, event);
}

void EF_Pattern::Event_Close()
{
    PatternClose();
}

void EF_Pattern::LostFocus()
{
    PatternLostFocus();
}

bool EF_Pattern::KeyDown(const QString &key)
{
    return DoKeyDown(key);
}

void EF_Pattern::TextChange()
{
    pDoTextChange();
}

void EF_Pattern::EnableMenuItems()
{
    for (const char *name :
         {"ConvertLineEndingsToMac", "ConvertLineEndingsToWindows", "ConvertLineEndingsToUnix"}) {
        if (QAction *item = MenuItem(QString::fromLatin1(name)))
            item->setEnabled(false);
    }
    const bool hasText = !pGetClipboardText().isEmpty();
    if (QAction *paste = MenuItem(QStringLiteral("EditPaste")))
        paste->setEnabled(hasText);
    if (QAction *submenu = MenuItem(QStringLiteral("EditPastePatternSubmenu")); submenu && submenu->menu()) {
        for (QAction *item : submenu->menu()->actions())
            item->setEnabled(hasText);
    }
    if (QAction *appleScript = MenuItem(QStringLiteral("PastePatternFromAppleScript")))
        appleScript->setEnabled(false);
}

QAction *EF_Pattern::AppendPastePatternSubmenu(QMenu *menu)
{
    QAction *pastes =
        AppendMenuCloneIf(menu, QStringLiteral("EditPastePatternSubmenu"), !pGetClipboardText().isEmpty());
    if (!pastes || !pastes->menu())
        return pastes;
    for (QAction *item : pastes->menu()->actions()) {
        if (item->objectName().compare(QLatin1String("PastePatternFromAppleScript"), Qt::CaseInsensitive) ==
            0)
            item->setEnabled(false);
    }
    return pastes;
}

void EF_Pattern::PatternClose()
{
    emit closed();
}

void EF_Pattern::ColorizeText()
{
    emit colorizeText();
}

bool EF_Pattern::PatternKeyDown(const QString &key, const QString &keyName)
{
    bool consumed = false;
    emit patternKeyDown(key, keyName, &consumed);
    return consumed;
}

void EF_Pattern::PatternLostFocus()
{
    emit lostFocus();
}

void EF_Pattern::PatternOpen()
{
    emit opened();
}

void EF_Pattern::PatternTextChange()
{
    emit textChange();
}

void EF_Pattern::RaiseColorizeTextEvent()
{
    ColorizeText();
}

// ---- Escape typing ------------------------------------------------------------------------------

bool EF_Pattern::pInsertKeyText(const QString &text)
{
    if (!text.isEmpty())
        SetSelText(text);
    ScrollSelectionIntoView();
    return true;
}

bool EF_Pattern::pCaretTo(int position)
{
    Select(position, 0);
    return pInsertKeyText(QString());
}

bool EF_Pattern::DoKeyDown(const QString &key)
{
    const QString keyName = M_Keyboard::FirstKeyDownName(this);
    const bool answer = PatternKeyDown(key, keyName);
    if (!zIsPattern)
        return answer;
    const Qt::KeyboardModifiers modifiers = KeyModifiers();
    if (answer)
        return true;
    // In a dialog Escape is Cancel: the key goes on to the dialog instead of being typed.
    if (M_Keyboard::CharCode(key) == M_Keyboard::KeyChar::Escape && qobject_cast<QDialog *>(window()))
        return false;
    for (const int held : kHeldKeys) {
        if (M_Keyboard::AsyncKeyDown(held, this))
            return false;
    }
    const M_PatternKeys::Action action =
        M_PatternKeys::ForKey(key, keyName, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier,
                              modifiers & Qt::AltModifier);
    switch (action.kind) {
    case M_PatternKeys::Action::Insert:
        return pInsertKeyText(action.text);
    case M_PatternKeys::Action::CaretToStart:
        return pCaretTo(0);
    case M_PatternKeys::Action::CaretToEnd:
        return pCaretTo(TextLength());
    case M_PatternKeys::Action::Pass:
        break;
    }
    return false;
}

// ---- Paste and the clean-up pass ----------------------------------------------------------------

void EF_Pattern::Paste()
{
    SaveUndoRecord(true);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    QString text = ReplaceLineEndings(data->text(), QStringLiteral("\n"));
    text = M_Escaping::EscapeInvisibles(text, QStringLiteral(" "), kPasteKeep, true);
    EF_Special_Styled::Paste(text);
}

bool EF_Pattern::_EditPaste_Action()
{
    Paste();
    return true;
}

void EF_Pattern::pDoTextChange()
{
    if (zDisableTextChange)
        return;
    RegExMBS &controls = detector();
    const QString text = Text();
    if (!plainAscii(text) && controls.Execute(text, 0) >= 1) {
        SetDisableTextChange(true);
        SetDisableSelChange(true);
        int start = SelStart();
        int length = SelLength();
        const PositionMap map(text);
        const QString before = text.left(map.ToUtf16(start));
        const QString selected = SelText();
        const QString after = text.mid(map.ToUtf16(start + length));
        const auto rewrite = [](const QString &piece, int &grow) {
            const QString cleaned =
                M_Escaping::EscapeInvisibles(piece, QStringLiteral(" "), kCleanUpKeep, true);
            grow += PositionMap::CodePointLength(cleaned) - PositionMap::CodePointLength(piece);
            return cleaned;
        };
        int unused = 0;
        const QString cleaned = rewrite(before, start) + rewrite(selected, length) + rewrite(after, unused);
        const auto enable = qScopeGuard([this] {
            SetDisableSelChange(false);
            SetDisableTextChange(false);
        });
        // The rewrite moves the selection by what the escapes add; the view stays where it was.
        const EditorViewKeeper keep(this, EditorViewKeeper::Scroll);
        SetText(cleaned);
        Select(start, length);
    }
    PatternTextChange();
    RaiseColorizeTextEvent();
}

QString EF_Pattern::pGetClipboardText() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

// ---- Drag and drop ------------------------------------------------------------------------------

void EF_Pattern::pSaveState()
{
    zSavedState = SavedState{Text(), SelStart(), SelLength()};
}

void EF_Pattern::dragEnterEvent(QDragEnterEvent *e)
{
    pSaveState();
    EF_Special_Styled::dragEnterEvent(e);
}

void EF_Pattern::dragLeaveEvent(QDragLeaveEvent *e)
{
    zSavedState.reset();
    EF_Special_Styled::dragLeaveEvent(e);
}

// A dropped single character goes through escape typing like a typed one; a longer drop leaves
// the pattern as it was when the drag entered. The saved state ends with the drop, so it can
// never undo a later edit.
void EF_Pattern::dropEvent(QDropEvent *e)
{
    const std::optional<SavedState> entered = std::exchange(zSavedState, std::nullopt);
    const QMimeData *data = e->mimeData();
    const QString text = data && data->hasText() ? data->text() : QString();
    if (PositionMap::CodePointLength(text) != 1) {
        e->ignore();
        return;
    }
    bool handled = false;
    InChange([&] {
        if (!ReadOnly()) {
            setTextCursor(cursorForPosition(e->position().toPoint()));
            handled = DoKeyDown(text);
            // A character escape typing takes as a caret key (Home, End) is no edit: the drop
            // leaves the selection as it was when the drag entered, not at the drop point.
            if (handled && entered && Text() == entered->text)
                Select(entered->selStart, entered->selLength);
        }
    });
    if (handled) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return;
    }
    EF_Special_Styled::dropEvent(e);
}

// ---- Reading a pattern by characters ------------------------------------------------------------

QString EF_Pattern::pCharAtPosition(const QStringList &chars, int index, int last)
{
    if (index < 0 || index > last || index >= chars.size())
        return QString();
    return chars.at(index);
}

void EF_Pattern::pCharsAtPosition(const QStringList &chars, int index, int last, QString &first,
                                  QString &second, QString &third, int &firstCode, int &secondCode,
                                  int &thirdCode)
{
    firstCode = secondCode = thirdCode = 0;
    first.clear();
    second.clear();
    third.clear();
    last = qMin(last, int(chars.size()) - 1);
    if (index < 0 || index > last)
        return;
    first = chars.at(index);
    firstCode = CodeOf(first);
    if (index == last)
        return;
    second = chars.at(index + 1);
    secondCode = CodeOf(second);
    if (last - index == 1)
        return;
    third = chars.at(index + 2);
    thirdCode = CodeOf(third);
}

QString EF_Pattern::pStringAtPos(const QStringList &chars, int index, int count)
{
    const int last = int(chars.size()) - 1;
    if (count <= 0)
        return QString();
    if (count == 1)
        return pCharAtPosition(chars, index, last);
    index = qMax(0, index);
    if (index > last)
        return QString();
    return chars.mid(index, count).join(QString());
}

// ---- Pasting a pattern out of code --------------------------------------------------------------

// A snapshot first, so Undo brings back what was typed just before the paste.
void EF_Pattern::pPasteConverted(const QString &text)
{
    if (text.isEmpty())
        return;
    SaveUndoRecord(true);
    EF_Special_Styled::Paste(text);
}

bool EF_Pattern::_PastePatternFromAppleScript_Action()
{
    return _EditPaste_Action();
}

bool EF_Pattern::_PastePatternFromJavaScript_Action()
{
    pPasteConverted(M_PasteFromCode::FromJavaScript(pGetClipboardText()));
    return true;
}

bool EF_Pattern::_PastePatternFromObjectiveC_Action()
{
    pPasteConverted(M_PasteFromCode::FromObjectiveC(pGetClipboardText()));
    return true;
}

bool EF_Pattern::_PastePatternFromPHP_Action()
{
    pPasteConverted(M_PasteFromCode::FromPHP(pGetClipboardText()));
    return true;
}

bool EF_Pattern::_PastePatternFromRuby_Action()
{
    pPasteConverted(pGetClipboardText());
    return true;
}

// The evaluated text is left selected. The selection is measured on the field after the insertion,
// so it covers what the field holds of the text (one line break per line end, clean-up escapes).
bool EF_Pattern::_PastePatternFromXojo_Action()
{
    const std::optional<QString> result = M_PasteFromCode::FromXojo(pGetClipboardText());
    if (!result) {
        Paste();
        return true;
    }
    SaveUndoRecord(true);
    const int start = SelStart();
    const int lengthBefore = TextLength() - SelLength();
    SetSelText(ReplaceLineEndings(*result, QStringLiteral("\n")));
    Select(start, TextLength() - lengthBefore);
    return true;
}
