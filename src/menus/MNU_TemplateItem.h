#pragma once

#include <QAction>
#include <QString>
#include <functional>

// An entry of the Templates menu after its fixed items: a template file, a sub-folder (then it
// carries a submenu) or the "No Items" placeholder.
class MNU_TemplateItem : public QAction
{
    Q_OBJECT
public:
    using Opener = std::function<void(const QString &path)>;

    explicit MNU_TemplateItem(QObject *parent = nullptr);

    // The template file of a file entry; empty for a folder or the placeholder.
    QString MyFolderItem() const { return mFile; }
    void SetFile(const QString &path) { mFile = path; }

    // Opens the entry's file, while it exists, as a new untitled document through the opener;
    // always true.
    virtual bool Event_Action();
    // Enabled while its file exists or it has children (a folder); the placeholder never.
    virtual void Event_EnableMenu();

    // How a template file is opened; set by the documents layer at start-up.
    static void SetOpener(Opener opener);

private:
    QString mFile;
};
