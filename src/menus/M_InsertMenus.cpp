/*
 * Turns the row tables into two menu trees, one for search and one for replace, and answers
 * lookups on them. A build call walks the root entries into a new tree, then swaps it in for the
 * old one, so the global pointer and its private owner change together. Each insertable entry
 * carries its text as action data, which InsertMenuTag reads back. The Subexpressions submenu
 * starts empty, so the replace tree must exist before FillSubexpressionsMenu can fill it.
 * Building, rebuilding and releasing belong on the GUI thread.
 */
#include "menus/M_InsertMenus.h"

#include "menus/M_InsertMenuTables.h"
#include "platform/GuiThread.h"
#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace M_InsertMenus
{

// Null until the first build and again after a release; a rebuild deletes the old tree, so don't
// keep a copy of this pointer across one.
QMenu *gInsertIntoSearchMenu = nullptr;
QMenu *gInsertIntoReplaceMenu = nullptr;

namespace
{
// Deletes a tree while the application object exists; a tree still held when the program's
// globals are destroyed is left to the process's end (a menu cannot outlive QApplication).
struct TreeDeleter {
    void operator()(QMenu *root) const
    {
        if (QCoreApplication::instance())
            delete root;
    }
};
using Tree = std::unique_ptr<QMenu, TreeDeleter>;

// The owners of the two trees; the globals above only point at them.
Tree gSearchRoot;
Tree gReplaceRoot;
} // namespace

namespace
{

using M_InsertMenuTables::Entry;
using M_InsertMenuTables::Row;

// An entry made with a caption carries the caption as its name, as the menu model's entries do.
QAction *addItem(QMenu *menu, const QString &caption, const QString &tag)
{
    // The menu is the action's parent and deletes it; FillSubexpressionsMenu relies on that parent
    // link when it clears old entries.
    auto *item = new QAction(caption, menu);
    item->setObjectName(caption);
    item->setData(tag);
    menu->addAction(item);
    return item;
}

// Sets no data, so InsertMenuTag gives an empty string for such a line.
void addDisabledLine(QMenu *menu, const QString &caption)
{
    auto *line = new QAction(caption, menu);
    line->setObjectName(caption);
    line->setEnabled(false);
    menu->addAction(line);
}

void addRow(QMenu *menu, const Row &row)
{
    const QString caption = QString::fromUtf8(row.caption);
    // The separator test comes first, because a "-" row has no tag either and would otherwise
    // become a disabled line.
    if (!row.tag && caption == QLatin1String("-"))
        menu->addSeparator();
    else if (!row.tag || !row.enabled)
        addDisabledLine(menu, caption);
    else
        addItem(menu, caption, QString::fromUtf8(row.tag));
}

// The name goes on the menu's action too, since ChildMenu compares the names of actions, not of
// menus. The owner must be given here: addMenu does not take ownership.
QMenu *newSubmenu(const QString &caption, QWidget *owner)
{
    auto *menu = new QMenu(caption, owner);
    menu->setObjectName(caption);
    menu->menuAction()->setObjectName(caption);
    return menu;
}

// Appends a finished submenu that the root now owns.
void adopt(QMenu *root, std::unique_ptr<QMenu> submenu)
{
    QMenu *menu = submenu.release();
    // The flags are passed again because setParent with a parent alone clears the window flags,
    // and the menu would stop being a popup.
    menu->setParent(root, menu->windowFlags());
    root->addMenu(menu);
}

std::unique_ptr<QMenu> buildRoot(const char *caption, std::span<const Entry> entries)
{
    auto root = std::make_unique<QMenu>(QString::fromUtf8(caption));
    root->setObjectName(QString::fromUtf8(caption));
    for (const Entry &entry : entries) {
        // A UnicodeScripts entry has a null caption, which becomes an empty string and goes
        // unused; that submenu brings its own caption.
        const QString entryCaption = QString::fromUtf8(entry.caption);
        switch (entry.kind) {
        case Entry::Kind::Submenu: {
            // Each submenu is complete before it joins the root.
            QMenu *submenu = newSubmenu(entryCaption, root.get());
            for (const Row &row : entry.rows)
                addRow(submenu, row);
            root->addMenu(submenu);
            break;
        }
        case Entry::Kind::Item:
            addItem(root.get(), entryCaption, QString::fromUtf8(entry.tag));
            break;
        case Entry::Kind::Separator:
            root->addSeparator();
            break;
        case Entry::Kind::Disabled:
            addDisabledLine(root.get(), entryCaption);
            break;
        case Entry::Kind::UnicodeScripts:
            adopt(root.get(), BuildUnicodeScriptsMenu());
            break;
        }
    }
    return root;
}

// Stores a finished tree in its global, deleting the one held before.
void store(Tree &owner, QMenu *&global, std::unique_ptr<QMenu> root)
{
    Q_ASSERT(GuiThread::IsCurrent());
    // The global moves to the new tree, or to null, before the old one is deleted, so it never
    // points at a deleted menu.
    global = root.get();
    owner.reset(root.release()); // deletes the tree held before
}

} // namespace

void BuildInsertIntoSearchMenu()
{
    store(gSearchRoot, gInsertIntoSearchMenu,
          buildRoot(M_InsertMenuTables::kSearchRootCaption, M_InsertMenuTables::SearchRoot()));
}

void BuildInsertIntoReplaceMenu()
{
    store(gReplaceRoot, gInsertIntoReplaceMenu,
          buildRoot(M_InsertMenuTables::kReplaceRootCaption, M_InsertMenuTables::ReplaceRoot()));
}

std::unique_ptr<QMenu> BuildUnicodeScriptsMenu()
{
    const QString topCaption = QStringLiteral("Unicode Scripts && Properties");
    auto top = std::make_unique<QMenu>(topCaption);
    top->setObjectName(topCaption);
    top->menuAction()->setObjectName(topCaption);

    QMenu *scripts = newSubmenu(QStringLiteral("Scripts"), top.get());
    QString scriptList = QString::fromUtf8(M_InsertMenuTables::ScriptList());
    // With the blanks gone, "Arabic, Armenian" splits at the comma into "Arabic" and "Armenian".
    scriptList.remove(QLatin1Char(' '));
    for (const QString &name : scriptList.split(QLatin1Char(',')))
        addItem(scripts, name, name);
    top->addMenu(scripts);
    top->addSeparator();

    QString properties = QString::fromUtf8(M_InsertMenuTables::PropertyList());
    // CR+LF must be replaced first; turning its LF into CR would give two CRs, which read as a
    // group boundary.
    properties.replace(QLatin1String("\r\n"), QLatin1String("\r"))
        .replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList groups = properties.split(QLatin1String("\r\r"));

    RegExMBS line(0);
    // Multiline together with the any-CRLF newline option lets ^ match after each CR, so every
    // line of a group can be found.
    line.SetCompileOptionMultiline(true);
    line.SetCompileOptionCaseLess(false);
    line.SetCompileOptionNewLineAnyCRLF(true);
    line.SetCompileOptionUngreedy(false);
    line.SetCompileOptionBSRUnicode(true);
    // Group 1 is the code, group 2 the description up to the line's CR.
    if (!line.Compile(QStringLiteral("^([A-z][a-z&]?)[ \\t]+([^\\r]+)")) || !line.Study())
        return top;

    for (const QString &group : groups) {
        if (line.Execute(group, 0) <= 0)
            continue;
        // The group's first line names the submenu: "L     Letter" gives "Letter (L)". The loop
        // below starts from that same match, so the line also becomes the first entry, "L [ Letter
        // ]".
        QMenu *submenu = newSubmenu(
            line.Substring(2) + QStringLiteral(" (") + line.Substring(1) + QLatin1Char(')'), top.get());
        do {
            const QString code = line.Substring(1);
            QString caption = code;
            // Only the caption doubles the ampersand: "L&" is shown through "L&&", while the tag
            // stays "L&".
            caption.replace(QLatin1Char('&'), QLatin1String("&&"));
            addItem(submenu, caption + QStringLiteral(" [ ") + line.Substring(2) + QStringLiteral(" ]"),
                    code);
        } while (line.Execute(line.Offset(1)) > 0);
        top->addMenu(submenu);
    }
    return top;
}

// Call it while the application object still exists; afterwards TreeDeleter skips the deletion and
// just the pointers are cleared.
void ReleaseInsertMenus()
{
    store(gSearchRoot, gInsertIntoSearchMenu, nullptr);
    store(gReplaceRoot, gInsertIntoReplaceMenu, nullptr);
}

QString InsertMenuTag(const QAction *entry)
{
    return entry ? entry->data().toString() : QString();
}

// Looks at direct children only, ignoring case, and returns the first match; an entry without a
// submenu is passed over even if its name fits.
QMenu *ChildMenu(const QMenu *menu, const QString &name)
{
    if (!menu)
        return nullptr;
    const QList<QAction *> entries = menu->actions();
    for (QAction *entry : entries) {
        if (entry->menu() && entry->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return entry->menu();
    }
    return nullptr;
}

QList<SubexpressionEntry> SubexpressionEntries(int count, const QStringList &groupNames)
{
    QList<SubexpressionEntry> entries;
    for (int i = 1; i <= count; ++i) {
        const QString tag = QLatin1Char('$') + QString::number(i);
        // Names are indexed by group number, so position 0 is unused, and value() gives an empty
        // string past the end. With count 2 and names {"", "year"} the captions are "$1 year" and
        // "$2", the tags "$1" and "$2".
        const QString name = groupNames.value(i);
        entries.append({name.isEmpty() ? tag : tag + QLatin1Char(' ') + name, tag});
    }
    return entries;
}

void FillSubexpressionsMenu(QMenu *replaceRoot, int count, const QStringList &groupNames)
{
    const QString name = QString::fromUtf8(M_InsertMenuTables::kSubexpressionsCaption);
    if (!replaceRoot)
        throw NilObjectException(QStringLiteral("The Insert Into Replace menu has not been built."));
    QMenu *submenu = ChildMenu(replaceRoot, name);
    if (!submenu)
        throw NilObjectException(QStringLiteral("The Insert Into Replace menu has no \"%1\".").arg(name));

    // The old entries go from the last to the first.
    QList<QAction *> old = submenu->actions();
    while (!old.isEmpty()) {
        QAction *entry = old.takeLast();
        submenu->removeAction(entry);
        // removeAction only detaches an entry; one owned by another object is left for that owner
        // to delete.
        if (entry->parent() == submenu)
            delete entry;
    }
    if (count <= 0) {
        addDisabledLine(submenu, QStringLiteral("No subexpressions"));
        return;
    }
    for (const SubexpressionEntry &entry : SubexpressionEntries(count, groupNames))
        addItem(submenu, entry.caption, entry.tag);
}

} // namespace M_InsertMenus
