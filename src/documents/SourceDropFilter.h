#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAbstractScrollArea;
class QMimeData;

// Takes the drops on a text field: a file (any kind; of several, the first) is handed on once the
// drop is over; text is handed on at once, in place of where it was dropped, and refused while the
// field is read-only. Both are refused while the field's window reads a file (which would replace
// what is dropped, or be replaced by it). A drag that carries a file is a file drop even when it
// carries text as well; drags with neither are left to the field, which refuses them.
class SourceDropFilter : public QObject
{
    Q_OBJECT
public:
    using FileDropped = std::function<void(const QString &file)>;
    using TextDropped = std::function<void(const QString &text)>;

    // Watches the field's drag events; owned by the field.
    SourceDropFilter(QAbstractScrollArea *field, FileDropped onFile, TextDropped onText);

    // The local file a drag carries first; "" when it carries none.
    static QString DroppedFile(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pReadOnly() const;
    bool pReadingFile() const;

    QAbstractScrollArea *mField;
    FileDropped mOnFile;
    TextDropped mOnText;
};
