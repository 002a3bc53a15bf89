#pragma once

#include "app/M_AppState.h"
#include "core/Pref_Pattwick.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

// What every test of document windows needs: the menu bar, the one settings object of the
// program and the application as the last menu level. The windows a test keeps in mWindows are
// closed, unchanged, after it.
template <class Window> class MainWindowFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        MainMenuBar::Instance();
        sPrefs = new Pref_Pattwick;
        Pref_Pattwick::SetCurrent(sPrefs);
        MenuDispatch::SetAppLevel(qApp);
    }
    static void TearDownTestSuite()
    {
        M_AppState::ResetForTests();
        delete sPrefs;
    }
    ~MainWindowFixture() override
    {
        for (const QPointer<Window> &w : std::as_const(mWindows)) {
            if (w) {
                w->SetIsDirty(false);
                w->close();
            }
        }
        QApplication::processEvents();
    }

    // A new window, shown and active, kept to be closed after the test.
    Window *openActive()
    {
        auto *w = new Window;
        mWindows << w;
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    static inline Pref_Pattwick *sPrefs = nullptr;
    QList<QPointer<Window>> mWindows;
};
