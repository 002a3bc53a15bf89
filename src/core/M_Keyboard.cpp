/*
 * Answers which keys are held in a widget and translates single key events into codes, names and
 * text. Held keys are known only after TrackKeys has attached an event filter to the widget; the
 * filter records presses and releases, and the query functions read its state. Without a tracker
 * they report that nothing is down. The functions taking a QKeyEvent need no tracker and depend on
 * the event alone.
 */
#include "core/M_Keyboard.h"

#include "platform/Utf8.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <set>

namespace M_Keyboard
{
namespace
{

// KeyTracker declares no Q_OBJECT, so a lookup by type cannot tell it from other QObjects; this
// name is what identifies it.
const char *const kTrackerName = "M_Keyboard tracker";

// Follows the keys of one widget; a child of the widget, so it dies with it.
class KeyTracker : public QObject
{
public:
    explicit KeyTracker(QWidget *widget) : QObject(widget)
    {
        setObjectName(QString::fromLatin1(kTrackerName));
        widget->installEventFilter(this);
    }

    std::set<int> held() const
    {
        std::set<int> codes;
        for (const auto &[identity, code] : mKeys)
            codes.insert(code);
        // A held Shift can be in both mKeys and mModifiers; the set reports it once.
        codes.insert(mModifiers.begin(), mModifiers.end());
        return codes;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<const QKeyEvent *>(event);
            // Done before the auto-repeat exit, so that repeated events refresh the modifiers too.
            // Qt reports the state just after the event, so pressing Shift already counts as Shift
            // held.
            noteModifiers(key->modifiers());
            // Auto-repeat can send releases while the key is still down; handling them would drop
            // a held key.
            if (key->isAutoRepeat())
                break;
            // The scan code names a physical key; a release may report another key() when a
            // modifier changed in between.
            const quint32 identity =
                key->nativeScanCode() ? key->nativeScanCode() | 0x80000000u : quint32(KeyCode(key));
            if (event->type() == QEvent::KeyPress) {
                if (const int code = KeyCode(key); code != 0 && code != Qt::Key_unknown)
                    mKeys[identity] = code;
            } else {
                // Erased by identity, not by code: a key pressed as "!" and released as "1" after
                // Shift went up still finds its entry through the scan code.
                mKeys.erase(identity);
            }
            break;
        }
        case QEvent::FocusOut:
        case QEvent::Hide:
            // Releases now go elsewhere; forget rather than keep stuck keys.
            mKeys.clear();
            mModifiers.clear();
            break;
        default:
            break;
        }
        // The filter only watches; returning true would keep the keys from the widget.
        return false;
    }

private:
    void noteModifiers(Qt::KeyboardModifiers modifiers)
    {
        // Rebuilt from each key event instead of toggled, so a modifier pressed before the widget
        // had focus is picked up with the next key, and a missed release does not stick.
        mModifiers.clear();
        if (modifiers & Qt::ShiftModifier)
            mModifiers.insert(Qt::Key_Shift);
        if (modifiers & Qt::ControlModifier)
            mModifiers.insert(Qt::Key_Control);
        if (modifiers & Qt::AltModifier)
            mModifiers.insert(Qt::Key_Alt);
        if (modifiers & Qt::MetaModifier)
            mModifiers.insert(Qt::Key_Meta);
    }

    // Key identity to key code. Identities from scan codes have the top bit set, which keeps them
    // apart from the key codes used when no scan code is reported: scan code 30 is stored under
    // 0x8000001E.
    std::map<quint32, int> mKeys;
    std::set<int> mModifiers;
};

// A null widget stands for the one with keyboard focus. The result is null when there is no such
// widget or it was never given to TrackKeys.
const KeyTracker *trackerOf(const QWidget *widget)
{
    if (!widget)
        widget = QApplication::focusWidget();
    if (!widget)
        return nullptr;
    // Limited to direct children so that the tracker of a nested widget is not taken for this
    // widget's own.
    return widget->findChild<const KeyTracker *>(QString::fromLatin1(kTrackerName),
                                                 Qt::FindDirectChildrenOnly);
}

} // namespace

// Calling it again for the same widget adds no second tracker. Null is rejected before trackerOf,
// which would otherwise look at the focus widget.
void TrackKeys(QWidget *widget)
{
    if (widget && !trackerOf(widget))
        new KeyTracker(widget);
}

int FirstKeyDownCode(const QWidget *widget)
{
    const KeyTracker *tracker = trackerOf(widget);
    if (!tracker)
        return -1;
    const std::set<int> held = tracker->held();
    // The set is sorted, so "first" means the smallest code, not the earliest press: with Shift
    // (0x01000020) and A (0x41) down, the answer is A.
    return held.empty() ? -1 : *held.begin();
}

QString FirstKeyDownName(const QWidget *widget)
{
    return KeyName(FirstKeyDownCode(widget));
}

// The code must be in the form KeyCode returns: Shift+Tab is recorded as Key_Tab, so asking for
// Key_Backtab finds nothing.
bool AsyncKeyDown(int code, const QWidget *widget)
{
    const KeyTracker *tracker = trackerOf(widget);
    return tracker && tracker->held().count(code) > 0;
}

QString KeyName(int code)
{
    switch (code) {
    case -1:
        return QString();
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_Space:
        return QStringLiteral("Space");
    // Backspace is called "Delete" and the forward-delete key "Del"; callers comparing names must
    // keep the two apart.
    case Qt::Key_Backspace:
        return QStringLiteral("Delete");
    case Qt::Key_Delete:
        return QStringLiteral("Del");
    case Qt::Key_Help:
        return QStringLiteral("Help");
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_PageUp:
        return QStringLiteral("PageUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PageDown");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Shift:
        return QStringLiteral("Shift");
    case Qt::Key_Control:
        return QStringLiteral("Control");
    case Qt::Key_Alt:
        return QStringLiteral("Alt");
    case Qt::Key_Meta:
        return QStringLiteral("Meta");
    default:
        // PortableText is not translated, so these names are the same in every user language.
        return QKeySequence(code).toString(QKeySequence::PortableText);
    }
}

int KeyCode(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : event->key();
}

// Editing and navigation keys get fixed control characters whatever text the event carries.
QString KeyText(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
        return QString(QChar(13));
    case Qt::Key_Enter:
        return QString(QChar(3));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QString(QChar(9));
    case Qt::Key_Backspace:
        return QString(QChar(8));
    case Qt::Key_Delete:
        return QString(QChar(127));
    case Qt::Key_Escape:
        return QString(QChar(27));
    case Qt::Key_Home:
        return QString(QChar(1));
    case Qt::Key_End:
        return QString(QChar(4));
    case Qt::Key_PageUp:
        return QString(QChar(11));
    case Qt::Key_PageDown:
        return QString(QChar(12));
    case Qt::Key_Left:
        return QString(QChar(28));
    case Qt::Key_Right:
        return QString(QChar(29));
    case Qt::Key_Up:
        return QString(QChar(30));
    case Qt::Key_Down:
        return QString(QChar(31));
    case Qt::Key_Space:
        // X11 sends Ctrl+Space with the text "\0": the key is a space all the same.
        if (event->text().isEmpty() || event->text().at(0).unicode() < 0x20)
            return QStringLiteral(" ");
        break;
    default:
        break;
    }
    // Ctrl+A to Ctrl+Z give 1 to 26: C is 0x43 - 0x41 + 1 = 3. Some results coincide with the keys
    // above, as Ctrl+C with Enter (3) and Ctrl+M with Return (13), so the text alone does not
    // identify the key.
    if (ControlKey(event) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        return QString(QChar(event->key() - Qt::Key_A + 1));
    return event->text();
}

int CharCode(const QString &key)
{
    // Only the first code point counts; 0 stands for a key without text.
    return key.isEmpty() ? 0 : int(Utf8::codePointAt(key, 0));
}

bool ControlKey(const QKeyEvent *event)
{
    return event->modifiers() & Qt::ControlModifier;
}

bool ShiftKey(const QKeyEvent *event)
{
    return event->modifiers() & Qt::ShiftModifier;
}

bool AltKey(const QKeyEvent *event)
{
    return event->modifiers() & Qt::AltModifier;
}

bool CommandKey(const QKeyEvent *event)
{
    // On macOS Qt by default reports the Command key as ControlModifier, so the same test serves
    // there.
    return ControlKey(event);
}

} // namespace M_Keyboard
