#include "menus/MNU_Templates.h"

#include "core/M_AppFolders.h"
#include "core/M_FolderItemExtensions.h"
#include "menus/MNU_TemplateItem.h"
#include "menus/M_MenuCaptions.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

namespace
{

const QString kDocumentExtension = QStringLiteral("pattwick");
// A refill stops listing after this many entries, whatever links make of the folder tree.
constexpr int kMaxEntries = 10000;
// File times advance in steps of the kernel's clock tick: a change within a few milliseconds of
// the one a refill saw can leave the same time, so a time that recent is not trusted yet.
constexpr qint64 kSettledNs = 2'000'000'000;

MNU_Templates::FolderSource &folderSource()
{
    static MNU_Templates::FolderSource source;
    return source;
}

QString templatesFolder()
{
    return folderSource() ? folderSource()() : M_AppFolders::TemplatesFolder();
}

bool modificationTimeNs(const QString &folder, qint64 &ns)
{
    struct stat info {
    };
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    ns = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return true;
}

void changeItemEnabled(QAction *item, bool enabled)
{
    if (QMenu *sub = item->menu())
        for (QAction *child : sub->actions())
            changeItemEnabled(child, enabled);
    item->setEnabled(enabled);
}

struct Listed {
    QString path;
    QString caption;
    bool folder;
};

} // namespace

MNU_Templates::MNU_Templates(QWidget *parent) : QMenu(parent)
{
    // Connected before the menu bar's own update, so the entries are in place when it runs.
    connect(this, &QMenu::aboutToShow, this, &MNU_Templates::Event_AboutToShow);
}

void MNU_Templates::SetFolderSource(FolderSource source)
{
    folderSource() = std::move(source);
}

void MNU_Templates::Event_AboutToShow()
{
    pDoEnableMenu();
}

void MNU_Templates::DisableItems()
{
    for (QAction *item : actions())
        changeItemEnabled(item, false);
}

void MNU_Templates::EnableItems()
{
    pDoEnableMenu();
}

QString MNU_Templates::TemplateCaption(const QString &file)
{
    if (file.isEmpty())
        return QString();
    if (M_FolderItemExtensions::Extension(file).compare(kDocumentExtension, Qt::CaseInsensitive) != 0)
        return QString();
    return M_FolderItemExtensions::NameWithoutExtension(file);
}

void MNU_Templates::pDoEnableMenu()
{
    const QString folder = templatesFolder();
    qint64 modified = 0;
    if (folder.isEmpty() || !modificationTimeNs(folder, modified))
        return;
    if (mHaveLastModified && modified == mLastModifiedNs && folder == mLastFolder)
        return;

    // The old entries follow the fixed separator; a submenu goes with its entry.
    const QList<QAction *> items = actions();
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        auto *entry = qobject_cast<MNU_TemplateItem *>(*it);
        if (!entry)
            break;
        removeAction(entry);
        delete entry->menu();
        delete entry;
    }

    QSet<QString> ancestors;
    int entriesLeft = kMaxEntries;
    pAddFolderContentsToMenu(folder, this, ancestors, entriesLeft);

    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    mHaveLastModified = now - modified >= kSettledNs;
    mLastModifiedNs = modified;
    mLastFolder = folder;
}

void MNU_Templates::pAddFolderContentsToMenu(const QString &folder, QMenu *menu, QSet<QString> &ancestors,
                                             int &entriesLeft)
{
    const QFileInfo folderInfo(folder);
    if (folder.isEmpty() || !menu || !folderInfo.isDir())
        return;
    const QString canonical = folderInfo.canonicalFilePath();
    ancestors.insert(canonical);

    QList<Listed> listed;
    for (const QString &child : M_FolderItemExtensions::Children(folder, false)) {
        const QFileInfo info(child);
        if (info.isDir()) {
            // A link back to a folder on the way down would list it without end.
            if (!ancestors.contains(info.canonicalFilePath()))
                listed.append({child, info.fileName(), true});
        } else if (info.isFile()) {
            const QString caption = TemplateCaption(child);
            if (!caption.isEmpty())
                listed.append({child, caption, false});
        }
    }
    std::sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) {
        const int byName = a.caption.compare(b.caption, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.caption < b.caption;
    });

    int added = 0;
    for (const Listed &item : listed) {
        if (entriesLeft <= 0)
            break;
        --entriesLeft;
        auto *entry = new MNU_TemplateItem(menu);
        entry->setText(M_MenuCaptions::FromName(item.caption));
        if (item.folder) {
            auto *sub = new QMenu(menu);
            sub->setTitle(entry->text());
            pAddFolderContentsToMenu(item.path, sub, ancestors, entriesLeft);
            entry->setMenu(sub);
        } else {
            entry->SetFile(item.path);
        }
        entry->setEnabled(true);
        menu->addAction(entry);
        ++added;
    }
    if (added == 0) {
        auto *none = new MNU_TemplateItem(menu);
        none->setText(QStringLiteral("No Items"));
        none->setEnabled(false);
        menu->addAction(none);
    }
    ancestors.remove(canonical);
}
