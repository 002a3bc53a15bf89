#pragma once

#include <QString>
#include <string_view>

// The running application's version numbers, as the application object carries them.
struct AppVersionNumbers {
    qint64 MajorVersion = 0;
    qint64 MinorVersion = 0;
    qint64 BugVersion = 0;
    qint64 StageCode = 0; // 1 alpha, 2 beta, 3 final (a final candidate when NonReleaseVersion > 0)
    qint64 NonReleaseVersion = 0;

    bool operator==(const AppVersionNumbers &) const = default;
};

// The numbers of a version written as the program shows it: two or three numeric segments and an
// optional stage "a", "b" or "fc" with its number ("1.9.3b2": 1, 9, 3, beta, 2). A release is
// stage 3 with no number. All zero for a text that is not such a version.
constexpr AppVersionNumbers VersionNumbersOf(std::string_view text)
{
    AppVersionNumbers numbers;
    qsizetype at = 0;
    const auto number = [&](qint64 &into) {
        const qsizetype from = at;
        for (into = 0; at < qsizetype(text.size()) && text[at] >= '0' && text[at] <= '9' && into < 100000;
             ++at)
            into = into * 10 + (text[at] - '0');
        return at > from;
    };
    const auto skip = [&](std::string_view what) {
        if (text.substr(at, what.size()) != what)
            return false;
        at += qsizetype(what.size());
        return true;
    };
    if (!number(numbers.MajorVersion) || !skip(".") || !number(numbers.MinorVersion))
        return {};
    if (skip(".") && !number(numbers.BugVersion))
        return {};
    numbers.StageCode = skip("a") ? 1 : skip("b") ? 2 : skip("fc") ? 3 : 0;
    if (numbers.StageCode == 0)
        numbers.StageCode = 3;
    else if (!number(numbers.NonReleaseVersion))
        return {};
    return at == qsizetype(text.size()) ? numbers : AppVersionNumbers{};
}

// Pattwick's own version, from the one the build sets.
inline constexpr AppVersionNumbers kPattwickVersion = VersionNumbersOf(PATTWICK_VERSION);
static_assert(kPattwickVersion.StageCode != 0, "PATTWICK_VERSION is not a version such as 1.9.3b2");

// The reusable update checker: learns the newest published version from the maker's web site at
// the addresses a subclass gives through GetURL, keeps what it read for its own lifetime, and
// tells whether that version is newer than the running one. Failures it finds itself are
// RuntimeExceptions with error number 0; a failed request raises NetworkException.
//
// Versions are two to four numeric segments joined by "." and an optional stage "a", "b" or "fc"
// with its number (letter case ignored); the leftmost such run in a text counts. Segments compare
// as numbers (1.10 is newer than 1.9); a stage ranks alpha < beta < final candidate < release.
class Obj_Check_For_Update
{
public:
    virtual ~Obj_Check_For_Update() = default;

    // -1, 0 or 1 as versionA is older than, equal to or newer than versionB.
    virtual qint64 CompareVersions(const QString &versionA, const QString &versionB);
    // True when NewestVersionString(releaseOnly, false) is newer than ThisVersion().
    virtual bool NewerVersionIsAvailable(bool releaseOnly);
    // The newest release version (when releaseOnly and the release channel answered) or the
    // newest version of any stage; read from the site on first use, when force is set or while
    // the release version is unknown, otherwise from what was read before.
    virtual QString NewestVersionString(bool releaseOnly, bool force);
    // The running version, formed once from AppVersionNumbers(): "1.9.3b2".
    virtual QString ThisVersion();
    // True when the text holds none of "b", "a" and "fc" (letter case ignored).
    virtual bool VersionIsReleaseVersion(const QString &version);

protected:
    // Sets url to the check address of the release channel (releaseOnly) or of all versions.
    // Leaving it empty makes the fetch fail.
    virtual void GetURL(QString &url, bool releaseOnly);
    // May read a reply itself: returns true with the version in version. The default returns
    // false, so the reply is read as "key=version".
    virtual bool ParseResponse(const QString &data, QString &version);
    // The numbers ThisVersion is formed from; kPattwickVersion unless a subclass says otherwise.
    virtual AppVersionNumbers RunningVersionNumbers() const;

private:
    // A version's place in the order: the first three segments, then the fourth with the stage's
    // carry, then the stage value (final-candidate, beta and alpha numbers in base 50, a release
    // counting as final candidate 49).
    struct VersionNumber {
        qint64 first = 0;
        qint64 second = 0;
        qint64 third = 0;
        __int128 fourth = 0;
        __int128 stage = 0;
        auto operator<=>(const VersionNumber &) const = default;
    };

    QString pGetDataFromWeb(const QString &url);
    [[noreturn]] void pRaiseError(const QString &message, qint64 errorNumber);
    QString pReadVersion(const QString &data, QString version);
    VersionNumber pVersionToNumber(const QString &version);

    QString zReleaseVersionFromWeb;
    QString zThisVersion;
    QString zVersionFromWeb;
};
