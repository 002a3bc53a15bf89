#pragma once

#include <QMimeData>
#include <QString>
#include <QStringView>

// A field's selected text as the clipboard, the X11 primary selection and a drag carry it: plain
// text only, made when first asked for. A selection by keys hands one to the primary selection at
// every step, and a drag one to the drag, for texts of any size; most are never read.
class PlainTextMimeData : public QMimeData
{
    Q_OBJECT
public:
    // text is shared, not copied (a later change of the field leaves it as it was); from..to are
    // UTF-16 positions in it.
    PlainTextMimeData(const QString &text, qsizetype from, qsizetype to);

    // The selected text as Edit > Copy gives it: every line break (each one character of the
    // field's text) the platform's line end, everything else as it is.
    static QString ClipboardText(QStringView selected);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    mutable QString mText;
    qsizetype mFrom;
    qsizetype mTo;
    // What was asked for once is kept: the menus read the clipboard at every enabling.
    mutable QString mPlain;
    mutable bool mMade = false;
};
