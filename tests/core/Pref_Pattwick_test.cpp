/*
 * Checks the settings object from its first start to the save at Quit. Constructing a
 * Pref_Pattwick reads the file and counts one launch, setters change only the object in memory,
 * and SavePrefs brings the changes into the file. Each test therefore creates its TempConfigHome
 * first, and writes a prepared file before it constructs the object. Typed getters interpret a
 * stored text, while Get returns the text itself, and several tests compare the two.
 */
#include "app/App.h"
#include "core/FileFixtures.h"
#include "core/Pref_Pattwick.h"
#include "platform/DialogSeams.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using FileFixtures::TempConfigHome;
using FileFixtures::writeFile;

namespace
{

// Returns the names before the equals signs in file order, or an empty list if the file cannot be
// opened.
QStringList savedKeys(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            keys << QString::fromUtf8(line.left(line.indexOf('=')));
    return keys;
}

} // namespace

TEST(Pref_Pattwick, FirstStartHasEveryDefaultAndTheSecondCountsTheLaunch)
{
    TempConfigHome home;
    {
        Pref_Pattwick prefs;
        EXPECT_FALSE(prefs.DefaultRegExOptionCaseSensitive());
        EXPECT_FALSE(prefs.DefaultRegExOptionDotMatchAll());
        EXPECT_TRUE(prefs.DefaultRegExOptionGreedy());
        EXPECT_TRUE(prefs.DefaultRegExOptionMatchEmpty());
        EXPECT_TRUE(prefs.DefaultRegExOptionStringBeginIsLineBegin());
        EXPECT_TRUE(prefs.DefaultRegExOptionStringEndIsLineEnd());
        EXPECT_FALSE(prefs.DefaultRegExOptionTreatTargetAsOneLine());
        EXPECT_EQ(prefs.DefaultRegExOptionLineEndType(), 4);
        EXPECT_EQ(prefs.RecursionLimit(), 10000);
        EXPECT_EQ(prefs.BacktrackingLimit(), 0);
        EXPECT_FALSE(prefs.CheckForUpdateOnStartup());
        EXPECT_TRUE(prefs.CheckForReleaseVersionOnly());
        EXPECT_EQ(prefs.LaunchCount(), 1);
        EXPECT_FALSE(prefs.DisableHelpTags());
        EXPECT_FALSE(prefs.TemplatesAreClean());
        EXPECT_EQ(prefs.PatternFont(), QStringLiteral("Lucida Console"));
        EXPECT_EQ(prefs.PatternFontSize(), 12);
        EXPECT_EQ(prefs.TextFont(), QStringLiteral("Lucida Console"));
        EXPECT_EQ(prefs.TextFontSize(), 11);
        EXPECT_EQ(prefs.MatchTextHighlightColor1(), QColor(0, 0, 255));
        EXPECT_EQ(prefs.MatchTextHighlightColor2(), QColor(128, 0, 255));
        // The typed getter and the stored text have to be checked apart, because PatternFont can
        // fall back to another name while Get cannot.
        EXPECT_EQ(prefs.Get(QStringLiteral("PatternFont")), QStringLiteral("Lucida Console"))
            << "the name is kept even where the font is not installed";
        // The object counts as changed before any setter has been called.
        EXPECT_TRUE(prefs.Changed());

        // Set takes the key by name. The second object below must read this value back from the
        // file.
        prefs.Set(QStringLiteral("AppVersion"), QStringLiteral("0.1.0"));
        prefs.SavePrefs();
    }
    QStringList keys = savedKeys(home.file());
    // Sorting makes the comparison independent of the order in the file.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"AppVersion",
                                 "BacktrackingLimit",
                                 "CheckForReleaseVersionOnly",
                                 "CheckForUpdateOnStartup",
                                 "DefaultRegExOptionCaseSensitive",
                                 "DefaultRegExOptionDotMatchAll",
                                 "DefaultRegExOptionGreedy",
                                 "DefaultRegExOptionLineEndType",
                                 "DefaultRegExOptionMatchEmpty",
                                 "DefaultRegExOptionStringBeginIsLineBegin",
                                 "DefaultRegExOptionStringEndIsLineEnd",
                                 "DefaultRegExOptionTreatTargetAsOneLine",
                                 "DisableHelpTags",
                                 "LaunchCount",
                                 "MatchTextHighlightColor1",
                                 "MatchTextHighlightColor2",
                                 "PatternFont",
                                 "PatternFontSize",
                                 "RecursionLimit",
                                 "TemplatesAreClean",
                                 "TextFont",
                                 "TextFontSize"}));

    Pref_Pattwick second;
    // The first object saved a count of 1, and constructing this one adds its own launch.
    EXPECT_EQ(second.LaunchCount(), 2);
    EXPECT_EQ(second.Get(QStringLiteral("AppVersion")), QStringLiteral("0.1.0"));
}

TEST(Pref_Pattwick, FileValuesAreReadAsStoredAndMissingOnesKeepTheirDefaults)
{
    TempConfigHome home;
    // Numbers in the file are taken as they are, even those the setters would not store, such as
    // -3, 0 and -7. TRUE is read without regard to case, but "yes" is false, and "big" gives 0
    // rather than the default of 12. In the colour the last six hex digits are red, green and
    // blue: 10, 20 and 30.
    writeFile(home.file(), "TextFontSize=-3\n"
                           "RecursionLimit=0\n"
                           "BacktrackingLimit=-7\n"
                           "CheckForUpdateOnStartup=TRUE\n"
                           "TemplatesAreClean=yes\n"
                           "PatternFontSize=big\n"
                           "LaunchCount=41\n"
                           "MatchTextHighlightColor1=&h00102030\n"
                           "PatternFont=No Such Font \U0001F600\n"
                           "Unknown=kept\n");
    Pref_Pattwick prefs;
    EXPECT_EQ(prefs.TextFontSize(), -3);
    EXPECT_EQ(prefs.RecursionLimit(), 0);
    EXPECT_EQ(prefs.BacktrackingLimit(), -7);
    EXPECT_TRUE(prefs.CheckForUpdateOnStartup());
    EXPECT_FALSE(prefs.TemplatesAreClean());
    EXPECT_EQ(prefs.PatternFontSize(), 0);
    // The stored 41 plus the launch of this object.
    EXPECT_EQ(prefs.LaunchCount(), 42);
    EXPECT_EQ(prefs.MatchTextHighlightColor1(), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(prefs.MatchTextHighlightColor2(), QColor(128, 0, 255));
    // The getter answers with the default name because the stored font is not installed. The
    // stored name itself stays, as the next check shows.
    EXPECT_EQ(prefs.PatternFont(), QStringLiteral("Lucida Console"));
    EXPECT_EQ(prefs.Get(QStringLiteral("PatternFont")), QStringLiteral("No Such Font \U0001F600"));
    EXPECT_EQ(prefs.TextFont(), QStringLiteral("Lucida Console"));

    prefs.SavePrefs();
    // A key without a getter of its own must survive a save.
    EXPECT_TRUE(savedKeys(home.file()).contains(QStringLiteral("Unknown")));
}

// Two instances with the same home: each quits with its own change, and both launches count.
TEST(Pref_Pattwick, TwoInstancesKeepEachOthersChangesAndBothLaunchesCount)
{
    TempConfigHome home;
    struct Case {
        const char *label;
        QByteArray file; // empty: no file at the start
        qint64 launchesAfter;
    };
    // Both launches must be added to the file, and the object that reads it afterwards adds its
    // own: 0 + 2 + 1 = 3 and 5 + 2 + 1 = 8. If each save simply wrote its own count, the results
    // would be 2 and 7.
    const Case cases[] = {
        {"a first start of both", "", 3},
        {"a file with a count", "LaunchCount=5\nRecursionLimit=9000\n", 8},
    };
    for (const Case &c : cases) {
        // The file of the previous case would otherwise be the starting point of this one.
        QFile::remove(home.file());
        if (!c.file.isEmpty())
            writeFile(home.file(), c.file);
        {
            Pref_Pattwick first;
            // Both objects are loaded before either saves, so this one never sees the new
            // recursion limit. Its save must write only what it changed itself, or the 5000 would
            // be lost.
            Pref_Pattwick second;
            first.SetRecursionLimit(5000);
            second.SetTextFontSize(20);
            first.SavePrefs();
            second.SavePrefs();
        }
        Pref_Pattwick after;
        EXPECT_EQ(after.RecursionLimit(), 5000) << c.label;
        EXPECT_EQ(after.TextFontSize(), 20) << c.label;
        EXPECT_EQ(after.LaunchCount(), c.launchesAfter) << c.label;
    }
}

// Quitting while another program holds the settings lock (here util-linux's flock): the save at
// Quit gives up after its bounded wait and says why, as any failed save at Quit does.
TEST(Pref_Pattwick, TheSaveAtQuitIsNotHeldByALockElsewhereAndSaysItFailed)
{
    TempConfigHome home;
    QStringList messages;
    // Answers message boxes in place of a user, so that none waits for a click, and keeps their
    // text for the checks.
    DialogSeams::SetMessageBoxResponder([&messages](QMessageBox &box) {
        messages << box.text() + QLatin1Char('\n') + box.informativeText();
        return box.buttons().value(0);
    });
    // The responder holds a reference to messages. Declared after it, the guard runs first and
    // removes the responder even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([] { DialogSeams::SetMessageBoxResponder({}); });
    App *app = App::instance();
    app->OpenSettings();
    // Gives the save at Quit a change to write.
    Pref_Pattwick::Current()->SetTextFontSize(15);

    const QString lockPath = home.file() + QStringLiteral(".lock");
    QProcess holder;
    // flock takes the lock before it starts the shell, so "held" appears only once the lock is
    // held. cat then waits on its input and keeps the lock until that input is closed.
    holder.start(QStringLiteral("flock"), {lockPath, QStringLiteral("sh"), QStringLiteral("-c"),
                                           QStringLiteral("echo held; exec cat")});
    // Without this wait CloseSettings could run before the lock is taken, and the save would
    // succeed.
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << "flock did not start";
    app->CloseSettings();
    EXPECT_EQ(Pref_Pattwick::Current(), nullptr) << "released all the same";
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("could not save its settings")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(lockPath))) << messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.file())) << "nothing is written past the lock";

    // Closing the input ends cat, and with it the lock. The lock file is removed only after the
    // holder has finished.
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(10000));
    QFile::remove(lockPath);
}

TEST(Pref_Pattwick, TheLaunchCountStopsAtTheLargestNumber)
{
    TempConfigHome home;
    const qint64 largest = std::numeric_limits<qint64>::max();
    struct Case {
        QByteArray stored;
        qint64 counted;
    };
    // The first value is already the largest qint64, so adding a launch would overflow and the
    // count stays. The second reaches it by adding 1. Values beyond the range, also in exponent
    // form, are first brought to the nearest limit, so -1e999 becomes the smallest qint64 and then
    // one more. Negative counts are counted on, not reset.
    const Case cases[] = {
        {"9223372036854775807", largest},
        {"9223372036854775806", largest},
        {"1e999", largest},
        {"99999999999999999999999", largest},
        {"-9223372036854775808", std::numeric_limits<qint64>::min() + 1},
        {"-1e999", std::numeric_limits<qint64>::min() + 1},
    };
    for (const Case &c : cases) {
        writeFile(home.file(), "LaunchCount=" + c.stored + "\n");
        Pref_Pattwick prefs;
        EXPECT_EQ(prefs.LaunchCount(), c.counted) << c.stored.toStdString();
    }
}

TEST(Pref_Pattwick, WritesClampAndNotifyOnlyEffectiveChanges)
{
    TempConfigHome home;
    Pref_Pattwick prefs;
    QStringList told;
    int identity = 0;
    // The callback receives the new value before the old one, but the note is written as old ->
    // new.
    prefs.RegisterNotifier(Preferences::PrefNotifier(
        &identity, [&told](Preferences &, const QString &key, const QString &newValue,
                           const QString &oldValue) { told << key + ": " + oldValue + " -> " + newValue; }));

    struct Case {
        void (Pref_Pattwick::*set)(qint64);
        qint64 value;
        QString key, stored;
    };
    // A recursion limit below 1 becomes the default of 10000, not 1, while negative backtracking
    // limits and font sizes become 0. The line end type and the launch count are stored as given.
    // The rows act on one object in turn, so the last recursion limit set here, 1, is the old
    // value in the notice expected further down.
    const Case cases[] = {
        {&Pref_Pattwick::SetRecursionLimit, 0, "RecursionLimit", "10000"},
        {&Pref_Pattwick::SetRecursionLimit, -5, "RecursionLimit", "10000"},
        {&Pref_Pattwick::SetRecursionLimit, 1, "RecursionLimit", "1"},
        {&Pref_Pattwick::SetBacktrackingLimit, -1, "BacktrackingLimit", "0"},
        {&Pref_Pattwick::SetBacktrackingLimit, 500, "BacktrackingLimit", "500"},
        {&Pref_Pattwick::SetTextFontSize, -3, "TextFontSize", "0"},
        {&Pref_Pattwick::SetPatternFontSize, -1, "PatternFontSize", "0"},
        {&Pref_Pattwick::SetPatternFontSize, 30, "PatternFontSize", "30"},
        {&Pref_Pattwick::SetDefaultRegExOptionLineEndType, 99, "DefaultRegExOptionLineEndType", "99"},
        {&Pref_Pattwick::SetDefaultRegExOptionLineEndType, -2, "DefaultRegExOptionLineEndType", "-2"},
        {&Pref_Pattwick::SetLaunchCount, 7, "LaunchCount", "7"},
    };
    for (const auto &c : cases) {
        (prefs.*c.set)(c.value);
        EXPECT_EQ(prefs.Get(c.key), c.stored) << c.key.toStdString() << " = " << c.value;
    }

    // Drops the notices from the rows above, so that only the following six calls are compared.
    told.clear();
    prefs.SetCheckForReleaseVersionOnly(true); // already "True"
    prefs.SetRecursionLimit(30);
    prefs.SetRecursionLimit(30);
    prefs.SetPatternFont(QStringLiteral("  Spaced Name  "));
    prefs.SetTextFont(QString());
    prefs.SetMatchTextHighlightColor2(QColor(1, 2, 3));
    // Six calls give three notices. Setting a value it already has, as with the second 30, is
    // silent, and so is a null font name. The font name is trimmed before it is stored, and a
    // colour is stored as &h00 with two hex digits each for red, green and blue: 128, 0, 255
    // becomes 8000FF.
    EXPECT_EQ(told, (QStringList{"RecursionLimit: 1 -> 30", "PatternFont: Lucida Console -> Spaced Name",
                                 "MatchTextHighlightColor2: &h008000FF -> &h00010203"}));
    EXPECT_EQ(prefs.Get(QStringLiteral("TextFont")), QStringLiteral("Lucida Console"));

    // A null name above left the old font in place, but blanks do replace it, with an empty text.
    // The getter then answers with the default name.
    prefs.SetPatternFont(QStringLiteral("   "));
    EXPECT_EQ(prefs.Get(QStringLiteral("PatternFont")), QString())
        << "white space only is stored trimmed to empty";
    EXPECT_EQ(prefs.PatternFont(), QStringLiteral("Lucida Console"));
}

TEST(Pref_Pattwick, AnInstalledFontIsReadAsStoredWhateverItsCase)
{
    const QStringList families = QFontDatabase::families();
    if (families.isEmpty())
        GTEST_SKIP() << "no fonts installed";
    TempConfigHome home;
    Pref_Pattwick prefs;
    // Picks a spelling other than the installed one: upper case, or lower case if the name is
    // already all capitals.
    const QString otherCase = families.first().toUpper() == families.first() ? families.first().toLower()
                                                                             : families.first().toUpper();
    prefs.SetTextFont(otherCase);
    // The name must come back as it was set, not in the spelling of the font database.
    EXPECT_EQ(prefs.TextFont(), otherCase);

    // Either spelling of the family is accepted here, so both sides are put in lower case.
    EXPECT_EQ(Pref_Pattwick::ApplicableFont(otherCase, 14).family().toLower(), families.first().toLower());
    EXPECT_EQ(Pref_Pattwick::ApplicableFont(otherCase, 14).pointSize(), 14);
    const QFont fallback = Pref_Pattwick::ApplicableFont(QStringLiteral("Lucida Console"), 0);
    // The fallback to the system's fixed-width font can be seen only where Lucida Console is not
    // installed, so elsewhere this check is left out.
    if (!QFontDatabase::families().contains(QStringLiteral("Lucida Console"), Qt::CaseInsensitive)) {
        EXPECT_EQ(fallback.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    }
}
