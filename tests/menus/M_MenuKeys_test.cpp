#include "menus/M_MenuKeys.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(M_MenuKeys, ShiftAndAltGoingDownOrUpBringTheMenusUpToDate)
{
    MainMenuBar::Instance(); // starts the watch
    QLineEdit field;
    showFocused(field);
    QObject &app = *qApp;
    QList<std::pair<bool, bool>> seen; // Shift and Alt as each update read them
    MenuDispatch::AddEnabler(&app, [&] { seen.append({M_MenuKeys::ShiftKey(), M_MenuKeys::AltKey()}); });

    // As X11 sends them: a modifier key's own press carries the state before it.
    const auto send = [&field](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers,
                               const QString &text = {}) {
        QKeyEvent event(type, key, modifiers, text);
        QApplication::sendEvent(&field, &event);
    };
    send(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), std::make_pair(true, false));
    seen.clear();
    send(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A"); // Shift stays down: no update
    send(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A");
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(field.text(), "A");
    send(QEvent::KeyPress, Qt::Key_Alt, Qt::ShiftModifier);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), std::make_pair(true, true));
    send(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(seen.last(), std::make_pair(false, true));
    // A click shows the keys held at that moment.
    QTest::mouseClick(&field, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(seen.last(), std::make_pair(true, false));
    QTest::mouseClick(&field, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(seen.last(), std::make_pair(false, false));
    EXPECT_FALSE(M_MenuKeys::ShiftKey());
    EXPECT_FALSE(M_MenuKeys::AltKey());
    MenuDispatch::RemoveEnablers(&app);
}
