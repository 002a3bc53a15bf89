#include "editors/OwnerTextState.h"

#include "core/M_TextFieldUtils.h"

#include <algorithm>

bool OwnerTextState::IsLineBreak(QChar ch)
{
    return M_TextFieldUtils::IsDocumentBreak(ch);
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
    if (!IsOwners() || mCrKept)
        return mOwn;
    if (mMode == Mode::InDocument) // no break other than CR so far
        return mLength == mOwner.size() ? mOwner : mOwner.left(mLength);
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
    mCrKept = false;
    mMode = drawn ? Mode::Drawn : Mode::InDocument;
}

// The owner's text from `from` on has gone into the document: the copy read with CR breaks
// follows it, made at the first other break. A drawn text keeps no copy (its reads are rare and
// its memory is the point of drawing it).
void OwnerTextState::pIn(qsizetype from)
{
    if (mMode != Mode::InDocument)
        return;
    const QStringView added = QStringView(mOwner).mid(from, mLength - from);
    if (!mCrKept) {
        if (std::none_of(added.begin(), added.end(),
                         [](QChar ch) { return ch != QLatin1Char('\r') && IsLineBreak(ch); }))
            return;
        mOwn = QStringView(mOwner).left(from).toString();
        mCrKept = true;
    }
    mOwn += WithCrBreaks(added);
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
    const qsizetype from = mLength;
    mLength = docLength;
    pIn(from);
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
    mCrKept = false;
    return hadText;
}

void OwnerTextState::KeepAsOwn()
{
    if (!IsOwners())
        return;
    if (!mCrKept)
        mOwn = WithCrBreaks(View());
    mCrKept = false;
    mMode = Mode::Own;
    mOwner.clear();
    mLength = 0;
    mAppending = 0;
}
