/*
 * Types text into widgets through key events and hands out the one menu bar instance that editor
 * windows ask for first.
 */
#include "support/WidgetTestSupport.h"

#include "menus/MainMenuBar.h"

#include <QKeyEvent>

void typeText(QWidget *widget, const QString &text)
{
    // Goes by code points, so a surrogate pair arrives in one key event instead of two halves.
    for (const char32_t c : text.toUcs4()) {
        if (c < 128) {
            QTest::keyClick(widget, char(c));
            continue;
        }
        const QString typed = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

MainMenuBar &ensureMainMenuBar()
{
    return MainMenuBar::Instance();
}
