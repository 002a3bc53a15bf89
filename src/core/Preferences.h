#pragma once

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// The settings store: texts under text keys, one plain-text settings file ("key=value" lines; keys
// ending in "#" hold the hex form of their value's UTF-8), overridable hooks through which a
// subclass supplies defaults and may intercept reads, writes, loads, saves and removals, and
// change observers told about every effective change.
//
// The file is looked up beside the application first (a portable install), otherwise in the
// user's configuration folder; never in the current working directory.
//
// A file that exists but cannot be read is never written: the store runs on its defaults and says
// why once, and a save fails with the reason while the file still cannot be read. A file with lines that do not parse is copied aside (a ".bak" beside it) before it is
// first rewritten; one larger than kMaxFileSize is not read but moved aside with a message.
//
// Several instances may share the file: a save reads it again and writes over it only the keys
// this store set or cleared since it last read or wrote it (MergePreference decides how), so no
// instance undoes another's change. The defaults count as no change. Saves of several instances
// (or stores) take turns through a lock file beside the settings file ("<file>.lock"); a save that
// cannot have it in time fails, as a failed write does, and writes nothing.
//
// The table, the Changed flag and the observer list are guarded by one re-entrant lock; Set reads
// the old value and writes the new one under it. Hooks that Set and LoadPrefs raise run with the
// lock held; observers are called without it, on the thread that called Set.
class Preferences
{
public:
    // A change observer: (store, key, new text, old text). Two notifiers are equal when they call
    // the same method of the same object (or were made with the same identity).
    class PrefNotifier
    {
    public:
        using Callback = std::function<void(Preferences &store, const QString &key, const QString &newValue,
                                            const QString &oldValue)>;

        PrefNotifier() = default;
        // A method of an object. For a QObject the notifier becomes empty when the object dies.
        template <class T, class Owner>
        PrefNotifier(T *object,
                     void (Owner::*method)(Preferences &, const QString &, const QString &, const QString &))
            : mIdentity(object), mMethod(reinterpret_cast<const char *>(&method), sizeof(method))
        {
            static_assert(std::is_base_of_v<Owner, T>, "the method must belong to the object's class");
            if constexpr (std::is_base_of_v<QObject, T>) {
                mGuard = object;
                mGuarded = true;
            }
            mCallback = [object, method](Preferences &store, const QString &key, const QString &newValue,
                                         const QString &oldValue) {
                (object->*method)(store, key, newValue, oldValue);
            };
        }
        // Any callable; equal to another notifier made with the same identity. A QObject identity
        // guards the call as above.
        PrefNotifier(const void *identity, Callback callback);
        PrefNotifier(QObject *owner, Callback callback);

        bool IsEmpty() const;
        bool operator==(const PrefNotifier &other) const;
        void operator()(Preferences &store, const QString &key, const QString &newValue,
                        const QString &oldValue) const;

    private:
        const void *mIdentity = nullptr;
        QByteArray mMethod;
        QPointer<QObject> mGuard;
        bool mGuarded = false;
        Callback mCallback;
    };

    // Larger settings files are set aside unread.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
    // How long a save waits for the lock that the saves of other instances take (each holds it
    // a few milliseconds) before it fails: no longer than a Find may hold the window. A lock that a
    // live process holds is never taken from it; one left by an ended process is taken at once,
    // and one older than kSaveLockStaleMs that no process holds any more as well.
    static constexpr int kSaveLockWaitMs = 400;
    static constexpr int kSaveLockStaleMs = 10000;

    // Chooses the file's place, applies the defaults and reads the file. The application name is
    // accepted and not used. A file that cannot be read is reported in a warning box, not thrown.
    Preferences(const QString &fileName, const QString &applicationName);
    // Writes nothing: a base destructor cannot reach a subclass's hooks, so the owner saves
    // (SavePrefs) before it releases the store and reports a failure.
    virtual ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    // Reads the settings file over the values already in the table. Throws IOException when the
    // file exists but cannot be read (the file is then never written by this store) or when it
    // was too large and has been moved aside; the message says which, with the system's reason.
    virtual void LoadPrefs();
    // The key's value as text; "" when there is none.
    virtual QString Get(const QString &key);
    // Stores the value's text when it differs (letter case ignored) from the current one and tells
    // the observers. An invalid QVariant is "nothing".
    virtual void Set(const QString &key, const QVariant &value);
    // Writes the file's current content with this store's changes over it (an empty result
    // removes the file); see above. The old file stays intact until
    // the new one is complete. Throws IOException with the system's reason (NilObjectException
    // without a folder) on failure, also when another program keeps the lock past the wait;
    // Changed and the changes then stay for the next save. A file that cannot be read (a folder or
    // a pipe in its place, say) fails the save as well and is left as it is; once it can be read,
    // the changes are written over its content.
    virtual void SavePrefs();
    virtual void Clear(const QString &key);
    virtual QString HexEncode(const QString &text);
    virtual QString HexDecode(const QString &hex);
    virtual bool Exists(const QString &key);
    virtual void ConvertPrefs(const QString &text);
    virtual void Default();
    virtual QString Unscramble(const QString &text);
    virtual QString Scramble(const QString &text);
    // Registers an observer once; the newest observer is told first.
    virtual void RegisterNotifier(const PrefNotifier &notifier);
    virtual void UnregisterNotifier(const PrefNotifier &notifier);

    // The settings file (absolute path), "" without a folder. Setting it moves the store to that
    // file's name and folder; "" clears both.
    QString PrefFile() const;
    void SetPrefFile(const QString &file);

    // How long SavePrefs waits for the lock (kSaveLockWaitMs unless set; tests set it small).
    void SetSaveLockWaitMs(int waitMs);

    // True after a change of the table until SavePrefs has written it.
    bool Changed() const;
    void SetChanged(bool changed);
    // True when the settings file exists but could not be read, until a save has written it.
    bool LoadFailed() const;

    // Text forms of the typed values.
    static QString TextOf(const QVariant &value);
    // "True" exactly when the text equals "true", letter case ignored.
    static bool BooleanFromText(const QString &text);
    // The number at the start of the text; 0 when there is none.
    static double NumberFromText(const QString &text);
    // The same truncated toward zero.
    static qint64 IntegerFromText(const QString &text);
    // "&h" and eight hex digits: transparency (255 - alpha), red, green, blue.
    static QString ColorToText(const QColor &color);
    // Reads ColorToText's form (six digits mean opaque); anything else is opaque black.
    static QColor ColorFromText(const QString &text);

protected:
    // For subclasses whose hooks must see the defaults and the load: construct with DeferLoad and
    // call pOpen() at the end of the subclass constructor.
    struct DeferLoad {
    };
    Preferences(const QString &fileName, const QString &applicationName, DeferLoad);
    void pOpen();

    // Hooks; the defaults do nothing and answer false.
    virtual void ConvertPreferences(const QString &text);
    virtual void SetDefaultPreferences();
    // True: the table is not written and not marked changed (the notification still follows).
    virtual bool SetPreference(QString &key, QVariant &value);
    // May replace the value Get returns; nullopt when the key is missing.
    virtual void GetPreference(const QString &key, std::optional<QString> &value);
    // Called with the lock held. True: nothing is written and Changed keeps its value.
    virtual bool SavePreferences();
    // True: the key is not removed.
    virtual bool ClearPreference(QString &key);
    virtual void LoadComplete();
    // Called with the lock held for each entry read. True: the entry is skipped.
    virtual bool LoadPreference(const QString &key, QString &value);
    // Called by SavePrefs, with the lock held, for a value this store changed (mine) where the
    // file holds one as well (onDisk, perhaps written by another instance meanwhile); saved is
    // the value as this store last read or wrote it, nullopt when it had none. Returns the value
    // to write; the default is mine.
    virtual QString MergePreference(const QString &key, const QString &mine,
                                    const std::optional<QString> &saved, const QString &onDisk);

    // Counts the key's current value as this store's change: the next save writes it over the
    // file's (through MergePreference where the file holds one).
    void markChanged(const QString &key);

    QString PrefFileName;
    QMap<QString, QString> PrefTable;
    // The table's re-entrant critical section. Its lock and unlock run inside uninstrumented Qt,
    // where a thread sanitizer cannot see them: a sanitizer build is told of each.
    class TableLock
    {
    public:
        void lock()
        {
            mMutex.lock();
#if defined(__SANITIZE_THREAD__)
            __tsan_acquire(this);
#endif
        }
        void unlock()
        {
#if defined(__SANITIZE_THREAD__)
            __tsan_release(this);
#endif
            mMutex.unlock();
        }

    private:
        QRecursiveMutex mMutex;
    };
    mutable TableLock zFlag;
    // The folder that holds (or will hold) the settings file; "" when none could be found.
    QString PrefParentFolder;

private:
    void pChooseFolder();
    void pNotifyPrefChange(const QString &key, const QString &newValue, const QString &oldValue);
    // The file's entries in their order, hex values decoded; lossy: a line would not survive a
    // rewrite.
    std::vector<std::pair<QString, QString>> pParse(const QByteArray &content, bool &lossy);
    // The table to write: the file's current content with this store's changes over it.
    QMap<QString, QString> pMergeWithFile(const QString &path, bool &lossy);
    void pBackUp(const QString &path);

    bool mChanged = false;
    int mSaveLockWaitMs = kSaveLockWaitMs;
    // The file exists but could not be read: it is not written until a save can read it.
    bool mLoadFailed = false;
    // The file's entries as this store last read or wrote them (also those removed since by
    // another instance), and the keys this store set or cleared since: a save writes over the
    // file only these keys and those the file never held, so that it undoes no other instance's
    // change.
    QMap<QString, QString> mSaved;
    QSet<QString> mChangedKeys;
    std::vector<PrefNotifier> zNotifiers;
};
