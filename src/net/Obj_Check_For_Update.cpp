/*
 * Fetches the newest version text from the web, keeps it, and compares it with the running
 * version. NewestVersionString gets an address from GetURL, pGetDataFromWeb checks the reply and
 * pReadVersion takes the version out of it; a pre-release answer leads to a second request for the
 * release channel. For a comparison, pVersionToNumber turns both texts into ordered numbers. Both
 * web results are kept as members, and a failure of the first request reaches the caller as an
 * exception.
 */
#include "net/Obj_Check_For_Update.h"

#include "net/M_Http.h"
#include "platform/RegEx.h"
#include "platform/Utf8.h"

#include <QStringList>
#include <limits>

namespace
{

constexpr int kTimeoutMs = 5000;
// The longest reply accepted, in characters; a longer one is refused.
constexpr int kMaxReplyCharacters = 50;
// More bytes than this cannot be 50 characters of UTF-8, so reading stops there.
constexpr qint64 kMaxReplyBytes = 4 * kMaxReplyCharacters;

const QString kNoURL = QStringLiteral("Couldn't get URL. Be sure to return it in the GetURL event.");

// Decimal digits as a number; too many digits give the largest number rather than wrapping.
qint64 digitsValue(const QString &digits)
{
    qint64 value = 0;
    for (const QChar c : digits) {
        const int digit = c.unicode() - '0';
        // Tests before multiplying, so value * 10 + digit cannot overflow: at 922337203685477580 a
        // digit 7 still fits and gives exactly the maximum, while 8 returns the maximum early.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

qint64 Obj_Check_For_Update::CompareVersions(const QString &versionA, const QString &versionB)
{
    // The members of VersionNumber are compared in their declared order; 1.9 and 1.9.0 come out
    // equal because missing segments count as 0.
    const VersionNumber a = pVersionToNumber(versionA);
    const VersionNumber b = pVersionToNumber(versionB);
    if (b > a)
        return -1;
    if (a > b)
        return 1;
    return 0;
}

bool Obj_Check_For_Update::NewerVersionIsAvailable(bool releaseOnly)
{
    const QString newest = NewestVersionString(releaseOnly, false);
    const QString running = ThisVersion();
    return CompareVersions(newest, running) == 1;
}

QString Obj_Check_For_Update::NewestVersionString(bool releaseOnly, bool force)
{
    // Both texts must be known: after a failed release request the release text is empty, so the
    // next call asks the site again even without force.
    if (!force && !zVersionFromWeb.isEmpty() && !zReleaseVersionFromWeb.isEmpty())
        return releaseOnly ? zReleaseVersionFromWeb : zVersionFromWeb;

    QString url;
    GetURL(url, false);
    if (url.isEmpty())
        pRaiseError(kNoURL, 0);
    QString version = pReadVersion(pGetDataFromWeb(url), QString());
    // Stored only once the read has succeeded; an exception above leaves the earlier values in
    // place.
    zVersionFromWeb = version;

    if (VersionIsReleaseVersion(version)) {
        zReleaseVersionFromWeb = version;
    } else {
        GetURL(url, true);
        if (url.isEmpty())
            pRaiseError(kNoURL, 0);
        // The release channel is a refinement: when it fails, the newest version of any stage
        // answers instead.
        try {
            zReleaseVersionFromWeb = pReadVersion(pGetDataFromWeb(url), version);
        } catch (...) {
            zReleaseVersionFromWeb.clear();
        }
    }
    return releaseOnly && !zReleaseVersionFromWeb.isEmpty() ? zReleaseVersionFromWeb : zVersionFromWeb;
}

QString Obj_Check_For_Update::ThisVersion()
{
    if (!zThisVersion.isEmpty())
        return zThisVersion;
    const AppVersionNumbers numbers = RunningVersionNumbers();
    QStringList parts{QString::number(numbers.MajorVersion), QString::number(numbers.MinorVersion)};
    // A bug number of 0 is left out: 2, 0, 0 gives "2.0", while 1, 9, 3 with stage 2 and number 2
    // gives "1.9.3b2".
    if (numbers.BugVersion > 0)
        parts << QString::number(numbers.BugVersion);
    zThisVersion = parts.join(QLatin1Char('.'));
    switch (numbers.StageCode) {
    case 1:
        zThisVersion += QLatin1Char('a') + QString::number(numbers.NonReleaseVersion);
        break;
    case 2:
        zThisVersion += QLatin1Char('b') + QString::number(numbers.NonReleaseVersion);
        break;
    case 3:
        // Stage 3 with number 0 is a release and gets no suffix.
        if (numbers.NonReleaseVersion >= 1)
            zThisVersion += QLatin1String("fc") + QString::number(numbers.NonReleaseVersion);
        break;
    default:
        break;
    }
    return zThisVersion;
}

bool Obj_Check_For_Update::VersionIsReleaseVersion(const QString &version)
{
    return !version.contains(QLatin1Char('b'), Qt::CaseInsensitive) &&
           !version.contains(QLatin1Char('a'), Qt::CaseInsensitive) &&
           !version.contains(QLatin1String("fc"), Qt::CaseInsensitive);
}

void Obj_Check_For_Update::GetURL(QString &, bool) {}

bool Obj_Check_For_Update::ParseResponse(const QString &, QString &)
{
    return false;
}

AppVersionNumbers Obj_Check_For_Update::RunningVersionNumbers() const
{
    return kPattwickVersion;
}

QString Obj_Check_For_Update::pGetDataFromWeb(const QString &url)
{
    const M_Http::Reply reply = M_Http::Get(QUrl(url, QUrl::StrictMode), kTimeoutMs, kMaxReplyBytes);
    // The status is not looked at: the body alone decides.
    if (reply.tooLarge)
        pRaiseError(QStringLiteral("Invalid response from server."), 0);
    const QString body = Utf8::decode(reply.body);
    if (body.isEmpty())
        pRaiseError(QStringLiteral("No response from server."), 0);
    if (body.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0)
        pRaiseError(QStringLiteral("Server says \"unknown tag.\""), 0);
    // Counts code points rather than UTF-16 units, so a character stored as a surrogate pair
    // counts once. The byte limit alone would still admit far more than 50 ASCII characters.
    if (body.toUcs4().size() > kMaxReplyCharacters)
        pRaiseError(QStringLiteral("Invalid response from server."), 0);
    return body;
}

void Obj_Check_For_Update::pRaiseError(const QString &message, qint64 errorNumber)
{
    RuntimeException error;
    error.SetMessage(message);
    error.SetErrorNumber(int(errorNumber));
    throw error;
}

QString Obj_Check_For_Update::pReadVersion(const QString &data, QString version)
{
    if (ParseResponse(data, version))
        return version;
    // "pattwick=1.9.3b2" gives "1.9.3b2"; a reply with no "=" or with two is refused. Whether the
    // value is a version is not checked here but in pVersionToNumber.
    const QStringList parts = data.split(QLatin1Char('='));
    if (parts.size() != 2)
        pRaiseError(QStringLiteral("Response from site is not in the proper form."), 0);
    return parts.at(1);
}

Obj_Check_For_Update::VersionNumber Obj_Check_For_Update::pVersionToNumber(const QString &version)
{
    RegEx search;
    // Group 1 needs at least one dot, so "2" alone is invalid. The conditional demands digits only
    // when group 2 matched a stage, so "1.9b" falls back to a plain 1.9.
    search.SearchPattern = QStringLiteral("(\\d+(?:\\.\\d+)+)(fc|a|b)?((?(2)\\d+))");
    search.Options.CaseSensitive = false;
    search.Options.Greedy = true;
    const std::unique_ptr<RegExMatch> match = search.Search(version);
    if (!match)
        pRaiseError(QStringLiteral("Invalid version provided."), 0);

    const QStringList segments = match->SubExpressionString(1).split(QLatin1Char('.'));
    // Also keeps the loop below within the four elements of values.
    if (segments.size() > 4)
        pRaiseError(QStringLiteral("Too many segments in this version. No more than 4 are allowed."), 0);
    qint64 values[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < segments.size(); ++i)
        values[i] = digitsValue(segments.at(i));

    const QString stage = match->SubExpressionString(2).toLower();
    // 128 bits, because a very large stage number times 2500 would overflow qint64.
    const __int128 stageNumber = digitsValue(match->SubExpressionString(3));
    // A version without a stage keeps 49 here: 1.9.3 gets 49 * 2500 = 122500, above 1.9.3b2 with 2
    // * 50 = 100 and 1.9.3fc3 with 3 * 2500 = 7500.
    __int128 finalCandidate = 49;
    __int128 beta = 0;
    __int128 alpha = 0;
    if (stage == QLatin1String("a")) {
        finalCandidate = 0;
        alpha = stageNumber;
    } else if (stage == QLatin1String("b")) {
        finalCandidate = 0;
        beta = stageNumber;
    } else if (stage == QLatin1String("fc")) {
        finalCandidate = stageNumber;
    }

    // The stage counts in base 50, and a stage of 50^3 or more carries into the fourth segment,
    // so one-digit versions keep their established order (2.1fc50 equals 2.1.0.1a0).
    constexpr __int128 kStageSpan = 50 * 50 * 50;
    // For 2.1fc50 this is 125000: the fourth segment gains 1 and the stage becomes 0.
    const __int128 stageValue = finalCandidate * 2500 + beta * 50 + alpha;
    VersionNumber number;
    number.first = values[0];
    number.second = values[1];
    number.third = values[2];
    number.fourth = values[3] + stageValue / kStageSpan;
    number.stage = stageValue % kStageSpan;
    return number;
}
