#include "editors/PlainTextMimeData.h"

#include "core/M_TextFieldUtils.h"

#include <algorithm>

namespace
{
const QString kTextPlain = QStringLiteral("text/plain");
// A selection up to this many units is copied at once: the whole text, shared, would be kept as
// well as the field's own once the field changes.
constexpr qsizetype kCopiedAtOnce = 1 << 16;
} // namespace

PlainTextMimeData::PlainTextMimeData(const QString &text, qsizetype from, qsizetype to)
    : mText(text), mFrom(std::clamp<qsizetype>(from, 0, text.size())),
      mTo(std::clamp<qsizetype>(to, mFrom, text.size()))
{
    if (mTo - mFrom <= kCopiedAtOnce && mTo - mFrom < mText.size()) {
        mText = mText.mid(mFrom, mTo - mFrom);
        mTo -= mFrom;
        mFrom = 0;
    }
}

QString PlainTextMimeData::ClipboardText(QStringView selected)
{
    return M_TextFieldUtils::ClipboardText(selected);
}

QStringList PlainTextMimeData::formats() const
{
    QStringList all = QMimeData::formats();
    if (!all.contains(kTextPlain))
        all.prepend(kTextPlain);
    return all;
}

bool PlainTextMimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == kTextPlain || QMimeData::hasFormat(mimeType);
}

QVariant PlainTextMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType != kTextPlain)
        return QMimeData::retrieveData(mimeType, type);
    if (!mMade) {
        mPlain = ClipboardText(QStringView(mText).mid(mFrom, mTo - mFrom));
        mMade = true;
        mText.clear();
    }
    // Bytes are asked for as UTF-8 (QMimeData converts a string so).
    if (type.id() == QMetaType::QByteArray)
        return mPlain.toUtf8();
    return mPlain;
}
