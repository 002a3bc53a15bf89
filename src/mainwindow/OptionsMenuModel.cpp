/*
 * Builds the options menu as a list of plain items, finds items in it by index or name, and turns
 * it into a QMenu on request. The constructor fixes the order and the names; the lookups hand out
 * pointers and references into that same list, so a mark set through them shows in the next menu
 * created. A menu already created is a snapshot and doesn't follow later changes.
 */
#include "mainwindow/OptionsMenuModel.h"

#include <QMenu>

namespace
{

OptionsMenuModel::Item separator()
{
    OptionsMenuModel::Item item;
    item.Text = QStringLiteral("-");
    return item;
}

// A note has no name, so it becomes an action without a check mark and Find can't return it.
OptionsMenuModel::Item note(const char *text)
{
    OptionsMenuModel::Item item;
    item.Text = QString::fromLatin1(text);
    item.Enabled = false;
    return item;
}

// The platform word of the "Default For Current Platform" row: this platform ends lines in LF.
QString platformLineEndWord()
{
    const QString eol = QStringLiteral("\n");
    if (eol == QLatin1String("\r"))
        return QStringLiteral("return");
    if (eol == QLatin1String("\n"))
        return QStringLiteral("linefeed");
    if (eol == QLatin1String("\r\n"))
        return QStringLiteral("cr+lf");
    return QStringLiteral("unknown");
}

// Adds one item and, for a submenu, calls itself for each of its rows. What an item becomes
// depends on its content: the text "-" makes a separator, a non-empty row list a submenu, anything
// else an action.
void addToMenu(QMenu *menu, const OptionsMenuModel::Item &item)
{
    if (item.IsSeparator()) {
        menu->addSeparator();
        return;
    }
    if (!item.Items.isEmpty()) {
        QMenu *sub = menu->addMenu(item.Text);
        sub->menuAction()->setEnabled(item.Enabled);
        for (const OptionsMenuModel::Item &row : item.Items)
            addToMenu(sub, row);
        return;
    }
    QAction *action = menu->addAction(item.Text);
    // The object name ties a chosen action back to its item, which Find can look up by that name.
    action->setObjectName(item.Name);
    action->setEnabled(item.Enabled);
    if (!item.Name.isEmpty()) {
        action->setCheckable(true);
        action->setChecked(item.Checked);
    }
}

} // namespace

OptionsMenuModel::OptionsMenuModel()
{
    struct Option {
        const char *caption;
        const char *tag;
    };
    const Option options[] = {
        {"Case Sensitive [ mode (?-&i) ]", "Case Sensitive"},
        {"Dot Matches Newline [ mode (?&s) ]", "Dot Matches Newline"},
        {"Greedy [ mode (?-&U) ]", "Greedy"},
        {"&Allow Empty Matches", "Allow Empty Matches"},
        {"String Begin Is Line &Begin", "String Begin Is Line Begin"},
        {"String End Is Line &End", "String End Is Line End"},
        {"Treat Target As One Line [ mode (?-&m) ]", "Treat Target As One Line"},
    };
    // The loop bound must match the table's length, and a row's position there becomes both its
    // Index and the number in its name.
    for (int i = 0; i < 7; ++i) {
        Item item;
        item.Name = QStringLiteral("mnuRegExOptions%1").arg(i);
        item.Text = QString::fromLatin1(options[i].caption);
        item.Tag = QString::fromLatin1(options[i].tag);
        item.Index = i;
        mEntries.append(item);
    }
    mEntries.append(separator());
    Item lineEndings;
    lineEndings.Text = QStringLiteral("&Line End Type");
    const QStringList captions = LineEndCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        Item row;
        row.Name = QStringLiteral("mnuLineEndings%1").arg(i);
        row.Text = captions.at(i);
        row.Index = i;
        lineEndings.Items.append(row);
    }
    mEntries.append(lineEndings);
    mEntries.append(separator());
    mEntries.append(note("Note:"));
    mEntries.append(note("Options will be disabled if they are"));
    mEntries.append(note("specified as modes at the start of the pattern"));
}

QStringList OptionsMenuModel::LineEndCaptions()
{
    // Row 3 is CR LF, as the line-end type's meaning says.
    return {QStringLiteral("Any Line Ending"),
            QStringLiteral("Default For Current Platform (") + platformLineEndWord() + QLatin1Char(')'),
            QStringLiteral("Mac Default (return)"), QStringLiteral("Windows Default (cr+lf)"),
            QStringLiteral("Unix Default (linefeed)")};
}

OptionsMenuModel::Item *OptionsMenuModel::OptionItem(int index)
{
    for (Item &item : mEntries) {
        // Line-ending rows use Index 0 to 4 too, but they sit inside the submenu, which this loop
        // doesn't enter. The name test also keeps out separators and notes, whose Index is -1.
        if (item.Index == index && item.Items.isEmpty() &&
            item.Name.startsWith(QLatin1String("mnuRegExOptions")))
            return &item;
    }
    return nullptr;
}

const OptionsMenuModel::Item *OptionsMenuModel::OptionItem(int index) const
{
    return const_cast<OptionsMenuModel *>(this)->OptionItem(index);
}

OptionsMenuModel::Item &OptionsMenuModel::LineEndingsMenu()
{
    // Takes the first entry that has rows. The constructor adds just one such entry, and it must
    // keep its rows: reaching the end of this function is undefined behaviour.
    for (Item &item : mEntries) {
        if (!item.Items.isEmpty())
            return item;
    }
    Q_UNREACHABLE();
}

const OptionsMenuModel::Item &OptionsMenuModel::LineEndingsMenu() const
{
    return const_cast<OptionsMenuModel *>(this)->LineEndingsMenu();
}

OptionsMenuModel::Item *OptionsMenuModel::Find(const QString &name)
{
    // Separators, notes and the submenu's own entry have empty names, so an empty search would
    // otherwise return the first separator.
    if (name.isEmpty())
        return nullptr;
    for (Item &item : mEntries) {
        // Case is ignored, so "MNULINEENDINGS3" finds the CR LF row. The search covers the top
        // level and one level of rows below it.
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
        for (Item &row : item.Items) {
            if (row.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &row;
        }
    }
    return nullptr;
}

std::unique_ptr<QMenu> OptionsMenuModel::CreateMenu(QWidget *parent) const
{
    // The caller owns the menu. If a parent is given, the menu must be destroyed before it,
    // because a Qt parent deletes its children.
    auto menu = std::make_unique<QMenu>(parent);
    for (const Item &item : mEntries)
        addToMenu(menu.get(), item);
    return menu;
}
