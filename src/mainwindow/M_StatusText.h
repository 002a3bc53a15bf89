#pragma once

#include <QString>
#include <optional>

// The texts of the document window's status line: the result line of a search, the error text of
// a failed one and the durations. Numbers are grouped with a comma and use a point for decimals,
// whatever the machine's locale.
namespace M_StatusText
{

// The error code whose offset means nothing (too many groups).
inline constexpr int kErrorWithoutPosition = -99999;

// An integer with grouped thousands: 12345 gives "12,345".
QString FormatInteger(qint64 value);
// At least one integer digit, grouped thousands, one to three decimals: 3600 gives "3,600.0",
// 1.2345 gives "1.235".
QString FormatDecimal(double value);
// A duration in its best unit: more than half a second in seconds ("0.5 secs", "1.0 sec"),
// otherwise in milliseconds ("500.0 ms").
QString MicrosecondsToBestString(double microseconds);

// What the result line is made of.
struct Result {
    bool HasSearchText = false;
    bool HasSourceText = false;
    qint64 MatchCount = 0;
    // The match (or group) of the selected match-list row, if a row is selected.
    struct Selection {
        bool NoMatch = false;
        qint64 StartPos = 0; // 0-based character
        qint64 Length = 0;
    };
    std::optional<Selection> Selected;
    // The last search's timings; shown when the total is above 0.
    double TotalMicroseconds = 0;
    double AverageMicroseconds = 0;
    bool IncompleteSearch = false;
};
// "Found: 12,345" (or "No match found"), the selection's line, the search-time line, and
// " (INCOMPLETE SEARCH)"; lines end in LF. Empty when there is nothing to say.
QString ResultLine(const Result &result);

// The status text of a failed search: the message (or "Unknown Error: " and the code), then, for
// an error with a position, a line that points into the search pattern.
QString SearchErrorText(const QString &message, int code, int offset, const QString &searchPattern);

} // namespace M_StatusText
