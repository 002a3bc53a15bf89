#include "documents/SourceDropFilter.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

SourceDropFilter::SourceDropFilter(QAbstractScrollArea *field, FileDropped onFile)
    : QObject(field), mOnFile(std::move(onFile))
{
    field->setAcceptDrops(true);
    // Drags reach the viewport, or the field itself where the viewport takes no drops.
    field->installEventFilter(this);
    field->viewport()->installEventFilter(this);
}

QString SourceDropFilter::DroppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    return urls.isEmpty() || !urls.constFirst().isLocalFile() ? QString() : urls.constFirst().toLocalFile();
}

bool SourceDropFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (DroppedFile(drag->mimeData()).isEmpty())
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString file = DroppedFile(drop->mimeData());
        if (file.isEmpty())
            break;
        drop->acceptProposedAction();
        // After the drop has ended: the question it may ask must not hold the drag source.
        QMetaObject::invokeMethod(
            this, [this, file] { mOnFile(file); }, Qt::QueuedConnection);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
