#pragma once

#include <QString>
#include <QStringList>

// The application's folders. A folder or file is its absolute path; "" stands for none. The
// operations report failure by returning "" or false and show nothing.
namespace M_AppFolders
{

// Temporary folders and files made while the program runs (absolute paths), oldest first;
// deleted at quit. Used from the GUI thread only.
extern QStringList gTemporaryItems;

// Empties the list of temporary items.
void Init();

// A new private temporary folder (random name, owner-only), registered for deletion at quit.
QString NewTemporaryFolder();
// The newest registered temporary folder that still exists; a new one when none is left.
QString TemporaryFolder();
// Deletes the registered items, newest first, with everything in them, and empties the list.
void DeleteTemporaryItems();
// Deletes a file or a folder with everything in it. Links are deleted themselves, never followed.
// A child that cannot be deleted is skipped; true when nothing is left.
bool DeleteRecursively(const QString &item);

// "Pattwick" in the user's application-data folder, created when missing.
QString ApplicationDataFolder();
// "Templates" in ApplicationDataFolder(), created when missing; "" when it is not a folder.
QString TemplatesFolder();
// Extracts the archive into a new folder beside it named after it plus "_unzipped". "" when the
// archive is missing or damaged, the folder exists already, or an entry would land outside it.
QString UnzipToSiblingFolder(const QString &archive);

} // namespace M_AppFolders
