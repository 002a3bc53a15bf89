/*
 * Builds the shared tree of menus from tables of rows and answers lookups on it by name and by
 * key. A builder passes its rows to AddEntry, which makes an action, finds its receiving menu by
 * path and appends it. Appending raises an event that the tracker turns into registerEntry, which
 * fills the two hashes that Lookup, EntryForShortcut and the automatic enabling read. A chosen
 * entry goes through activate, which either lets its kind act or hands its name to MenuDispatch.
 * The tracker must be installed before Build, and a menu's row must come before the rows that go
 * inside it.
 */
#include "menus/MainMenuBar.h"

#include "menus/MNU_CopyReplacePattern.h"
#include "menus/MNU_CopySearchPattern.h"
#include "menus/MNU_TemplateItem.h"
#include "menus/MNU_Templates.h"
#include "menus/MNU_WindowItem.h"
#include "menus/M_MenuKeys.h"
#include "menus/MenuItemKinds.h"
#include "platform/MenuDispatch.h"
#include "platform/RuntimeException.h"

#include <QActionEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QWidget>

namespace
{

// An absent property and a false one differ here: ApplyAutomaticEnabling skips an entry without
// it, but disables a command whose value is false.
const char *const kAutoEnable = "AutoEnable";
const char *const kShortcut = "KeyboardShortcut";
const char *const kIndex = "Index";
// Marks an entry whose triggered signal is already connected. Unregistering leaves both the mark
// and the connection, so an entry taken out and added again does not dispatch twice for one
// choice.
const char *const kWired = "pattwickMenuWired";

// Registration, renaming and Lookup must all fold names through this function, or an entry filed
// under one spelling could not be found under another: "FileSave" and "filesave" share one key.
QString keyOf(const QString &name)
{
    return name.toLower();
}

// Popups keep their window flags when they are given an owner.
void adopt(QMenu *menu, QWidget *owner)
{
    // Setting the parent without flags would clear the popup window type, and the menu would
    // become a plain child widget inside its owner.
    menu->setParent(owner, menu->windowFlags());
}

} // namespace

// Keeps the name lookup in step with every menu of the bar as entries come and go.
class MainMenuBar::Tracker : public QObject
{
public:
    explicit Tracker(MainMenuBar *bar) : mBar(bar) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends these events to the widget whose action list changes, so the filter has to sit
        // on the host and on each menu. A filter on the host alone would miss changes inside
        // submenus.
        if (event->type() == QEvent::ActionAdded)
            mBar->registerEntry(static_cast<QActionEvent *>(event)->action());
        else if (event->type() == QEvent::ActionRemoved)
            mBar->unregisterEntry(static_cast<QActionEvent *>(event)->action());
        // The base filter returns false, so the menu still receives the event and updates its own
        // display.
        return QObject::eventFilter(watched, event);
    }

private:
    MainMenuBar *mBar;
};

MainMenuBar &MainMenuBar::Instance()
{
    // Never released: it lives as long as the program.
    static MainMenuBar *instance = nullptr;
    // The new bar stays in the unique_ptr until Build returns. If a builder throws, the partial
    // bar is destroyed and the static pointer is still null.
    if (!instance) {
        std::unique_ptr<MainMenuBar> bar(new MainMenuBar);
        bar->Build();
        instance = bar.release();
        // Both hooks call Instance(), so the pointer is stored before they are set. A hook running
        // earlier would find no instance and start a second build.
        MenuDispatch::SetAutomaticEnabling([] { Instance().ApplyAutomaticEnabling(); });
        MenuDispatch::SetShortcutResolver(
            [](const QKeySequence &keys) { return Instance().EntryForShortcut(keys); });
        M_MenuKeys::WatchModifierKeys();
    }
    return *instance;
}

MainMenuBar::MainMenuBar() : mHost(std::make_unique<QWidget>()), mTracker(std::make_unique<Tracker>(this))
{
    mHost->setObjectName(QStringLiteral("MainMenuBarHost"));
    // Installed before any menu exists, so that each top menu is registered at the moment Build
    // adds it to the host.
    mHost->installEventFilter(mTracker.get());
}

MainMenuBar::~MainMenuBar()
{
    // The menus go with the host; stop tracking them first.
    mHost->removeEventFilter(mTracker.get());
    // The search is recursive and finds nested submenus too, because AddEntry makes each menu a
    // child of the one that receives it.
    for (QMenu *menu : mHost->findChildren<QMenu *>())
        menu->removeEventFilter(mTracker.get());
    // Done here and not left to member destruction: dying entries emit destroyed, which calls
    // forgetEntry, and that needs both hashes. They are declared after mHost and would otherwise
    // be gone before it.
    mHost.reset();
}

// Runs after construction, not from the constructor, so that calls to the virtual builders reach a
// derived class's overrides. The order of the calls is the order of the menus in the bar, since
// each builder appends its top menu to the host.
void MainMenuBar::Build()
{
    FileMenu();
    EditMenu();
    TemplatesMenu();
    WindowMenu();
    HelpMenu();
}

QList<QMenu *> MainMenuBar::TopMenus() const
{
    QList<QMenu *> menus;
    for (QAction *action : mHost->actions())
        if (action->menu())
            menus.append(action->menu());
    return menus;
}

QAction *MainMenuBar::Lookup(const QString &name) const
{
    const auto it = mByName.constFind(keyOf(name));
    if (it == mByName.cend())
        return nullptr;
    // Several entries may share a name, and the first registered that is still alive wins. A
    // QPointer reads null once its action is destroyed, so such an element is passed over.
    for (const QPointer<QAction> &entry : *it)
        if (entry)
            return entry;
    return nullptr;
}

// Gives null both for an unknown name and for a command, which has no menu.
QMenu *MainMenuBar::LookupMenu(const QString &name) const
{
    QAction *entry = Lookup(name);
    return entry ? entry->menu() : nullptr;
}

QMenuBar *MainMenuBar::CreateMenuBar(QWidget *window) const
{
    auto *bar = new QMenuBar(window);
    // The bar shows the shared QMenu objects themselves and does not own them. Closing a window
    // therefore leaves the menus intact, and a changed caption or enabling shows in every bar made
    // here.
    for (QMenu *menu : TopMenus())
        bar->addMenu(menu);
    return bar;
}

QString MainMenuBar::Caption(const QAction *entry)
{
    return entry->isSeparator() ? QStringLiteral("-") : entry->text();
}

QString MainMenuBar::ClassOf(const QAction *entry)
{
    if (!entry)
        return {};
    // A submenu title is judged by its QMenu, since its action is a plain QAction whatever the
    // menu's class. The comparison is with the exact base classes, so a derived kind falls through
    // to its own class name.
    const QMetaObject *meta = entry->menu() ? entry->menu()->metaObject() : entry->metaObject();
    if (meta == &QAction::staticMetaObject || meta == &QMenu::staticMetaObject)
        return QStringLiteral("MenuItem");
    return QString::fromLatin1(meta->className());
}

// False also for null and for an entry that never had the flag. Code that must tell "off" from
// "not set" has to test the property's validity, as ApplyAutomaticEnabling does.
bool MainMenuBar::AutoEnable(const QAction *entry)
{
    return entry && entry->property(kAutoEnable).toBool();
}

void MainMenuBar::SetAutoEnable(QAction *entry, bool autoEnable)
{
    entry->setProperty(kAutoEnable, autoEnable);
}

QString MainMenuBar::KeyboardShortcut(const QAction *entry)
{
    return entry->property(kShortcut).toString();
}

// Tests that the property exists, not that it names a key. An entry whose stored shortcut text is
// empty still counts as having one.
bool MainMenuBar::HasKeyboardShortcut(const QAction *entry)
{
    return entry->property(kShortcut).isValid();
}

// Returns an empty sequence when the text has no key or an unknown modifier word. For
// "control-alt-W" the words are "control" and "alt" and the key is "W". "Shift+F" becomes
// Ctrl+Shift+F, because Shift alone does not count as a command modifier.
QKeySequence MainMenuBar::ParseShortcut(const QString &shortcut)
{
    // Modifier words each followed by '+' or '-', then the key ("Ctrl+,", "control-alt-W", "1").
    static const QRegularExpression form(QStringLiteral("^((?:[A-Za-z]+[+-])*)(.+)$"));
    // The last group needs at least one character, so a key that is itself a sign still parses:
    // "Ctrl+-" splits into "Ctrl+" and "-".
    const QRegularExpressionMatch match = form.match(shortcut.trimmed());
    if (!match.hasMatch())
        return {};
    Qt::KeyboardModifiers modifiers;
    const QStringList words =
        match.captured(1).split(QRegularExpression(QStringLiteral("[+-]")), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const QString m = word.toLower();
        // All four words give the same modifier, so "cmd-S" and "Ctrl+S" yield equal sequences and
        // match the same keys.
        if (m == u"ctrl" || m == u"control" || m == u"cmd" || m == u"command")
            modifiers |= Qt::ControlModifier;
        else if (m == u"shift")
            modifiers |= Qt::ShiftModifier;
        else if (m == u"alt" || m == u"option")
            modifiers |= Qt::AltModifier;
        else if (m == u"meta")
            modifiers |= Qt::MetaModifier;
        else
            return {};
    }
    // A bare key is a command key: menu shortcuts always carry a command modifier.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        modifiers |= Qt::ControlModifier;
    const QString keyText = match.captured(2);
    const QList<uint> codePoints = keyText.toUcs4();
    // Qt reads only the first half of a surrogate pair.
    if (codePoints.size() == 1 && codePoints.first() > 0xFFFF)
        return QKeySequence(QKeyCombination(modifiers, Qt::Key(codePoints.first())));
    // Qt parses the key text, so named keys such as "F5" work as well as single characters. Text
    // that Qt reads as several strokes, such as "A, B", is refused by the count test below.
    const QKeySequence key = QKeySequence::fromString(keyText, QKeySequence::PortableText);
    if (key.count() != 1)
        return {};
    return QKeySequence(QKeyCombination(modifiers, key[0].key()));
}

void MainMenuBar::SetKeyboardShortcut(QAction *entry, const QString &shortcut)
{
    // The text is kept as given, even when it does not parse. KeyboardShortcut returns this
    // spelling, while EntryForShortcut compares the parsed sequence.
    entry->setProperty(kShortcut, shortcut);
    entry->setShortcut(ParseShortcut(shortcut));
    // Shown in the menus only: MenuDispatch matches the keys itself, in every window.
    entry->setShortcutContext(Qt::WidgetShortcut);
}

QAction *MainMenuBar::EntryForShortcut(const QKeySequence &keys) const
{
    // Entries without a key have an empty sequence, so an empty argument would otherwise match one
    // of them.
    if (keys.isEmpty())
        return nullptr;
    QAction *found = nullptr;
    // Hash order is arbitrary. An enabled match ends the search at once, while a disabled one is
    // only remembered, so the result is disabled only when no visible enabled entry has the keys.
    // Do not rely on which of several equal matches is returned.
    for (auto it = mKeyOf.cbegin(); it != mKeyOf.cend(); ++it) {
        auto *entry = const_cast<QAction *>(it.key());
        if (entry->shortcut() != keys || !entry->isVisible())
            continue;
        if (entry->isEnabled())
            return entry;
        found = entry;
    }
    return found;
}

// Runs three passes whose order matters: the flags set a base state for all flagged entries, then
// the focused field narrows Cut, Copy and Delete, then template items set their own state. Running
// the first pass last would overwrite the other two.
void MainMenuBar::ApplyAutomaticEnabling()
{
    for (auto it = mKeyOf.cbegin(); it != mKeyOf.cend(); ++it) {
        auto *entry = const_cast<QAction *>(it.key());
        if (!entry->property(kAutoEnable).isValid())
            continue;
        // Titles stay available; the levels' enablers disable the ones they serve.
        entry->setEnabled(entry->menu() || AutoEnable(entry));
    }
    // As the toolkit does for its text fields: Cut, Copy and Delete follow the focused field.
    for (const char *name : {"EditCut", "EditCopy", "EditClear"}) {
        // With the flag on, the first pass has just enabled this entry, and the focused field now
        // has the last word. With the flag off it stays disabled whatever the focus.
        QAction *entry = Lookup(QString::fromLatin1(name));
        if (entry && AutoEnable(entry))
            entry->setEnabled(MenuDispatch::StandardEditAvailable(QString::fromLatin1(name)));
    }
    // The Templates menu refills itself only as it is about to show; its entries follow their
    // files at every update.
    QList<QPointer<MNU_TemplateItem>> templateItems;
    // The items are collected first so that the hash is not being walked while their handlers run.
    // The QPointers let the second loop skip an item that an earlier handler deleted.
    for (auto it = mKeyOf.cbegin(); it != mKeyOf.cend(); ++it)
        if (auto *item = qobject_cast<MNU_TemplateItem *>(const_cast<QAction *>(it.key())))
            templateItems << item;
    for (const QPointer<MNU_TemplateItem> &item : templateItems)
        if (item)
            item->Event_EnableMenu();
}

// Searches a single level, ignoring case, and passes over commands even when their name matches.
// AddEntry calls it once for each step of a path.
QMenu *MainMenuBar::child(QWidget *menuOrHost, const QString &name) const
{
    for (QAction *action : menuOrHost->actions())
        if (action->menu() && action->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return action->menu();
    return nullptr;
}

void MainMenuBar::AddEntry(const Row &row)
{
    const QString name = QString::fromLatin1(row.name);
    const QString caption = QString::fromUtf8(row.caption);
    const QStringList path = QString::fromLatin1(row.path).split(u'/', Qt::SkipEmptyParts);

    // The switch fills exactly one of these two. They own the new object until it has a parent, so
    // an exception on the way down the path frees it.
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<QAction> item;
    QAction *entry = nullptr;
    switch (row.kind) {
    case Kind::Menu:
        menu = std::make_unique<QMenu>();
        break;
    case Kind::Templates:
        menu = std::make_unique<MNU_Templates>();
        break;
    case Kind::Quit:
        item = std::make_unique<QuitMenuItem>();
        break;
    case Kind::Prefs:
        item = std::make_unique<PrefsMenuItem>();
        break;
    case Kind::Apple:
    case Kind::AppleSeparator:
        item = std::make_unique<AppleMenuItem>();
        break;
    case Kind::CopySearch:
        item = std::make_unique<MNU_CopySearchPattern>();
        break;
    case Kind::CopyReplace:
        item = std::make_unique<MNU_CopyReplacePattern>();
        break;
    case Kind::Item:
    case Kind::Separator:
        item = std::make_unique<QAction>();
        // By default Qt guesses a role from an action's text, and on macOS it may move an entry
        // such as "About" into the application menu. NoRole keeps plain items where their row puts
        // them.
        item->setMenuRole(QAction::NoRole);
        break;
    }
    if (menu) {
        menu->setObjectName(name);
        entry = menu->menuAction();
    } else {
        entry = item.get();
    }
    // Name and properties are set before the entry is attached, because attaching triggers
    // registerEntry, which files the entry under the name it has at that moment.
    entry->setObjectName(name);
    SetAutoEnable(entry, row.autoEnable);
    // An index of 0 is a real value and is stored. A negative one leaves the property absent, and
    // CloneForContextMenu then copies nothing.
    if (row.index >= 0)
        entry->setProperty(kIndex, row.index);
    if (menu)
        menu->setTitle(caption);
    entry->setSeparator(row.kind == Kind::Separator || row.kind == Kind::AppleSeparator);
    entry->setText(entry->isSeparator() ? QString() : caption);
    entry->setVisible(true);
    const bool isTop = path.isEmpty();
    // Commands and top menus get the shortcut property, even with an empty text. Nested submenu
    // titles and separators do not, so HasKeyboardShortcut is false for them.
    if (isTop || !menu) {
        if (!entry->isSeparator())
            SetKeyboardShortcut(entry, QString::fromLatin1(row.shortcut));
    }

    // The receiving menu, found afresh from the bar.
    QWidget *receiver = mHost.get();
    // For "EditMenu/EditCopyPatternAs" the walk goes from the host to EditMenu and then to
    // EditCopyPatternAs inside it. An empty path takes no step and leaves the host as receiver.
    for (const QString &step : path) {
        receiver = child(receiver, step);
        if (!receiver)
            throw NilObjectException(QStringLiteral("No menu named %1 for %2").arg(step, name));
    }

    if (menu) {
        // Neither addMenu nor addAction takes ownership, so the receiver is made the parent first.
        // Only then is the unique_ptr released, and the menu always has an owner.
        adopt(menu.get(), receiver);
        QMenu *raw = menu.release();
        if (auto *parentMenu = qobject_cast<QMenu *>(receiver))
            parentMenu->addMenu(raw);
        else
            receiver->addAction(raw->menuAction());
    } else {
        item->setParent(receiver);
        receiver->addAction(item.release());
    }
}

// Rows are added strictly in order. If one throws, those before it stay in the bar and those after
// it are not made.
void MainMenuBar::AddEntries(std::initializer_list<Row> rows)
{
    for (const Row &row : rows)
        AddEntry(row);
}

// Opening any tracked menu reruns the enabling for the whole bar, so the states shown are current.
void MainMenuBar::menuAboutToShow()
{
    MenuDispatch::EnableMenuItems();
}

void MainMenuBar::track(QMenu *menu)
{
    menu->installEventFilter(mTracker.get());
    // Unregistering a menu removes its event filter but not this connection. The unique flag keeps
    // a menu that is added again from running the enabling twice each time it opens.
    connect(menu, &QMenu::aboutToShow, this, &MainMenuBar::menuAboutToShow, Qt::UniqueConnection);
    // A menu may already hold entries when it joins the bar. Their events came before the filter,
    // so they are registered here, and registerEntry recurses into their submenus.
    for (QAction *action : menu->actions())
        registerEntry(action);
}

void MainMenuBar::registerEntry(QAction *entry)
{
    // An action can be reported more than once, for instance when it sits in two menus. A second
    // registration would list it twice under its name and double the connections below.
    if (!entry || mKeyOf.contains(entry))
        return;
    const QString key = keyOf(entry->objectName());
    mKeyOf.insert(entry, key);
    mByName[key].append(entry);
    connect(entry, &QObject::objectNameChanged, this, [this, entry](const QString &newName) {
        // The signal carries only the new name, so the old key comes from mKeyOf. Renaming
        // "FileSave" to "FileStore" moves the entry from "filesave" to "filestore" and drops the
        // old list if that leaves it empty.
        const QString old = mKeyOf.value(entry);
        mByName[old].removeAll(entry);
        if (mByName[old].isEmpty())
            mByName.remove(old);
        const QString key = keyOf(newName);
        mKeyOf.insert(entry, key);
        mByName[key].append(entry);
    });
    // A submenu deleted while in the bar drops its entries without telling the menu; they must
    // not stay behind as dangling keys.
    connect(entry, &QObject::destroyed, this, [this, entry] { forgetEntry(entry); });
    if (!entry->property(kWired).toBool()) {
        entry->setProperty(kWired, true);
        connect(entry, &QAction::triggered, entry, [entry] { activate(entry, nullptr, false); });
    }
    if (entry->menu())
        track(entry->menu());
}

// May run while the action is being destroyed, so the pointer serves only as a key and must not be
// dereferenced here. An unknown entry is ignored.
void MainMenuBar::forgetEntry(const QAction *entry)
{
    const auto it = mKeyOf.constFind(entry);
    if (it == mKeyOf.cend())
        return;
    // Copied before the erase, which invalidates the iterator.
    const QString key = *it;
    mKeyOf.erase(it);
    auto listIt = mByName.find(key);
    if (listIt != mByName.end()) {
        // The QPointer of an object being destroyed may already read null, so a comparison with
        // the address alone could leave it in the list. Null elements are therefore removed as
        // well.
        listIt->removeIf([entry](const QPointer<QAction> &p) { return !p || p.data() == entry; });
        if (listIt->isEmpty())
            mByName.erase(listIt);
    }
}

// Takes an entry that is still alive out of the lookup, together with everything beneath it. The
// two disconnects keep a later rename or deletion from touching the hashes; the triggered
// connection stays.
void MainMenuBar::unregisterEntry(QAction *entry)
{
    if (!mKeyOf.contains(entry))
        return;
    forgetEntry(entry);
    disconnect(entry, &QObject::objectNameChanged, this, nullptr);
    disconnect(entry, &QObject::destroyed, this, nullptr);
    if (QMenu *menu = entry->menu()) {
        menu->removeEventFilter(mTracker.get());
        for (QAction *action : menu->actions())
            unregisterEntry(action);
    }
}

// The kinds that act by themselves are tried first, and the rest are dispatched by object name, so
// that name decides which command runs. A copied entry dispatches from its origin; if that is null
// or has been destroyed, it dispatches like an entry of the bar.
void MainMenuBar::activate(QAction *entry, QObject *origin, bool fromClone)
{
    if (auto *quit = qobject_cast<QuitMenuItem *>(entry)) {
        quit->Event_Action();
        return;
    }
    if (auto *windowItem = qobject_cast<MNU_WindowItem *>(entry)) {
        windowItem->Event_Action();
        return;
    }
    if (auto *templateItem = qobject_cast<MNU_TemplateItem *>(entry)) {
        templateItem->Event_Action();
        return;
    }
    if (fromClone && origin)
        MenuDispatch::DispatchFrom(origin, entry->objectName());
    else
        MenuDispatch::Dispatch(entry->objectName());
}

QAction *MainMenuBar::CloneForContextMenu(const QAction *entry, QWidget *owner, QObject *origin)
{
    if (!entry)
        return nullptr;
    QAction *copy = nullptr;
    // Copies depth first. Each child is owned by the copied menu, so deleting the top copy frees
    // the whole subtree.
    if (const QMenu *menu = entry->menu()) {
        QMenu *menuCopy =
            qobject_cast<const MNU_Templates *>(menu) ? new MNU_Templates(owner) : new QMenu(owner);
        menuCopy->setObjectName(menu->objectName());
        menuCopy->setTitle(menu->title());
        for (const QAction *child : menu->actions())
            menuCopy->addAction(CloneForContextMenu(child, menuCopy, origin));
        copy = menuCopy->menuAction();
    } else {
        if (qobject_cast<const MNU_CopySearchPattern *>(entry))
            copy = new MNU_CopySearchPattern(owner);
        else if (qobject_cast<const MNU_CopyReplacePattern *>(entry))
            copy = new MNU_CopyReplacePattern(owner);
        else if (auto *windowItem = qobject_cast<const MNU_WindowItem *>(entry)) {
            auto *windowCopy = new MNU_WindowItem(owner);
            // The name alone does not say which window the item stands for, so the copy must be
            // given it. Template items below need their file for the same reason.
            windowCopy->SetWindow(windowItem->Window());
            copy = windowCopy;
        } else if (auto *templateItem = qobject_cast<const MNU_TemplateItem *>(entry)) {
            auto *templateCopy = new MNU_TemplateItem(owner);
            templateCopy->SetFile(templateItem->MyFolderItem());
            copy = templateCopy;
        } else if (qobject_cast<const QuitMenuItem *>(entry))
            copy = new QuitMenuItem(owner);
        else if (qobject_cast<const PrefsMenuItem *>(entry))
            copy = new PrefsMenuItem(owner);
        else if (qobject_cast<const AppleMenuItem *>(entry))
            copy = new AppleMenuItem(owner);
        else
            copy = new QAction(owner);
        copy->setSeparator(entry->isSeparator());
        // Copies are not in the bar, so registerEntry does not connect them and it has to be done
        // here. The QPointer covers an origin that is destroyed while the context menu still
        // exists.
        QObject::connect(copy, &QAction::triggered, copy,
                         [copy, origin = QPointer<QObject>(origin)] { activate(copy, origin, true); });
    }
    copy->setObjectName(entry->objectName());
    copy->setText(entry->text());
    copy->setCheckable(entry->isCheckable());
    copy->setChecked(entry->isChecked());
    copy->setVisible(entry->isVisible());
    if (entry->property(kIndex).isValid())
        copy->setProperty(kIndex, entry->property(kIndex));
    // The copy starts enabled whatever the state of its source, and ApplyAutomaticEnabling does
    // not reach it. Whoever shows the context menu must disable what does not apply.
    SetAutoEnable(copy, false);
    copy->setEnabled(true);
    return copy;
}

// Called by the LookupAs template; with the throw placed here, the header needs no exception
// include.
void MainMenuBar::requireEntry(const QAction *entry, const QString &name)
{
    if (!entry)
        throw NilObjectException(QStringLiteral("No menu entry named %1").arg(name));
}

void MainMenuBar::throwWrongKind(const QString &name)
{
    throw TypeMismatchException(QStringLiteral("The menu entry %1 is of another kind").arg(name));
}

void MainMenuBar::FileMenu()
{
    constexpr const char *file = "FileMenu";
    // Each step must match the name of a menu whose row comes earlier. The flag of this submenu's
    // own row has no effect on its title, which the automatic enabling keeps enabled; the flags of
    // its leaves do count.
    constexpr const char *exportTo = "FileMenu/FileExportMatchListTo";
    AddEntries({
        {Kind::Menu, "", "FileMenu", true, "&File"},
        {Kind::Item, file, "FileNew", true, "&New", "Ctrl+N"},
        {Kind::Item, file, "FileOpen", true, "&Open...", "Ctrl+O"},
        {Kind::Item, file, "FileOpenAsTemplate", true, "Open As &Template...", "Ctrl+Shift+O"},
        {Kind::Item, file, "FileReload", true, "&Reload..."},
        {Kind::Item, file, "FileClose", false, "&Close", "Ctrl+W"},
        {Kind::Separator, file, "UntitledSeparator", true, "-"},
        {Kind::Item, file, "FileSave", true, "&Save", "Ctrl+S"},
        {Kind::Item, file, "FileSaveAs", true, "Save &As...", "Ctrl+Shift+S"},
        {Kind::Item, file, "FileSaveToTemplates", true, "Sa&ve To Templates...", "Ctrl+Alt+S"},
        {Kind::Separator, file, "UntitledSeparator1", true, "-"},
        {Kind::Item, file, "FileLoadSource", true, "&Load Source...", "Ctrl+L"},
        {Kind::Item, file, "FileReloadSource", true, "Reloa&d Source", "Ctrl+R"},
        {Kind::Separator, file, "UntitledSeparator3", true, "-"},
        {Kind::Item, file, "FileSaveReplacedTextAs", false, "Save R&eplaced Text As..."},
        {Kind::Menu, file, "FileExportMatchListTo", false, "Export &Match List To"},
        {Kind::Item, exportTo, "ExportMatchListToText", false, "&Text..."},
        {Kind::Item, exportTo, "ExportMatchListToExcel", false, "E&xcel..."},
        {Kind::Item, exportTo, "ExportMatchListToFMPXML", false, "&FileMaker Pro XML..."},
        {Kind::Item, exportTo, "ExportMatchListToClipboard", true, "Clipboard"},
        {Kind::Separator, file, "UntitledSeparator11", true, "-"},
        {Kind::Quit, file, "FileQuit", true, "E&xit", "Ctrl+Q"},
    });
}

void MainMenuBar::EditMenu()
{
    // The menu is built by several AddEntries calls, and their sequence is the order on screen.
    // Paste and the entries after it come last because they follow the whole Copy Pattern As title
    // in the Edit menu.
    constexpr const char *edit = "EditMenu";
    constexpr const char *copyAs = "EditMenu/EditCopyPatternAs";
    constexpr const char *pasteFrom = "EditMenu/EditPastePatternSubmenu";
    constexpr const char *lineEndings = "EditMenu/EditConvertLineEndingsTo";
    AddEntries({
        {Kind::Menu, "", "EditMenu", true, "&Edit"},
        {Kind::Item, edit, "EditUndoer", false, "&Undo", "Ctrl+Z"},
        {Kind::Item, edit, "EditRedoer", false, "&Redo", "Ctrl+Shift+Z"},
        {Kind::Separator, edit, "UntitledMenu1", true, "-"},
        {Kind::Item, edit, "EditCut", true, "Cu&t", "Ctrl+X"},
        {Kind::Item, edit, "EditCopy", true, "&Copy", "Ctrl+C"},
        {Kind::Menu, edit, "EditCopyPatternAs", false, "Cop&y Pattern As"},
    });

    // The two pattern forms are twins apart from their names and leaf kinds.
    AddEntries({
        {Kind::Menu, copyAs, "CopyAsSearchSubmenu", false, "&Search Pattern"},
        {Kind::CopySearch, "EditMenu/EditCopyPatternAs/CopyAsSearchSubmenu", "CopyAsSearchPatternRaw", false,
         "&Raw"},
        // Stored with one double quote, the form the application's enabling would give it.
        {Kind::CopySearch, "EditMenu/EditCopyPatternAs/CopyAsSearchSubmenu",
         "CopyAsSearchPatternEscapedDoubleQuote", false, "Escaped For &Double-Quote (\")"},
        {Kind::CopySearch, "EditMenu/EditCopyPatternAs/CopyAsSearchSubmenu",
         "CopyAsSearchPatternEscapedSingleQuote", false, "Escaped For &Single-Quote (')"},
        {Kind::Menu, copyAs, "CopyAsReplaceSubmenu", false, "&Replace Pattern"},
        {Kind::CopyReplace, "EditMenu/EditCopyPatternAs/CopyAsReplaceSubmenu", "CopyAsReplacePatternRaw",
         false, "&Raw"},
        {Kind::CopyReplace, "EditMenu/EditCopyPatternAs/CopyAsReplaceSubmenu",
         "CopyAsReplacePatternEscapedDoubleQuote", false, "Escaped For &Double-Quote (\")"},
        {Kind::CopyReplace, "EditMenu/EditCopyPatternAs/CopyAsReplaceSubmenu",
         "CopyAsReplacePatternEscapedSingleQuote", false, "Escaped For &Single-Quote (')"},
        {Kind::Separator, copyAs, "UntitledSeparator9", true, "-"},
        {Kind::Menu, copyAs, "CopyAs4DSubmenu", false, "&4D"},
        {Kind::CopySearch, "EditMenu/EditCopyPatternAs/CopyAs4DSubmenu", "CopyAs4DSearchPattern", false,
         "&Search Pattern"},
        {Kind::CopySearch, "EditMenu/EditCopyPatternAs/CopyAs4DSubmenu", "CopyAs4DCode", false,
         "&Code (match only)"},
        {Kind::CopySearch, "EditMenu/EditCopyPatternAs/CopyAs4DSubmenu", "CopyAs4DCodeFrench", false,
         "Code (match only, &French)"},
    });

    // Six languages share one shape: search pattern, replace pattern, code.
    struct Language {
        const char *id;
        const char *caption;
    };
    const Language languages[] = {
        {"AppleScript", "&AppleScript"},
        {"JavaScript", "&JavaScript"},
        {"ObjectiveC", "Objective-C"},
        {"Perl", "&Perl"},
        {"PHP", "P&HP"},
        {"Ruby", "R&uby"},
    };
    // For the id "PHP" this makes the submenu CopyAsPHPSubmenu with the leaves
    // CopyAsPHPSearchPattern, CopyAsPHPReplacePattern and CopyAsPHPCode. These names are what a
    // choice dispatches, so changing an id changes the commands.
    for (const Language &language : languages) {
        // The rows hold bare pointers into these byte arrays, so the arrays must be named
        // variables that outlive the AddEntries call. AddEntry copies the text into QStrings, and
        // nothing points into them afterwards.
        const QByteArray id(language.id);
        const QByteArray submenu = "CopyAs" + id + "Submenu";
        const QByteArray path = QByteArray(copyAs) + "/" + submenu;
        const QByteArray search = "CopyAs" + id + "SearchPattern";
        const QByteArray replace = "CopyAs" + id + "ReplacePattern";
        const QByteArray code = "CopyAs" + id + "Code";
        AddEntries({
            {Kind::Menu, copyAs, submenu.constData(), false, language.caption},
            {Kind::CopySearch, path.constData(), search.constData(), false, "&Search Pattern"},
            {Kind::CopyReplace, path.constData(), replace.constData(), false, "&Replace Pattern"},
            {Kind::CopySearch, path.constData(), code.constData(), false, "&Code"},
        });
    }

    // Written out apart from the loop because it has two code leaves instead of one.
    constexpr const char *xojo = "EditMenu/EditCopyPatternAs/CopyAsXojoSubmenu";
    AddEntries({
        {Kind::Menu, copyAs, "CopyAsXojoSubmenu", false, "&Xojo"},
        {Kind::CopySearch, xojo, "CopyAsXojoSearchPattern", false, "&Search Pattern"},
        {Kind::CopyReplace, xojo, "CopyAsXojoReplacePattern", false, "&Replace Pattern"},
        {Kind::CopySearch, xojo, "CopyAsXojoCode", false, "&Code (Native)"},
        {Kind::CopySearch, xojo, "CopyAsRegExMBSCode", false, "Code (RegEx&MBS)"},
    });

    AddEntries({
        {Kind::Item, edit, "EditPaste", false, "&Paste", "Ctrl+V"},
        {Kind::Menu, edit, "EditPastePatternSubmenu", false, "Paste Patt&ern From"},
        {Kind::Item, pasteFrom, "PastePatternFromAppleScript", false, "&AppleScript"},
        {Kind::Item, pasteFrom, "PastePatternFromJavaScript", false, "&JavaScript"},
        {Kind::Item, pasteFrom, "PastePatternFromObjectiveC", false, "&Objective-C"},
        {Kind::Item, pasteFrom, "PastePatternFromPHP", false, "P&HP"},
        {Kind::Item, pasteFrom, "PastePatternFromXojo", false, "&Xojo"},
        {Kind::Item, pasteFrom, "PastePatternFromRuby", false, "R&uby"},
        {Kind::Item, edit, "EditPasteSpecial", true, "Paste &Special...", "Ctrl+Shift+V"},
        {Kind::Item, edit, "EditClear", true, "&Delete"},
        {Kind::Separator, edit, "UntitledMenu0", true, "-"},
        {Kind::Item, edit, "EditSelectAll", true, "Select &All", "Ctrl+A"},
        {Kind::Separator, edit, "EditToggleInvisiblesSeparator", true, "-"},
        {Kind::Item, edit, "EditToggleInvisibles", true, "Toggle &Invisibles", "Ctrl+Alt+I"},
        {Kind::Separator, edit, "UntitledSeparator6", true, "-"},
        {Kind::Menu, edit, "EditConvertLineEndingsTo", true, "Con&vert Line Endings To"},
        {Kind::Item, lineEndings, "ConvertLineEndingsToMac", true, "&Mac (return)"},
        {Kind::Item, lineEndings, "ConvertLineEndingsToWindows", true, "&Windows (return-linefeed)"},
        {Kind::Item, lineEndings, "ConvertLineEndingsToUnix", true, "&Unix (linefeed)"},
        {Kind::Separator, edit, "UntitledSeparator7", true, "-"},
        {Kind::Item, edit, "EditFind", false, "&Find...", "Ctrl+F"},
        {Kind::Item, edit, "EditFindAgain", false, "Find A&gain", "Ctrl+G"},
        {Kind::AppleSeparator, edit, "UntitledSeparator5", true, "-"},
        {Kind::Prefs, edit, "MenuPreferences", true, "Prefere&nces...", "Ctrl+,"},
    });
}

void MainMenuBar::TemplatesMenu()
{
    // The separator's empty shortcut only fills the place before the index, since separators get
    // no shortcut. It is the one row in these tables that sets an index.
    AddEntries({
        {Kind::Templates, "", "TemplatesMenu", true, "&Templates"},
        {Kind::Item, "TemplatesMenu", "TemplatesShowFolder", true, "&Open Templates Folder"},
        {Kind::Separator, "TemplatesMenu", "UntitledSeparator12", true, "-", "", 0},
    });
}

void MainMenuBar::WindowMenu()
{
    // The rows end with a separator, so entries appended to this menu later appear below it; the
    // tracker registers them as they arrive.
    constexpr const char *window = "WindowMenu";
    AddEntries({
        {Kind::Menu, "", "WindowMenu", true, "&Window"},
        {Kind::Item, window, "WindowMinimize", true, "Mi&nimize", "Ctrl+M"},
        {Kind::Item, window, "WindowZoom", true, "&Zoom"},
        {Kind::Item, window, "WindowTileWindows", false, "&Tile Windows"},
        {Kind::Separator, window, "UntitledSeparator8", true, "-"},
        {Kind::Item, window, "WindowCharacterChart", true, "&Character Chart"},
        {Kind::Separator, window, "UntitledSeparator2", true, "-"},
    });
}

void MainMenuBar::HelpMenu()
{
    // The AppleSeparator row makes an AppleMenuItem with its separator flag on. ClassOf therefore
    // reports it as AppleMenuItem, while a plain separator is reported as "MenuItem".
    constexpr const char *help = "HelpMenu";
    AddEntries({
        {Kind::Menu, "", "HelpMenu", true, "&Help"},
        {Kind::Apple, help, "MenuAbout", true, "&About Pattwick"},
        {Kind::AppleSeparator, help, "UntitledSeparator0", true, "-"},
        {Kind::Item, help, "HelpDisableHelpTags", true, "&Show Help Tags", "Ctrl+H"},
        {Kind::Separator, help, "UntitledSeparator10", true, "-"},
        {Kind::Apple, help, "MenuCheckForUpdates", true, "&Check For Updates..."},
        {Kind::Item, help, "HelpSendEmail", true, "Send &E-mail To Support"},
        {Kind::Item, help, "HelpVisitQuorvaneWebSite", true, "&Visit Quorvane Web Site"},
        {Kind::Separator, help, "UntitledSeparator4", true, "-"},
        {Kind::Item, help, "HelpDownloadSamples", true, "&Download Samples..."},
    });
}
