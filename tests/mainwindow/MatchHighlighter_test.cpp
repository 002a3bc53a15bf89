#include "editors/EF_Searchable.h"
#include "mainwindow/MatchHighlighter.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");
const QColor kFirst(0, 0, 255);
const QColor kSecond(128, 0, 255);
const QList<QColor> kColours{kFirst, kSecond};
constexpr double kTick = 1e6 / 60;

struct VectorRanges : MatchHighlighter::Ranges {
    QList<QPair<qint64, qint64>> spans; // start, length
    qint64 Count() const override { return spans.size(); }
    qint64 Start(qint64 i) const override { return spans.at(i).first; }
    qint64 Length(qint64 i) const override { return spans.at(i).second; }
};

// The colour indexes the ranges show (-1: none).
QList<int> coloursOf(const MatchHighlighter &h, qint64 count)
{
    QList<int> colours;
    for (qint64 i = 0; i < count; ++i)
        colours << h.ColourOf(i);
    return colours;
}

// Runs a whole run, with two ranges to a slice.
void runInSlicesOfTwo(MatchHighlighter &h, qint64 textLength)
{
    Clock::AdvancingClock clock(2 * kTick);
    qint64 index = 0;
    int slices = 0;
    while (!h.RunSlice(index, textLength, kColours) && ++slices < 100) {
    }
}

struct Field {
    EditorWindow<EF_Searchable> window;
    EF_Searchable *field() { return window.editor; }
};

// Counts the paints the field makes itself, as Qt draws its text.
class CountingField : public EF_Searchable
{
public:
    using EF_Searchable::EF_Searchable;
    int ownPaints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++ownPaints;
        EF_Searchable::paintEvent(event);
    }
};

} // namespace

TEST(MatchHighlighter, ColoursTakeTurnsAndStartAgainInEverySlice)
{
    Field f;
    f.field()->SetText(kSmiley + "a bb cc dd ee ff gg");
    VectorRanges ranges;
    ranges.spans = {{0, 2}, {3, 0}, {3, 2}, {6, 2}, {9, 2}, {12, 2}};
    struct Case {
        bool colourEmpty;
        QList<int> colours;
    };
    // Slices of two ranges: an empty source match is passed over without using a colour; an
    // empty replacement uses one. Each slice starts with the first colour.
    const Case cases[] = {{false, {0, -1, 0, 1, 0, 1}}, {true, {0, 1, 0, 1, 0, 1}}};
    for (const Case &c : cases) {
        MatchHighlighter h(f.field(), c.colourEmpty);
        h.SetRanges(&ranges);
        runInSlicesOfTwo(h, f.field()->TextLength());
        EXPECT_EQ(coloursOf(h, 6), c.colours) << c.colourEmpty;
    }

    // With time to spare one slice does them all.
    MatchHighlighter h(f.field(), false);
    h.SetRanges(&ranges);
    Clock::FakeClock clock;
    qint64 index = 0;
    EXPECT_TRUE(h.RunSlice(index, f.field()->TextLength(), kColours));
    EXPECT_EQ(index, 6);
    EXPECT_EQ(coloursOf(h, 6), QList<int>({0, -1, 1, 0, 1, 0}));
}

TEST(MatchHighlighter, ARangeBeyondTheTextEndsTheRun)
{
    Field f;
    f.field()->SetText(kSmiley + "bcdef");
    VectorRanges ranges;
    ranges.spans = {{0, 1}, {5, 1}, {5, 2}, {0, 1}};
    MatchHighlighter h(f.field(), false);
    h.SetRanges(&ranges);
    Clock::FakeClock clock;
    qint64 index = 0;
    EXPECT_TRUE(h.RunSlice(index, 6, kColours));
    // The range ending at the text's end is coloured; the one past it and those after are not.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(coloursOf(h, 4), QList<int>({0, 1, -1, -1}));
}

TEST(MatchHighlighter, TheBlocksOnScreenShowTheColoursUnderlined)
{
    Field f;
    EF_Searchable *field = f.field();
    // Characters: a0 smiley1 b2 c3 CR4 d5 e6 f7
    field->SetText("a" + kSmiley + "bc\rdef");
    field->Select(1, 0);
    VectorRanges ranges;
    ranges.spans = {{1, 2}, {3, 3}};
    MatchHighlighter h(field, false);
    h.SetRanges(&ranges);
    Clock::FakeClock clock;
    qint64 index = 0;
    QSignalSpy changes(field, &EF_Special_Styled::textChange);
    QSignalSpy selections(field, &EF_Special_Styled::selChange);
    h.RunSlice(index, field->TextLength(), kColours);
    QApplication::processEvents();

    const QList<MatchHighlighter::Run> runs = h.RunsIn(0, field->TextLength());
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs.at(0), (MatchHighlighter::Run{1, 2, kFirst, true}));
    EXPECT_EQ(runs.at(1), (MatchHighlighter::Run{3, 3, kSecond, true}));
    EXPECT_EQ(h.RunsIn(4, 6), (QList<MatchHighlighter::Run>{{4, 2, kSecond, true}}));

    // Each block gets its part: the smiley (two UTF-16 units) and b in the first colour, c in the
    // second, and on the next line d.
    const QList<QTextLayout::FormatRange> first = field->document()->firstBlock().layout()->formats();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first.at(0).start, 1);
    EXPECT_EQ(first.at(0).length, 3);
    EXPECT_EQ(first.at(0).format.foreground().color(), kFirst);
    EXPECT_TRUE(first.at(0).format.fontUnderline());
    EXPECT_EQ(first.at(1).start, 4);
    EXPECT_EQ(first.at(1).length, 1);
    const QList<QTextLayout::FormatRange> second = field->document()->firstBlock().next().layout()->formats();
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.at(0).start, 0);
    EXPECT_EQ(second.at(0).length, 1);
    EXPECT_EQ(second.at(0).format.foreground().color(), kSecond);
    EXPECT_EQ(h.FormattedBlockCount(), 2);

    // Styling only: the text, its selection and the field are as they were.
    EXPECT_EQ(field->Text(), "a" + kSmiley + "bc\rdef");
    EXPECT_EQ(field->SelStart(), 1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(selections.count(), 0);
    EXPECT_TRUE(field->isVisible());

    h.Clear();
    EXPECT_TRUE(field->document()->firstBlock().layout()->formats().isEmpty());
    EXPECT_TRUE(field->document()->firstBlock().next().layout()->formats().isEmpty());
    EXPECT_EQ(h.FormattedBlockCount(), 0);
    EXPECT_EQ(h.ColourOf(0), -1);
    EXPECT_EQ(changes.count(), 0);

    // Blocks that go with a new text take their marks with them; the rest are cleared as ever.
    index = 0;
    h.RunSlice(index, field->TextLength(), kColours);
    QApplication::processEvents();
    ASSERT_EQ(h.FormattedBlockCount(), 2);
    field->SetText("x\ry\rz");
    EXPECT_LE(h.FormattedBlockCount(), 1);
    h.Clear();
    for (QTextBlock b = field->document()->firstBlock(); b.isValid(); b = b.next())
        EXPECT_TRUE(b.layout()->formats().isEmpty());
}

TEST(MatchHighlighter, OnlyTheBlocksOnScreenGetFormats)
{
    Field f;
    EF_Searchable *field = f.field();
    QString text;
    VectorRanges ranges;
    for (int line = 0; line < 5000; ++line) {
        ranges.spans.append({line * 5, 4}); // "w😀rd" and the line break: five characters
        text += "w" + kSmiley + "rd\r";
    }
    text.chop(1);
    field->SetText(text);
    field->Select(0, 0);
    field->verticalScrollBar()->setValue(0);
    MatchHighlighter h(field, false);
    h.SetRanges(&ranges);
    Clock::FakeClock clock;
    qint64 index = 0;
    ASSERT_TRUE(h.RunSlice(index, field->TextLength(), kColours));
    QApplication::processEvents();
    const int shown = h.FormattedBlockCount();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 100);
    EXPECT_TRUE(field->document()->lastBlock().layout()->formats().isEmpty());

    // Scrolling brings other blocks on screen, and they get their formats before they are drawn.
    field->verticalScrollBar()->setValue(field->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QList<QTextLayout::FormatRange> last = field->document()->lastBlock().layout()->formats();
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last.at(0).format.foreground().color(), 4999 % 2 == 0 ? kFirst : kSecond);
    EXPECT_LT(h.FormattedBlockCount(), 200);
}

TEST(MatchHighlighter, ABlockTooLongToFormatIsDrawnByTheHighlighterAlsoWithoutColours)
{
    // Qt works out the whole of a block for every paint of it: a line of megabytes takes tens
    // of milliseconds. A short block is left to Qt.
    struct Case {
        int words;
        bool drawnByHighlighter;
    };
    for (const Case c : {Case{12000, true}, Case{20, false}}) {
        SCOPED_TRACE(c.words);
        EditorWindow<CountingField> w;
        QString line;
        for (int i = 0; i < c.words; ++i)
            line += QStringLiteral("w%1 ").arg(i % 10);
        line += kSmiley;
        MatchHighlighter h(w.editor, false);
        w.editor->SetText(line);
        QApplication::processEvents();
        w.editor->ownPaints = 0;
        const QImage image = w.editor->viewport()->grab().toImage();
        EXPECT_EQ(w.editor->ownPaints == 0, c.drawnByHighlighter);
        // The text is there either way.
        const QRgb base = image.pixel(image.width() - 1, image.height() - 1);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixel(x, y) != base;
        EXPECT_GT(inked, 100);
    }
}

TEST(MatchHighlighter, SplitMarkersShowInTheDisabledColour)
{
    // The field's own text, and an owner's text it reads with the owner's line breaks (LF).
    for (const bool owned : {false, true}) {
        SCOPED_TRACE(owned ? "owner's text" : "own text");
        Field f;
        EF_Searchable *field = f.field();
        // A marker with its line break, one covered by a match, and one on the last line (no break).
        const QString marker = "<<Pattwick_Split>>";
        const QString lineBreak = owned ? "\n" : "\r";
        const QString text = kSmiley + marker + lineBreak + marker + lineBreak + "b" + marker;
        if (owned) {
            field->SetOwnerText(text);
            field->AppendOwnerText(text.size());
        } else {
            field->SetText(text);
        }
        VectorRanges ranges;
        const qint64 second = 1 + marker.size() + 1;
        ranges.spans = {{second, marker.size() + 1}};
        MatchHighlighter h(field, false);
        h.SetRanges(&ranges);
        h.SetMarkersShown(true);
        Clock::FakeClock clock;
        qint64 index = 0;
        h.RunSlice(index, field->TextLength(), kColours);
        const QColor disabled = field->palette().color(QPalette::Disabled, QPalette::Text);
        const QList<MatchHighlighter::Run> runs = h.RunsIn(0, field->TextLength());
        ASSERT_EQ(runs.size(), 3);
        EXPECT_EQ(runs.at(0), (MatchHighlighter::Run{1, marker.size() + 1, disabled, false}));
        // The covered marker: its own colour first, the match's over it.
        EXPECT_EQ(runs.at(1), (MatchHighlighter::Run{second, marker.size() + 1, disabled, false}));
        EXPECT_EQ(runs.at(2), (MatchHighlighter::Run{second, marker.size() + 1, kFirst, true}));
        // A stretch that ends inside a marker sees it; one that ends before it does not.
        EXPECT_EQ(h.RunsIn(0, 3).size(), 1);
        EXPECT_TRUE(h.RunsIn(0, 1).isEmpty());

        // A break that is not a carriage return (the replaced text's lone LF) makes no marker.
        h.SetBreakIsCarriageReturn([&](qint64 p) { return p != marker.size() + 1; });
        EXPECT_EQ(h.RunsIn(0, field->TextLength()).size(), 2);

        h.Clear();
        EXPECT_FALSE(h.MarkersShown());
        EXPECT_TRUE(h.RunsIn(0, field->TextLength()).isEmpty());
    }
}
