/*
 * Gives three menu actions their Qt menu roles and carries out quitting: a function installed
 * through SetQuitter takes over the whole job, and without one the windows are closed and the
 * application ends if none stays visible.
 */
#include "menus/MenuItemKinds.h"

#include <QApplication>
#include <QWidget>

QuitMenuItem::QuitMenuItem(QObject *parent) : QAction(parent)
{
    setMenuRole(QAction::QuitRole);
}

namespace
{

std::function<void()> &quitter()
{
    static std::function<void()> q;
    return q;
}

} // namespace

void QuitMenuItem::SetQuitter(std::function<void()> q)
{
    quitter() = std::move(q);
}

bool QuitMenuItem::Event_Action()
{
    if (quitter()) {
        quitter()();
        return true;
    }
    QApplication::closeAllWindows();
    const auto windows = QApplication::topLevelWidgets();
    const bool anyLeft = std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) {
        // A window that refused to close is still visible and keeps the application running;
        // popups and tooltips do not count.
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
