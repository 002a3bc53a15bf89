#include "core/M_FindOptions.h"
#include "dialogs/Wnd_About.h"
#include "dialogs/Wnd_Find.h"
#include "dialogs/Wnd_PasteSpecial.h"
#include "editors/EF_RegEx_Search_Pattern.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

// Pictures of the dialogs for comparing with their designed layouts. Only when
// PATTWICK_SCREENSHOT_DIR names a folder (for example docs/screenshots); otherwise skipped.
TEST(DialogScreenshots, GrabsTheDialogs)
{
    const QString folder = qEnvironmentVariable("PATTWICK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set PATTWICK_SCREENSHOT_DIR to take the pictures";
    QDir().mkpath(folder);
    // The same pictures whenever they are taken: the caret does not blink, and each dialog is
    // the active window (its focus frame and caret drawn) before it is grabbed.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    const auto save = [&folder](QWidget *window, const char *name) {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QString::fromLatin1(name))));
    };

    M_FindOptions::gFindText = QStringLiteral("(\\d+)\\s*(?<unit>px|pt)");
    M_FindOptions::gUseRegEx = true;
    Wnd_Find *find = Wnd_Find::ImplicitInstance();
    find->Init();
    find->show();
    find->fldFind->FinishColorization();
    save(find, "Wnd_Find.png");
    find->hide();

    QGuiApplication::clipboard()->setText(QStringLiteral("  \"price: (1.50) [EUR]\"  \n\tsecond  line  "));
    Wnd_PasteSpecial paste;
    paste.show();
    paste.cbTrimLines->setChecked(true);
    paste.cbEscapeBrackets->setChecked(true);
    save(&paste, "Wnd_PasteSpecial.png");

    QCoreApplication::setApplicationVersion(QStringLiteral(PATTWICK_VERSION));
    Wnd_About *about = Wnd_About::ShowAbout();
    save(about, "Wnd_About.png");
    about->close();
}
