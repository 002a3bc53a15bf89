/*
 * Checks the settings store against real files: how key=value lines are read and written, how
 * changes reach observers and hooks, and what a save does when something stands in its way. Most
 * tests point the configuration folder at a temporary one, put raw bytes at the store's path,
 * build a store, change it, call SavePrefs and compare the bytes on disk. The store loads its file
 * while it is constructed, so the folder, the file and any message box responder have to be in
 * place first. Later tests set rivals for the ".lock" file beside the settings: threads, odd file
 * types and a second process, for which the test program starts itself again. A failed save shows
 * as an IOException with the store still Changed, so the same store can save again once the
 * obstacle is gone.
 */
#include "core/FileFixtures.h"
#include "core/M_Encoding.h"
#include "core/Preferences.h"
#include "platform/DialogSeams.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using FileFixtures::readFile;
using FileFixtures::TempConfigHome;
using FileFixtures::writeFile;

namespace
{

// Most tests pass this name to the store, and home.file(kName) is then the path where the store
// has to read and write.
const QString kName = QStringLiteral("Pattwick Preferences");

// One notification as an observer received it. The defaulted comparison lets a whole QList<Call>
// be checked at once, so a wrong order or an extra call fails as well as a wrong value.
struct Call {
    QString who, key, newValue, oldValue;
    bool operator==(const Call &) const = default;
};

} // namespace

TEST(Preferences, ReadsTheSettingsFileFormat)
{
    // Has to come before the store, which settles its path during construction. As a local
    // declared earlier it is also destroyed after the store.
    TempConfigHome home;
    // Holds a line break, an equals sign and characters outside ASCII, so a plain line could not
    // carry it. It goes into the file in hex form under a key ending in "#".
    const QString tricky = QStringLiteral("line 1\nk=v \u00e9 \U0001F600");
    // Mixes the three line endings: "\r\n", "\n" and, after "dup=second", a lone "\r". If the lone
    // "\r" did not end its line, "text#" would become part of the value of "dup".
    writeFile(home.file(kName), "plain=v=w\r\n"
                                "no separator here\n"
                                "=under the empty key\n"
                                " a = b \n"
                                "dup=first\n"
                                "dup=second\r"
                                "text#=" +
                                    M_Encoding::HexEncodeUTF8(tricky).toUtf8() +
                                    "\n"
                                    "notHex=4142\n"
                                    "emoji=\xF0\x9F\x98\x80\n");
    Preferences store(kName, QStringLiteral("Pattwick"));
    EXPECT_EQ(store.PrefFile(), home.file(kName));

    struct Case {
        QString key, value;
    };
    // A line splits at its first '=', so "plain=v=w" gives the value "v=w". Spaces around key and
    // value stay, the later of two equal keys wins, and a key that is absent reads as empty text.
    // "notHex" has no "#", so "4142" stays as it is and is not decoded to "AB".
    const Case cases[] = {
        {"plain", "v=w"},  {"", "under the empty key"}, {" a ", " b "},          {"dup", "second"},
        {"text#", tricky}, {"notHex", "4142"},          {"emoji", "\U0001F600"}, {"missing", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(store.Get(c.key), c.value) << "key '" << c.key.toStdString() << "'";
    // Get returns empty text both for an absent key and for an empty value; Exists is what tells
    // them apart.
    EXPECT_FALSE(store.Exists(QStringLiteral("missing")));
    EXPECT_FALSE(store.Exists(QStringLiteral("no separator here")));
    EXPECT_FALSE(store.Changed()) << "reading the file is no change";

    // Written back line by line, the hex value as the same hex form.
    store.SavePrefs();
    const QByteArray saved = readFile(home.file(kName));
    for (const QByteArray &line :
         {QByteArray("plain=v=w\n"), QByteArray("=under the empty key\n"), QByteArray(" a = b \n"),
          QByteArray("dup=second\n"), "text#=" + M_Encoding::HexEncodeUTF8(tricky).toUtf8() + "\n"})
        EXPECT_TRUE(saved.contains(line)) << line.toStdString() << " in\n" << saved.toStdString();
    // One line for each of the seven keys: the two "dup" lines have become one and the line
    // without a separator is gone.
    EXPECT_EQ(saved.count('\n'), 7) << saved.toStdString();
    EXPECT_FALSE(saved.contains('\r'));
}

// Writes values of several types with one store and reads them with another, to show which forms
// survive the file and which are cut.
TEST(Preferences, RoundTripThroughTheFile)
{
    TempConfigHome home;
    const QString multiLine = QStringLiteral("one\r\ntwo=2\n\U0001F600");
    {
        // The block ends the first store before the second is built, so what the second one
        // returns can only have come from the file.
        Preferences store(kName, QString());
        EXPECT_FALSE(QFile::exists(home.file(kName)));
        store.Set(QStringLiteral("kept#"), multiLine);
        // The key has no "#", so the text is written as it stands and the file then holds two
        // lines, "cut=before" and "after=rest". The reader takes the second for a key of its own.
        store.Set(QStringLiteral("cut"), QStringLiteral("before\nafter=rest"));
        store.Set(QStringLiteral("flag"), true);
        store.Set(QStringLiteral("number"), -42);
        // The alpha is 251. The text form stores 255 minus alpha in its first two digits, here 4,
        // which gives "&h04010203" with red, green and blue following.
        store.Set(QStringLiteral("colour"), QColor(1, 2, 3, 255 - 4));
        EXPECT_TRUE(store.Changed());
        store.SavePrefs();
    }
    Preferences store(kName, QString());
    EXPECT_EQ(store.Get(QStringLiteral("kept#")), multiLine) << "a hex key keeps line breaks and '='";
    EXPECT_EQ(store.Get(QStringLiteral("cut")), QStringLiteral("before"))
        << "a plain key ends at the line break";
    EXPECT_EQ(store.Get(QStringLiteral("after")), QStringLiteral("rest"));
    EXPECT_EQ(store.Get(QStringLiteral("flag")), QStringLiteral("True"));
    EXPECT_EQ(store.Get(QStringLiteral("number")), QStringLiteral("-42"));
    EXPECT_EQ(store.Get(QStringLiteral("colour")), QStringLiteral("&h04010203"));
    EXPECT_EQ(Preferences::ColorFromText(store.Get(QStringLiteral("colour"))), QColor(1, 2, 3, 251));
}

// Covers two ways a file can be absent afterwards: the save of an empty table deletes it, and a
// store that is destroyed with unsaved changes does not create it.
TEST(Preferences, SavingAnEmptyTableRemovesTheFileAndReleaseWritesNothing)
{
    TempConfigHome home;
    writeFile(home.file(kName), "only=one\n");
    {
        Preferences store(kName, QString());
        store.Clear(QStringLiteral("only"));
        EXPECT_TRUE(store.Changed());
        store.SavePrefs();
        EXPECT_FALSE(QFile::exists(home.file(kName)));
        EXPECT_FALSE(store.Changed());

        store.Set(QStringLiteral("again"), QStringLiteral("x"));
        store.SavePrefs();
        ASSERT_TRUE(QFile::exists(home.file(kName)));
        // Taking the file away by hand makes a write on destruction visible: if the destructor
        // saved the pending "unsaved" key, the file would be back after the block.
        QFile::remove(home.file(kName));
        store.Set(QStringLiteral("unsaved"), QStringLiteral("y"));
        EXPECT_TRUE(store.Changed());
    }
    // The owner saves; a store going away writes nothing, changed or not.
    EXPECT_FALSE(QFile::exists(home.file(kName)));
}

// Follows the calls made for each Set through a shared list, so order, arguments and the absence
// of a call are all checked.
TEST(Preferences, SetChangesOnlyWhatDiffersAndTellsTheNewestObserverFirst)
{
    TempConfigHome home;
    Preferences store(kName, QString());
    QList<Call> calls;
    // Only the addresses matter: each stands for the identity of one observer, by which the store
    // recognises it when it is registered again or removed.
    int a = 0, b = 0, c = 0;
    auto recorder = [&calls](const QString &who) {
        return [&calls, who](Preferences &, const QString &key, const QString &newValue,
                             const QString &oldValue) {
            calls.append({who, key, newValue, oldValue});
        };
    };
    const Preferences::PrefNotifier observerA(&a, recorder("A"));
    store.RegisterNotifier(observerA);
    store.RegisterNotifier(Preferences::PrefNotifier(&b, recorder("B")));
    // After A and B the order of registration is A, B; this makes it B, A. With the newest told
    // first, A is heard before B, and only once.
    store.RegisterNotifier(observerA); // moves A behind B, once
    // Registered last, this observer is called first. A and B can only appear in the list if the
    // store catches its exception and goes on.
    store.RegisterNotifier(
        Preferences::PrefNotifier(&c, [](Preferences &, const QString &, const QString &, const QString &) {
            throw RuntimeException("boom");
        }));

    store.Set(QStringLiteral("Flag"), QStringLiteral("true"));
    EXPECT_EQ(calls, (QList<Call>{{"A", "Flag", "true", ""}, {"B", "Flag", "true", ""}}))
        << "newest first; a throwing observer does not stop the others";

    calls.clear();
    // Clears the mark left by the first Set, so that the check of Changed below speaks only about
    // the Set that follows.
    store.SetChanged(false);
    // The bool turns into the text "True", which counts as equal to the stored "true". Nothing is
    // written or told, and the old spelling stays.
    store.Set(QStringLiteral("Flag"), true); // "True" over "true"
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(store.Changed());
    EXPECT_EQ(store.Get(QStringLiteral("Flag")), QStringLiteral("true"));

    store.Set(QStringLiteral("Flag"), false);
    EXPECT_EQ(calls, (QList<Call>{{"A", "Flag", "False", "true"}, {"B", "Flag", "False", "true"}}));
    EXPECT_TRUE(store.Changed());

    calls.clear();
    store.UnregisterNotifier(observerA);
    // An empty QVariant over an absent key is no change and creates no entry. Over an existing key
    // it stores empty text, and only B hears of it because A has been removed.
    store.Set(QStringLiteral("Missing"), QVariant()); // nothing over nothing
    store.Set(QStringLiteral("Flag"), QVariant());    // nothing over "False" stores ""
    EXPECT_EQ(calls, (QList<Call>{{"B", "Flag", "", "False"}}));
    EXPECT_FALSE(store.Exists(QStringLiteral("Missing")));
}

namespace
{

// Its method is registered through the derived class below. In C++ the type of
// &Window::fontsChanged is a pointer to a member of BaseWindow, so PrefNotifier has to accept a
// method whose class is a base of the object's class.
class BaseWindow : public QObject
{
public:
    QStringList heard;
    void fontsChanged(Preferences &, const QString &key, const QString &, const QString &)
    {
        heard << "fonts " + key;
    }
};

// Adds a method of its own, so that one object can have two observers, one declared here and one
// inherited.
class Window : public BaseWindow
{
public:
    void searchAgain(Preferences &, const QString &key, const QString &, const QString &)
    {
        heard << "search " + key;
    }
};

} // namespace

// Here an observer is identified by the object together with the method: the same pair registered
// again only moves, while another method or another object is a separate observer.
TEST(Preferences, MethodObserversAreOnePerMethodAndObjectAndDieWithTheirObject)
{
    TempConfigHome home;
    Preferences store(kName, QString());
    auto window = std::make_unique<Window>();
    Window other;
    store.RegisterNotifier(Preferences::PrefNotifier(window.get(), &Window::searchAgain));
    store.RegisterNotifier(Preferences::PrefNotifier(window.get(), &Window::fontsChanged));
    // The order for this window was search, fonts and is now fonts, search. Told newest first, it
    // hears "search k" and then "fonts k"; without the move it would be the other way round.
    store.RegisterNotifier(Preferences::PrefNotifier(window.get(), &Window::searchAgain)); // again: moves
    store.RegisterNotifier(Preferences::PrefNotifier(&other, &Window::searchAgain));

    store.Set(QStringLiteral("k"), 1);
    EXPECT_EQ(window->heard, (QStringList{"search k", "fonts k"}));
    EXPECT_EQ(other.heard, QStringList{"search k"});

    // A newly built notifier with the same object and method is enough to remove the registered
    // one; the caller need not keep the first.
    store.UnregisterNotifier(Preferences::PrefNotifier(window.get(), &Window::fontsChanged));
    window->heard.clear();
    store.Set(QStringLiteral("k"), 2);
    EXPECT_EQ(window->heard, QStringList{"search k"});

    // A window that closed without unregistering is never called again.
    window.reset();
    // The value differs from the last one, so observers are told. The other window has now heard
    // all three changes of "k", while the destroyed one must not be reached.
    store.Set(QStringLiteral("k"), 3);
    EXPECT_EQ(other.heard, (QStringList{"search k", "search k", "search k"}));
}

namespace
{

// Answers every hook as the test asks and records what it saw.
class HookedStore : public Preferences
{
public:
    // The load calls virtual hooks, and during the base constructor those would run the base
    // versions. DeferLoad puts the load off until pOpen is called here, where the overrides of
    // this class are in effect.
    HookedStore() : Preferences(kName, QString(), DeferLoad{}) { pOpen(); }
    // Each switch makes its hook return true, which tells the store to drop the operation. They
    // start as false so that the load and the first changes go through.
    bool refuseSet = false, refuseSave = false, refuseClear = false;
    QStringList log;

protected:
    void SetDefaultPreferences() override
    {
        log << "defaults";
        // Goes through Set, so a default also passes the SetPreference hook and marks the store as
        // changed. The second key is also in the test's file, to show which of the two wins.
        Set(QStringLiteral("fromDefault"), QStringLiteral("d"));
        Set(QStringLiteral("overridden"), QStringLiteral("default"));
    }
    bool LoadPreference(const QString &key, QString &value) override
    {
        // True keeps the line out of the table. It returns before the log entry, so the skipped
        // key leaves no trace in the log either.
        if (key == QLatin1String("skipped"))
            return true;
        // Changes the value in place; the capitals later show that the store keeps what the hook
        // left and not the raw text of the file.
        value = value.toUpper();
        // The lock is re-entrant: a hook holding it may read the table.
        log << "load " + key + " after " + Get(QStringLiteral("fromDefault"));
        return false;
    }
    void LoadComplete() override { log << "complete"; }
    void GetPreference(const QString &key, std::optional<QString> &value) override
    {
        // Filling the optional supplies the result even for a key the table does not hold. Left
        // alone, the hook does not change what Get finds.
        if (key == QLatin1String("virtual"))
            value = QStringLiteral("computed");
    }
    // Both arguments are references, so the hook can redirect the key and rewrite the value before
    // they are stored. Returning true refuses the change.
    bool SetPreference(QString &key, QVariant &value) override
    {
        if (key == QLatin1String("renamed"))
            key = QStringLiteral("target");
        value = Preferences::TextOf(value).trimmed();
        return refuseSet;
    }
    bool SavePreferences() override { return refuseSave; }
    bool ClearPreference(QString &) override { return refuseClear; }
};

} // namespace

// Checks the order of the load, then what the hooks may alter, then that a refused change or save
// leaves both the table and the file as they were.
TEST(Preferences, HooksSeeDefaultsLoadAndEveryChange)
{
    TempConfigHome home;
    writeFile(home.file(kName), "overridden=file\nskipped=x\n");
    HookedStore store;
    // The defaults come first, so the load hook can already read "fromDefault" as "d". "skipped"
    // is missing because the hook turned it away before logging.
    EXPECT_EQ(store.log, (QStringList{"defaults", "load overridden after d", "complete"}));
    EXPECT_EQ(store.Get(QStringLiteral("overridden")), QStringLiteral("FILE"))
        << "the file beats the default";
    EXPECT_FALSE(store.Exists(QStringLiteral("skipped")));
    EXPECT_EQ(store.Get(QStringLiteral("virtual")), QStringLiteral("computed"));
    EXPECT_TRUE(store.Changed()) << "the defaults were written through Set";

    store.Set(QStringLiteral("renamed"), QStringLiteral("  v  "));
    EXPECT_EQ(store.Get(QStringLiteral("target")), QStringLiteral("v"));
    EXPECT_FALSE(store.Exists(QStringLiteral("renamed")));

    // This save clears Changed. The check further down can then show that a refused Set and a
    // refused Clear do not mark the store again.
    store.SavePrefs();
    store.refuseSet = store.refuseSave = store.refuseClear = true;
    store.Set(QStringLiteral("new"), QStringLiteral("x"));
    store.Clear(QStringLiteral("target"));
    EXPECT_FALSE(store.Exists(QStringLiteral("new")));
    EXPECT_TRUE(store.Exists(QStringLiteral("target")));
    EXPECT_FALSE(store.Changed());

    // Taken while the file is still current, to compare after the refused save. Set is then
    // allowed again, since without a pending change there would be nothing for the refusal to
    // keep.
    const QByteArray before = readFile(home.file(kName));
    store.refuseSet = false;
    store.Set(QStringLiteral("new"), QStringLiteral("x"));
    store.SavePrefs();
    EXPECT_TRUE(store.Changed()) << "a refused save keeps Changed";
    EXPECT_EQ(readFile(home.file(kName)), before) << "and leaves the old file untouched";
    store.refuseSave = false;
}

// Checks the conversions from text without a file or a store: numbers, booleans and colours,
// including text that is none of these.
TEST(Preferences, TextForms)
{
    struct IntCase {
        QString text;
        qint64 value;
    };
    // The longest leading number counts and the fraction is cut towards zero: "12abc" gives 12,
    // "-3.9" gives -3 and "2.5e1" gives 25. An exponent without digits is ignored, so "2e" is 2.
    // Text with no number gives 0, and values beyond the range give its nearest end.
    const IntCase ints[] = {
        {"12", 12},        {"-3", -3},
        {"3.9", 3},        {"-3.9", -3},
        {"12abc", 12},     {" 7", 7},
        {"1e3", 1000},     {"2e", 2},
        {"", 0},           {"abc", 0},
        {"-", 0},          {".5", 0},
        {"+8", 8},         {"99999999999999999999", std::numeric_limits<qint64>::max()},
        // Exact above 2^53, and the ends of the range for anything beyond them.
        {"9007199254740993", 9007199254740993},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"-9223372036854775809", std::numeric_limits<qint64>::min()},
        {"1e999", std::numeric_limits<qint64>::max()},
        {"-1e999", std::numeric_limits<qint64>::min()},
        {"1e-999", 0},     {".5e1", 5},
        {"2.5e1", 25},     {"-7.9e0", -7},
        {"\U0001F600", 0},
    };
    for (const auto &c : ints)
        EXPECT_EQ(Preferences::IntegerFromText(c.text), c.value) << c.text.toStdString();

    // Only the word "true" counts, in any mix of capitals. There is no trimming and no number
    // form, so " true" and "1" are false.
    for (const auto &[text, value] : {std::pair{"true", true},
                                      {"TRUE", true},
                                      {"True", true},
                                      {"", false},
                                      {"yes", false},
                                      {"1", false},
                                      {" true", false}})
        EXPECT_EQ(Preferences::BooleanFromText(QString::fromLatin1(text)), value) << text;

    struct ColourCase {
        QString text;
        QColor colour;
    };
    // After the prefix come inverted alpha, red, green and blue. "&hFF102030" therefore has alpha
    // 255 - 255 = 0, and "&H123456" with no alpha digits is opaque. Text that is no colour gives
    // opaque black.
    const ColourCase colours[] = {
        {"&h000000FF", QColor(0, 0, 255)},
        {"&h00ff8000", QColor(255, 128, 0)},
        {"&hFF102030", QColor(16, 32, 48, 0)},
        {"&H123456", QColor(0x12, 0x34, 0x56)},
        {"", QColor(0, 0, 0)},
        {"red", QColor(0, 0, 0)},
    };
    for (const auto &c : colours)
        EXPECT_EQ(Preferences::ColorFromText(c.text), c.colour) << c.text.toStdString();
    // Going to text and back must give the same colour. For alpha 4 the text holds 251, and the
    // inversion on the way back gives 4 again.
    for (const QColor &colour : {QColor(0, 0, 255), QColor(128, 0, 255), QColor(1, 2, 3, 4)})
        EXPECT_EQ(Preferences::ColorFromText(Preferences::ColorToText(colour)), colour);
}

TEST(Preferences, FileBesideTheApplicationWinsAndTheWorkingDirectoryIsNeverUsed)
{
    TempConfigHome home;
    // A name of its own, because this file lies in the real folder of the test program and not in
    // the temporary home.
    const QString name = QStringLiteral("Preferences_test portable settings");
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    writeFile(beside, "where=beside\n");
    {
        Preferences store(name, QString());
        EXPECT_EQ(store.Get(QStringLiteral("where")), QStringLiteral("beside"));
        // Saving goes back to the file that was loaded, beside the application, and not to the
        // configuration folder.
        store.Set(QStringLiteral("where"), QStringLiteral("saved"));
        store.SavePrefs();
    }
    EXPECT_TRUE(readFile(beside).contains("where=saved"));
    // Has to go before the second half: a store of this name would otherwise still find it and
    // never get to the question of the working directory.
    QFile::remove(beside);

    QTemporaryDir cwd;
    const QString oldCwd = QDir::currentPath();
    // The working directory belongs to the whole process, so it is put back at the end. The
    // temporary folder is also deleted then, and must not be left as the current one.
    QDir::setCurrent(cwd.path());
    writeFile(cwd.filePath(name), "where=cwd\n");
    {
        Preferences store(name, QString());
        EXPECT_EQ(store.Get(QStringLiteral("where")), QString());
        EXPECT_EQ(store.PrefFile(), home.file(name));
    }
    QDir::setCurrent(oldCwd);
}

namespace
{

// Writes one default, as the application's settings do, and counts the boxes it shows.
class DefaultsStore : public Preferences
{
public:
    // Defers the load for the same reason as HookedStore: only from here does the load reach the
    // override below.
    DefaultsStore() : Preferences(kName, QString(), DeferLoad{}) { pOpen(); }

protected:
    void SetDefaultPreferences() override { Set(QStringLiteral("Default"), QStringLiteral("d")); }
};

// Answers every message box and keeps its text.
struct BoxRecorder {
    QStringList texts;
    BoxRecorder()
    {
        // The responder captures this object, so the destructor has to replace it. Left in place,
        // the next box would call into a recorder that no longer exists.
        DialogSeams::SetMessageBoxResponder([this](QMessageBox &box) {
            // Both parts of the box are joined, because a test looks for the path and the reason
            // without caring which part holds them. The first button is then given as the answer,
            // or null if the box has none.
            texts << box.text() + QLatin1Char('\n') + box.informativeText();
            return box.buttons().value(0);
        });
    }
    ~BoxRecorder() { DialogSeams::SetMessageBoxResponder({}); }
};

} // namespace

// Something in the settings file's place that cannot be read: the store says so once and runs on
// its defaults; a save fails with the reason (it used to return as if it had saved) and leaves the
// thing as it is, and once it is gone or readable the changes are written.
TEST(Preferences, AFileThatCannotBeReadIsNeverWrittenAndASaveSaysWhy)
{
    TempConfigHome home;
    const QString path = home.file(kName);
    // The POSIX calls need the path as bytes in the file system's encoding, not as a QString.
    const QByteArray name = QFile::encodeName(path);
    struct Case {
        const char *label;
        // Puts the obstacle in place and returns whether it really obstructs; false makes the loop
        // clean up and skip the case.
        std::function<bool()> obstruct;
        QString reason;
        // Tells whether the obstacle is still as it was made, after the store has tried to load
        // and to save.
        std::function<bool()> intact;
        std::function<void()> mend;
        // The complete file after the obstacle has been removed and the save repeated. Keys come
        // in code point order, capitals first: "Default", "Mine", "k".
        QByteArray written;
    };
    const Case cases[] = {
        {"a folder",
         [&] {
             QDir().mkpath(path);
             writeFile(path + QStringLiteral("/inside"), "kept");
             return QFileInfo(path).isDir();
         },
         QString::fromLocal8Bit(std::strerror(EISDIR)),
         [&] { return readFile(path + QStringLiteral("/inside")) == "kept"; },
         [&] { QDir(path).removeRecursively(); }, "Default=d\nk=v\n"},
        // A pipe would hold the start-up until something writes into it.
        {"a named pipe", [&] { return ::mkfifo(name.constData(), 0600) == 0; },
         QStringLiteral("not a regular file"),
         [&] {
             struct stat info {
             };
             return ::lstat(name.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
         },
         [&] { QFile::remove(path); }, "Default=d\nk=v\n"},
        // Root reads every file: that case only runs where the test is not root.
        {"a file the user may not read",
         [&] {
             writeFile(path, "Mine=precious\n");
             QFile::setPermissions(path, QFileDevice::WriteOwner);
             // The file now permits writing but not reading. If it opens all the same, as it does
             // for root, the case cannot be tested and false is returned.
             return !QFile(path).open(QIODevice::ReadOnly);
         },
         QString::fromLocal8Bit(std::strerror(EACCES)),
         [&] {
             // The test needs read permission for its own look at the content, and takes it away
             // again so that the obstacle is unchanged afterwards.
             QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
             const bool kept = readFile(path) == "Mine=precious\n";
             QFile::setPermissions(path, QFileDevice::WriteOwner);
             return kept;
         },
         [&] { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); },
         "Default=d\nMine=precious\nk=v\n"},
    };
    for (const Case &c : cases) {
        if (!c.obstruct()) {
            // The file may have been left without read permission, so this is undone and the path
            // cleared before the next case.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile::remove(path);
            continue;
        }
        // Must exist before the store, which shows its message while it is being constructed.
        BoxRecorder boxes;
        DefaultsStore store;
        ASSERT_EQ(boxes.texts.size(), 1) << c.label;
        EXPECT_TRUE(boxes.texts[0].contains(QDir::toNativeSeparators(path))) << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[0].contains(c.reason)) << boxes.texts[0].toStdString();
        EXPECT_TRUE(store.LoadFailed()) << c.label;
        EXPECT_EQ(store.Get(QStringLiteral("Default")), QStringLiteral("d")) << "it runs on its defaults";

        store.Set(QStringLiteral("k"), QStringLiteral("v"));
        QString message;
        try {
            // The failed load is still in force here, so the save must refuse rather than write a
            // table that never saw the file. Path and reason have to be in the exception, as no
            // second box is shown.
            store.SavePrefs();
        } catch (const IOException &error) {
            message = error.Message();
        }
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path)))
            << c.label << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << c.label << ": " << message.toStdString();
        EXPECT_TRUE(store.Changed()) << c.label << ": the changes wait for the next save";
        EXPECT_TRUE(c.intact()) << c.label << ": left as it is";
        EXPECT_EQ(boxes.texts.size(), 1) << c.label << ": the store's own box is shown once";

        c.mend();
        // The same store tries again. Where the file has become readable, its content is merged
        // first, which is why "Mine=precious" appears beside the default and the new key.
        EXPECT_NO_THROW(store.SavePrefs()) << c.label;
        EXPECT_EQ(readFile(path), c.written) << c.label;
        EXPECT_FALSE(store.Changed() || store.LoadFailed()) << c.label;
        QFile::remove(path);
    }
}

TEST(Preferences, AFileWithLinesThatDoNotParseIsCopiedAsideOnceBeforeItIsRewritten)
{
    TempConfigHome home;
    const QString path = home.file(kName);
    struct Case {
        const char *label;
        QByteArray content;
        // Whether a ".bak" copy is expected, which is the case when rewriting the file would lose
        // part of it.
        bool kept;
    };
    // Each of the first three has something the table cannot hold: no separator, bytes 0xFF 0xFE
    // that never occur in UTF-8, and "4G", where G is no hex digit. Blank lines are no loss, and a
    // U+FEFF that is not at the start of the file is an ordinary part of its key.
    const Case cases[] = {
        {"a line without '='", "good=1\nsomething the user wrote\n", true},
        {"bytes that are not UTF-8", "good=1\nbad=\xFF\xFE\n", true},
        {"a hex value that is no hex", "good=1\ntext#=4G\n", true},
        {"clean, blank lines and all", "good=1\n\n\xEF\xBB\xBFmark=\xF0\x9F\x98\x80\n", false},
    };
    for (const Case &c : cases) {
        // The cases share one path, so the file and both possible copies from the case before are
        // removed; an old ".bak" would falsify the checks below.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".bak"));
        QFile::remove(path + QStringLiteral(".bak.2"));
        writeFile(path, c.content);
        Preferences store(kName, QString());
        EXPECT_EQ(store.Get(QStringLiteral("good")), QStringLiteral("1")) << c.label;
        store.Set(QStringLiteral("new"), QStringLiteral("x"));
        store.SavePrefs();
        EXPECT_EQ(QFile::exists(path + QStringLiteral(".bak")), c.kept) << c.label;
        if (c.kept) {
            // The copy has to match byte for byte, including the part that could not be parsed.
            EXPECT_EQ(readFile(path + QStringLiteral(".bak")), c.content) << c.label;
        }
        EXPECT_TRUE(readFile(path).contains("new=x\n")) << c.label;

        // A second change makes the store write again. Its file now parses completely, so no
        // further copy may appear under the next name, ".bak.2".
        store.Set(QStringLiteral("new"), QStringLiteral("y"));
        store.SavePrefs();
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak.2"))) << c.label << ": copied once";
    }
    // The mark and the emoji of the clean file came through.
    EXPECT_TRUE(readFile(path).contains("\xEF\xBB\xBFmark=\xF0\x9F\x98\x80\n"));
}

TEST(Preferences, AByteOrderMarkAnOutsideEditorWroteIsNoPartOfTheFirstKey)
{
    TempConfigHome home;
    const QString path = home.file(kName);
    // The literals are split after "\xBF" because a hex escape takes as many hex digits as follow,
    // and the "f" of "first" would be read as one of them.
    const QByteArray files[] = {"\xEF\xBB\xBF" "first=1\nsecond=2\n", "\xEF\xBB\xBF" "first=1\r\nsecond=2"};
    for (const QByteArray &content : files) {
        writeFile(path, content);
        Preferences store(kName, QString());
        EXPECT_EQ(store.Get(QStringLiteral("first")), QStringLiteral("1")) << content.toStdString();
        EXPECT_EQ(store.Get(QStringLiteral("second")), QStringLiteral("2"));
        store.Set(QStringLiteral("second"), QStringLiteral("3"));
        store.SavePrefs();
        // The mark is not written back. The second file also shows that "\r\n" becomes "\n" and
        // that a last line without an ending gets one.
        EXPECT_EQ(readFile(path), "first=1\nsecond=3\n");
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak"))) << "nothing was lost, so nothing kept aside";
    }

    // Two marks (an editor that read one and wrote one of its own) are no part of it either, and
    // the save writes no key that begins with U+FEFF.
    writeFile(path, "\xEF\xBB\xBF\xEF\xBB\xBF" "first=1\n");
    {
        Preferences store(kName, QString());
        EXPECT_EQ(store.Get(QStringLiteral("first")), QStringLiteral("1"));
        store.Set(QStringLiteral("first"), QStringLiteral("2"));
        store.SavePrefs();
    }
    EXPECT_EQ(readFile(path), "first=2\n");

    // A first key that does begin with U+FEFF keeps it when written and read again.
    QFile::remove(path);
    // In this case U+FEFF belongs to the key itself and the key is first in the file. The store
    // has to write it so that the next load does not drop it as a byte order mark, otherwise the
    // key would come back as plain "first".
    const QString marked = QChar(0xFEFF) + QStringLiteral("first");
    {
        Preferences store(kName, QString());
        store.Set(marked, QStringLiteral("1"));
        store.SavePrefs();
    }
    Preferences again(kName, QString());
    EXPECT_EQ(again.Get(marked), QStringLiteral("1"));
    EXPECT_FALSE(again.Exists(QStringLiteral("first")));
}

TEST(Preferences, InstancesSharingTheFileKeepEachOthersChanges)
{
    TempConfigHome home;
    const QString path = home.file(kName);
    writeFile(path, "a=1\nb=1\ngone=x\nshared=1\n");
    // Both stores load before either changes anything. When the second one saves, its own table
    // still has a=1 and "gone", so writing that table whole would undo the first one's changes.
    Preferences first(kName, QString());
    Preferences second(kName, QString());
    first.Set(QStringLiteral("a"), QStringLiteral("2"));
    first.Clear(QStringLiteral("gone"));
    second.Set(QStringLiteral("b"), QStringLiteral("2"));
    second.Set(QStringLiteral("new#"), QStringLiteral("two\nlines"));
    first.SavePrefs();
    second.SavePrefs();
    const QByteArray hex = M_Encoding::HexEncodeUTF8(QStringLiteral("two\nlines")).toUtf8();
    // The second save reads the file again and applies only its own changes, b and "new#", on top.
    // So a=2 stays and "gone" stays removed.
    EXPECT_EQ(readFile(path), "a=2\nb=2\nnew#=" + hex + "\nshared=1\n");

    // Saved again, each writes only what it changed since its last save.
    first.Set(QStringLiteral("shared"), QStringLiteral("3"));
    first.SavePrefs();
    // This puts b back to the value it had when loaded. It still counts as a change since the last
    // save and must reach the file, while the first store's shared=3 is left alone.
    second.Set(QStringLiteral("b"), QStringLiteral("1"));
    second.SavePrefs();
    EXPECT_EQ(readFile(path), "a=2\nb=1\nnew#=" + hex + "\nshared=3\n");

    // A file removed meanwhile comes back with this store's values.
    QFile::remove(path);
    // The first store has nothing unsaved but writes its whole table because the file is missing.
    // It has b=1 from its own load and no "new#": a save merges into the file and does not take
    // the other store's keys into the table.
    first.SavePrefs();
    EXPECT_EQ(readFile(path), "a=2\nb=1\nshared=3\n");
}

// Two instances saving at the same moment: each save reads, merges and writes in turn.
TEST(Preferences, InstancesSavingAtTheSameMomentLoseNoChange)
{
    TempConfigHome home;
    const QString path = home.file(kName);
    // Both instances write 40 keys of their own, 80 in total. No key is shared, so a single
    // missing one means that a save overwrote the other's work.
    constexpr int kInstances = 2, kSaves = 40;
    std::vector<std::unique_ptr<Preferences>> stores;
    for (int s = 0; s < kInstances; ++s) {
        stores.push_back(std::make_unique<Preferences>(kName, QString()));
        // Saving in a tight loop, one store may win the lock many times in a row.
        stores.back()->SetSaveLockWaitMs(60000);
    }
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int s = 0; s < kInstances; ++s) {
        threads.emplace_back([&, s] {
            // Each thread waits here until the other has arrived, so that the two loops really
            // overlap.
            ++ready;
            while (ready.load() < kInstances) {
            }
            for (int i = 0; i < kSaves; ++i) {
                stores[size_t(s)]->Set(QStringLiteral("s%1k%2").arg(s).arg(i), i);
                stores[size_t(s)]->SavePrefs();
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    // A new store sees only what reached the file; the tables of the two writers would hide a
    // loss.
    Preferences after(kName, QString());
    int missing = 0;
    for (int s = 0; s < kInstances; ++s)
        for (int i = 0; i < kSaves; ++i)
            missing += after.Get(QStringLiteral("s%1k%2").arg(s).arg(i)) != QString::number(i);
    EXPECT_EQ(missing, 0);
    // The lock file has to be gone once the last save is done.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".lock")));
}

namespace
{

// Started with this variable naming a lock file, the test program stands in for another instance
// that holds the settings lock (one stopped in a debugger, say): it takes the lock with QLockFile,
// says so on its output and keeps it until its input ends.
constexpr char kHoldLockVariable[] = "PATTWICK_TEST_HOLD_LOCK";

// Its initialiser runs before main, so a process started as lock holder never gets as far as
// running tests. In a normal run the variable is empty and the lambda just returns false.
[[maybe_unused]] const bool sHoldingLock = [] {
    const QByteArray lockPath = qgetenv(kHoldLockVariable);
    if (lockPath.isEmpty())
        return false;
    QLockFile lock(QFile::decodeName(lockPath));
    // Ends with code 2 and without printing "held", which the starting process sees as a holder
    // that failed.
    if (!lock.tryLock(10000))
        std::_Exit(2);
    std::fputs("held\n", stdout);
    // Output to a pipe is buffered, so without the flush the other process would not see the line
    // while this one waits for its input to end.
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    // Has to be explicit: _Exit runs no destructors, so the lock file would otherwise be left
    // behind.
    lock.unlock();
    std::_Exit(0);
}();

// Another process that holds the settings lock until released: the test program as above, or
// util-linux's flock over a lock file with nothing in it yet.
class LockHolder
{
public:
    // An Instance writes its details into the lock file as QLockFile does; Flock leaves the file
    // empty, so a waiting store can learn nothing about the holder from it.
    enum Kind { Instance, Flock };
    // Starts the holder and waits until it reports the lock as taken, so the caller can go
    // straight on to a save that must fail. Holding has to be checked, since a missing program or
    // a timeout leaves it false.
    LockHolder(Kind kind, const QString &lockPath) : mKind(kind), mLockPath(lockPath)
    {
        if (kind == Instance) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(kHoldLockVariable), lockPath);
            mProcess.setProcessEnvironment(environment);
            mProcess.start(QCoreApplication::applicationFilePath(), {});
        } else {
            // The shell prints its line once flock has the lock, then becomes cat, which runs
            // until its input is closed. The lock lasts as long as that process does.
            mProcess.start(QStringLiteral("flock"), {lockPath, QStringLiteral("sh"), QStringLiteral("-c"),
                                                     QStringLiteral("echo held; exec cat")});
        }
        // Stops when a whole line has arrived, or when 10 seconds pass with no output or the
        // process ends.
        while (!mProcess.canReadLine() && mProcess.waitForReadyRead(10000)) {
        }
        mHolding = mProcess.readLine() == "held\n";
    }
    ~LockHolder() { Release(); }
    bool Holding() const { return mHolding; }
    qint64 Pid() const { return mProcess.processId(); }
    // Closing the input ends either kind of holder: the test program unlocks and leaves, cat
    // reaches the end of its input. A second call, such as the one from the destructor, finds the
    // process ended and does nothing.
    void Release()
    {
        if (mProcess.state() == QProcess::NotRunning)
            return;
        mProcess.closeWriteChannel();
        mProcess.waitForFinished(10000);
        // flock leaves its file behind, which QLockFile would take for one being written.
        if (mKind == Flock)
            QFile::remove(mLockPath);
    }

private:
    Kind mKind;
    QString mLockPath;
    QProcess mProcess;
    bool mHolding = false;
};

} // namespace

// Qt never takes a lock from a live holder, however old: a save waits a bounded time, then fails
// as a failed write does, with the old file intact and the changes kept for the next save.
TEST(Preferences, ALockAnotherProgramKeepsFailsTheSaveInTimeAndTheNextSaveWritesTheChanges)
{
    TempConfigHome home;
    const QString path = home.file(kName);
    const QString lockPath = path + QStringLiteral(".lock");
    struct Case {
        const char *label;
        std::optional<LockHolder::Kind> holder; // none: a folder in the lock's place
        // Sets the lock file's time back by 60 seconds, beyond the 30 seconds after which
        // QLockFile by default regards a lock as stale. A holder that is still alive must keep it
        // all the same.
        bool aged;
    };
    const Case cases[] = {
        {"another instance", LockHolder::Instance, false},
        {"another instance, a minute ago", LockHolder::Instance, true},
        {"a program with an empty lock file", LockHolder::Flock, false},
        {"a folder", std::nullopt, false},
    };
    for (const Case &c : cases) {
        writeFile(path, "kept=as it was\n");
        Preferences store(kName, QString());
        // Kept short because the save is meant to give up; the default wait would only slow the
        // test down.
        store.SetSaveLockWaitMs(20);
        store.Set(QStringLiteral("new"), QStringLiteral("value"));

        // Optional, since one case uses a folder and no process. It is built in place and lives to
        // the end of the pass, so an early return from an ASSERT also ends the process.
        std::optional<LockHolder> holder;
        if (c.holder) {
            holder.emplace(*c.holder, lockPath);
            ASSERT_TRUE(holder->Holding()) << c.label;
        } else {
            ASSERT_TRUE(QDir().mkpath(lockPath));
        }
        if (c.aged) {
            const timeval minuteAgo[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
            ASSERT_EQ(::utimes(QFile::encodeName(lockPath).constData(), minuteAgo), 0);
        }
        try {
            store.SavePrefs();
            ADD_FAILURE() << c.label << ": saved";
        } catch (const IOException &error) {
            const QString message = error.Message();
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(lockPath)))
                << c.label << ": " << error.what();
            // Only this kind of holder leaves its process number in the lock file, so only here
            // can the message name it.
            if (c.holder == LockHolder::Instance) {
                EXPECT_TRUE(message.contains(QStringLiteral("process %1").arg(holder->Pid())))
                    << error.what();
            }
            if (!c.holder) {
                EXPECT_TRUE(message.contains(QStringLiteral("folder"))) << error.what();
            }
        }
        EXPECT_TRUE(store.Changed()) << c.label;
        EXPECT_EQ(readFile(path), "kept=as it was\n") << c.label;
        // A save that gave up must not delete the lock on its way out, as it belongs to the other
        // program.
        EXPECT_TRUE(QFileInfo::exists(lockPath)) << c.label << ": the holder's lock stays its own";

        if (holder)
            holder->Release();
        else
            QDir(lockPath).removeRecursively();
        // With the holder gone the same store writes the change it kept, and then removes its own
        // lock file.
        EXPECT_NO_THROW(store.SavePrefs()) << c.label;
        EXPECT_EQ(readFile(path), "kept=as it was\nnew=value\n") << c.label;
        EXPECT_FALSE(QFileInfo::exists(lockPath)) << c.label;
    }
}

namespace
{

// Opens a named pipe's other end, again and again, when a save is still waiting on it after a
// while (opening a pipe waits for the other end): the test then fails instead of hanging.
class PipeWatch
{
public:
    explicit PipeWatch(const QString &pipe) : mPipe(QFile::encodeName(pipe))
    {
        mWatch = std::thread([this] {
            // The lock is let go while waiting. If End is called within 10 seconds the loop body
            // never runs and mHung stays false.
            std::unique_lock<std::mutex> locked(mLock);
            auto wait = std::chrono::milliseconds(10000);
            // Each look at the lock opens the pipe again.
            while (!mDone.wait_for(locked, wait, [this] { return mEnded.load(); })) {
                mHung = true;
                // Once the save is known to hang, the pipe is opened every 5 ms, because the save
                // might open it more than once.
                wait = std::chrono::milliseconds(5);
                // A waiting reader is released by a writer and the other way round. With
                // O_NONBLOCK the watch itself does not wait: opening for writing just fails when
                // no reader is there.
                for (const int mode : {O_WRONLY, O_RDONLY}) {
                    const int fd = ::open(mPipe.constData(), mode | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
            }
        });
    }
    // True when the save had to be let go.
    bool End()
    {
        {
            // Set under the lock so that the change cannot fall between the watcher's test of
            // mEnded and its going to sleep, where the wake-up would be missed.
            const std::lock_guard<std::mutex> locked(mLock);
            mEnded = true;
        }
        mDone.notify_all();
        // The thread is joined before mHung is read, so the answer is final.
        mWatch.join();
        return mHung;
    }
    ~PipeWatch()
    {
        // End has usually joined the thread already, and a thread can be joined only once. When a
        // test returns early this is still needed, because destroying a joinable std::thread
        // terminates the program.
        if (mWatch.joinable())
            End();
    }

private:
    QByteArray mPipe;
    std::mutex mLock;
    std::condition_variable mDone;
    // Atomic: a thread sanitizer does not see the lock a timed wait takes again.
    std::atomic<bool> mEnded = false;
    std::atomic<bool> mHung = false;
    std::thread mWatch;
};

// A listening socket bound at the path while it lives.
class SocketAt
{
public:
    explicit SocketAt(const QString &path) : mFd(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The path has to fit into the fixed array with its closing zero, which the zeroed
        // structure provides. A longer one leaves Bound false rather than binding at a shortened
        // path.
        if (mFd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        mBound = ::bind(mFd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    ~SocketAt()
    {
        // Closing does not remove the entry that bind made in the file system; the test unlinks it
        // after the failed save.
        if (mFd >= 0)
            ::close(mFd);
    }
    bool Bound() const { return mBound; }

private:
    int mFd;
    bool mBound = false;
};

} // namespace

// Only a lock file is a lock: whatever else stands in its place fails the save at once and says
// what it is, with the old file intact and the changes kept. Qt used to open a pipe to read its
// holder, waiting there for a writer for ever, and took a socket or a device for a held lock.
TEST(Preferences, SomethingElseInTheLocksPlaceFailsTheSaveAtOnceAndSaysWhat)
{
    TempConfigHome home;
    const QString path = home.file(kName);
    const QString lockPath = path + QStringLiteral(".lock");
    const QByteArray lockName = QFile::encodeName(lockPath);
    struct Case {
        const char *label;
        QString said;
    };
    const Case cases[] = {
        {"a named pipe", QStringLiteral("is a named pipe")},
        {"a link to a named pipe", QStringLiteral("is a named pipe")},
        {"a socket", QStringLiteral("is a socket")},
        {"a link to a device", QStringLiteral("is a device")},
    };
    // The target for the linked case. It stays for the whole test, while what stands at the lock
    // path is made anew in each pass.
    const QString pipeAside = home.file(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipeAside).constData(), 0600), 0);
    for (const Case &c : cases) {
        const QString label = QString::fromLatin1(c.label);
        writeFile(path, "kept=as it was\n");
        Preferences store(kName, QString());
        store.SetSaveLockWaitMs(20);
        store.Set(QStringLiteral("new"), QStringLiteral("value"));
        // Declared outside the choice below so that the socket stays open during the save.
        std::optional<SocketAt> socket;
        if (label == QLatin1String("a named pipe"))
            ASSERT_EQ(::mkfifo(lockName.constData(), 0600), 0);
        else if (label == QLatin1String("a link to a named pipe"))
            ASSERT_EQ(::symlink(QFile::encodeName(pipeAside).constData(), lockName.constData()), 0);
        else if (label == QLatin1String("a socket"))
            ASSERT_TRUE(socket.emplace(lockPath).Bound());
        else
            ASSERT_EQ(::symlink("/dev/null", lockName.constData()), 0);

        // Started only now, so that its 10 seconds cover the save and not the preparation.
        PipeWatch watch(lockPath);
        QString message;
        try {
            store.SavePrefs();
        } catch (const IOException &error) {
            message = error.Message();
        }
        // Ends the watch before anything else is checked. True means that the save was stuck until
        // the watch opened the pipe for it.
        EXPECT_FALSE(watch.End()) << c.label << ": the save waited on the pipe";
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(lockPath))) << c.label << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(c.said)) << c.label << ": " << message.toStdString();
        EXPECT_TRUE(store.Changed()) << c.label;
        EXPECT_EQ(readFile(path), "kept=as it was\n") << c.label;

        // Removes the entry itself and not what a link points to. It succeeds only if the store
        // left the entry where it was.
        ASSERT_EQ(::unlink(lockName.constData()), 0) << c.label << ": left in its place";
        EXPECT_NO_THROW(store.SavePrefs()) << c.label;
        EXPECT_EQ(readFile(path), "kept=as it was\nnew=value\n") << c.label;
    }
}

// A lock no live process holds never fails a save, nor waits for Qt's stale age: an empty lock
// file (util-linux's flock leaves one, and so does a holder that ended before it wrote its line),
// one whose line names no holder, and a link that leads nowhere are taken at once.
TEST(Preferences, ALockNoLiveProcessHoldsIsTakenAtOnce)
{
    TempConfigHome home;
    const QString path = home.file(kName);
    const QString lockPath = path + QStringLiteral(".lock");
    const QByteArray lockName = QFile::encodeName(lockPath);
    // Sets the file's time back. The two seconds used below are more than the 200 ms during which
    // a lock file counts as new, yet far less than QLockFile's default stale time, so age alone
    // cannot explain why the lock is taken.
    const auto aged = [&lockName](int seconds) {
        const timeval then[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        return ::utimes(lockName.constData(), then) == 0;
    };
    struct Case {
        const char *label;
        std::function<bool()> leave;
    };
    const Case cases[] = {
        {"an empty file, two seconds old",
         [&] {
             writeFile(lockPath, "");
             return aged(2);
         }},
        {"an empty file, just now",
         [&] {
             writeFile(lockPath, "");
             return true;
         }},
        {"a line that names no holder",
         [&] {
             writeFile(lockPath, "not a holder's line\n");
             return aged(2);
         }},
        {"what flock leaves when it ends",
         [&] {
             QProcess flock;
             // Runs "true" under the lock and ends at once, leaving its lock file behind as the
             // real tool does.
             flock.start(QStringLiteral("flock"), {lockPath, QStringLiteral("true")});
             return flock.waitForFinished(10000) && flock.exitCode() == 0 && aged(2);
         }},
        {"a link that leads nowhere",
         [&] { return ::symlink(QFile::encodeName(home.file(QStringLiteral("gone"))).constData(),
                                lockName.constData()) == 0; }},
    };
    for (const Case &c : cases) {
        writeFile(path, "kept=as it was\n");
        Preferences store(kName, QString());
        // The lock wait stays at its default here, so the save has time to let a file made just
        // now grow old enough to be taken.
        store.Set(QStringLiteral("new"), QStringLiteral("value"));
        ASSERT_TRUE(c.leave()) << c.label;
        EXPECT_NO_THROW(store.SavePrefs()) << c.label;
        EXPECT_EQ(readFile(path), "kept=as it was\nnew=value\n") << c.label;
        // exists() follows a link and is false for one that leads nowhere, so isSymLink is needed
        // to notice that the link is still there.
        EXPECT_FALSE(QFileInfo(lockPath).exists() || QFileInfo(lockPath).isSymLink()) << c.label;
        QFile::remove(lockPath);
    }
}

// Another program makes its lock file and takes its flock a moment later: a save that probed the
// file with an flock in between took it from under that program (whose Qt then warned
// "setNativeLocks failed" and held the lock without one). A lock file younger than 200 ms is
// neither probed nor taken. A probe shows as an opening of the file that reads nothing; Qt's own
// looks read the holder's line.
TEST(Preferences, ALockFileJustMadeIsNeitherProbedNorTaken)
{
    TempConfigHome home;
    const QString path = home.file(kName);
    const QString lockPath = path + QStringLiteral(".lock");
    const QByteArray lockName = QFile::encodeName(lockPath);
    writeFile(path, "kept=as it was\n");
    Preferences store(kName, QString());
    store.SetSaveLockWaitMs(20);
    store.Set(QStringLiteral("new"), QStringLiteral("value"));
    // Age of the lock file in milliseconds by the same clock as its time stamp. The nanosecond
    // part may be negative and corrects the seconds: from 4.9 s to 5.1 s it is 1000 - 800 = 200.
    const auto ageMs = [&lockName] {
        struct stat info {
        };
        timespec now{};
        ::stat(lockName.constData(), &info);
        ::clock_gettime(CLOCK_REALTIME, &now);
        return qint64(now.tv_sec - info.st_mtim.tv_sec) * 1000 +
               (now.tv_nsec - info.st_mtim.tv_nsec) / 1000000;
    };
    // Each try must end while the file is young; a machine that stalls past that tries again.
    bool judged = false;
    // A failed save keeps its change, so each new attempt again has something to write and needs
    // the lock.
    for (int attempt = 0; attempt < 50 && !judged; ++attempt) {
        QFile::remove(lockPath);
        writeFile(lockPath, "not yet a holder's line\n");
        struct stat made {
        };
        ASSERT_EQ(::stat(lockName.constData(), &made), 0);
        // The watch begins after the test has written the file, so its own opening and writing are
        // not counted. Being non-blocking, it lets the reading loop below end when no events are
        // left.
        const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(events, 0);
        // Closes the descriptor however the pass ends, including the continue for a slow attempt
        // and the return of a failed ASSERT.
        const auto closeEvents = qScopeGuard([events] { ::close(events); });
        ASSERT_GE(::inotify_add_watch(events, lockName.constData(), IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE),
                  0);

        EXPECT_THROW(store.SavePrefs(), IOException) << "a young lock is not taken";
        // Measured after the save. Below 150 ms the file was certainly still young, with 50 ms to
        // spare before the limit of 200; a slower attempt proves nothing and is repeated.
        if (ageMs() >= 150)
            continue;
        judged = true;
        struct stat after {
        };
        // The same inode shows that the file was not deleted and made again under the same name.
        EXPECT_TRUE(::stat(lockName.constData(), &after) == 0 && after.st_ino == made.st_ino)
            << "the lock file stays its maker's";
        int probes = 0;
        bool open = false, read = false;
        // Aligned because the bytes are read through a pointer to inotify_event.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(events, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // Each opening starts afresh and a read marks it; when it closes unread it counts.
                // Open then close gives one probe, while open, read, close gives none.
                if (event->mask & IN_OPEN) {
                    open = true;
                    read = false;
                }
                if (event->mask & IN_ACCESS)
                    read = true;
                if ((event->mask & IN_CLOSE_NOWRITE) && open) {
                    probes += read ? 0 : 1;
                    open = false;
                }
                // Events vary in length: a fixed header followed by len bytes of name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        EXPECT_EQ(probes, 0);
    }
    // On a machine too slow for all 50 attempts there is no verdict, so the test is skipped rather
    // than passed or failed.
    if (!judged)
        GTEST_SKIP() << "no try ended within the lock file's first 150 ms";
    EXPECT_EQ(readFile(path), "kept=as it was\n");
    EXPECT_TRUE(store.Changed());
}

TEST(Preferences, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    FileFixtures::FullFolder folder;
    const QString path = folder.filePath(kName);
    writeFile(path, "kept=as it was\n");
    Preferences store(kName, QString());
    // The store was built on its usual path, so it has to be pointed at the small folder and told
    // to load again.
    store.SetPrefFile(path);
    store.LoadPrefs();
    store.Set(QStringLiteral("new"), QStringLiteral("value"));
    // Only now, because the file above needed room to be written. From here on a new version of it
    // no longer fits.
    folder.Fill();
    try {
        store.SavePrefs();
        ADD_FAILURE() << "reported success";
    } catch (const IOException &error) {
        EXPECT_TRUE(error.Message().contains(folder.reason())) << error.what();
    }
    EXPECT_TRUE(store.Changed()) << "the values wait for the next save";
    EXPECT_EQ(readFile(path), "kept=as it was\n");
}

TEST(Preferences, AnOversizedFileIsMovedAsideUnreadWithAMessage)
{
    TempConfigHome home;
    const QString path = home.file(kName);
    // Starts with a valid line, so that reading even the beginning of the file would show:
    // "Default" would be "from the file" and not "d". The padding alone has the size of the limit,
    // so the total exceeds it by the length of that line.
    QByteArray huge = "Default=from the file\n";
    huge += QByteArray(Preferences::kMaxFileSize, 'x');
    writeFile(path, huge);

    BoxRecorder boxes;
    DefaultsStore store;
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("too large"))) << boxes.texts[0].toStdString();
    EXPECT_EQ(store.Get(QStringLiteral("Default")), QStringLiteral("d")) << "nothing of it was read";
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path + QStringLiteral(".bak")).size(), huge.size()) << "set aside whole";

    // The default set during construction still counts as a change, so the save writes a new file
    // although the old one has been moved away.
    store.SavePrefs();
    EXPECT_EQ(readFile(path), "Default=d\n") << "a fresh file in its place";
}

TEST(Preferences, AFailedSaveSaysWhatTheSystemSaid)
{
    TempConfigHome home;
    struct Case {
        const char *label;
        std::function<void(const QString &path)> obstruct;
        QString reason;
    };
    const Case cases[] = {
        {"a plain file where the folder should be",
         [](const QString &path) {
             // Replaces the parent folder by a plain file of the same name. Anything opened below
             // it then fails with ENOTDIR, whose text the message has to contain.
             const QString folder = QFileInfo(path).absolutePath();
             QDir(folder).removeRecursively();
             writeFile(folder, "in the way");
         },
         QString::fromLocal8Bit(std::strerror(ENOTDIR))},
        {"a folder in the file's place", [](const QString &path) { QDir().mkpath(path); },
         QStringLiteral("directory")},
    };
    for (const Case &c : cases) {
        Preferences store(QStringLiteral("Pattwick Preferences"), QString());
        // A subfolder keeps the obstacle apart from the temporary home itself, which the next case
        // needs intact.
        store.SetPrefFile(home.file(QStringLiteral("sub/Pattwick Preferences")));
        store.Set(QStringLiteral("k"), QStringLiteral("v"));
        c.obstruct(store.PrefFile());
        try {
            store.SavePrefs();
            ADD_FAILURE() << c.label << ": saved";
        } catch (const IOException &error) {
            EXPECT_TRUE(error.Message().contains(c.reason)) << c.label << ": " << error.what();
            // Guards against an error number that was lost or overwritten before its text was
            // looked up.
            EXPECT_FALSE(error.Message().contains(QStringLiteral("Unknown error"))) << c.label;
        }
        EXPECT_TRUE(store.Changed()) << c.label;
        // "sub" is a file after the first case and a folder after the second, so both ways of
        // removing it are tried and the one that does not fit has no effect.
        QFile::remove(home.file(QStringLiteral("sub")));
        QDir(home.file(QStringLiteral("sub"))).removeRecursively();
    }
}

// Runs Set together with registering and unregistering on one store, to show that neither values
// nor notifications get lost between threads.
TEST(Preferences, ChangesAndObserversFromSeveralThreadsAreNeverLost)
{
    TempConfigHome home;
    Preferences store(kName, QString());
    // Atomic because the observer is called from all the writing threads.
    std::atomic<int> heard{0};
    int identity = 0;
    store.RegisterNotifier(Preferences::PrefNotifier(
        &identity, [&heard](Preferences &, const QString &, const QString &, const QString &) { ++heard; }));

    constexpr int kThreads = 4, kKeys = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&store, t] {
            // Its address is the identity of this thread's passing observer, so the threads do not
            // remove each other's.
            int churn = 0;
            for (int i = 0; i < kKeys; ++i) {
                // Each key is set once and was absent before, so each call is a change that the
                // permanent observer must hear: 4 threads with 300 keys make exactly 1200.
                store.Set(QStringLiteral("t%1k%2").arg(t).arg(i), i);
                // Observers come and go meanwhile.
                const Preferences::PrefNotifier passing(&churn, [](Preferences &, const QString &,
                                                                   const QString &, const QString &) {});
                // Adds and removes an entry while other threads may be going through the observers
                // to tell them about a change.
                store.RegisterNotifier(passing);
                store.UnregisterNotifier(passing);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(heard.load(), kThreads * kKeys);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kKeys; ++i)
            ASSERT_EQ(store.Get(QStringLiteral("t%1k%2").arg(t).arg(i)), QString::number(i));
    EXPECT_TRUE(store.Changed());
}
