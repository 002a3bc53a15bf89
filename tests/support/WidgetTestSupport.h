#pragma once

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

// Shows a top-level widget, makes it the active window and gives it the focus.
inline void showFocused(QWidget &widget)
{
    widget.resize(300, 120);
    widget.show();
    widget.activateWindow();
    widget.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    QTRY_VERIFY(widget.hasFocus());
}

// Types text with real key events; characters QTest has no key for arrive as their text.
void typeText(QWidget *widget, const QString &text);

class MainMenuBar;
MainMenuBar &ensureMainMenuBar();

// An editor field in a shown, active window with the keyboard focus, as a user meets it.
template <class Editor> struct EditorWindow {
    QWidget window;
    Editor *editor = nullptr;

    explicit EditorWindow(bool readOnly = false)
    {
        ensureMainMenuBar();
        editor = new Editor(&window);
        editor->setReadOnly(readOnly);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(editor);
        window.resize(400, 300);
        window.show();
        refocus();
        QApplication::processEvents();
    }

    // The offscreen platform gives the focus back to no one after a dialog or a popup.
    void refocus()
    {
        window.activateWindow();
        editor->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(editor, key, modifiers);
    }
};
