/*
 * Stores a file as its absolute path and hands that path back unchanged; the disk is asked only
 * whether the file exists.
 */
#include "core/FolderItemAlias.h"

#include "platform/RuntimeException.h"

#include <QFileInfo>

FolderItemAlias::FolderItemAlias(const QString &file)
{
    if (file.isEmpty())
        throw NilObjectException(QStringLiteral("The file is nil."));
    // A relative name is fixed against the current directory now, so a later change of directory
    // cannot redirect it.
    zSaveInfo = QFileInfo(file).absoluteFilePath();
}

FolderItemAlias FolderItemAlias::FromFile(const QString &file)
{
    return file.isEmpty() ? FolderItemAlias() : FolderItemAlias(file);
}

FolderItemAlias FolderItemAlias::FromSaveInfo(const QString &saveInfo)
{
    FolderItemAlias alias;
    // Stored as given, neither made absolute nor checked.
    alias.zSaveInfo = saveInfo;
    return alias;
}

QString FolderItemAlias::Resolve() const
{
    return zSaveInfo;
}

bool FolderItemAlias::OriginalExists() const
{
    return !zSaveInfo.isEmpty() && QFileInfo::exists(zSaveInfo);
}
