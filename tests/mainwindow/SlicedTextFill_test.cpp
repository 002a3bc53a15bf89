#include "editors/EF_OwnerTextView.h"
#include "editors/EF_Searchable.h"
#include "editors/LongLines.h"
#include "mainwindow/SlicedTextFill.h"
#include "platform/Clock.h"
#include "platform/PositionMap.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// Lines of text with a character outside the BMP, ending in lineEnd; about 300K UTF-16 units,
// several pieces of the fill.
QString longText(const QString &lineEnd)
{
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("line ") + QString::number(i) + QLatin1Char(' ') + kSmiley + lineEnd;
    return text;
}

QString withCrBreaks(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\r"))
        .replace(QLatin1Char('\n'), QLatin1Char('\r'));
}

} // namespace

TEST(SlicedTextFill, FillsInSlicesReadingTheTextFromItsOwner)
{
    // LF line ends: the field reads the text from the fill. CR LF pairs: the document makes one
    // break of each, so the text goes in as text of the field's own.
    for (const QString &lineEnd : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR LF");
        EditorWindow<EF_Searchable> w(true);
        w.editor->SetText(QStringLiteral("old"));
        w.editor->Select(1, 1);
        SlicedTextFill fill(w.editor);
        QSignalSpy finished(&fill, &SlicedTextFill::Finished);
        QSignalSpy changes(w.editor, &EF_Special_Styled::textChange);
        const QString text = longText(lineEnd);
        {
            Clock::AdvancingClock clock(1e6 / 60); // a tick a reading: a piece or two a slice
            fill.Start(text);
            EXPECT_TRUE(fill.IsFilling());
            EXPECT_LT(w.editor->TextLength(), PositionMap::CodePointLength(text));
            QTRY_VERIFY(!fill.IsFilling());
        }
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(w.editor->Text(), withCrBreaks(text));
        EXPECT_EQ(w.editor->KeepsOwnText(), lineEnd != "\n");
        EXPECT_EQ(changes.count(), 1); // the emptying; the pieces raise none
        EXPECT_EQ(w.editor->SelStart(), 0);
    }
}

TEST(SlicedTextFill, AChangeOfTheFieldMidwayLetsTheRestGoInAsText)
{
    EditorWindow<EF_Searchable> w;
    SlicedTextFill fill(w.editor);
    const QString text = longText(QStringLiteral("\n"));
    Clock::AdvancingClock clock(1e6 / 60);
    fill.Start(text);
    ASSERT_TRUE(fill.IsFilling());
    EXPECT_FALSE(w.editor->KeepsOwnText());
    const int in = w.editor->TextLength();
    w.editor->Select(0, 0);
    w.editor->SetSelText(QStringLiteral("X"));
    EXPECT_TRUE(w.editor->KeepsOwnText());
    QTRY_VERIFY(!fill.IsFilling());
    EXPECT_GT(in, 0);
    EXPECT_EQ(w.editor->Text(), "X" + withCrBreaks(text));
}

TEST(SlicedTextFill, ASliceEndsOnceItsTwentyMillisecondsAreUp)
{
    EditorWindow<EF_Searchable> w;
    SlicedTextFill fill(w.editor);
    const QString text = longText(QStringLiteral("\n")).repeated(4); // eight pieces
    // Ten milliseconds a reading of the clock: two 64K pieces a slice, so the pass a slice runs
    // in keeps room for the window's other work.
    Clock::AdvancingClock clock(10000);
    QList<qsizetype> lengths;
    QObject::connect(fill.Timer(), &QTimer::timeout, &fill, [&] { lengths << w.editor->TextView().size(); });
    fill.Start(text);
    lengths << w.editor->TextView().size();
    QTRY_VERIFY(!fill.IsFilling());
    ASSERT_GE(lengths.size(), 3);
    for (qsizetype i = 1; i < lengths.size(); ++i)
        EXPECT_LE(lengths.at(i) - lengths.at(i - 1), 2 * 65536) << "slice " << i;
    EXPECT_EQ(w.editor->TextView().size(), text.size());
}

// The end of a fill, where the owner works on the whole text, does not add to the pass of a slice
// that took its time: it comes in a pass of its own. A short text is in, and finished, at once.
TEST(SlicedTextFill, TheEndComesInAPassOfItsOwnAfterALongSlice)
{
    EditorWindow<EF_Searchable> w;
    SlicedTextFill fill(w.editor);
    const QString text = longText(QStringLiteral("\n"));
    Clock::AdvancingClock clock(30000); // one piece a slice
    QList<qsizetype> lengths;
    QObject::connect(fill.Timer(), &QTimer::timeout, &fill, [&] { lengths << w.editor->TextView().size(); });
    qsizetype inBeforeTheEnd = -1;
    QObject::connect(&fill, &SlicedTextFill::Finished, &fill,
                     [&] { inBeforeTheEnd = lengths.isEmpty() ? 0 : lengths.back(); });
    fill.Start(text);
    QTRY_VERIFY(!fill.IsFilling());
    EXPECT_EQ(inBeforeTheEnd, text.size());
    EXPECT_EQ(w.editor->TextView().size(), text.size());
    QSignalSpy finished(&fill, &SlicedTextFill::Finished);
    fill.Start(QStringLiteral("short"));
    EXPECT_FALSE(fill.IsFilling());
    EXPECT_EQ(finished.count(), 1);
}

TEST(SlicedTextFill, ALongLineGoesInWholeInOnePiece)
{
    // Short lines, a line of 70K (with a CR LF pair after it), short lines again: no slice ends
    // inside the long line, whose block Qt would lay out again, whole, for every piece.
    QString shortLines = longText(QStringLiteral("\n"));
    shortLines.truncate(shortLines.lastIndexOf(QLatin1Char('\n'), 50000) + 1);
    const QString line = QStringLiteral("word ").repeated(14000) + kSmiley;
    for (const QString &text : {shortLines + line + "\r\n" + shortLines, line + "\n" + shortLines, line}) {
        SCOPED_TRACE(text.size());
        EditorWindow<EF_Searchable> w;
        SlicedTextFill fill(w.editor);
        const qsizetype lineStart = text.indexOf(line);
        Clock::AdvancingClock clock(30000); // one piece a slice
        QList<qsizetype> lengths;
        QObject::connect(fill.Timer(), &QTimer::timeout, &fill,
                         [&] { lengths << w.editor->TextView().size(); });
        fill.Start(text);
        lengths << w.editor->TextView().size();
        QTRY_VERIFY(!fill.IsFilling());
        for (const qsizetype length : lengths)
            EXPECT_TRUE(length <= lineStart || length > lineStart + line.size() || length == text.size())
                << length;
        EXPECT_EQ(w.editor->Text(), withCrBreaks(text));
        EXPECT_EQ(w.editor->SelStart(), 0);
        // The long line is laid out without shaping where its script needs none; the short lines
        // keep the plain look.
        const QTextBlock longBlock = w.editor->document()->findBlock(int(lineStart));
        EXPECT_EQ(longBlock.text(), line);
        for (QTextBlock block = w.editor->document()->begin(); block.isValid(); block = block.next()) {
            const bool isLong = block == longBlock;
            int wrong = 0;
            for (const QTextLayout::FormatRange &range : block.textFormats())
                wrong += bool(range.format.fontStyleStrategy() & QFont::PreferNoShaping) != isLong;
            ASSERT_EQ(wrong, 0) << block.blockNumber();
        }
        EXPECT_EQ(w.editor->TextLength(),
                  PositionMap::CodePointLength(text) - (text.contains(QLatin1String("\r\n")) ? 1 : 0));
    }
}

// Into a field that lays out its long lines itself (the source field), a long line goes in by
// pieces, as other text does: Qt never lays it out, so a piece costs what it adds. The whole line
// keeps one format, decided from all of it (the mark near its end makes it shaped).
TEST(SlicedTextFill, ALineTheFieldLaysOutItselfGoesInByPieces)
{
    const QString shortLines = QStringLiteral("short\nlines\n");
    const QString line = QStringLiteral("0123456789abcdef").repeated(20000) + QStringLiteral("e\u0301");
    // Given whole, and spliced (a paste's text, written only as the fill reads it).
    for (const QString &text : {shortLines + line + "\r\n" + shortLines, line})
        for (const bool spliced : {false, true}) {
            SCOPED_TRACE(testing::Message() << text.size() << (spliced ? " spliced" : ""));
            EditorWindow<EF_OwnerTextView> w;
            w.editor->SetLaysOutLinesLongerThan(LongLines::kViewLaidOutWhole);
            SlicedTextFill fill(w.editor);
            const qsizetype lineStart = text.indexOf(line);
            Clock::AdvancingClock clock(30000); // one piece a slice
            QList<qsizetype> lengths;
            // Its first piece takes it past the field's limit: Qt lays out none of it, not even that.
            int laidOut = 0;
            const auto note = [&] {
                lengths << w.editor->TextView().size();
                const QTextBlock block = w.editor->document()->findBlock(int(lineStart));
                laidOut += block.position() == lineStart && block.layout()->lineCount() > 0;
            };
            QObject::connect(fill.Timer(), &QTimer::timeout, &fill, note);
            if (spliced)
                fill.Start(SplicedText(text.left(3) + "selected" + text.right(2), 3, 11,
                                       text.mid(3, text.size() - 5)));
            else
                fill.Start(text);
            note();
            QTRY_VERIFY(!fill.IsFilling());
            const auto insideTheLine = std::count_if(lengths.begin(), lengths.end(), [&](qsizetype length) {
                return length > lineStart && length < lineStart + line.size();
            });
            EXPECT_GE(insideTheLine, 3);
            EXPECT_EQ(laidOut, 0);
            EXPECT_EQ(w.editor->Text(), withCrBreaks(text));
            EXPECT_EQ(w.editor->SelStart(), 0);
            EXPECT_TRUE(w.editor->LaysOutOwnText());
            const QTextBlock longBlock = w.editor->document()->findBlock(int(lineStart));
            EXPECT_EQ(longBlock.text(), line);
            EXPECT_EQ(longBlock.layout()->lineCount(), 0);
            for (const QTextLayout::FormatRange &range : longBlock.textFormats())
                EXPECT_FALSE(range.format.fontStyleStrategy() & QFont::PreferNoShaping) << range.start;
        }
}
