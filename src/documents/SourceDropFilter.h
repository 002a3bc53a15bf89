#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAbstractScrollArea;
class QMimeData;

// Takes file drops on a text field (any kind of file; of several, the first): the drag is
// accepted and, once the drop is over, the file is handed on. Drags without a file are left to
// the field, which takes text.
class SourceDropFilter : public QObject
{
    Q_OBJECT
public:
    using FileDropped = std::function<void(const QString &file)>;

    // Watches the field's drag events; owned by the field.
    SourceDropFilter(QAbstractScrollArea *field, FileDropped onFile);

    // The local file a drag carries first; "" when it carries none.
    static QString DroppedFile(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FileDropped mOnFile;
};
