#include "dialogs/Wnd_About.h"
#include "platform/MenuDispatch.h"
#include "platform/RegExMBS.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

TEST(Wnd_About, ShowsTheVersionsAndIsOneWindowWhileOpen)
{
    ensureMainMenuBar();
    // As start-up hands the version to the application object.
    QCoreApplication::setApplicationVersion(QStringLiteral(PATTWICK_VERSION));
    QPointer<Wnd_About> about = Wnd_About::ShowAbout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about->size(), QSize(436, 190));
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_TRUE(about->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(about->stxtAppName->text(), QStringLiteral("Pattwick"));
    EXPECT_EQ(about->stxtVersion->text(), QStringLiteral("1.9.3b2"));
    EXPECT_EQ(about->lblPCREVersion->text(), QStringLiteral("Using PCRE Version: ") + RegExMBS::Version());
    EXPECT_TRUE(about->lblPCREVersion->text().contains(QStringLiteral("8.")));
    EXPECT_EQ(about->stxtLegal->geometry().bottom() + 1, 190);

    // Asking again while it is open gives the same window, shown again when it was minimized.
    EXPECT_EQ(Wnd_About::ShowAbout(), about.data());
    EXPECT_EQ(Wnd_About::ImplicitInstance(), about.data());
    about->showMinimized();
    QTRY_VERIFY(about->isMinimized());
    EXPECT_EQ(Wnd_About::ShowAbout(), about.data());
    QTRY_VERIFY(!about->isMinimized());
    EXPECT_TRUE(about->isVisible());

    // The icon fills the canvas, drawn from the one 128 x 128 image.
    const QImage image = Wnd_About::ApplicationImage();
    EXPECT_EQ(image.size(), QSize(128, 128));
    EXPECT_EQ(Wnd_About::ApplicationImage().cacheKey(), image.cacheKey());
    const QImage canvas = about->Canvas1->grab().toImage();
    EXPECT_NE(canvas.pixelColor(canvas.width() / 2, canvas.height() / 8),
              about->palette().color(QPalette::Window));

    // File > Close closes it; the next About makes a new window.
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    EXPECT_TRUE(MenuDispatch::Dispatch(QStringLiteral("FileClose")));
    QTRY_VERIFY(about.isNull());
    QPointer<Wnd_About> again = Wnd_About::ShowAbout();
    EXPECT_FALSE(again.isNull());
    EXPECT_EQ(again->stxtVersion->text(), QStringLiteral("1.9.3b2"));
    again->close();
    QTRY_VERIFY(again.isNull());
}

// Nothing in the window takes the focus: its keys reach the window itself.
TEST(Wnd_About, CtrlWAndEscapeClose)
{
    ensureMainMenuBar();
    for (const QKeyCombination key :
         {QKeyCombination(Qt::ControlModifier, Qt::Key_W), QKeyCombination(Qt::NoModifier, Qt::Key_Escape)}) {
        QPointer<Wnd_About> about = Wnd_About::ShowAbout();
        ASSERT_TRUE(QTest::qWaitForWindowActive(about));
        QTest::keyClick(about.data(), key.key(), key.keyboardModifiers());
        EXPECT_TRUE(QTest::qWaitFor([&] { return about.isNull(); })) << key.toCombined();
        if (about)
            about->close();
    }
}
