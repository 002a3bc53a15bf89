#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QWidget;

// The application's one menu bar: a model of named QMenus and QActions that every window's
// QMenuBar shows. An entry's name is its objectName; a submenu title is its QMenu's
// menuAction(), named like the QMenu. Choosing an entry dispatches its name through
// MenuDispatch, except for the kinds that act on their own (QuitMenuItem, MNU_WindowItem,
// MNU_TemplateItem).
//
// Shortcuts are application-wide: they work in every window, with or without a bar of its own,
// exactly while their entry is enabled (MenuDispatch runs the enabling before they are matched).
class MainMenuBar : public QObject
{
    Q_OBJECT
public:
    // The one menu bar, built on the first call. When building fails, nothing is kept and the
    // exception goes on to the caller; the next call builds anew.
    static MainMenuBar &Instance();
    ~MainMenuBar() override;

    // The top menus in their order: File, Edit, Templates, Window, Help.
    QList<QMenu *> TopMenus() const;

    // The entry of that name anywhere in the bar, ignoring case; nullptr when there is none.
    // Entries added or removed later (in any menu of the bar) are found or forgotten too.
    QAction *Lookup(const QString &name) const;
    // The submenu of that name, or nullptr.
    QMenu *LookupMenu(const QString &name) const;
    // The entry as its kind T; throws NilObjectException when missing and
    // TypeMismatchException when the entry is of another kind.
    template <class T> T *LookupAs(const QString &name) const
    {
        QAction *entry = Lookup(name);
        requireEntry(entry, name);
        auto *typed = qobject_cast<T *>(entry);
        if (!typed)
            throwWrongKind(name);
        return typed;
    }

    // A bar for a window, showing the shared menus; owned by the window.
    QMenuBar *CreateMenuBar(QWidget *window) const;

    // The entry's kind as its class name: "MenuItem" for plain entries and submenu titles,
    // otherwise the class (e.g. "MNU_CopySearchPattern", "QuitMenuItem", "MNU_Templates").
    static QString ClassOf(const QAction *entry);
    // The entry's caption; a separator's is "-" (Qt draws a separator's own text, so it has none).
    static QString Caption(const QAction *entry);
    // Whether the automatic enabling applies: on, the entry is enabled before the levels'
    // enablers run; off, it is disabled. Entries without the flag are left alone.
    static bool AutoEnable(const QAction *entry);
    static void SetAutoEnable(QAction *entry, bool autoEnable);
    // The shortcut text ("Ctrl+Shift+O"); HasKeyboardShortcut is false for an entry that never
    // had one set (separators, submenu titles).
    static QString KeyboardShortcut(const QAction *entry);
    static bool HasKeyboardShortcut(const QAction *entry);
    // Sets the shortcut text and the key it stands for. Modifiers may be written "Ctrl+",
    // "Shift+", "Alt+" or "command-", "control-", "option-"; a bare key means Ctrl and the key.
    static void SetKeyboardShortcut(QAction *entry, const QString &shortcut);
    static QKeySequence ParseShortcut(const QString &shortcut);
    // The visible entry of the bar with that shortcut, an enabled one first; nullptr when none.
    QAction *EntryForShortcut(const QKeySequence &keys) const;

    // A copy of an entry with its whole subtree for a context menu: same names, captions, kinds,
    // checks and separators, no shortcuts, AutoEnable off, enabled. Choosing a copied command
    // dispatches its name from `origin` (the control whose context menu it is; the focus when
    // null); kinds that act on their own act. For a submenu the result is the copied QMenu's
    // menuAction(); the copy belongs to `owner`.
    static QAction *CloneForContextMenu(const QAction *entry, QWidget *owner, QObject *origin = nullptr);

    // Enables every entry whose AutoEnable is on, disables those where it is off, and lets each
    // Templates-menu entry follow its file. Cut, Copy and Delete are on only where the focused
    // text field can do them (MenuDispatch::StandardEditAvailable). MenuDispatch::EnableMenuItems
    // calls it first.
    void ApplyAutomaticEnabling();

protected:
    MainMenuBar();
    // Runs the five builders in order; an exception stops it and goes on to the caller.
    void Build();

    virtual void FileMenu();
    virtual void EditMenu();
    virtual void TemplatesMenu();
    virtual void WindowMenu();
    virtual void HelpMenu();

    // How one table row is made.
    enum class Kind {
        Menu,           // a top menu (empty path) or a submenu title
        Item,           // a command
        Separator,      // caption "-"
        Quit,           // QuitMenuItem
        Prefs,          // PrefsMenuItem
        Apple,          // AppleMenuItem command
        AppleSeparator, // AppleMenuItem separator
        CopySearch,     // MNU_CopySearchPattern
        CopyReplace,    // MNU_CopyReplacePattern
        Templates,      // MNU_Templates top menu
    };
    struct Row {
        Kind kind;
        const char *path; // names of the menus from the bar down to the receiving menu, '/'-separated
        const char *name;
        bool autoEnable;
        const char *caption;
        const char *shortcut = ""; // "" for none
        int index = -1;            // set only where >= 0
    };
    // Makes one entry, looks its receiving menu up from the bar name by name (throwing
    // NilObjectException when one is missing, the entry then discarded) and appends it.
    void AddEntry(const Row &row);
    void AddEntries(std::initializer_list<Row> rows);

private slots:
    void menuAboutToShow();

private:
    class Tracker;
    friend class Tracker;

    QMenu *child(QWidget *menuOrHost, const QString &name) const;
    void track(QMenu *menu);
    void registerEntry(QAction *entry);
    void unregisterEntry(QAction *entry);
    void forgetEntry(const QAction *entry);
    static void activate(QAction *entry, QObject *origin, bool fromClone);
    static void requireEntry(const QAction *entry, const QString &name);
    [[noreturn]] static void throwWrongKind(const QString &name);

    std::unique_ptr<QWidget> mHost; // holds the top menus; gives the shortcuts their context
    std::unique_ptr<Tracker> mTracker;
    QHash<QString, QList<QPointer<QAction>>> mByName; // lower-case name -> entries
    QHash<const QAction *, QString> mKeyOf;
};
