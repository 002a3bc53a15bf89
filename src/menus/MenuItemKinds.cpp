#include "menus/MenuItemKinds.h"

#include <QApplication>
#include <QWidget>

QuitMenuItem::QuitMenuItem(QObject *parent) : QAction(parent)
{
    setMenuRole(QAction::QuitRole);
}

bool QuitMenuItem::Event_Action()
{
    QApplication::closeAllWindows();
    const auto windows = QApplication::topLevelWidgets();
    const bool anyLeft = std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) {
        return w->isVisible() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip);
    });
    if (!anyLeft)
        QCoreApplication::quit();
    return true;
}

PrefsMenuItem::PrefsMenuItem(QObject *parent) : QAction(parent)
{
    setMenuRole(QAction::PreferencesRole);
}

AppleMenuItem::AppleMenuItem(QObject *parent) : QAction(parent)
{
    setMenuRole(QAction::NoRole);
}
