#pragma once

#include <QString>
#include <QtGlobal>

// Zip extraction.
namespace M_Zip
{

// What an archive may unpack to. The samples are a few hundred small files; the bounds keep a
// crafted archive from filling the disk.
struct Limits {
    quint64 maxTotalSize = 256ull * 1024 * 1024;
    qint64 maxEntries = 10000;
};

// Extracts every entry of the archive into the existing folder. Refuses (and writes nothing for)
// an archive with an entry whose name is absolute, holds ".." or a backslash, has a part ending in
// a dot or a space, is a link, repeats another entry's name or would land outside the folder, and
// one with more entries or more unpacked bytes than the limits allow; stops at an entry whose
// data is longer than its stated size; fails on a damaged or encrypted archive. Entries written
// before a failure stay; the caller removes the folder.
bool ExtractArchive(const QString &archive, const QString &destination);
bool ExtractArchive(const QString &archive, const QString &destination, const Limits &limits);

// The reason the last ExtractArchive on this thread failed, for logs and tests.
QString lastError();

} // namespace M_Zip
