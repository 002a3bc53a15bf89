#pragma once

#include <QString>

// A file kept as its save-info text, so that a window can hold on to its document file and find
// it again later, also after a restart. The save-info text is the file's absolute path.
class FolderItemAlias
{
public:
    // An alias of nothing.
    FolderItemAlias() = default;
    // Throws NilObjectException for "".
    explicit FolderItemAlias(const QString &file);
    // Conversion from a file: "" leaves the alias empty.
    static FolderItemAlias FromFile(const QString &file);
    static FolderItemAlias FromSaveInfo(const QString &saveInfo);

    // The file, "" when the alias is empty; the file may no longer exist.
    QString Resolve() const;
    operator QString() const { return Resolve(); }
    // True when the alias names a file that exists.
    bool OriginalExists() const;
    QString SaveInfo() const { return zSaveInfo; }
    bool IsEmpty() const { return zSaveInfo.isEmpty(); }

private:
    QString zSaveInfo;
};
