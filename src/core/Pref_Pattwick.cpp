/*
 * Gives each preference a typed getter and setter over the text that the base class Preferences
 * keeps under a key. Macros generate the boolean and integer pairs, while fonts and colours have
 * theirs written out. SetDefaultPreferences goes through the same setters, so defaults pass the
 * same clamps as later values. The launch count takes more work: LoadComplete raises it after a
 * load, the constructor covers a start without a file, and MergePreference reconciles it with a
 * count found on disk.
 */
#include "core/Pref_Pattwick.h"

#include "platform/Fonts.h"
#include "platform/RegExOptions.h"

#include <QFontDatabase>
#include <limits>

Pref_Pattwick::Pref_Pattwick(const QString &fileName, const QString &applicationName)
    : Preferences(fileName, applicationName, DeferLoad{})
{
    // Opening waits until this body because LoadComplete sets mLaunchCounted, a member of this
    // class, and a virtual call made while the base is being constructed would not reach the
    // overrides here.
    pOpen();
    // Without a file nothing was loaded, so LoadComplete did not count this launch: the default
    // count of 1 is it, a change of this instance like any later count.
    if (!mLaunchCounted)
        markChanged(QStringLiteral("LaunchCount"));
}

// A name that is not installed gives the system's fixed-width font. A size of 0 or less keeps the
// font's own size, and a larger one is capped, so 5000 becomes 1000; the cap also keeps the
// conversion to int in range.
QFont Pref_Pattwick::ApplicableFont(const QString &name, qint64 size)
{
    QFont font = Fonts::IsInstalled(name) ? QFont(name) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (size > 0)
        font.setPointSize(int(qMin<qint64>(size, 1000)));
    return font;
}

void Pref_Pattwick::SetDefaultPreferences()
{
    // The new-window options follow whatever a fresh options record holds, so the settings, the
    // windows and the preferences' defaults button agree.
    const RegExOptions options;
    SetDefaultRegExOptionCaseSensitive(options.CaseSensitive);
    SetDefaultRegExOptionDotMatchAll(options.DotMatchAll);
    SetDefaultRegExOptionGreedy(options.Greedy);
    SetDefaultRegExOptionMatchEmpty(options.MatchEmpty);
    SetDefaultRegExOptionStringBeginIsLineBegin(options.StringBeginIsLineBegin);
    SetDefaultRegExOptionStringEndIsLineEnd(options.StringEndIsLineEnd);
    SetDefaultRegExOptionTreatTargetAsOneLine(options.TreatTargetAsOneLine);
    // Unlike the seven options above, this value is fixed here and not taken from the options
    // record.
    SetDefaultRegExOptionLineEndType(4);
    SetRecursionLimit(10000);
    SetBacktrackingLimit(0);
    SetCheckForUpdateOnStartup(false);
    SetCheckForReleaseVersionOnly(true);
    SetLaunchCount(1);
    SetDisableHelpTags(false);
    SetTemplatesAreClean(false);
    SetPatternFont(kDefaultFontName());
    SetPatternFontSize(12);
    SetTextFont(kDefaultFontName());
    SetTextFontSize(11);
    SetMatchTextHighlightColor1(QColor(0, 0, 255));
    SetMatchTextHighlightColor2(QColor(128, 0, 255));
}

// Counts this launch on top of the loaded value. The flag tells the constructor that this has
// happened, so it does not mark the default count as a change.
void Pref_Pattwick::LoadComplete()
{
    // A count read from the file may already be the largest there is: it stays there.
    mLaunchCounted = true;
    const qint64 count = LaunchCount();
    SetLaunchCount(count < std::numeric_limits<qint64>::max() ? count + 1 : count);
}

// For the launch count, adds what this instance counted to what the file holds now; for any other
// key this instance's value wins. If it read 7 and raised it to 8 while the file went to 10, one
// launch is added and the result is 11.
QString Pref_Pattwick::MergePreference(const QString &key, const QString &mine,
                                       const std::optional<QString> &saved, const QString &onDisk)
{
    if (key != QLatin1String("LaunchCount"))
        return mine;
    // Without a saved value, a count of 1 makes before 0, so exactly one launch is added to the
    // count on disk.
    const qint64 now = IntegerFromText(mine);
    // A count the file did not hold when this instance read it (a first launch) holds this
    // launch alone.
    const qint64 before = saved ? IntegerFromText(*saved) : (now > 0 ? now - 1 : now);
    const qint64 there = IntegerFromText(onDisk);
    // Only a count that went up here is added; anything else is this instance's value.
    if (now <= before || there < 0)
        return mine;
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // Taken in unsigned arithmetic because a negative before could push the difference beyond the
    // signed range. As there is not negative here, largest - there cannot overflow; if the file is
    // 2 short of the largest value and 5 are to be added, the result is the largest value.
    const quint64 added = quint64(now) - quint64(before);
    return QString::number(added > quint64(largest - there) ? largest : there + qint64(added));
}

bool Pref_Pattwick::pBoolean(const QString &key)
{
    return BooleanFromText(Get(key));
}

qint64 Pref_Pattwick::pInteger(const QString &key)
{
    return IntegerFromText(Get(key));
}

// Only the answer falls back to the default font; the stored name is kept, so it takes effect
// again once that font is installed.
QString Pref_Pattwick::pFont(const QString &key)
{
    const QString name = Get(key);
    return Fonts::IsInstalled(name) ? name : kDefaultFontName();
}

// An empty value selects the default font. Whether the font is installed is not checked here but
// on reading, in pFont.
void Pref_Pattwick::pSetFont(const QString &key, const QString &value)
{
    Set(key, (value.isEmpty() ? kDefaultFontName() : value).trimmed());
}

// The method's name doubles as the storage key, so renaming a setting here also changes the key
// under which its value is looked up.
#define PATTWICK_BOOLEAN_SETTING(Name)                                                                       \
    bool Pref_Pattwick::Name()                                                                               \
    {                                                                                                        \
        return pBoolean(QStringLiteral(#Name));                                                              \
    }                                                                                                        \
    void Pref_Pattwick::Set##Name(bool value)                                                                \
    {                                                                                                        \
        Set(QStringLiteral(#Name), value);                                                                   \
    }

PATTWICK_BOOLEAN_SETTING(CheckForReleaseVersionOnly)
PATTWICK_BOOLEAN_SETTING(CheckForUpdateOnStartup)
PATTWICK_BOOLEAN_SETTING(DefaultRegExOptionCaseSensitive)
PATTWICK_BOOLEAN_SETTING(DefaultRegExOptionDotMatchAll)
PATTWICK_BOOLEAN_SETTING(DefaultRegExOptionGreedy)
PATTWICK_BOOLEAN_SETTING(DefaultRegExOptionMatchEmpty)
PATTWICK_BOOLEAN_SETTING(DefaultRegExOptionStringBeginIsLineBegin)
PATTWICK_BOOLEAN_SETTING(DefaultRegExOptionStringEndIsLineEnd)
PATTWICK_BOOLEAN_SETTING(DefaultRegExOptionTreatTargetAsOneLine)
PATTWICK_BOOLEAN_SETTING(DisableHelpTags)
PATTWICK_BOOLEAN_SETTING(TemplatesAreClean)

#undef PATTWICK_BOOLEAN_SETTING

// Integer settings: read as stored, written after the setter's clamp.
#define PATTWICK_INTEGER_SETTING(Name, clamp)                                                                \
    qint64 Pref_Pattwick::Name()                                                                             \
    {                                                                                                        \
        return pInteger(QStringLiteral(#Name));                                                              \
    }                                                                                                        \
    void Pref_Pattwick::Set##Name(qint64 value)                                                              \
    {                                                                                                        \
        Set(QStringLiteral(#Name), QString::number(clamp(value)));                                           \
    }

namespace
{
// Lets a setting without bounds use the same macro as the clamped ones.
qint64 asIs(qint64 value)
{
    return value;
}
qint64 notNegative(qint64 value)
{
    return value < 0 ? 0 : value;
}
// Zero and negative values turn into 10000, the same number that SetDefaultPreferences sets, so
// the setter stores no limit below 1.
qint64 recursionLimit(qint64 value)
{
    return value <= 0 ? 10000 : value;
}
} // namespace

// The macro's clamp is looked up where the macro is expanded, so the functions must be declared
// above these lines. LaunchCount passes unclamped, and MergePreference therefore has to cope with
// negative counts.
PATTWICK_INTEGER_SETTING(BacktrackingLimit, notNegative)
PATTWICK_INTEGER_SETTING(DefaultRegExOptionLineEndType, asIs)
PATTWICK_INTEGER_SETTING(LaunchCount, asIs)
PATTWICK_INTEGER_SETTING(PatternFontSize, notNegative)
PATTWICK_INTEGER_SETTING(RecursionLimit, recursionLimit)
PATTWICK_INTEGER_SETTING(TextFontSize, notNegative)

#undef PATTWICK_INTEGER_SETTING

QColor Pref_Pattwick::MatchTextHighlightColor1()
{
    return ColorFromText(Get(QStringLiteral("MatchTextHighlightColor1")));
}

// ColorToText is the counterpart of the ColorFromText call in the getter. A change to the text
// form on one side needs the other to follow, or colours already stored can no longer be read.
void Pref_Pattwick::SetMatchTextHighlightColor1(const QColor &value)
{
    Set(QStringLiteral("MatchTextHighlightColor1"), ColorToText(value));
}

QColor Pref_Pattwick::MatchTextHighlightColor2()
{
    return ColorFromText(Get(QStringLiteral("MatchTextHighlightColor2")));
}

void Pref_Pattwick::SetMatchTextHighlightColor2(const QColor &value)
{
    Set(QStringLiteral("MatchTextHighlightColor2"), ColorToText(value));
}

// May differ from the name last set, since pFont substitutes the default for a font that is not
// installed.
QString Pref_Pattwick::PatternFont()
{
    return pFont(QStringLiteral("PatternFont"));
}

void Pref_Pattwick::SetPatternFont(const QString &value)
{
    pSetFont(QStringLiteral("PatternFont"), value);
}

QString Pref_Pattwick::TextFont()
{
    return pFont(QStringLiteral("TextFont"));
}

// As with SetPatternFont, an empty name stores the default font's name instead of an empty text.
void Pref_Pattwick::SetTextFont(const QString &value)
{
    pSetFont(QStringLiteral("TextFont"), value);
}
