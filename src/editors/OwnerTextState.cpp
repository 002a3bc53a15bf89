#include "editors/OwnerTextState.h"

#include <algorithm>

bool OwnerTextState::IsLineBreak(QChar ch)
{
    return ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::ParagraphSeparator ||
           ch == QChar(0xFDD0) || ch == QChar(0xFDD1);
}

QString OwnerTextState::WithCrBreaks(QStringView text)
{
    QString out = text.toString();
    for (QChar &ch : out) {
        if (IsLineBreak(ch))
            ch = QLatin1Char('\r');
    }
    return out;
}

QStringView OwnerTextState::View() const
{
    return IsOwners() ? QStringView(mOwner).left(mLength) : QStringView(mOwn);
}

QString OwnerTextState::Text() const
{
    if (!IsOwners())
        return mOwn;
    const QStringView text = View();
    if (text.size() == mOwner.size() && std::none_of(text.begin(), text.end(), [](QChar ch) {
            return ch != QLatin1Char('\r') && IsLineBreak(ch);
        }))
        return mOwner;
    return WithCrBreaks(text);
}

void OwnerTextState::StartOwner(const QString &text, bool drawn)
{
    mOwn.clear();
    mOwner = text;
    mLength = 0;
    mAppending = 0;
    mMode = drawn ? Mode::Drawn : Mode::InDocument;
}

qsizetype OwnerTextState::AppendDrawn(qsizetype n)
{
    const qsizetype from = mLength;
    mLength += std::clamp<qsizetype>(n, 0, Remaining());
    return from;
}

QStringView OwnerTextState::BeginAppend(qsizetype n)
{
    mAppending = std::clamp<qsizetype>(n, 0, Remaining());
    return QStringView(mOwner).mid(mLength, mAppending);
}

bool OwnerTextState::TakeDocumentGrowth(qsizetype docLength)
{
    if (mMode != Mode::InDocument || mAppending <= 0 || docLength <= mLength ||
        docLength > mLength + mAppending)
        return false;
    mAppending -= docLength - mLength;
    mLength = docLength;
    return true;
}

bool OwnerTextState::DropOwner()
{
    const bool hadText = IsOwners() && mLength > 0;
    mMode = Mode::Own;
    mOwner.clear();
    mOwn.clear();
    mLength = 0;
    mAppending = 0;
    return hadText;
}

void OwnerTextState::KeepAsOwn()
{
    if (!IsOwners())
        return;
    mOwn = WithCrBreaks(View());
    mMode = Mode::Own;
    mOwner.clear();
    mLength = 0;
    mAppending = 0;
}
