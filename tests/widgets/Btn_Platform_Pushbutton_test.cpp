/*
 * Shows that both buttons emit Open once, in the order they were created and whether hidden or
 * not, before their window gets its first show event, and that a click still emits Qt's own
 * clicked signal.
 */
#include "widgets/Btn_Platform_Pushbutton.h"

#include <QEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(Btn_Platform_Pushbutton, ControlsOpenOnceInCreationOrderBeforeTheirWindowShows)
{
    // The window records the order in which its controls opened and when it showed.
    struct Window : QWidget {
        QStringList log;
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                log << "window shown";
            return QWidget::event(e);
        }
    } window;
    auto *ok = new Btn_Platform_Pushbutton("OK", &window);
    auto *cancel = new Btn_Platform_Pushbutton("Cancel", &window);
    cancel->hide(); // hidden controls open as well
    for (auto *button : {ok, cancel})
        QObject::connect(button, &Btn_Platform_Pushbutton::Open,
                         [&window, button] { window.log << button->text(); });
    QSignalSpy clicked(ok, &QPushButton::clicked);

    // The second show must add only another "window shown" to the log, because both buttons have
    // opened by then.
    window.show();
    window.hide();
    window.show();
    EXPECT_EQ(window.log, QStringList({"OK", "Cancel", "window shown", "window shown"}));
    ok->click();
    EXPECT_EQ(clicked.count(), 1);
}
