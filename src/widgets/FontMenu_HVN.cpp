/*
 * Fills a combo box with the installed font families when it is first polished and then raises
 * Open. SetValue searches the rows present at that moment, so a name set before the filling finds
 * no family to select.
 */
#include "widgets/FontMenu_HVN.h"

#include "platform/Fonts.h"

#include <QSignalBlocker>
#include <QStringList>
#include <algorithm>

FontMenu_HVN::FontMenu_HVN(QWidget *parent) : QComboBox(parent) {}

bool FontMenu_HVN::FontAvailable(const QString &name)
{
    return Fonts::IsInstalled(name);
}

QString FontMenu_HVN::Value() const
{
    const int index = currentIndex();
    if (index < 0 || index >= count())
        return QString();
    return itemText(index);
}

void FontMenu_HVN::SetValue(const QString &name)
{
    // Earlier versions listed, and stored, Qt's name of a family with its foundry.
    for (const QString &candidate : {name, Fonts::WithoutFoundry(name)}) {
        // The full name is tried on all rows before the one without foundry, so a direct match
        // wins.
        for (int i = 0; i < count(); ++i) {
            if (itemText(i).compare(candidate, Qt::CaseInsensitive) == 0) {
                setCurrentIndex(i);
                return;
            }
        }
    }
}

bool FontMenu_HVN::event(QEvent *event)
{
    const bool result = QComboBox::event(event);
    if (mOpening.IsOpeningEvent(event))
        Event_Open();
    return result;
}

void FontMenu_HVN::Event_Open()
{
    QStringList names = Fonts::InstalledFamilies();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        // Names that differ in letter case alone still get a fixed order.
        return folded != 0 ? folded < 0 : a < b;
    });
    {
        // Filling is no user's change, and a new menu has no selection yet.
        const QSignalBlocker quiet(this);
        const int selected = currentIndex();
        addItems(names);
        // QComboBox selects row 0 when rows enter an empty list; restoring the saved -1 undoes
        // that.
        setCurrentIndex(selected);
    }
    emit Open();
}
