#include "editors/LongLineLayout.h"

#include "editors/AsciiLineBreaks.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace
{

LongLineLayout::LineCounts gLines;

bool isBreakableSpace(QChar c)
{
    return c.isSpace() && c.decompositionTag() != QChar::NoBreak;
}

// What an ASCII character is to the pair test below: a letter or digit, or a control the
// line-breaking rules treat as a combining mark (nothing breaks before one unless a space or a line
// break comes first). Looked up, not compared: on a line of random hex digits comparisons by range
// branch unpredictably.
enum PairRole : uint8_t { Other = 0, LetterOrDigit = 1, CombiningControl = 2 };
constexpr auto kPairRoles = [] {
    std::array<uint8_t, 128> roles{};
    for (int u = 0; u < 128; ++u) {
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
            roles[size_t(u)] = LetterOrDigit;
        else if (u <= 0x08 || (u >= 0x0e && u <= 0x1f) || u == 0x7f)
            roles[size_t(u)] = CombiningControl;
    }
    return roles;
}();

uint8_t pairRole(char16_t u)
{
    return u < 128 ? kPairRoles[u] : uint8_t(Other);
}

// Whether the rules could put a break between these two characters. No analysis is needed
// inside a run of letters and digits (a line of hex digits, a long word), nor before such a
// control after a letter, a digit or another of them (a line of NULs).
bool mayBreakBetween(QChar before, QChar at)
{
    const uint8_t b = pairRole(before.unicode());
    const uint8_t a = pairRole(at.unicode());
    return !((b & a & LetterOrDigit) | ((a & CombiningControl) & ((b << 1) | b)));
}

// Where a line may break (by the line-breaking rules; white space breaks, as Qt counts it), asked
// of stretches that move forward through the line as its visual lines are made. Each character is
// looked at about once per layout; a pair of characters that could break is settled by the ASCII
// rules, or by Qt over the stretch around it, and only where no white space breaks a stretch.
class BreakSearch
{
public:
    explicit BreakSearch(QStringView text) : mText(text), mAfterSpace(text), mPair(text), mBreaks(text) {}

    // Whether a line may break at a position in (at, limit].
    bool Within(qsizetype at, qsizetype limit)
    {
        limit = std::min(limit, mText.size());
        if (mAfterSpace.Next(at) <= limit)
            return true;
        mBreaks.Forget(at + 1);
        for (qsizetype p = mPair.Next(at); p <= limit; p = mPair.Next(p)) {
            const bool whole = mBreaks.AnalysedWhole();
            const bool breaks = mBreaks.Breaks(p);
            if (!whole && mBreaks.AnalysedWhole())
                ++gLines.analysed;
            if (breaks)
                return true;
        }
        return false;
    }

private:
    // The first position after a given one that passes a test; past the end when none does. The
    // last answer holds for every position from where it was looked for up to it. (The test is
    // part of the type, so the loop over a line of megabytes calls nothing.)
    template <bool (*Test)(QStringView text, qsizetype position)> class Scan
    {
    public:
        explicit Scan(QStringView text) : mText(text) {}
        qsizetype Next(qsizetype from)
        {
            if (from >= mFrom && from < mFound)
                return mFound;
            qsizetype p = from + 1;
            while (p <= mText.size() && !Test(mText, p))
                ++p;
            mFrom = from;
            mFound = p;
            return p;
        }

    private:
        QStringView mText;
        qsizetype mFrom = -1;
        qsizetype mFound = -1;
    };
    static bool afterSpace(QStringView t, qsizetype p) { return isBreakableSpace(t.at(p - 1)); }
    static bool betweenPair(QStringView t, qsizetype p)
    {
        return p < t.size() && mayBreakBetween(t.at(p - 1), t.at(p));
    }

    QStringView mText;
    Scan<afterSpace> mAfterSpace; // positions right after a breakable space
    Scan<betweenPair> mPair;      // positions between two characters that may break
    AsciiLineBreaks mBreaks;
};

} // namespace

LongLineLayout::LongLineLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document), mBlockCount(document->blockCount())
{
}

LongLineLayout::LineCounts LongLineLayout::LinesMade()
{
    return gLines;
}

void LongLineLayout::SetWrapWidth(std::function<qreal()> width)
{
    mWrapWidth = std::move(width);
}

qreal LongLineLayout::pWrapWidth() const
{
    return mWrapWidth ? mWrapWidth() : 0;
}

bool LongLineLayout::pLaysOut(const QTextBlock &block) const
{
    return block.isValid() && block.length() > kLaidOutHere && pWrapWidth() > 0 &&
           document()->defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void LongLineLayout::LeaveToField(qsizetype longerThan)
{
    mLeftAbove = std::max<qsizetype>(0, longerThan);
}

bool LongLineLayout::LeftToField(const QTextBlock &block) const
{
    return mLeftAbove > 0 && block.isValid() && block.length() - 1 > mLeftAbove;
}

QRectF LongLineLayout::blockBoundingRect(const QTextBlock &block) const
{
    // An empty rectangle: the plain-text editor then never asks the block for a line to show.
    if (LeftToField(block))
        return QRectF();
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
    if (alone && LeftToField(block)) {
        block.layout()->clearLayout();
        emit update(QRectF(0, -doc->documentMargin(), 1e9, 1e9));
        return;
    }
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
    const QString text = block.text();
    QTextLayout *layout = block.layout();
    QTextOption option = doc->defaultTextOption();
    // Left open, the direction is found by Qt reading the text up to its first strong character
    // each time a caret position is asked of the layout (all of a line of digits or NULs, at every
    // paint of the caret); worked out once here, as Qt would.
    if (option.textDirection() == Qt::LayoutDirectionAuto && layout->preeditAreaText().isEmpty())
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    qreal extraMargin = 0;
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extraMargin = QFontMetrics(block.charFormat().font()).horizontalAdvance(QChar(0x21B5));
    const qreal width = pWrapWidth() - 2 * margin - extraMargin;
    BreakSearch breaks(text);

    // Counted again at each layout: the block may have grown past the limit or shrunk below it.
    mKeptUnits -= mKept.take(layout);
    const qsizetype length = block.length();
    if (length > LongLines::kRelaidWhole && length <= kKeptLaidOut && mKeptUnits + length <= kKeptInAll) {
        mKept.insert(layout, length);
        mKeptUnits += length;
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
        if (breaks.Within(start, start + reach)) {
            atWordBoundaries(line);
        } else {
            layout->setTextOption(anywhere);
            line.setLineWidth(width);
            // A line of narrow characters that reaches past a break opportunity (or up to one
            // right after it) is one Qt's own wrapping makes at that break.
            const qsizetype end = start + line.textLength();
            if (end > start + reach && breaks.Within(start + reach, end))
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
