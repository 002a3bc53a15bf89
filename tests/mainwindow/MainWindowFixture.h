#pragma once

#include "app/M_AppState.h"
#include "core/Pref_Pattwick.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"

#include <QApplication>
#include <QList>
#include <QPointer>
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
        M_AppState::gPrefs = sPrefs;
        MenuDispatch::SetAppLevel(qApp);
    }
    static void TearDownTestSuite()
    {
        M_AppState::gPrefs = nullptr;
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

    static inline Pref_Pattwick *sPrefs = nullptr;
    QList<QPointer<Window>> mWindows;
};
