#pragma once

#include "core/Preferences.h"

#include <QColor>
#include <QFont>
#include <QString>

// The application's settings: a typed property over a fixed key for every setting, the factory
// defaults written before the file is read, and the launch count. The application's one instance
// is Current(). Reads never clamp; writes clamp as each setter says.
class Pref_Pattwick : public Preferences
{
public:
    // The application's settings object while the application runs, nullptr before and after.
    // Its owner, the application object, sets it; every layer reads it here.
    static Pref_Pattwick *Current() { return gCurrent; }
    static void SetCurrent(Pref_Pattwick *prefs) { gCurrent = prefs; }

    explicit Pref_Pattwick(const QString &fileName = QStringLiteral("Pattwick Preferences"),
                           const QString &applicationName = QStringLiteral("Pattwick"));

    // The default font of the pattern and text fields; a stored font that is not installed reads
    // as this name (which need not be installed either: see ApplicableFont).
    static QString kDefaultFontName() { return QStringLiteral("Lucida Console"); }
    // The font to apply for a setting's name and size: the named font when it is installed, else
    // the system's fixed-width font. A size of 0 or less keeps that font's default size.
    static QFont ApplicableFont(const QString &name, qint64 size);

    // Negative values are stored as 0.
    qint64 BacktrackingLimit();
    void SetBacktrackingLimit(qint64 value);
    bool CheckForReleaseVersionOnly();
    void SetCheckForReleaseVersionOnly(bool value);
    bool CheckForUpdateOnStartup();
    void SetCheckForUpdateOnStartup(bool value);
    bool DefaultRegExOptionCaseSensitive();
    void SetDefaultRegExOptionCaseSensitive(bool value);
    bool DefaultRegExOptionDotMatchAll();
    void SetDefaultRegExOptionDotMatchAll(bool value);
    bool DefaultRegExOptionGreedy();
    void SetDefaultRegExOptionGreedy(bool value);
    // A LineEndTypeIndex (0 to 4), stored unchanged.
    qint64 DefaultRegExOptionLineEndType();
    void SetDefaultRegExOptionLineEndType(qint64 value);
    bool DefaultRegExOptionMatchEmpty();
    void SetDefaultRegExOptionMatchEmpty(bool value);
    bool DefaultRegExOptionStringBeginIsLineBegin();
    void SetDefaultRegExOptionStringBeginIsLineBegin(bool value);
    bool DefaultRegExOptionStringEndIsLineEnd();
    void SetDefaultRegExOptionStringEndIsLineEnd(bool value);
    bool DefaultRegExOptionTreatTargetAsOneLine();
    void SetDefaultRegExOptionTreatTargetAsOneLine(bool value);
    bool DisableHelpTags();
    void SetDisableHelpTags(bool value);
    qint64 LaunchCount();
    void SetLaunchCount(qint64 value);
    QColor MatchTextHighlightColor1();
    void SetMatchTextHighlightColor1(const QColor &value);
    QColor MatchTextHighlightColor2();
    void SetMatchTextHighlightColor2(const QColor &value);
    // Reads kDefaultFontName() unless the stored name is an installed font; an empty name is
    // stored as kDefaultFontName(), any other trimmed.
    QString PatternFont();
    void SetPatternFont(const QString &value);
    // Negative values are stored as 0.
    qint64 PatternFontSize();
    void SetPatternFontSize(qint64 value);
    // Values of 0 or less are stored as 10000.
    qint64 RecursionLimit();
    void SetRecursionLimit(qint64 value);
    bool TemplatesAreClean();
    void SetTemplatesAreClean(bool value);
    QString TextFont();
    void SetTextFont(const QString &value);
    qint64 TextFontSize();
    void SetTextFontSize(qint64 value);

protected:
    void LoadComplete() override;
    void SetDefaultPreferences() override;
    // The launch count adds this instance's launches to the file's count, so that instances
    // running side by side all count; every other value is this instance's.
    QString MergePreference(const QString &key, const QString &mine, const std::optional<QString> &saved,
                            const QString &onDisk) override;

private:
    static inline Pref_Pattwick *gCurrent = nullptr;
    bool mLaunchCounted = false; // LoadComplete has counted this launch
    bool pBoolean(const QString &key);
    qint64 pInteger(const QString &key);
    QString pFont(const QString &key);
    void pSetFont(const QString &key, const QString &value);
};
