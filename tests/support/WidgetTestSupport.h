#pragma once

#include <QTest>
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
