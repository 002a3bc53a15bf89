/*
 * Moves the tool tips of a window's controls into a store when tags are switched off, and back
 * onto the controls when they are switched on. zHelpTagsEnabled decides where a tag lives, on the
 * control or in zHelpTagsDict, and both SetHelpTagOf and HelpTagOf follow it. The first Show event
 * runs the open hook; a close runs the close hook, then cancels the window's tasks and drops the
 * store.
 */
#include "widgets/Wnd_HelpTagDisabler.h"

#include "platform/WindowRegistry.h"
#include "widgets/AKCore.h"

#include <QCloseEvent>
#include <QEvent>

Wnd_HelpTagDisabler::Wnd_HelpTagDisabler(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    WindowRegistry::Install();
}

Wnd_HelpTagDisabler::~Wnd_HelpTagDisabler()
{
    // A window deleted without being closed never passes closeEvent, so its tasks are cancelled
    // here too, while the child widgets still exist: QWidget's destructor deletes them later.
    AKCore::CancelTasksWithin(this);
}

void Wnd_HelpTagDisabler::SetHelpTagsEnabled(bool enabled)
{
    if (enabled == zHelpTagsEnabled)
        return;
    if (enabled)
        pRestoreHelpTags();
    else
        pAddAllControlHelpTags();
    zHelpTagsEnabled = enabled;
}

void Wnd_HelpTagDisabler::SetHelpTagOf(QWidget *control, const QString &text)
{
    if (!control)
        return;
    if (zHelpTagsEnabled) {
        control->setToolTip(text);
        return;
    }
    if (!text.isEmpty()) {
        storeTag(control, text);
    } else if (zHelpTagsDict) {
        const qsizetype at = indexOfKept(control);
        if (at >= 0)
            zHelpTagsDict->removeAt(at);
        if (zHelpTagsDict->isEmpty())
            zHelpTagsDict.reset();
    }
    // Both branches end here, because a control must show no tag of its own while tags are off.
    control->setToolTip(QString());
}

QString Wnd_HelpTagDisabler::HelpTagOf(QWidget *control) const
{
    if (!control)
        return QString();
    if (zHelpTagsEnabled)
        return control->toolTip();
    const qsizetype at = indexOfKept(control);
    return at >= 0 ? zHelpTagsDict->at(at).tag : QString();
}

void Wnd_HelpTagDisabler::CloseControl(QObject *control)
{
    if (!control)
        return;
    if (auto *widget = qobject_cast<QWidget *>(control)) {
        if (const qsizetype at = indexOfKept(widget); at >= 0)
            zHelpTagsDict->removeAt(at);
        widget->close();
    }
    // Deletion waits for the event loop, so a control may be closed from one of its own signals.
    control->deleteLater();
}

bool Wnd_HelpTagDisabler::event(QEvent *event)
{
    // The controls have opened (polished) and shown before the window's own Show arrives.
    if (event->type() == QEvent::Show && !mOpened) {
        // Set before the hook runs, so a hide and show inside Event_Open does not open the window
        // twice. The base sees this Show only after the hook has returned.
        mOpened = true;
        zHelpTagsEnabled = true;
        Event_Open();
    }
    return QWidget::event(event);
}

void Wnd_HelpTagDisabler::closeEvent(QCloseEvent *event)
{
    event->accept();
    // The hook runs before the store is dropped, so it can still read kept tags through HelpTagOf.
    Event_Close();
    // No frame of an animation may touch the controls of a closed window.
    AKCore::CancelTasksWithin(this);
    zHelpTagsDict.reset();
}

void Wnd_HelpTagDisabler::pAddControlHelpTag(QWidget *control)
{
    const QString tag = control->toolTip();
    // Controls without a tag get no entry, so a window with no tags at all creates no store.
    if (tag.isEmpty())
        return;
    storeTag(control, tag);
    control->setToolTip(QString());
}

void Wnd_HelpTagDisabler::pAddAllControlHelpTags()
{
    const QList<QWidget *> controls = findChildren<QWidget *>();
    for (QWidget *control : controls) {
        // Child windows (dialogs) keep their own tags.
        if (!control->isWindow() && control->window() == this)
            pAddControlHelpTag(control);
    }
}

void Wnd_HelpTagDisabler::pRestoreHelpTags()
{
    if (!zHelpTagsDict)
        return;
    for (const KeptTag &kept : std::as_const(*zHelpTagsDict)) {
        // A control taken out of its window in the meantime is left alone.
        if (kept.control && !kept.control->isWindow())
            kept.control->setToolTip(kept.tag);
    }
    zHelpTagsDict.reset();
}

void Wnd_HelpTagDisabler::storeTag(QWidget *control, const QString &text)
{
    if (!zHelpTagsDict)
        zHelpTagsDict.emplace();
    // Keeps one entry per control: a second text replaces the first instead of adding a rival that
    // the search would never reach.
    if (const qsizetype at = indexOfKept(control); at >= 0)
        (*zHelpTagsDict)[at].tag = text;
    else
        zHelpTagsDict->append({control, text});
}

qsizetype Wnd_HelpTagDisabler::indexOfKept(const QWidget *control) const
{
    // Null is turned away because the entry of a deleted control holds a null pointer too and
    // would otherwise match it.
    if (!zHelpTagsDict || !control)
        return -1;
    for (qsizetype i = 0; i < zHelpTagsDict->size(); ++i) {
        if (zHelpTagsDict->at(i).control == control)
            return i;
    }
    return -1;
}
