#pragma once

#include <QMenu>
#include <QSet>
#include <functional>

// The Templates menu: its two fixed items ("&Open Templates Folder" and a separator), then one
// entry per template file of the templates folder (captioned with its name without ".pattwick")
// and one submenu per sub-folder, sorted by name, or a disabled "No Items". The menu refills
// itself just before it shows, when the folder's modification time differs from the one of the
// last refill; the other menu updates leave it alone.
class MNU_Templates : public QMenu
{
    Q_OBJECT
public:
    explicit MNU_Templates(QWidget *parent = nullptr);

    // The refill check, run when the menu is about to show.
    virtual void Event_AboutToShow();
    // Disables every item of the menu and everything below it, the fixed items included.
    virtual void DisableItems();
    // Does what Event_AboutToShow does.
    virtual void EnableItems();

    // Where the templates folder is; M_AppFolders::TemplatesFolder unless set (tests).
    using FolderSource = std::function<QString()>;
    static void SetFolderSource(FolderSource source);

    // The caption of a template file's entry, or "" when the file is no template.
    static QString TemplateCaption(const QString &file);

private:
    void pDoEnableMenu();
    // Appends the entries of the folder to the menu; `ancestors` holds the canonical paths of
    // the folders on the way down, so a link back into one of them is not followed again.
    void pAddFolderContentsToMenu(const QString &folder, QMenu *menu, QSet<QString> &ancestors,
                                  int &entriesLeft);

    // The folder's modification time (ns since the epoch) at the last refill; unset until one
    // is known to be settled.
    qint64 mLastModifiedNs = 0;
    bool mHaveLastModified = false;
    QString mLastFolder;
};
