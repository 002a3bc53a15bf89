#include "documents/SourceDropFilter.h"

#include "platform/OffThread.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

SourceDropFilter::SourceDropFilter(QAbstractScrollArea *field, FileDropped onFile, TextDropped onText)
    : QObject(field), mField(field), mOnFile(std::move(onFile)), mOnText(std::move(onText))
{
    field->setAcceptDrops(true);
    // Drags reach the viewport, or the field itself where the viewport takes no drops.
    field->installEventFilter(this);
    field->viewport()->installEventFilter(this);
}

namespace
{

void acceptAsCopy(QDropEvent *event)
{
    if (event->possibleActions().testFlag(Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

} // namespace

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
        const QMimeData *data = drag->mimeData();
        const bool file = !DroppedFile(data).isEmpty();
        if (!file && (!data || !data->hasText()))
            break;
        if (file ? pReadingFile() : (pReadOnly() || pReadingFile())) {
            drag->ignore();
            return true;
        }
        if (file) {
            drag->acceptProposedAction();
            return true;
        }
        // The text goes in place of the selection, not where it is dropped: the field draws no
        // drop caret, and the drag's source keeps its text where it may.
        acceptAsCopy(drag);
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QMimeData *data = drop->mimeData();
        if (const QString file = DroppedFile(data); !file.isEmpty()) {
            if (pReadingFile()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // After the drop has ended: the question it may ask must not hold the drag source.
            QMetaObject::invokeMethod(
                this, [this, file] { mOnFile(file); }, Qt::QueuedConnection);
            return true;
        }
        if (!data || !data->hasText())
            break;
        if (pReadOnly() || pReadingFile()) {
            drop->ignore();
            return true;
        }
        acceptAsCopy(drop);
        mOnText(data->text());
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool SourceDropFilter::pReadingFile() const
{
    return OffThread::IsRunningFor(mField->window());
}

bool SourceDropFilter::pReadOnly() const
{
    const auto *text = qobject_cast<const QPlainTextEdit *>(mField);
    return text && text->isReadOnly();
}
