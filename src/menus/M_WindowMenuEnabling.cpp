/*
 * Brings entries of the File and Edit menus into line with the State passed in. Apply is the entry
 * point: it looks the entries up by name on each call and sets their enabled state, caption and
 * shortcut, leaving the copy commands to AdjustCopyAsMenuEnabled. An entry that the lookup does
 * not find is skipped.
 */
#include "menus/M_WindowMenuEnabling.h"

#include "core/M_Escaping.h"
#include "core/M_TextUtils.h"
#include "menus/MNU_CopyReplacePattern.h"
#include "menus/MNU_CopySearchPattern.h"
#include "menus/M_MenuCaptions.h"
#include "menus/MainMenuBar.h"

#include <QFileInfo>
#include <QMenu>

namespace M_WindowMenuEnabling
{
namespace
{

QAction *item(const char *name)
{
    return MainMenuBar::Instance().Lookup(QString::fromLatin1(name));
}

void setEnabled(const char *name, bool enabled)
{
    if (QAction *entry = item(name))
        entry->setEnabled(enabled);
}

void setCaption(QAction *entry, const QString &caption, const QString &shortcut)
{
    entry->setText(caption);
    MainMenuBar::SetKeyboardShortcut(entry, shortcut);
}

void applyReloadSource(const State &state)
{
    QAction *reload = item("FileReloadSource");
    if (!reload)
        return;
    // The command reads the caption: only the Shift case may say "Detach Source".
    if (state.shift && !state.sourceFolderItemInfo.isEmpty()) {
        // Shift wins even when the source file exists, and the file is not checked here, so a
        // source whose file is gone can still be detached.
        reload->setEnabled(true);
        setCaption(reload, DetachSourceCaption(), QString());
    } else if (!state.sourceFile.isEmpty() && QFileInfo::exists(state.sourceFile)) {
        // The disk is asked on each call, so a file deleted since the last one falls through to
        // the disabled entry.
        reload->setEnabled(true);
        setCaption(reload, ReloadSourceCaption(state.sourceFile), QStringLiteral("Ctrl+R"));
    } else {
        reload->setEnabled(false);
        setCaption(reload, QStringLiteral("Reload Source"), QStringLiteral("Ctrl+R"));
    }
}

} // namespace

void Apply(const State &state)
{
    if (QAction *copyAs = item("EditCopyPatternAs"))
        AdjustCopyAsMenuEnabled(copyAs, !state.searchPatternEmpty, state.doReplace);
    setEnabled("FileSaveReplacedTextAs", state.doReplace && !state.replacedTextEmpty);
    applyReloadSource(state);
    setEnabled("FileReload", !state.documentFile.isEmpty());
    if (QAction *close = item("FileClose")) {
        // M_WindowList::BasicWindowClosing may have changed this caption, so it is set again here.
        setCaption(close, QStringLiteral("&Close"), QStringLiteral("Ctrl+W"));
        close->setEnabled(true);
    }
    if (QAction *copyAs = item("EditCopyPatternAs"))
        copyAs->setText(CopyPatternAsCaption(state.alt));
}

void AdjustCopyAsMenuEnabled(QAction *copyPatternAs, bool searchPatternNotEmpty, bool doReplace)
{
    if (!copyPatternAs || !copyPatternAs->menu())
        return;
    for (QAction *submenu : copyPatternAs->menu()->actions()) {
        if (!submenu->menu())
            continue;
        for (QAction *leaf : submenu->menu()->actions()) {
            // Copying the search pattern needs some text, whereas copying the replace pattern
            // depends on doReplace alone, so an empty one can be copied too. Leaves of other types
            // keep their state.
            if (qobject_cast<MNU_CopySearchPattern *>(leaf))
                leaf->setEnabled(searchPatternNotEmpty);
            else if (qobject_cast<MNU_CopyReplacePattern *>(leaf))
                leaf->setEnabled(doReplace);
        }
    }
}

QString CopyPatternAsCaption(bool alt)
{
    return alt ? QStringLiteral("Cop&y Pattern Without Comments As") : QStringLiteral("Cop&y Pattern As");
}

QString ReloadSourceCaption(const QString &file)
{
    // Shortened before the quoting and the doubling of "&", so the limit of 50 applies to the bare
    // file name and the cut cannot split an "&&" pair.
    const QString name = M_TextUtils::TruncateMiddle(QFileInfo(file).fileName(), 50, QStringLiteral("..."));
    return QStringLiteral("Reload Source From ") + M_MenuCaptions::FromName(M_Escaping::DoubleQuoted(name));
}

QString DetachSourceCaption()
{
    return QStringLiteral("Detach Source");
}

} // namespace M_WindowMenuEnabling
