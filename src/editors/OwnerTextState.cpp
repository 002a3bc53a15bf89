#include "editors/OwnerTextState.h"

#include "core/M_TextFieldUtils.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{

// Drawn, a CR LF pair keeps its two characters (the field makes one break of it without a
// document); the other breaks read as CR.
bool drawnReadsAsCr(QStringView text, qsizetype i)
{
    const QChar ch = text.at(i);
    return ch != QLatin1Char('\r') && OwnerTextState::IsLineBreak(ch) &&
           !(ch == QLatin1Char('\n') && i > 0 && text.at(i - 1) == QLatin1Char('\r'));
}

} // namespace

struct OwnerTextState::Toucher {
    std::thread thread;
    std::atomic<bool> stop{false};
    // Units of the spare whose memory is touched, counted from its start.
    std::atomic<qsizetype> touched{0};
};

OwnerTextState::OwnerTextState() : mToucher(std::make_unique<Toucher>()) {}

OwnerTextState::~OwnerTextState()
{
    pStopTouching();
}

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
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (drawnReadsAsCr(text, i))
            return Read(0, text.size());
    }
    return text.size() == mOwner.size() ? mOwner : text.toString();
}

QString OwnerTextState::Read(qsizetype from, qsizetype to) const
{
    const QStringView text = View();
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    if (mMode != Mode::Drawn)
        return WithCrBreaks(text.mid(from, to - from));
    QString out = text.mid(from, to - from).toString();
    for (qsizetype i = from; i < to; ++i) {
        if (drawnReadsAsCr(text, i))
            out[i - from] = QLatin1Char('\r');
    }
    return out;
}

void OwnerTextState::Replace(qsizetype at, qsizetype n, QStringView inserted)
{
    at = std::clamp<qsizetype>(at, 0, mOwn.size());
    n = std::clamp<qsizetype>(n, 0, mOwn.size() - at);
    if (mOwn.isDetached() || mOwn.isEmpty()) {
        mOwn.replace(at, n, inserted.data(), inserted.size());
        return;
    }
    // QString::replace would copy the whole text to detach it and then move its tail again.
    const qsizetype size = mOwn.size() - n + inserted.size();
    pStopTouching();
    QString next;
    // A spare not all touched yet still saves what is.
    if (mSpare.size() >= size && mSpare.isDetached()) {
        next = std::move(mSpare);
        next.resize(size);
    } else {
        next = QString(size, Qt::Uninitialized);
    }
    mSpare = QString();
    mToucher->touched = 0;
    QChar *out = next.data();
    const QChar *in = mOwn.constData();
    std::copy(in, in + at, out);
    std::copy(inserted.begin(), inserted.end(), out + at);
    std::copy(in + at + n, in + mOwn.size(), out + at + inserted.size());
    mOwn = std::move(next);
    pPrepareSpare(size);
}

qsizetype OwnerTextState::SpareReady() const
{
    return !mSpare.isEmpty() && mToucher->touched.load(std::memory_order_acquire) == mSpare.size() &&
                   mSpare.isDetached()
               ? mSpare.size()
               : 0;
}

void OwnerTextState::SetEditLikely(bool likely)
{
    mEditLikely = likely;
    // The text the next edit copies: the field's own, or the owner's once all of it is in.
    qsizetype units = 0;
    if (mMode == Mode::Own)
        units = mOwn.size();
    else if (mMode == Mode::InDocument && mLength == mOwner.size())
        units = mLength;
    pPrepareSpare(units);
}

// A spare for a text of `units`, with room for what a few keys add, while an edit is likely; its
// memory touched on a thread of its own, a page at a time, until it is all touched or the spare
// is wanted.
void OwnerTextState::pPrepareSpare(qsizetype units)
{
    if (units <= kSpareAbove || !mEditLikely) {
        pStopTouching();
        mSpare = QString();
        mToucher->touched = 0;
        return;
    }
    if (mSpare.size() < units || !mSpare.isDetached()) {
        pStopTouching();
        mSpare = QString(units + (qsizetype(1) << 16), Qt::Uninitialized);
        mToucher->touched = 0;
    }
    const qsizetype from = mToucher->touched.load();
    if (from >= mSpare.size() || mToucher->thread.joinable())
        return;
    QChar *data = mSpare.data();
    const qsizetype end = mSpare.size();
    Toucher *toucher = mToucher.get();
    toucher->thread = std::thread([toucher, data, from, end] {
        constexpr qsizetype kPage = 2048; // units in a page of memory
        qsizetype i = from;
        for (; i < end && !toucher->stop.load(std::memory_order_relaxed); i += kPage)
            data[i] = QChar();
        toucher->touched.store(std::min(i, end), std::memory_order_release);
    });
}

// The toucher's thread stopped (at once: it looks at the flag at every page).
void OwnerTextState::pStopTouching()
{
    if (!mToucher->thread.joinable())
        return;
    mToucher->stop = true;
    mToucher->thread.join();
    mToucher->stop = false;
}

void OwnerTextState::StartOwner(const QString &text, bool drawn, qsizetype in)
{
    pPrepareSpare(0);
    mOwn.clear();
    mOwner = text;
    mLength = std::clamp<qsizetype>(in, 0, text.size());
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
        // Room for all of the owner's text at once: growing by the pieces would copy it again
        // and again.
        mOwn.reserve(mOwner.size());
        mOwn.append(QStringView(mOwner).left(from));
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
    // All in: the first edit will copy the owner's text.
    if (mLength == mOwner.size())
        pPrepareSpare(mLength);
    return true;
}

bool OwnerTextState::DropOwner()
{
    pPrepareSpare(0);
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
    // In the document with no break but CR so far, the owner's text reads as it is: shared, not
    // copied and scanned (the first key after an open of megabytes).
    if (!mCrKept)
        mOwn = mMode == Mode::InDocument ? (mLength == mOwner.size() ? mOwner : mOwner.left(mLength))
                                         : WithCrBreaks(View());
    mCrKept = false;
    mMode = Mode::Own;
    mOwner.clear();
    mLength = 0;
    mAppending = 0;
}
