/*
 * Drives a 40 by 20 colour picker with synthetic mouse events and paints it into an image. The
 * fixture installs a responder that notes the initial colour and title of each dialog request and
 * returns whatever the test has put in answer. The tests then check which releases ask for a
 * colour, what an answer does to the value and its signal, and where the swatch is painted.
 */
#include "platform/DialogSeams.h"
#include "widgets/ColorPicker_HVN.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
class ColorPickerTest : public ::testing::Test
{
protected:
    ColorPickerTest()
    {
        picker = new ColorPicker_HVN(&window);
        picker->setGeometry(10, 10, 40, 20);
        window.resize(100, 60);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        DialogSeams::SetColorDialogResponder([this](const QColor &initial, const QString &title) {
            asked << initial;
            titles << title;
            return answer;
        });
    }
    // The responder captures this, so it has to go before the members it writes to are destroyed.
    ~ColorPickerTest() override { DialogSeams::SetColorDialogResponder({}); }

    QWidget window;
    // A child of window, which deletes it.
    ColorPicker_HVN *picker;
    QColor answer;
    QList<QColor> asked;
    QStringList titles;
};
} // namespace

TEST_F(ColorPickerTest, ReleaseOnTheEdgesStillOpensTheDialog)
{
    struct Case {
        QPoint release;
        bool opens;
    };
    // The far edges count as inside: x 40 and y 20 lie one past the last pixel and still open the
    // dialog, 41 and 21 do not.
    const Case cases[] = {
        {{20, 10}, true},  {{40, 20}, true},  {{0, 0}, true},
        {{41, 10}, false}, {{20, 21}, false}, {{-1, 5}, false},
    };
    answer = QColor(); // cancelled
    for (const auto &c : cases) {
        asked.clear();
        QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(picker, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(asked.size(), c.opens ? 1 : 0) << c.release.x() << "," << c.release.y();
    }
}

TEST_F(ColorPickerTest, ConfirmedColourBecomesTheValueEvenWhenUnchanged)
{
    QSignalSpy changed(picker, &ColorPicker_HVN::ValueChanged);
    picker->SetValue(QColor(10, 20, 30));
    EXPECT_EQ(changed.count(), 1);
    picker->PromptText = "Pick one:";

    // Confirming the colour already set still emits ValueChanged, so the count goes from 1 to 2.
    // The invalid colour answered later changes neither count nor value.
    answer = QColor(10, 20, 30);
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(asked.value(0), QColor(10, 20, 30));
    EXPECT_EQ(titles.value(0), "Pick one:");

    answer = QColor();
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(picker->Value(), QColor(10, 20, 30));
}

TEST_F(ColorPickerTest, SwatchInsideABlackOutline)
{
    picker->SetValue(QColor(0, 200, 0));
    const QImage image = picker->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The swatch spans x 4 to 35 and y 4 to 15, so 35 and 15 below are its last column and row.
    EXPECT_EQ(image.pixelColor(20, 10), QColor(0, 200, 0));
    EXPECT_EQ(image.pixelColor(35, 10), QColor(0, 200, 0)); // 32 wide from 4
    EXPECT_EQ(image.pixelColor(20, 15), QColor(0, 200, 0)); // 12 high from 4
    EXPECT_NE(image.pixelColor(20, 17), QColor(0, 200, 0));
    EXPECT_NE(image.pixelColor(37, 10), QColor(0, 200, 0));
    EXPECT_NE(image.pixelColor(2, 10), QColor(0, 200, 0));
    EXPECT_EQ(image.pixelColor(0, 10), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(39, 10), QColor(0, 0, 0));
}
