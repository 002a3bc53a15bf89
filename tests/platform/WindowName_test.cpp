#include "platform/WindowName.h"
#include "support/TestSupport.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

// Whatever a name holds, Qt's title bar shows it as written, followed by "*" while the window is
// modified, and the name read back is the one given.
TEST(WindowName, TitleBarShowsTheNameAndTheMark)
{
    const QString names[] = {
        "Report",
        "Report [*] draft",
        "[*]",
        "[*][*]",
        "a[*][*][*]b",
        "[*[*]]",
        "[*]*]",
        "x[",
        "x[*",
        "*",
        "",
        QString::fromUcs4(U"\U0001F600 [*]"),
    };
    QWidget window;
    window.winId(); // the window system's title is set from now on
    const QWindow *shown = window.windowHandle();
    ASSERT_NE(shown, nullptr);
    for (const QString &name : names) {
        WindowName::Set(&window, name);
        window.setWindowModified(false);
        EXPECT_EQ(shown->title(), name) << name.toStdString();
        EXPECT_EQ(WindowName::Of(&window), name) << name.toStdString();
        window.setWindowModified(true);
        EXPECT_EQ(shown->title(), name + "*") << name.toStdString();
        EXPECT_EQ(WindowName::Of(&window), name) << name.toStdString();
    }
    // A title set without a name: read as shown.
    window.setWindowTitle("Character Chart");
    EXPECT_EQ(WindowName::Of(&window), "Character Chart");
}
