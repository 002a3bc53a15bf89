#pragma once

#include <QByteArray>
#include <QString>

class EF_Searchable;
class QWidget;
struct PattwickDocument;

// What the documents layer needs of a document window. The document window implements it; the
// open queue, opening, saving and the source commands work through it, so this layer never
// depends on the window's class. Files are absolute paths, "" for none.
class DocumentWindow
{
public:
    virtual ~DocumentWindow();

    // The window as a widget (shown, closed, parent of its dialogs).
    virtual QWidget *DocumentWidget() = 0;

    // The document file the window is bound to; binding sets the title from the file name.
    virtual QString DocumentFolderItem() const = 0;
    virtual void SetDocumentFolderItem(const QString &file) = 0;
    virtual bool IsDirty() const = 0;
    // While the just-opened mark is set, the window stays unchanged whatever is set.
    virtual void SetIsDirty(bool dirty) = 0;
    virtual void SetJustOpened(bool on) = 0;

    // The window's state as a document, and a read document applied to the window (on a
    // reload the window keeps its place and size).
    virtual PattwickDocument ToDocument() const = 0;
    virtual void FromDocument(const PattwickDocument &document, bool reload) = 0;
    // Reads a document file into this window; "" when done or declined, else the reason.
    virtual QString OpenDocument(const QString &file, bool openModified) = 0;

    // The source text and the file it came from: the save-info bytes as stored ("" for none),
    // and the file they resolve to ("" when none, or when they name no file of this system).
    // Changing the reference marks the document changed.
    virtual EF_Searchable *SourceField() const = 0;
    // Puts a loaded source text into the source field: a large one in slices (the field
    // read-only meanwhile); the search starts once all of it is in. The caret goes before the
    // first character, with the first line in view.
    virtual void PutSourceText(const QString &text) = 0;
    virtual QByteArray SourceFolderItemInfo() const = 0;
    virtual QString SourceFolderItem() const = 0;
    virtual void SetSourceFolderItem(const QString &file) = 0;
};
