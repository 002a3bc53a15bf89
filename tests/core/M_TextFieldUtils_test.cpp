/*
 * Checks helpers for text areas: counting and scrolling lines, copying a selection as plain text,
 * hiding a selection without focus, and measuring text. Geometry and colours are read from real
 * widgets, so those tests show a window and wait for it before they look. Expected values are
 * computed from what the area itself draws where fonts may vary, and are fixed numbers where the
 * helper uses plain arithmetic. The clipboard, the palette and the application font are shared by
 * the whole process, which is why the tests set a known content first or restore what they
 * changed.
 */
#include "core/M_TextFieldUtils.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

// The area has no parent, so the caller owns it and wraps it in a unique_ptr. Without wrapping,
// one block of text is one line, which lets the tests use block numbers as scroll positions.
QPlainTextEdit *newArea(int height, double pointSize)
{
    auto *area = new QPlainTextEdit;
    QFont font = area->font();
    font.setPointSizeF(pointSize);
    area->setFont(font);
    area->setLineWrapMode(QPlainTextEdit::NoWrap);
    area->resize(300, height);
    return area;
}

// Lines count from 0 and the last has no break after it, so the document gets exactly count
// blocks.
QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("line %1 \U0001F600").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Selects a whole line by its 0-based number: the anchor stays at the start while the position
// moves to the end. Setting the cursor can scroll the area, so callers that care about the
// position set it again.
void selectLine(QPlainTextEdit *area, int line)
{
    QTextCursor cursor(area->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    area->setTextCursor(cursor);
}

} // namespace

TEST(M_TextFieldUtils, VisibleLineCount)
{
    struct Case {
        int areaHeight;
        double areaSize;
        int height, size, expected;
    };
    // The rows follow (height - size) / (size + 4), cut to a whole number, where a size of 0 means
    // the area's own font size with its fraction dropped. With 200 and 20 that is 180 / 24 = 7.5,
    // so 7.
    const Case cases[] = {
        {200, 12, 0, 0, 11},   // (200 - 12) / 16 = 11.75
        {200, 11.5, 0, 0, 12}, // 11.5 counts as 11: 189 / 15 = 12.6
        {200, 12, -5, 0, 11},  // a height of 0 or less is the area's
        {200, 12, 100, 0, 5},  // 88 / 16
        {200, 12, 0, 20, 7},   // 180 / 24
        {10, 12, 0, 0, 0},     // -2 / 16 truncates toward zero
    };
    for (const auto &c : cases) {
        std::unique_ptr<QPlainTextEdit> area(newArea(c.areaHeight, c.areaSize));
        EXPECT_EQ(M_TextFieldUtils::VisibleLineCount(area.get(), c.height, c.size), c.expected)
            << c.areaHeight << " " << c.areaSize << " " << c.height << " " << c.size;
    }

    std::unique_ptr<QPlainTextEdit> pixelSized(new QPlainTextEdit);
    QFont font = pixelSized->font();
    // A font sized in pixels reports -1 as its point size, which leaves the formula without a
    // size.
    font.setPixelSize(14);
    pixelSized->setFont(font);
    // Caught by hand, as EXPECT_THROW would check the type but not the message. ADD_FAILURE is
    // reached only if nothing was thrown.
    try {
        M_TextFieldUtils::VisibleLineCount(pixelSized.get());
        ADD_FAILURE() << "no point size must throw";
    } catch (const RuntimeException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The font size must be set to an actual point size."));
    }
    EXPECT_EQ(M_TextFieldUtils::VisibleLineCount(pixelSized.get(), 200, 12), 11) << "a given size needs none";
}

TEST(M_TextFieldUtils, ScrollSelectionIntoViewCentresAHiddenLine)
{
    // A font sized in pixels has no point size for VisibleLineCount; the lines shown need none.
    for (const bool pixelSized : {false, true}) {
        std::unique_ptr<QPlainTextEdit> area(newArea(332, 12));
        if (pixelSized) {
            QFont font = area->font();
            font.setPixelSize(15);
            area->setFont(font);
        }
        area->setPlainText(numberedLines(200));
        area->show();
        // Until the window is exposed the layout isn't final, and the rectangles measured below
        // could be wrong.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
        // The lines wholly inside the viewport, as the area draws them.
        area->verticalScrollBar()->setValue(10);
        // Counted from the drawing, so the expectation holds for any font. cursorRect is relative
        // to the viewport: lines scrolled off above have a negative top, and a line cut off at the
        // lower edge fails the second condition.
        int shown = 0;
        for (QTextBlock b = area->document()->firstBlock(); b.isValid(); b = b.next()) {
            const QRect at = area->cursorRect(QTextCursor(b));
            shown += at.top() >= 0 && at.bottom() < area->viewport()->height();
        }
        // With four lines or more, centring moves the view further than just bringing the next
        // line into sight, so the two can be told apart.
        ASSERT_GE(shown, 4) << pixelSized;
        EXPECT_EQ(M_TextFieldUtils::ShownLineCount(area.get()), shown) << pixelSized;

        struct Case {
            int line, expectedTop;
        };
        const Case cases[] = {{10 + shown - 1, 10},
                              {10, 10},
                              {10 + shown, 10 + shown - shown / 2},
                              {9, std::max(0, 9 - shown / 2)}, // below 0 is clamped by the area
                              {150, 150 - shown / 2}};
        for (const auto &c : cases) {
            area->verticalScrollBar()->setValue(10);
            selectLine(area.get(), c.line);
            area->verticalScrollBar()->setValue(10); // setTextCursor may have scrolled on its own
            M_TextFieldUtils::ScrollSelectionIntoView(area.get());
            EXPECT_EQ(area->verticalScrollBar()->value(), c.expectedTop)
                << "line " << c.line << " " << pixelSized;
        }
    }
}

TEST(M_TextFieldUtils, LineNumbersCountWrappedLines)
{
    std::unique_ptr<QPlainTextEdit> area(newArea(300, 12));
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // 400 letters can't fit in 300 pixels, so the first block fills several lines.
    area->setPlainText(QString(400, QLatin1Char('x')) + QStringLiteral("\n\U0001F600 last"));
    area->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    const QTextBlock last = area->document()->lastBlock();
    // The last block is number 1, so a result above 1 shows that wrapped lines were counted and
    // not blocks. Numbers start at 0.
    EXPECT_GT(M_TextFieldUtils::lineNumAtCharPos(area.get(), last.position()), 1);
    EXPECT_EQ(M_TextFieldUtils::lineNumAtCharPos(area.get(), 0), 0);
}

TEST(M_TextFieldUtils, CopySelectionAsPlainText)
{
    std::unique_ptr<QPlainTextEdit> area(newArea(200, 12));
    area->setPlainText(QStringLiteral("one\u00a0\U0001F600\ntwo\nthree"));
    // A known content, so that a copy without a selection can be seen to leave the clipboard
    // alone.
    QApplication::clipboard()->setText(QStringLiteral("before"));

    M_TextFieldUtils::CopySelectionAsPlainText(area.get()); // no selection
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    QTextCursor cursor = area->textCursor();
    cursor.setPosition(0);
    // Cursor positions count UTF-16 units, as size() does: 3 + 1 + 2 + 1 + 2 = 9, with the emoji
    // taking two. The no-break space has to survive the copy; toPlainText would have made it an
    // ordinary space.
    cursor.setPosition(QStringLiteral("one\u00a0\U0001F600\ntw").size(), QTextCursor::KeepAnchor);
    area->setTextCursor(cursor);
    M_TextFieldUtils::CopySelectionAsPlainText(area.get());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one\u00a0\U0001F600\ntw"));
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasHtml());
}

TEST(M_TextFieldUtils, CopySelectionFromTheAreasOwnText)
{
    // The caller's copy of the text stands for the document where it has the document's length;
    // its breaks, whichever character, become LF. Another length reads the document.
    std::unique_ptr<QPlainTextEdit> area(newArea(200, 12));
    area->setPlainText(QStringLiteral("one\u2028\u00a0\U0001F600\ntwo\nthree"));
    // The same 17 units as the document, with CR and U+2029 in the places of its two breaks.
    // U+2028 is no break here and is copied as it is.
    const QString own = QStringLiteral("one\u2028\u00a0\U0001F600\rtwo\u2029three");
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    M_TextFieldUtils::CopySelectionAsPlainText(area.get(), own); // no selection
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));

    QTextCursor cursor = area->textCursor();
    cursor.setPosition(2);
    // Selects units 2 to 15, thirteen in all, so both ends lie inside a word and both breaks are
    // included.
    cursor.setPosition(own.size() - 2, QTextCursor::KeepAnchor);
    area->setTextCursor(cursor);
    M_TextFieldUtils::CopySelectionAsPlainText(area.get(), own);
    EXPECT_EQ(clipboard->text(), QStringLiteral("e\u2028\u00a0\U0001F600\ntwo\nthr"));
    // Ten units against 17, so the passed text is ignored and the document is read.
    M_TextFieldUtils::CopySelectionAsPlainText(area.get(), QStringLiteral("other text"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("e\u2028\u00a0\U0001F600\ntwo\nthr"));
    // Only the length is compared, not the content: 17 letters x are accepted and the 13 selected
    // ones are copied.
    M_TextFieldUtils::CopySelectionAsPlainText(area.get(), QString(own.size(), QLatin1Char('x')));
    EXPECT_EQ(clipboard->text(), QString(own.size() - 4, QLatin1Char('x')));
}

TEST(M_TextFieldUtils, ClipboardTextMakesLfOfTheDocumentsBreaksOnly)
{
    struct Case {
        QString text, expected;
    };
    // CR, LF, U+2029, U+FDD0 and U+FDD1 each become one LF. Replacing character by character keeps
    // the length, so positions stay valid, and it makes two breaks of CR LF.
    const Case cases[] = {
        {QStringLiteral("a\rb\nc\u2029d\ufdd0e\ufdd1f"), QStringLiteral("a\nb\nc\nd\ne\nf")},
        {QStringLiteral("\r\n"), QStringLiteral("\n\n")},
        // Near the break characters, not breaks: tab, vertical tab, form feed, line separator,
        // no-break space, a character outside the BMP, the last characters of the BMP.
        {QStringLiteral("\t\v\f\u2028\u00a0\U0001F600\ufdcf\ufdd2\uffff"),
         QStringLiteral("\t\v\f\u2028\u00a0\U0001F600\ufdcf\ufdd2\uffff")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(M_TextFieldUtils::ClipboardText(c.text), c.expected) << c.text.toStdString();
}

// Pixels of the area drawn in a selection colour, and in pure red.
struct Pixels {
    int highlight = 0;
    int red = 0;
};
// Draws the widget into an image and counts exact colour matches. Blended pixels at the edges of
// letters are therefore not counted. Both highlight colours are taken, because a selection may be
// drawn in the inactive one when the focus is elsewhere.
Pixels pixelsOf(QWidget *area)
{
    const QPalette palette = QApplication::palette();
    const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = palette.color(QPalette::Inactive, QPalette::Highlight);
    const QImage image = area->grab().toImage();
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            pixels.highlight += colour == active || colour == inactive;
            pixels.red += colour == QColor(Qt::red);
        }
    }
    return pixels;
}

TEST(M_TextFieldUtils, HideSelectionHidesItWhileTheAreaLacksTheFocus)
{
    // Owns the four widgets through their parent. Declared on the stack, it deletes them when the
    // test ends.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *hiding = new QPlainTextEdit(&window);
    auto *styled = new QTextEdit(&window);
    auto *showing = new QPlainTextEdit(&window);
    auto *elsewhere = new QLineEdit(&window);
    // The list type is spelled out because the pointers have different classes and the compiler
    // couldn't deduce a common one.
    for (QWidget *w : std::initializer_list<QWidget *>{hiding, styled, showing, elsewhere})
        layout->addWidget(w);
    QFont font = window.font();
    // Larger letters have more fully covered pixels, which the exact match with red depends on.
    font.setPointSize(20);
    window.setFont(font);
    hiding->setPlainText(QStringLiteral("selected \U0001F600 text"));
    showing->setPlainText(hiding->toPlainText());
    styled->setPlainText(hiding->toPlainText());
    // Gives the styled text a colour of its own, to show later that hiding the selection doesn't
    // repaint the letters.
    QTextCharFormat red;
    red.setForeground(Qt::red);
    QTextCursor all(styled->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(red);
    hiding->selectAll();
    styled->selectAll();
    showing->selectAll();
    M_TextFieldUtils::SetHideSelection(hiding, true);
    M_TextFieldUtils::SetHideSelection(styled, true);
    EXPECT_TRUE(M_TextFieldUtils::HideSelection(hiding));
    // This area is never switched, so it shows the default and proves that a highlight can be
    // found without focus.
    EXPECT_FALSE(M_TextFieldUtils::HideSelection(showing));
    window.show();
    window.activateWindow();
    // Focus is only given to widgets of the active window, so the checks below need this first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (QWidget *area : std::initializer_list<QWidget *>{hiding, styled}) {
        area->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(area->hasFocus());
        EXPECT_GT(pixelsOf(area).highlight, 0) << "shown while focused";
    }
    // Moves the focus to a widget outside the compared areas, so that none of them has it.
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(elsewhere->hasFocus());
    EXPECT_EQ(pixelsOf(hiding).highlight, 0);
    EXPECT_EQ(pixelsOf(styled).highlight, 0);
    EXPECT_GT(pixelsOf(styled).red, 0) << "the text keeps its own colour";
    EXPECT_GT(pixelsOf(showing).highlight, 0) << "Qt's default: shown without the focus";

    // A popup opened over an area (its context menu) leaves it the focus: the selection shows
    // while it is up, and hides again once the focus really leaves.
    for (QWidget *area : std::initializer_list<QWidget *>{hiding, styled}) {
        area->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(area->hasFocus());
        QMenu menu(area);
        menu.addAction(QStringLiteral("Copy"));
        // popup returns at once, unlike exec, so the area can be examined while the menu is open.
        menu.popup(area->mapToGlobal(QPoint(5, 5)));
        QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
        EXPECT_GT(pixelsOf(area).highlight, 0) << "shown under its context menu";
        menu.close();
        // The focus may move only after the menu is really gone, or the hiding would be checked
        // under an open popup.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        elsewhere->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(elsewhere->hasFocus());
        EXPECT_EQ(pixelsOf(area).highlight, 0);
    }

    // A new palette (the dialogs recolour their fields) keeps it hidden.
    hiding->setPalette(QPalette());
    // The line edit still has the focus from the last round of the loop, so the selection must
    // stay hidden.
    EXPECT_EQ(pixelsOf(hiding).highlight, 0);
    // Switched off, the selection shows again.
    M_TextFieldUtils::SetHideSelection(hiding, false);
    EXPECT_FALSE(M_TextFieldUtils::HideSelection(hiding));
    // The area hasn't regained the focus; the highlight returns through the switch alone.
    EXPECT_GT(pixelsOf(hiding).highlight, 0);
}

TEST(M_TextFieldUtils, TextWidthFollowsTextSizeAndStyle)
{
    const QString font = QApplication::font().family();
    const double plain =
        M_TextFieldUtils::TextWidth(QStringLiteral("Width \U0001F600"), font, 12, false, false);
    EXPECT_GT(plain, 0);
    EXPECT_EQ(M_TextFieldUtils::TextWidth(QString(), font, 12, false, false), 0);
    EXPECT_GT(M_TextFieldUtils::TextWidth(QStringLiteral("Width \U0001F600"), font, 24, false, false), plain);
    // Not strictly greater, since in some fonts bold letters are as wide as the plain ones.
    EXPECT_GE(M_TextFieldUtils::TextWidth(QStringLiteral("Width \U0001F600"), font, 12, true, false), plain);
    // A size of 0 means a default size, not a width of nothing.
    EXPECT_GT(M_TextFieldUtils::TextWidth(QStringLiteral("Width"), font, 0, false, false), 0);

    // "System" at its default size is the application font, not a family of that name.
    QFont big = QApplication::font();
    big.setPointSize(40);
    // The application font belongs to the whole process and has to be put back, or later tests
    // would measure at 40 points.
    const QFont saved = QApplication::font();
    QApplication::setFont(big);
    // An EXPECT and not an ASSERT: on failure the test continues and still restores the font.
    EXPECT_EQ(M_TextFieldUtils::TextWidth(QStringLiteral("Width"), QStringLiteral("System"), 0, false, false),
              M_TextFieldUtils::TextWidth(QStringLiteral("Width"), big.family(), 40, false, false));
    QApplication::setFont(saved);
}
