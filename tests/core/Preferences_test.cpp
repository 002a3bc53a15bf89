#include "core/FileFixtures.h"
#include "core/M_Encoding.h"
#include "core/Preferences.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using FileFixtures::readFile;
using FileFixtures::TempConfigHome;
using FileFixtures::writeFile;

namespace
{

const QString kName = QStringLiteral("Pattwick Preferences");

struct Call {
    QString who, key, newValue, oldValue;
    bool operator==(const Call &) const = default;
};

} // namespace

TEST(Preferences, ReadsTheSettingsFileFormat)
{
    TempConfigHome home;
    const QString tricky = QStringLiteral("line 1\nk=v \u00e9 \U0001F600");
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
    const Case cases[] = {
        {"plain", "v=w"},  {"", "under the empty key"}, {" a ", " b "},          {"dup", "second"},
        {"text#", tricky}, {"notHex", "4142"},          {"emoji", "\U0001F600"}, {"missing", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(store.Get(c.key), c.value) << "key '" << c.key.toStdString() << "'";
    EXPECT_FALSE(store.Exists(QStringLiteral("missing")));
    EXPECT_FALSE(store.Exists(QStringLiteral("no separator here")));
    EXPECT_FALSE(store.Changed) << "reading the file is no change";

    // Written back line by line, the hex value as the same hex form.
    store.SavePrefs();
    const QByteArray saved = readFile(home.file(kName));
    for (const QByteArray &line :
         {QByteArray("plain=v=w\n"), QByteArray("=under the empty key\n"), QByteArray(" a = b \n"),
          QByteArray("dup=second\n"), "text#=" + M_Encoding::HexEncodeUTF8(tricky).toUtf8() + "\n"})
        EXPECT_TRUE(saved.contains(line)) << line.toStdString() << " in\n" << saved.toStdString();
    EXPECT_EQ(saved.count('\n'), 7) << saved.toStdString();
    EXPECT_FALSE(saved.contains('\r'));
}

TEST(Preferences, RoundTripThroughTheFile)
{
    TempConfigHome home;
    const QString multiLine = QStringLiteral("one\r\ntwo=2\n\U0001F600");
    {
        Preferences store(kName, QString());
        EXPECT_FALSE(QFile::exists(home.file(kName)));
        store.Set(QStringLiteral("kept#"), multiLine);
        store.Set(QStringLiteral("cut"), QStringLiteral("before\nafter=rest"));
        store.Set(QStringLiteral("flag"), true);
        store.Set(QStringLiteral("number"), -42);
        store.Set(QStringLiteral("colour"), QColor(1, 2, 3, 255 - 4));
        EXPECT_TRUE(store.Changed);
        // Released with changes: the destructor saves.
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

TEST(Preferences, SavingAnEmptyTableRemovesTheFileAndReleaseAfterSaveWritesNothing)
{
    TempConfigHome home;
    writeFile(home.file(kName), "only=one\n");
    {
        Preferences store(kName, QString());
        store.Clear(QStringLiteral("only"));
        EXPECT_TRUE(store.Changed);
        store.SavePrefs();
        EXPECT_FALSE(QFile::exists(home.file(kName)));
        EXPECT_FALSE(store.Changed);

        store.Set(QStringLiteral("again"), QStringLiteral("x"));
        store.SavePrefs();
        ASSERT_TRUE(QFile::exists(home.file(kName)));
        QFile::remove(home.file(kName));
    }
    EXPECT_FALSE(QFile::exists(home.file(kName))) << "nothing was left to save";
}

TEST(Preferences, SetChangesOnlyWhatDiffersAndTellsTheNewestObserverFirst)
{
    TempConfigHome home;
    Preferences store(kName, QString());
    QList<Call> calls;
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
    store.RegisterNotifier(observerA); // moves A behind B, once
    store.RegisterNotifier(
        Preferences::PrefNotifier(&c, [](Preferences &, const QString &, const QString &, const QString &) {
            throw RuntimeException("boom");
        }));

    store.Set(QStringLiteral("Flag"), QStringLiteral("true"));
    EXPECT_EQ(calls, (QList<Call>{{"A", "Flag", "true", ""}, {"B", "Flag", "true", ""}}))
        << "newest first; a throwing observer does not stop the others";

    calls.clear();
    store.Changed = false;
    store.Set(QStringLiteral("Flag"), true); // "True" over "true"
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(store.Changed);
    EXPECT_EQ(store.Get(QStringLiteral("Flag")), QStringLiteral("true"));

    store.Set(QStringLiteral("Flag"), false);
    EXPECT_EQ(calls, (QList<Call>{{"A", "Flag", "False", "true"}, {"B", "Flag", "False", "true"}}));
    EXPECT_TRUE(store.Changed);

    calls.clear();
    store.UnregisterNotifier(observerA);
    store.Set(QStringLiteral("Missing"), QVariant()); // nothing over nothing
    store.Set(QStringLiteral("Flag"), QVariant());    // nothing over "False" stores ""
    EXPECT_EQ(calls, (QList<Call>{{"B", "Flag", "", "False"}}));
    EXPECT_FALSE(store.Exists(QStringLiteral("Missing")));
}

namespace
{

class BaseWindow : public QObject
{
public:
    QStringList heard;
    void fontsChanged(Preferences &, const QString &key, const QString &, const QString &)
    {
        heard << "fonts " + key;
    }
};

class Window : public BaseWindow
{
public:
    void searchAgain(Preferences &, const QString &key, const QString &, const QString &)
    {
        heard << "search " + key;
    }
};

} // namespace

TEST(Preferences, MethodObserversAreOnePerMethodAndObjectAndDieWithTheirObject)
{
    TempConfigHome home;
    Preferences store(kName, QString());
    auto window = std::make_unique<Window>();
    Window other;
    store.RegisterNotifier(Preferences::PrefNotifier(window.get(), &Window::searchAgain));
    store.RegisterNotifier(Preferences::PrefNotifier(window.get(), &Window::fontsChanged));
    store.RegisterNotifier(Preferences::PrefNotifier(window.get(), &Window::searchAgain)); // again: moves
    store.RegisterNotifier(Preferences::PrefNotifier(&other, &Window::searchAgain));

    store.Set(QStringLiteral("k"), 1);
    EXPECT_EQ(window->heard, (QStringList{"search k", "fonts k"}));
    EXPECT_EQ(other.heard, QStringList{"search k"});

    store.UnregisterNotifier(Preferences::PrefNotifier(window.get(), &Window::fontsChanged));
    window->heard.clear();
    store.Set(QStringLiteral("k"), 2);
    EXPECT_EQ(window->heard, QStringList{"search k"});

    // A window that closed without unregistering is never called again.
    window.reset();
    store.Set(QStringLiteral("k"), 3);
    EXPECT_EQ(other.heard, (QStringList{"search k", "search k", "search k"}));
}

namespace
{

// Answers every hook as the test asks and records what it saw.
class HookedStore : public Preferences
{
public:
    HookedStore() : Preferences(kName, QString(), DeferLoad{}) { pOpen(); }
    bool refuseSet = false, refuseSave = false, refuseClear = false;
    QStringList log;

protected:
    void SetDefaultPreferences() override
    {
        log << "defaults";
        Set(QStringLiteral("fromDefault"), QStringLiteral("d"));
        Set(QStringLiteral("overridden"), QStringLiteral("default"));
    }
    bool LoadPreference(const QString &key, QString &value) override
    {
        if (key == QLatin1String("skipped"))
            return true;
        value = value.toUpper();
        // The lock is re-entrant: a hook holding it may read the table.
        log << "load " + key + " after " + Get(QStringLiteral("fromDefault"));
        return false;
    }
    void LoadComplete() override { log << "complete"; }
    void GetPreference(const QString &key, std::optional<QString> &value) override
    {
        if (key == QLatin1String("virtual"))
            value = QStringLiteral("computed");
    }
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

TEST(Preferences, HooksSeeDefaultsLoadAndEveryChange)
{
    TempConfigHome home;
    writeFile(home.file(kName), "overridden=file\nskipped=x\n");
    HookedStore store;
    EXPECT_EQ(store.log, (QStringList{"defaults", "load overridden after d", "complete"}));
    EXPECT_EQ(store.Get(QStringLiteral("overridden")), QStringLiteral("FILE"))
        << "the file beats the default";
    EXPECT_FALSE(store.Exists(QStringLiteral("skipped")));
    EXPECT_EQ(store.Get(QStringLiteral("virtual")), QStringLiteral("computed"));
    EXPECT_TRUE(store.Changed) << "the defaults were written through Set";

    store.Set(QStringLiteral("renamed"), QStringLiteral("  v  "));
    EXPECT_EQ(store.Get(QStringLiteral("target")), QStringLiteral("v"));
    EXPECT_FALSE(store.Exists(QStringLiteral("renamed")));

    store.SavePrefs();
    store.refuseSet = store.refuseSave = store.refuseClear = true;
    store.Set(QStringLiteral("new"), QStringLiteral("x"));
    store.Clear(QStringLiteral("target"));
    EXPECT_FALSE(store.Exists(QStringLiteral("new")));
    EXPECT_TRUE(store.Exists(QStringLiteral("target")));
    EXPECT_FALSE(store.Changed);

    const QByteArray before = readFile(home.file(kName));
    store.refuseSet = false;
    store.Set(QStringLiteral("new"), QStringLiteral("x"));
    store.SavePrefs();
    EXPECT_TRUE(store.Changed) << "a refused save keeps Changed";
    EXPECT_EQ(readFile(home.file(kName)), before) << "and leaves the old file untouched";
    store.refuseSave = false;
}

TEST(Preferences, TextForms)
{
    struct IntCase {
        QString text;
        qint64 value;
    };
    const IntCase ints[] = {
        {"12", 12},        {"-3", -3},
        {"3.9", 3},        {"-3.9", -3},
        {"12abc", 12},     {" 7", 7},
        {"1e3", 1000},     {"2e", 2},
        {"", 0},           {"abc", 0},
        {"-", 0},          {".5", 0},
        {"+8", 8},         {"99999999999999999999", std::numeric_limits<qint64>::max()},
        {"\U0001F600", 0},
    };
    for (const auto &c : ints)
        EXPECT_EQ(Preferences::IntegerFromText(c.text), c.value) << c.text.toStdString();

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
    for (const QColor &colour : {QColor(0, 0, 255), QColor(128, 0, 255), QColor(1, 2, 3, 4)})
        EXPECT_EQ(Preferences::ColorFromText(Preferences::ColorToText(colour)), colour);
}

TEST(Preferences, FileBesideTheApplicationWinsAndTheWorkingDirectoryIsNeverUsed)
{
    TempConfigHome home;
    const QString name = QStringLiteral("Preferences_test portable settings");
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    writeFile(beside, "where=beside\n");
    {
        Preferences store(name, QString());
        EXPECT_EQ(store.Get(QStringLiteral("where")), QStringLiteral("beside"));
        store.Set(QStringLiteral("where"), QStringLiteral("saved"));
    }
    EXPECT_TRUE(readFile(beside).contains("where=saved"));
    QFile::remove(beside);

    QTemporaryDir cwd;
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    writeFile(cwd.filePath(name), "where=cwd\n");
    {
        Preferences store(name, QString());
        EXPECT_EQ(store.Get(QStringLiteral("where")), QString());
        EXPECT_EQ(store.PrefFile(), home.file(name));
    }
    QDir::setCurrent(oldCwd);
}
