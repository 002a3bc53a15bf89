#include "editors/LongLineLayout.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <optional>

namespace
{

LongLineLayout::LineCounts gLines;

// The width the editor gave the layout to wrap at, which Qt keeps private: reached through an
// explicit instantiation, which may name a private member.
qreal wrapWidth(const QPlainTextDocumentLayout &layout);
template <qreal (QPlainTextDocumentLayout::*Member)() const> struct WrapWidthAccess {
    friend qreal wrapWidth(const QPlainTextDocumentLayout &layout) { return (layout.*Member)(); }
};
template struct WrapWidthAccess<&QPlainTextDocumentLayout::textWidth>;

bool isBreakableSpace(QChar c)
{
    return c.isSpace() && c.decompositionTag() != QChar::NoBreak;
}

// The next position from `at` (exclusive) where a line may break, by the line-breaking rules
// (white space breaks, as Qt counts it), looking no further than `limit`; -1 when there is none.
// The finder runs over the whole line, made once per layout: one made per visual line would
// analyse each stretch of the line several times over.
qsizetype nextBreak(QStringView text, std::optional<QTextBoundaryFinder> &finder, qsizetype at,
                    qsizetype limit)
{
    limit = std::min(limit, text.size());
    for (qsizetype i = at; i < limit; ++i) {
        if (isBreakableSpace(text.at(i)))
            return i + 1;
    }
    if (!finder)
        finder.emplace(QTextBoundaryFinder::Line, text);
    // Position by position up to the limit: toNextBoundary would run on to the end of a run
    // without break opportunities.
    for (qsizetype i = at + 1; i <= limit && i < text.size(); ++i) {
        finder->setPosition(i);
        if (finder->isAtBoundary())
            return i;
    }
    return -1;
}

} // namespace

LongLineLayout::LongLineLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document), mBlockCount(document->blockCount())
{
}

LongLineLayout::LineCounts LongLineLayout::LinesMade()
{
    return gLines;
}

bool LongLineLayout::pLaysOut(const QTextBlock &block) const
{
    return block.isValid() && block.length() > kLaidOutHere && wrapWidth(*this) > 0 &&
           document()->defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
}

QRectF LongLineLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (block.isValid() && block.layout()->lineCount() == 0 && pLaysOut(block))
        const_cast<LongLineLayout *>(this)->pLayOut(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void LongLineLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    // Qt lays a block changed on its own out again at once, with its own wrapping; a long one is
    // laid out here instead (when it had lines: else when next asked for). Other changes leave
    // the blocks they touch to be laid out when asked for.
    QTextDocument *doc = document();
    if (from == 0 && charsAdded >= doc->characterCount() - 1) {
        mKept.clear();
        mKeptUnits = 0;
    }
    const QTextBlock block = doc->findBlock(from);
    const bool alone = block == doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1)) &&
                       doc->blockCount() == mBlockCount;
    if (alone && pLaysOut(block)) {
        const QRectF everything(0, -doc->documentMargin(), 1e9, 1e9);
        if (block.layout()->lineCount() == 0) {
            emit update(everything);
            return;
        }
        const qreal before = blockBoundingRect(block).height();
        block.layout()->clearLayout();
        if (blockBoundingRect(block).height() == before)
            emit updateBlock(block);
        else
            emit update(everything);
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    mBlockCount = doc->blockCount();
}

// As Qt lays a block out, each visual line made by breaking anywhere unless a place where Qt
// would break at a word boundary lies within its reach.
void LongLineLayout::pLayOut(const QTextBlock &block)
{
    QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    const QTextOption option = doc->defaultTextOption();
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    qreal extraMargin = 0;
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extraMargin = QFontMetrics(block.charFormat().font()).horizontalAdvance(QChar(0x21B5));
    const qreal width = wrapWidth(*this) - 2 * margin - extraMargin;
    const QString text = block.text();
    std::optional<QTextBoundaryFinder> finder;

    QTextLayout *layout = block.layout();
    if (!mKept.contains(layout) && block.length() > LongLines::kRelaidWhole &&
        block.length() <= kKeptLaidOut && mKeptUnits + block.length() <= kKeptInAll) {
        mKept.insert(layout);
        mKeptUnits += block.length();
    }
    layout->setCacheEnabled(mKept.contains(layout));
    // How far a line may reach: twice the longest so far, and at first twice a line of average
    // characters. A break opportunity within that reach makes the line at word boundaries at once.
    const qreal average = std::max<qreal>(1, QFontMetricsF(doc->defaultFont()).averageCharWidth());
    qsizetype reach = 2 * (qsizetype(width / average) + 1);
    const auto atWordBoundaries = [&](QTextLine &line) {
        layout->setTextOption(option);
        line.setLineWidth(width);
        ++gLines.atWordBoundaries;
    };
    layout->beginLayout();
    qreal height = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        const qsizetype start = line.textStart();
        if (nextBreak(text, finder, start, start + reach) >= 0) {
            atWordBoundaries(line);
        } else {
            layout->setTextOption(anywhere);
            line.setLineWidth(width);
            // A line of narrow characters that reaches past a break opportunity (or up to one
            // right after it) is one Qt's own wrapping makes at that break.
            const qsizetype end = start + line.textLength();
            if (end > start + reach && nextBreak(text, finder, start + reach, end) >= 0)
                atWordBoundaries(line);
            else
                ++gLines.anywhere;
        }
        reach = std::max(reach, 2 * qsizetype(line.textLength()));
        line.setPosition(QPointF(margin, height));
        height += line.height();
    }
    layout->setTextOption(option);
    layout->endLayout();

    const int linesBefore = doc->lineCount();
    QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    if (doc->lineCount() != linesBefore)
        emit documentSizeChanged(documentSize());
}
