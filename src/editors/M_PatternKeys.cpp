/*
 * Decides what a key press does through a chain of tests in which the first match wins, so their
 * order matters: special keys are settled first, and only what they leave reaches the general
 * escaping at the end. An empty Action is a Pass.
 */
#include "editors/M_PatternKeys.h"

#include "core/M_Escaping.h"
#include "core/M_Keyboard.h"

namespace M_PatternKeys
{

namespace
{

Action insert(const QString &text)
{
    return {Action::Insert, text};
}

} // namespace

Action ForKey(const QString &key, const QString &keyName, bool control, bool shift, bool alt)
{
    namespace Key = M_Keyboard::KeyChar;
    const int code = M_Keyboard::CharCode(key);
    const auto named = [&keyName](const char *name) { return keyName == QLatin1String(name); };

    // Without a character code the key passes, whatever its name.
    if (code == 0)
        return {};
    if (named("Help"))
        return insert(QStringLiteral("\\x7F"));
    if (code == Key::Backspace || named("Delete"))
        return {};
    if (code == Key::Delete || named("Del"))
        return {};
    if (named("PageUp") || named("Home"))
        return {Action::CaretToStart, {}};
    // With Control held, these codes skip the caret moves and can still be escaped at the end.
    if ((code == Key::Home || code == Key::PageUp) && !control)
        return {Action::CaretToStart, {}};
    if (named("PageDown") || named("End"))
        return {Action::CaretToEnd, {}};
    if ((code == Key::End || code == Key::PageDown) && !control)
        return {Action::CaretToEnd, {}};
    // Relies on the arrow codes being contiguous, with Left lowest and Down highest.
    if (code >= Key::Left && code <= Key::Down)
        return {};
    if (code == Key::Return || named("Return")) {
        if (!control)
            return {};
        return insert(shift ? QStringLiteral("\\n") : QStringLiteral("\\r"));
    }
    if (named("Enter")) {
        if (!alt)
            return insert(key);
        return insert(shift ? QStringLiteral("\\r") : QStringLiteral("\\n"));
    }
    if (code == Key::Space || code == Key::NoBreakSpace || named("Space")) {
        if (control && !shift)
            return insert(QStringLiteral("\\x20"));
        // Returning here keeps other spaces, no-break ones included, from the escaping below.
        return {};
    }
    if (code == Key::Tab || named("Tab")) {
        if (!control)
            return {};
        return insert(shift ? key : QStringLiteral("\\t"));
    }
    const QString escaped = M_Escaping::EscapeInvisibles(key, QStringLiteral("\\s"), {}, false);
    // An unchanged result means the key is visible, so the control types it.
    if (escaped != key)
        return insert(escaped);
    return {};
}

} // namespace M_PatternKeys
