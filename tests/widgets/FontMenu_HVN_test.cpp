#include "support/TestSupport.h"
#include "widgets/FontMenu_HVN.h"

#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(FontMenu_HVN, OpensWithEveryFamilySortedAndNothingSelected)
{
    QWidget window;
    auto *menu = new FontMenu_HVN(&window);
    QSignalSpy changes(menu, &QComboBox::currentIndexChanged);
    QStringList rowsAtOpen;
    QObject::connect(menu, &FontMenu_HVN::Open, [&] {
        for (int i = 0; i < menu->count(); ++i)
            rowsAtOpen << menu->itemText(i);
    });
    EXPECT_EQ(menu->count(), 0);
    window.show();

    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    EXPECT_EQ(rowsAtOpen.size(), families.size());
    for (int i = 1; i < rowsAtOpen.size(); ++i)
        EXPECT_LE(rowsAtOpen[i - 1].compare(rowsAtOpen[i], Qt::CaseInsensitive), 0) << i;
    EXPECT_EQ(menu->Value(), "");
    EXPECT_EQ(changes.count(), 0);
}

TEST(FontMenu_HVN, ValueSelectsTheFirstRowOfThatName)
{
    FontMenu_HVN menu;
    menu.addItems({"Beta", "Alpha", "alpha"});
    menu.SetValue("ALPHA");
    EXPECT_EQ(menu.currentIndex(), 1);
    EXPECT_EQ(menu.Value(), "Alpha");
    for (const QString &unknown : {QString(), QString("No Such Font \U0001F600")}) {
        menu.SetValue(unknown);
        EXPECT_EQ(menu.currentIndex(), 1);
    }
    EXPECT_TRUE(FontMenu_HVN::FontAvailable(QFontDatabase::families().value(0).toUpper()));
    EXPECT_FALSE(FontMenu_HVN::FontAvailable("No Such Font \U0001F600"));
    EXPECT_FALSE(FontMenu_HVN::FontAvailable(""));
}
