#include "platform/Fonts.h"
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

    // Every family once, by its name: Qt names a family that two foundries hold twice, with the
    // foundry in brackets ("C059 [UKWN]", "C059 [urw]").
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    QStringList names;
    for (const QString &family : families)
        names << family.left(family.endsWith(']') ? family.lastIndexOf(" [") : family.size());
    names.removeDuplicates();
    EXPECT_EQ(rowsAtOpen.size(), names.size());
    for (int i = 1; i < rowsAtOpen.size(); ++i)
        EXPECT_LE(rowsAtOpen[i - 1].compare(rowsAtOpen[i], Qt::CaseInsensitive), 0) << i;
    for (const QString &row : rowsAtOpen)
        EXPECT_TRUE(names.contains(row)) << row.toStdString();
    EXPECT_EQ(menu->Value(), "");
    EXPECT_EQ(changes.count(), 0);
}

TEST(FontMenu_HVN, ValueSelectsTheFirstRowOfThatName)
{
    FontMenu_HVN menu;
    menu.addItems({"Beta", "Alpha", "alpha", "C059", "Odd [Name]"});
    menu.SetValue("ALPHA");
    EXPECT_EQ(menu.currentIndex(), 1);
    EXPECT_EQ(menu.Value(), "Alpha");
    // A name stored with its foundry, as the menus once listed it, selects its family.
    menu.SetValue("C059 [urw]");
    EXPECT_EQ(menu.Value(), "C059");
    menu.SetValue("odd [name]");
    EXPECT_EQ(menu.Value(), "Odd [Name]");
    menu.SetValue("ALPHA");
    for (const QString &unknown : {QString(), QString("No Such Font \U0001F600")}) {
        menu.SetValue(unknown);
        EXPECT_EQ(menu.currentIndex(), 1);
    }
    for (const QString &family : QFontDatabase::families())
        EXPECT_TRUE(FontMenu_HVN::FontAvailable(family.toUpper())) << family.toStdString();
    EXPECT_FALSE(FontMenu_HVN::FontAvailable("No Such Font \U0001F600"));
    EXPECT_FALSE(FontMenu_HVN::FontAvailable(""));
}

// Qt's list names a family once per foundry when several hold it; the menus list it once.
TEST(FontMenu_HVN, AFamilyOfSeveralFoundriesIsListedOnceByItsName)
{
    struct Case {
        QStringList qt, listed;
    };
    const Case cases[] = {
        {{"Abyssinica", "C059 [UKWN]", "C059 [urw]", "DejaVu Sans"}, {"Abyssinica", "C059", "DejaVu Sans"}},
        {{"Nimbus", "Nimbus [urw]"}, {"Nimbus"}},
        {{"Odd [Name]", "Plain"}, {"Odd [Name]", "Plain"}},
        {{"Odd [Name] [a]", "Odd [Name] [b]"}, {"Odd [Name]"}},
        {{}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Fonts::FamiliesByName(c.qt), c.listed) << c.qt.join(", ").toStdString();
}
