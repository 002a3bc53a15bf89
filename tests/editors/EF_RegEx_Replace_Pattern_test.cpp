/*
 * Checks how a replacement template is coloured, at two levels. ReplacePatternPaints is tested as
 * a plain function from text to a list of coloured ranges. The field tests then type or set text
 * and read the colours back from the document's character formats as a string of letters, one per
 * character. Colouring must follow every edit shown here and leave selection, scrolling, focus and
 * undo history alone.
 */
#include "editors/EF_RegEx_Replace_Pattern.h"
#include "platform/PositionMap.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace
{

// Both are compared with a colour whose alpha bits have been masked off, so they must not carry
// alpha themselves.
constexpr QRgb R = kReplaceReferenceColor;
constexpr QRgb S = kReplaceStrayDollarColor;
const QString kEmoji = QStringLiteral("\U0001F600");

// One letter per character of the field: R a reference or escape, S a stray "$", . anything else.
QString colourCodes(const QPlainTextEdit &edit)
{
    QString codes;
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of characters sharing one format, so its letter is repeated for the
        // number of code points in it. An emoji gives one letter, not two.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QRgb rgb = fragment.charFormat().foreground().color().rgb() & 0xFFFFFF;
            const QChar code = rgb == R ? 'R' : rgb == S ? 'S' : '.';
            codes += QString(PositionMap::CodePointLength(fragment.text()), code);
        }
        // Counting the line end as a character keeps the letters in step with Text(), where a line
        // break is a single "\r".
        if (block.next().isValid())
            codes += '.'; // the line end
    }
    return codes;
}

} // namespace

// GoogleTest finds this through argument-dependent lookup, so it has to stay outside the unnamed
// namespace, beside the type it prints. The stream is switched back to decimal because the caller
// goes on using it.
void PrintTo(const ReplacePatternPaint &p, std::ostream *os)
{
    *os << "{" << p.start << ", " << p.length << ", #" << std::hex << p.color << std::dec << "}";
}

TEST(EF_RegEx_Replace_Pattern, PaintsReferencesAndEscapes)
{
    struct Case {
        QString text;
        QList<ReplacePatternPaint> expected;
    };
    // A reference takes all the digits that follow, so "$123456" is one range of 7. Escapes are
    // bounded: \x takes up to two hex digits, a numeric escape up to three digits, and \c the next
    // character whatever it is. An unknown escape such as \N colours just its backslash, but the
    // character after it is still skipped. In "$$1" the first "$" is stray and the second begins a
    // reference.
    const Case cases[] = {
        {"", {}},
        {"plain text", {}},
        {"$1", {{0, 2, R}}},
        {"$12", {{0, 3, R}}},
        {"$12a", {{0, 3, R}}},
        {"$123456", {{0, 7, R}}},
        {"$&$`$'", {{0, 2, R}, {2, 2, R}, {4, 2, R}}},
        {"$x", {{0, 1, S}}},
        {"a$", {{1, 1, S}}},
        {"$$1", {{0, 1, S}, {1, 2, R}}},
        {"\\n\\r\\t\\f", {{0, 2, R}, {2, 2, R}, {4, 2, R}, {6, 2, R}}},
        {"\\N", {{0, 1, R}}},
        {"\\N$1", {{0, 1, R}, {2, 2, R}}},
        {"\\$1", {{0, 1, R}}}, // the escaped "$" is not examined
        {"\\x41", {{0, 4, R}}},
        {"\\x4g", {{0, 3, R}}},
        {"\\x414", {{0, 4, R}}},
        {"\\xFf", {{0, 4, R}}},
        {"a\\x", {{1, 2, R}}},
        {"\\cA", {{0, 3, R}}},
        {"\\c", {{0, 2, R}}},
        {"\\123", {{0, 4, R}}},
        {"\\1234", {{0, 4, R}}},
        {"\\1a", {{0, 2, R}}},
        {"\\\\$1", {{0, 1, R}, {2, 2, R}}},
        {"\\", {{0, 1, R}}},
        // Positions count characters: a character outside the BMP is one.
        {kEmoji + "$1" + kEmoji + "\\x41", {{1, 2, R}, {4, 4, R}}},
        {"\\" + kEmoji + "$", {{0, 1, R}, {2, 1, S}}},
        {"\\c" + kEmoji + "x", {{0, 3, R}}},
        {"$\r$2", {{0, 1, S}, {2, 2, R}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplacePatternPaints(c.text), c.expected) << c.text.toStdString();
}

TEST(EF_RegEx_Replace_Pattern, ColoursTheTemplateAsItIsTyped)
{
    EF_RegEx_Replace_Pattern field;
    showFocused(field);
    field.SetText(kEmoji);
    field.SetSelStart(1);
    QTest::keyClicks(&field, "$1\\x414 $x\\N");
    // The letters below mean nothing unless the keys arrived unchanged. "\x414" shows the limit of
    // two hex digits: four letters R, then a plain "4".
    ASSERT_EQ(field.Text(), kEmoji + "$1\\x414 $x\\N");
    EXPECT_EQ(colourCodes(field), ".RRRRRR..S.R.");

    // Deleting the "1" of "$1" turns the "$" into a stray one.
    field.Select(2, 1);
    QTest::keyClick(&field, Qt::Key_Backspace);
    ASSERT_EQ(field.Text(), kEmoji + "$\\x414 $x\\N");
    EXPECT_EQ(colourCodes(field), ".SRRRR..S.R.");
}

TEST(EF_RegEx_Replace_Pattern, ColouringKeepsSelectionScrollAndFocus)
{
    EF_RegEx_Replace_Pattern field;
    // Without wrapping the long lines overflow, which gives the horizontal scroll bar a range to
    // move in.
    field.setLineWrapMode(QPlainTextEdit::NoWrap);
    showFocused(field);
    QString text;
    for (int line = 0; line < 200; ++line)
        text += kEmoji + "$" + QString::number(line) +
                " and \\t then a long tail of plain words to scroll sideways\r";
    field.SetText(text);
    // Position 1203 lies in the line numbered 19. Selecting can scroll the view, so both scroll
    // positions are set afterwards.
    field.Select(20 * 60 + 3, 25);
    field.SetScrollPosition(50);
    field.horizontalScrollBar()->setValue(40);
    const int selStart = field.SelStart(), selLength = field.SelLength();
    const int scrollY = field.ScrollPosition(), scrollX = field.ScrollPositionX();
    // At zero the comparisons below would hold even if colouring reset the view.
    ASSERT_GT(scrollY, 0);
    ASSERT_GT(scrollX, 0);
    const int undoSteps = field.UndoCount();

    field.ColorizePattern();

    EXPECT_EQ(field.SelStart(), selStart);
    EXPECT_EQ(field.SelLength(), selLength);
    EXPECT_EQ(field.ScrollPosition(), scrollY);
    EXPECT_EQ(field.ScrollPositionX(), scrollX);
    EXPECT_TRUE(field.hasFocus());
    EXPECT_TRUE(field.isVisible());
    // Shows that colouring did take place: emoji, "$0", five plain characters, "\t" as an escape,
    // then a space.
    EXPECT_TRUE(colourCodes(field).startsWith(".RR.....RR."));
    EXPECT_EQ(field.UndoCount(), undoSteps) << "colouring adds no undo step";
}

TEST(EF_RegEx_Replace_Pattern, AFieldThatHoldsNoPatternStaysPlain)
{
    EF_RegEx_Replace_Pattern field;
    showFocused(field);
    field.SetText("$1\\n" + kEmoji + "$");
    ASSERT_EQ(colourCodes(field), "RRRR.S");

    field.SetIsPattern(false);
    // The mode switch alone must remove the colours and bring them back, without a change to the
    // text.
    EXPECT_EQ(colourCodes(field), "......");
    field.SetIsPattern(true);
    EXPECT_EQ(colourCodes(field), "RRRR.S");

    // An emptied template leaves nothing coloured behind for the next text.
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    ASSERT_TRUE(field.Text().isEmpty());
    QTest::keyClicks(&field, "ab");
    EXPECT_EQ(colourCodes(field), "..");
}
