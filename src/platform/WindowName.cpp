#include "platform/WindowName.h"

#include <QWidget>

namespace
{

const QString kPlaceholder = QStringLiteral("[*]");

} // namespace

namespace WindowName
{

void Set(QWidget *window, const QString &name)
{
    // Qt shows a doubled placeholder as one literal "[*]".
    QString title = name;
    title.replace(kPlaceholder, kPlaceholder + kPlaceholder);
    window->setWindowTitle(title + kPlaceholder);
}

QString Of(const QWidget *window)
{
    // Qt's reading: in each run of placeholders an odd one out is the mark, and the pairs left
    // stand for one literal "[*]" each.
    QString name = window->windowTitle();
    qsizetype at = name.indexOf(kPlaceholder);
    while (at >= 0) {
        qsizetype count = 0;
        while (QStringView(name).mid(at + count * kPlaceholder.size(), kPlaceholder.size()) == kPlaceholder)
            ++count;
        const qsizetype pairs = count / 2;
        name.replace(at, count * kPlaceholder.size(), kPlaceholder.repeated(pairs));
        at = name.indexOf(kPlaceholder, at + pairs * kPlaceholder.size());
    }
    return name;
}

} // namespace WindowName
