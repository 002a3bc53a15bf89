/*
 * Shows, activates, hides, closes and destroys real widgets and compares the list WindowRegistry
 * gives, front window first, with the expected order. The widgets are told apart by object name,
 * so an order reads as a list of names. Restoring a minimized window through BringToFront is
 * checked as well.
 */
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"

#include <QCloseEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace
{

class Window : public QWidget
{
public:
    explicit Window(const QString &name) { setObjectName(name); }
    bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // A close event starts out accepted, so leaving it alone lets the window close.
        if (refuseClose)
            event->ignore();
    }
};

QStringList names()
{
    QStringList list;
    for (QWidget *window : WindowRegistry::Windows())
        list << window->objectName();
    return list;
}

void activate(QWidget &window)
{
    window.activateWindow();
    // ASSERT_TRUE returns only from this helper; the calling test carries on after the failure is
    // recorded.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

} // namespace

TEST(WindowRegistry, ListsWindowsFromTheFront)
{
    Window a("a"), b("b"), c("c");
    for (Window *w : {&a, &b, &c}) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    EXPECT_EQ(names(), QStringList({"c", "b", "a"}));
    activate(a);
    // Only a moves; c and b keep their order behind it.
    EXPECT_EQ(names(), QStringList({"a", "c", "b"}));
    EXPECT_EQ(WindowRegistry::FrontWindow(), &a);
    // Positions count from 0 at the front, and one outside the list gives null.
    EXPECT_EQ(WindowRegistry::Window(2), &b);
    EXPECT_EQ(WindowRegistry::Window(3), nullptr);
    EXPECT_EQ(WindowRegistry::Window(-1), nullptr);

    WindowRegistry::BringToFront(&b);
    EXPECT_EQ(names(), QStringList({"b", "a", "c"}));

    // Hidden windows stay listed; a child widget never joins.
    a.hide();
    auto *child = new QWidget(&c);
    child->show();
    EXPECT_EQ(names(), QStringList({"b", "a", "c"}));
}

TEST(WindowRegistry, ClosedAndDestroyedWindowsLeave)
{
    Window kept("kept"), refusing("refusing");
    auto closed = std::make_unique<Window>("closed");
    auto destroyed = std::make_unique<Window>("destroyed");
    for (Window *w : {&kept, &refusing, closed.get(), destroyed.get()})
        w->show();
    refusing.refuseClose = true;

    EXPECT_FALSE(refusing.close());
    EXPECT_TRUE(closed->close());
    // This one goes while still shown, with no close before it.
    destroyed.reset();
    EXPECT_EQ(names(), QStringList({"refusing", "kept"}));

    // A refused close followed later by a plain hide keeps the window.
    drainEvents();
    refusing.hide();
    EXPECT_EQ(names(), QStringList({"refusing", "kept"}));

    // Shown again after closing, it rejoins at the front.
    closed->show();
    EXPECT_EQ(names().value(0), "closed");
}

TEST(WindowRegistry, PopupsAreNoWindows)
{
    Window main("main");
    main.show();
    // Menus and tooltips are top-level widgets to Qt as well, so being top-level is not enough to
    // be listed.
    QMenu menu;
    menu.addAction("x");
    menu.popup(QPoint(10, 10));
    QToolTip::showText(QPoint(20, 20), "tip", &main);
    EXPECT_EQ(names(), QStringList({"main"}));
    menu.close();
}

TEST(WindowRegistry, BringingToFrontRestoresAMinimizedWindow)
{
    struct Case {
        const char *label;
        Qt::WindowStates before;
        Qt::WindowStates after;
    };
    const Case cases[] = {
        {"minimized", Qt::WindowMinimized, Qt::WindowNoState},
        {"minimized from maximized", Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMaximized},
        {"maximized", Qt::WindowMaximized, Qt::WindowMaximized},
    };
    for (const Case &c : cases) {
        Window window(c.label);
        window.setWindowState(c.before);
        window.show();
        WindowRegistry::BringToFront(&window);
        // Activation adds WindowActive to the state, so it is masked out. What remains shows that
        // only the minimized flag was cleared: minimized and maximized together come back as
        // maximized.
        EXPECT_EQ(window.windowState() & ~Qt::WindowActive, c.after) << c.label;
        EXPECT_TRUE(window.isVisible()) << c.label;
        EXPECT_EQ(WindowRegistry::FrontWindow(), &window) << c.label;
    }
}
