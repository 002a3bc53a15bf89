#include "widgets/DarkAppearanceScope.h"
#include "widgets/SmartColor_HVN.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

TEST(SmartColor_HVN, FollowsTheAppearanceAtEachConversion)
{
    struct Case {
        QColor value;
        QColor light;
        QColor dark;
    };
    const Case cases[] = {
        {QColor(0, 0, 255), QColor(0, 0, 255), QColor(255, 255, 255, 255)},
        // Saturation 0.5 keeps 0.5 and gets transparency 127 (Qt alpha 128).
        {QColor(128, 64, 128), QColor(128, 64, 128), QColor(128, 64, 128, 128)},
        // A grey has no hue: it takes hue 0 and the highest transparency, 168.
        {QColor(255, 255, 255), QColor(255, 255, 255), QColor(255, 0, 0, 87)},
        // The light appearance keeps the colour's own alpha; the dark one ignores it.
        {QColor(255, 0, 0, 10), QColor(255, 0, 0, 10), QColor(255, 255, 255, 255)},
    };
    for (const auto &c : cases) {
        const SmartColor_HVN color = c.value;
        EXPECT_EQ(QColor(color).rgba(), c.light.rgba()) << c.value.name(QColor::HexArgb).toStdString();
        DarkAppearanceScope dark;
        EXPECT_EQ(color.ColorValue().rgba(), c.dark.rgba()) << c.value.name(QColor::HexArgb).toStdString();
    }
}
