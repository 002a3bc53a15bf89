/*
 * Checks the dialog button bar in two ways: the placing arithmetic as a plain function of sizes,
 * and a live bar inside a shown dialog. The live bar places its buttons, emits Open once so that
 * its owner can set captions, and then emits ButtonPressed for clicks, for Return, Enter and
 * Escape, and for a close of the window. Closing the dialog after a press is left to whoever
 * handles ButtonPressed.
 */
#include "dialogs/CC_DialogButtons.h"
#include "support/TestSupport.h"
#include "widgets/Btn_Platform_Pushbutton.h"

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(CC_DialogButtons, PlacesCancelAtTheBottomRightAndAcceptToItsLeft)
{
    struct Case {
        QSize bar, accept, cancel;
        QPoint expectedAccept, expectedCancel;
    };
    // The margin is 5 at the right and bottom, and the gap between the buttons is 15. In a 250 x
    // 33 bar Cancel lands at 250 - 85 - 5 = 160 and 33 - 25 - 5 = 3, and Accept at 160 - 15 - 85 =
    // 60. Accept takes its top from Cancel, whatever its own height.
    const Case cases[] = {
        {{250, 33}, {85, 25}, {85, 25}, {60, 3}, {160, 3}},   // the find dialog
        {{236, 43}, {85, 25}, {85, 25}, {46, 13}, {146, 13}}, // paste special
        {{275, 32}, {85, 25}, {85, 25}, {85, 2}, {185, 2}},   // preferences
        {{250, 33}, {120, 25}, {85, 25}, {25, 3}, {160, 3}},  // a wider accept button
        {{250, 33}, {85, 32}, {85, 25}, {60, 3}, {160, 3}},   // the cancel button's top holds
        {{150, 33}, {85, 25}, {85, 25}, {-40, 3}, {60, 3}},   // nothing is clamped
        {{228, 33}, {85, 32}, {85, 32}, {38, -4}, {138, -4}}, // unopened buttons
    };
    for (const Case &c : cases) {
        const auto p = CC_DialogButtons::PlaceButtons(c.bar, c.accept, c.cancel);
        EXPECT_EQ(p.accept, c.expectedAccept) << c.bar.width() << "x" << c.bar.height();
        EXPECT_EQ(p.cancel, c.expectedCancel) << c.bar.width() << "x" << c.bar.height();
    }
}

TEST(CC_DialogButtons, OpensWithButtonsPlacedAndReportsEveryPress)
{
    QDialog dialog;
    dialog.resize(300, 120);
    auto *field = new QLineEdit(&dialog);
    auto *bar = new CC_DialogButtons(&dialog);
    EXPECT_EQ(bar->geometry(), QRect(32, 32, 228, 33));
    EXPECT_EQ(bar->btnAccept()->text(), QStringLiteral("OK"));
    EXPECT_EQ(bar->btnCancel()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(bar->btnAccept()->isDefault());
    // The final size has to be set before the dialog is shown, because the placing happens at the
    // showing.
    bar->setGeometry(30, 70, 250, 33);
    QStringList log;
    QObject::connect(bar, &CC_DialogButtons::Open, [&] {
        // Logging the position proves that the buttons are already placed when Open arrives.
        log << QStringLiteral("open %1").arg(bar->btnCancel()->x());
        bar->btnAccept()->setText(QStringLiteral("Find"));
    });
    QObject::connect(bar, &CC_DialogButtons::ButtonPressed, [&](QPushButton *button) {
        log << (button == bar->btnAccept() ? QStringLiteral("accept") : QStringLiteral("cancel"));
    });

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(bar->btnCancel()->geometry(), QRect(160, 3, 85, 25));
    EXPECT_EQ(bar->btnAccept()->geometry(), QRect(60, 3, 85, 25));
    // A new caption or size moves nothing: the buttons are placed once.
    bar->resize(400, 50);
    EXPECT_EQ(bar->btnAccept()->geometry(), QRect(60, 3, 85, 25));

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::mouseClick(bar->btnCancel(), Qt::LeftButton);
    QTest::mouseClick(bar->btnAccept(), Qt::LeftButton);
    // The bar reports presses and leaves the dialog open.
    EXPECT_TRUE(dialog.isVisible());
    // A close by the window manager is reported as Cancel; the close itself goes on.
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(log, QStringList({"open 160", "accept", "accept", "cancel", "cancel", "accept", "cancel"}));
}

TEST(CC_DialogButtons, APressWithoutAHandlerChangesNothing)
{
    // Nothing is connected to ButtonPressed here, so Escape must not fall through to QDialog's own
    // reject, which would hide the dialog.
    QDialog dialog;
    auto *bar = new CC_DialogButtons(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(bar->btnAccept(), Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
}
