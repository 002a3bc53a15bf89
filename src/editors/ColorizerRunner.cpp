#include "editors/ColorizerRunner.h"

#include "platform/Appearance.h"
#include "platform/RuntimeException.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace
{

// Keeps what the user sees of the editor while its formats change: selection (untouched, since
// a private cursor does the work), scroll positions, focus and the document's modified flag.
// Updates are off and the editor's own signals blocked meanwhile.
class EditorKeeper
{
public:
    explicit EditorKeeper(QPlainTextEdit *editor)
        : mEditor(editor), mBlocker(editor), mVertical(editor->verticalScrollBar()->value()),
          mHorizontal(editor->horizontalScrollBar()->value()), mHadFocus(editor->hasFocus()),
          mModified(editor->document()->isModified()), mUpdates(editor->updatesEnabled())
    {
        mEditor->setUpdatesEnabled(false);
    }
    ~EditorKeeper()
    {
        mEditor->document()->setModified(mModified);
        mEditor->horizontalScrollBar()->setValue(mHorizontal);
        mEditor->verticalScrollBar()->setValue(mVertical);
        if (mHadFocus && !mEditor->hasFocus())
            mEditor->setFocus();
        mEditor->setUpdatesEnabled(mUpdates);
    }

private:
    QPlainTextEdit *mEditor;
    QSignalBlocker mBlocker;
    int mVertical;
    int mHorizontal;
    bool mHadFocus;
    bool mModified;
    bool mUpdates;
};

} // namespace

ColorizerRunner::ColorizerRunner(QPlainTextEdit *editor, QObject *parent)
    : QObject(parent ? parent : editor), mEditor(editor), mTimer(new QTimer(this))
{
    mTimer->setSingleShot(true);
    mTimer->setInterval(1);
    connect(mTimer, &QTimer::timeout, this, &ColorizerRunner::onTimer);
    mMeasure = [](const QString &text) {
        return QFontMetricsF(QApplication::font()).horizontalAdvance(text);
    };
}

ColorizerRunner::~ColorizerRunner() = default;

void ColorizerRunner::setTextMeasure(PatternColorizer::TextMeasure measure)
{
    mMeasure = std::move(measure);
}

QString ColorizerRunner::editorText(const QPlainTextEdit *editor)
{
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    return text;
}

PatternColorizer::Results ColorizerRunner::results() const
{
    PatternColorizer::Results results = mResults;
    results.groupNames = groupNames();
    results.longestGroupNameWidth = longestGroupNameWidth();
    return results;
}

QStringList ColorizerRunner::groupNames() const
{
    return mColorizer ? mColorizer->results().groupNames : mResults.groupNames;
}

int ColorizerRunner::longestGroupNameWidth() const
{
    return mColorizer ? mColorizer->results().longestGroupNameWidth : mResults.longestGroupNameWidth;
}

void ColorizerRunner::start()
{
    if (!mEditor)
        return;
    const QString text = editorText(mEditor);
    if (mColorizer && text == mRunText)
        return;
    beginRun(text);
    slice(true);
}

void ColorizerRunner::finish()
{
    while (mColorizer && mEditor)
        slice(true);
}

void ColorizerRunner::beginRun(const QString &text)
{
    // A run on an older text is dropped: none of its paints may land on the new text.
    mTimer->stop();
    mColorizer.reset();
    clearStyles();
    mRunText = text;
    mPositions = PositionMap(text);
    mColorizer = std::make_unique<PatternColorizer>(text, Appearance::isDarkMode());
    mColorizer->setClosingBracePos(mClosingBracePos);
    mColorizer->setTextMeasure(mMeasure);
    mResults = PatternColorizer::Results::Starting(text);
    mLastError.clear();
}

void ColorizerRunner::onTimer()
{
    slice(false);
}

void ColorizerRunner::slice(bool rethrow)
{
    if (!mColorizer || !mEditor)
        return;
    const QString now = editorText(mEditor);
    if (now != mRunText)
        beginRun(now);
    bool done = false;
    try {
        done = mColorizer->runSlice(Appearance::isDarkMode());
    } catch (const std::exception &e) {
        const auto *runtime = dynamic_cast<const RuntimeException *>(&e);
        mLastError = runtime ? runtime->Message() : QString::fromUtf8(e.what());
        applyPaints();
        publishResults();
        emit colorizationFinished();
        if (rethrow)
            throw;
        return;
    }
    applyPaints();
    if (done) {
        publishResults();
        emit colorizationFinished();
    } else {
        mTimer->start();
    }
}

void ColorizerRunner::applyPaints()
{
    const auto ops = mColorizer->takePaints();
    const auto pairs = mColorizer->takeBracePairs();
    if (!ops.empty()) {
        QTextDocument *doc = mEditor->document();
        // Clamp to the document as it is now, whatever happened to it.
        const int length = std::max(0, doc->characterCount() - 1);
        mApplying = true;
        {
            EditorKeeper keeper(mEditor);
            QTextCursor cursor(doc);
            cursor.beginEditBlock();
            for (const auto &op : ops) {
                const int from = std::min(mPositions.ToUtf16(int(op.start)), length);
                const int to = std::min(mPositions.ToUtf16(int(op.start + op.length)), length);
                if (from >= to)
                    continue;
                cursor.setPosition(from);
                cursor.setPosition(to, QTextCursor::KeepAnchor);
                QTextCharFormat format;
                if (op.emphasis) {
                    format.setFontWeight(QFont::Bold);
                    format.setFontUnderline(true);
                } else {
                    format.setForeground(QColor::fromRgb(QRgb(op.color)));
                }
                cursor.mergeCharFormat(format);
            }
            cursor.endEditBlock();
        }
        mApplying = false;
    }
    for (const auto &pair : pairs)
        emit bracesEmphasized(pair.open, pair.close);
}

void ColorizerRunner::clearStyles()
{
    if (!mEditor || mEditor->document()->isEmpty())
        return;
    mApplying = true;
    {
        EditorKeeper keeper(mEditor);
        QTextCursor cursor(mEditor->document());
        cursor.select(QTextCursor::Document);
        QTextCharFormat format;
        format.setForeground(QColor::fromRgb(
            QRgb(PatternColorizer::AppearanceColors::For(Appearance::isDarkMode()).ordinary)));
        cursor.setCharFormat(format);
    }
    mApplying = false;
}

void ColorizerRunner::publishResults()
{
    mResults = mColorizer->results();
    mColorizer.reset();
    mTimer->stop();
}
