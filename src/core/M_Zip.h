#pragma once

#include <QString>

// Zip extraction.
namespace M_Zip
{

// Extracts every entry of the archive into the existing folder. Refuses (and writes nothing for)
// an archive with an entry whose name is absolute, holds ".." or a backslash, is a link, or would
// land outside the folder; fails on a damaged or encrypted archive. Entries written before a
// failure stay; the caller removes the folder.
bool ExtractArchive(const QString &archive, const QString &destination);

// The reason the last ExtractArchive on this thread failed, for logs and tests.
QString lastError();

} // namespace M_Zip
