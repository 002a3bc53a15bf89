#pragma once

#include "platform/RuntimeException.h"

#include <QString>
#include <QStringList>
#include <functional>

class MatchListView;

// A match list that does not fit into a worksheet: its message says what does not fit.
class WorksheetLimitException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
    QString ClassName() const override { return QStringLiteral("WorksheetLimitException"); }
};

// The match list as an .xlsx workbook of one worksheet: a header row, then one row per entry with
// the whole match in column 0, group k in column k and, in replace mode, the replacement in the
// column after the highest group column. Every cell is a text cell; CR and LF are written as the
// two characters "\r" and "\n".
namespace M_MatchListWorkbook
{

// Limits of a worksheet: rows including the header, and characters (UTF-16 units) in a cell.
constexpr qsizetype kMaxRows = 1048576;
constexpr qsizetype kMaxCellLength = 32767;

// Writes the workbook to the file, replacing an old one only once the new one is complete.
// isReplaceMode is asked once, before the rows are written. Throws WorksheetLimitException before
// anything is written when the list or a cell does not fit, IOException when the writer or the
// file fails.
void Write(const MatchListView &matches, const QStringList &groupNames,
           const std::function<bool()> &isReplaceMode, const QString &file);

} // namespace M_MatchListWorkbook
