#include "editors/EF_OwnerTextView.h"
#include "editors/M_StatisticsLine.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "platform/PositionMap.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// A read-only view showing text its owner keeps, put in piece by piece as the sliced fill does.
struct ViewWindow : EditorWindow<EF_OwnerTextView> {
    QString owned;
    explicit ViewWindow(const QString &text, qsizetype piece = 0) : EditorWindow(true), owned(text)
    {
        editor->SetOwnerText(owned);
        if (piece <= 0)
            piece = owned.size();
        for (qsizetype at = 0; at < owned.size(); at += piece)
            editor->AppendOwnerText(std::min(piece, owned.size() - at));
        QApplication::processEvents();
    }
    // The point in the middle of character index16 (UTF-16) of the drawn text's line.
    QPoint pointAt(int line, qreal x) const
    {
        const int height = int(std::ceil(QFontMetricsF(editor->font()).height()));
        const int margin = int(editor->document()->documentMargin());
        return {int(margin + x),
                margin + (line - editor->verticalScrollBar()->value()) * height + height / 2};
    }
    qreal advance(const QString &text) const { return QFontMetricsF(editor->font()).horizontalAdvance(text); }
};

int pixelsOf(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF);
    return n;
}

TEST(EF_OwnerTextView, DrawsTheOwnersTextWithoutADocumentOrACopy)
{
    const QString text = "one\r" + kSmiley + "two\n\nthree" + QChar::ParagraphSeparator + "four";
    ViewWindow v(text, 3);
    EF_OwnerTextView *view = v.editor;
    EXPECT_TRUE(view->IsDrawing());
    EXPECT_FALSE(view->KeepsOwnText());
    EXPECT_TRUE(view->document()->isEmpty());
    EXPECT_EQ(view->TextView().data(), v.owned.constData()); // shared, not copied
    EXPECT_EQ(view->LineCount(), 5);
    EXPECT_EQ(view->TextLength(), text.size() - 1); // the smiley is one character
    EXPECT_EQ(view->Text(), "one\r" + kSmiley + "two\r\rthree\rfour");
    view->viewport()->repaint();
    EXPECT_LE(view->KeptLayoutCount(), view->LineCount());

    // A CR LF pair is drawn as one line break, as the document makes it, also when it goes in
    // in two pieces; it keeps its two positions and characters, also in a copy. Any text of the
    // field's own is not drawn.
    QString crlf = "a\r\nb";
    view->SetOwnerText(crlf);
    view->AppendOwnerText(2);
    view->AppendOwnerText(2);
    EXPECT_TRUE(view->IsDrawing());
    EXPECT_EQ(view->LineCount(), 2);
    view->Select(0, 4);
    EXPECT_TRUE(view->_EditCopy_Action());
    EXPECT_EQ(view->Text(), crlf);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), crlf);
    view->SetOwnerText(v.owned);
    view->AppendOwnerText(v.owned.size());
    EXPECT_TRUE(view->IsDrawing());
    QSignalSpy changes(view, &EF_Special_Styled::textChange);
    view->SetText("plain\rtext");
    EXPECT_FALSE(view->IsDrawing());
    EXPECT_EQ(view->Text(), "plain\rtext");
    EXPECT_EQ(view->document()->blockCount(), 2);
    view->Select(6, 2);
    EXPECT_EQ(view->textCursor().selectedText(), "te");
    QTRY_VERIFY(changes.count() >= 1);
}

TEST(EF_OwnerTextView, TheMouseSelectsByCharacter)
{
    ViewWindow v("ab" + kSmiley + "cd\rsecond line\rthird");
    EF_OwnerTextView *view = v.editor;
    QSignalSpy selChanges(view, &EF_Special_Styled::selChange);

    // A click before "c" puts the caret there: after the smiley, character 3.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, v.pointAt(0, v.advance("ab" + kSmiley) + 1));
    EXPECT_EQ(view->SelStart(), 3);
    EXPECT_EQ(view->SelLength(), 0);
    EXPECT_GE(selChanges.count(), 1);
    EXPECT_TRUE(view->HasFocus());

    // Shift+click extends to the second line; a drag selects from where it began.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      v.pointAt(1, v.advance("second") + 1));
    EXPECT_EQ(view->SelStart(), 3);
    EXPECT_EQ(view->SelText(), "cd\rsecond");
    EXPECT_EQ(view->Statistics(), M_StatisticsLine::For(v.owned, PositionMap(v.owned), 3, 9));

    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, v.pointAt(2, v.advance("th") + 1));
    QTest::mouseMove(view->viewport(), v.pointAt(0, v.advance("a") + 1));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, v.pointAt(0, v.advance("a") + 1));
    EXPECT_EQ(view->SelStart(), 1);
    EXPECT_EQ(view->SelText(), "b" + kSmiley + "cd\rsecond line\rth");

    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, v.pointAt(1, v.advance("sec")));
    EXPECT_EQ(view->SelText(), "second");
}

TEST(EF_OwnerTextView, KeysMoveAndExtendByCharacterAndLine)
{
    ViewWindow v("ab" + kSmiley + "c\rdefgh\r\rlast");
    EF_OwnerTextView *view = v.editor;
    view->Select(2, 0);
    // Down from "a|" goes to the nearer place on "defgh": before or after the "d".
    const int belowA = v.advance("a") > v.advance("d") / 2 ? 6 : 5;
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int start, length;
    };
    const Step steps[] = {
        {Qt::Key_Right, Qt::ShiftModifier, 2, 1}, // the smiley is one character
        {Qt::Key_Right, Qt::NoModifier, 3, 0},    // a selection collapses to its end
        {Qt::Key_Left, Qt::ShiftModifier, 2, 1},
        {Qt::Key_Left, Qt::NoModifier, 2, 0}, // and to its start
        {Qt::Key_Left, Qt::NoModifier, 1, 0},
        {Qt::Key_Down, Qt::NoModifier, belowA, 0}, // the same x on the next line
        {Qt::Key_Right, Qt::NoModifier, belowA + 1, 0},
        {Qt::Key_Home, Qt::NoModifier, 5, 0},
        {Qt::Key_Right, Qt::NoModifier, 6, 0},
        {Qt::Key_End, Qt::ShiftModifier, 6, 4}, // to the end of the line
        {Qt::Key_Left, Qt::NoModifier, 6, 0},
        {Qt::Key_Down, Qt::ShiftModifier, 6, 5}, // an empty line: its only place
        {Qt::Key_Up, Qt::NoModifier, 6, 0},      // back at the x it keeps
        {Qt::Key_Home, Qt::NoModifier, 5, 0},
        {Qt::Key_End, Qt::ControlModifier, 16, 0}, // the end of the text
        {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 0, 16},
        {Qt::Key_Left, Qt::ShiftModifier, 0, 16}, // nothing before the start
    };
    for (const Step &s : steps) {
        v.key(s.key, s.modifiers);
        EXPECT_EQ(view->SelStart(), s.start) << QTest::toString(s.key);
        EXPECT_EQ(view->SelLength(), s.length) << QTest::toString(s.key);
    }
    // Typing changes nothing.
    v.key(Qt::Key_X);
    EXPECT_EQ(view->Text(), "ab" + kSmiley + "c\rdefgh\r\rlast");
    EXPECT_TRUE(view->IsDrawing());
}

TEST(EF_OwnerTextView, CopySelectAllAndTheContextMenuWork)
{
    ViewWindow v("one\ntwo " + kSmiley);
    EF_OwnerTextView *view = v.editor;
    view->Select(2, 4);
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(MainMenuBar::Instance().Lookup("EditCopy")->isEnabled());
    v.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "e\ntw");

    v.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->SelStart(), 0);
    EXPECT_EQ(view->SelLength(), view->TextLength());
    EXPECT_TRUE(MenuDispatch::Dispatch("EditCopy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "one\ntwo " + kSmiley);

    // The context menu offers Select All and Find; a right click keeps the selection.
    view->Select(1, 1);
    QStringList names;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : menu->actions())
                names << a->objectName();
            menu->close();
        }
    });
    closer.start(10);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, v.pointAt(0, 2));
    if (names.isEmpty()) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, v.pointAt(0, 2),
                                view->viewport()->mapToGlobal(v.pointAt(0, 2)));
        QApplication::sendEvent(view->viewport(), &event);
    }
    closer.stop();
    EXPECT_TRUE(names.contains("EditSelectAll")) << names.join(",").toStdString();
    EXPECT_TRUE(names.contains("EditFind")) << names.join(",").toStdString();
    EXPECT_EQ(view->SelStart(), 1);
    EXPECT_EQ(view->SelLength(), 1);
}

TEST(EF_OwnerTextView, ScrollsToTheSelectionAndKeepsLayoutsOnlyForWhatIsOnScreen)
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QString("line %1 ").arg(i) + QString(i % 7, 'x') + '\r';
    ViewWindow v(text, 1 << 16);
    EF_OwnerTextView *view = v.editor;
    EXPECT_EQ(view->LineCount(), 20001);
    const int far = int(text.indexOf("line 15000 "));
    view->Select(far, 10);
    view->ScrollSelectionIntoView();
    const int top = view->verticalScrollBar()->value();
    EXPECT_LE(top, 15000);
    EXPECT_GT(top + view->verticalScrollBar()->pageStep(), 15000);
    view->viewport()->repaint();
    EXPECT_LE(view->KeptLayoutCount(), view->verticalScrollBar()->pageStep() + 2);
    // A resize or a new font keeps the place.
    v.window.resize(420, 360);
    view->setFont(QFont(view->font().family(), view->font().pointSize() + 1));
    QApplication::processEvents();
    EXPECT_EQ(view->verticalScrollBar()->value(), top);
    EXPECT_EQ(view->verticalScrollBar()->maximum(),
              view->LineCount() - view->verticalScrollBar()->pageStep());

    // A page down on the scroll bar (to the first line not wholly on screen) and the wheel scroll
    // the drawn lines.
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_NEAR(view->verticalScrollBar()->value(), top + view->verticalScrollBar()->pageStep(), 1);
    const int paged = view->verticalScrollBar()->value();
    QWheelEvent wheel(QPointF(20, 20), view->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_GT(view->verticalScrollBar()->value(), paged);

    // Ctrl+End brings the last line into view; Page Up moves the caret a page.
    v.key(Qt::Key_End, Qt::ControlModifier);
    const int page = view->verticalScrollBar()->pageStep();
    EXPECT_GE(view->LineOf(view->FirstVisiblePosition16()) + page, 20000);
    v.key(Qt::Key_PageUp);
    EXPECT_NEAR(view->LineOf(view->SelStart()), 20000 - page, 1);
    view->viewport()->repaint();
    EXPECT_LE(view->KeptLayoutCount(), view->verticalScrollBar()->pageStep() + 2);
}

// A line too long to lay out whole (1.7 MB) wraps in pieces laid out on their own: a jump far
// into it shows the place, selection and caret drawn, and only what is on screen is laid out.
TEST(EF_OwnerTextView, AJumpIntoAVeryLongLineShowsThePlace)
{
    QString text = "start ";
    while (text.size() < 1'200'000)
        text += "word " + kSmiley + " ";
    const qsizetype far = text.size();
    text += "FARMATCH ";
    while (text.size() < 1'700'000)
        text += "word " + kSmiley + " ";
    text += "end\rnext";
    ViewWindow v(text, 1 << 16);
    EF_OwnerTextView *view = v.editor;
    view->viewport()->repaint();
    EXPECT_EQ(view->LineCount(), 2);
    EXPECT_LT(view->LaidOutLength(), 100'000);
    const QColor highlight = view->palette().color(QPalette::Highlight);
    EXPECT_EQ(pixelsOf(view->viewport()->grab().toImage(), highlight), 0);

    // The far match, selected as the window selects it and scrolled to: on screen, highlighted.
    const PositionMap map(text);
    view->Select(map.ToCodePoint(int(far)), 8);
    view->ScrollSelectionIntoView();
    view->viewport()->repaint();
    const qsizetype top = view->FirstVisiblePosition16();
    EXPECT_LE(top, far);
    EXPECT_GT(top, far - 2000);
    EXPECT_GT(pixelsOf(view->viewport()->grab().toImage(), highlight), 50);
    EXPECT_LT(view->LaidOutLength(), 100'000);

    // The end of the line: Ctrl+End then Up puts the caret on its last visual line, on screen.
    v.key(Qt::Key_End, Qt::ControlModifier);
    v.key(Qt::Key_Up);
    v.key(Qt::Key_End);
    const qsizetype lineEnd = text.indexOf('\r');
    EXPECT_EQ(view->SelStart(), map.ToCodePoint(int(lineEnd)));
    EXPECT_LE(view->FirstVisiblePosition16(), lineEnd);
    EXPECT_GT(view->FirstVisiblePosition16(), lineEnd - 2000);
    // Shift+PageUp selects a page back, drawn on screen.
    v.key(Qt::Key_PageUp, Qt::ShiftModifier);
    view->viewport()->repaint();
    EXPECT_GT(view->SelLength(), 100);
    EXPECT_GT(pixelsOf(view->viewport()->grab().toImage(), highlight), 50);
    EXPECT_LT(view->LaidOutLength(), 100'000);
    // Ctrl+Home goes back to the start.
    v.key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->SelStart(), 0);
    EXPECT_EQ(view->FirstVisiblePosition16(), 0);
}

// A new font or width wraps every line anew and keeps the paragraph at the top, also from a
// visual line that the new wrap no longer has.
TEST(EF_OwnerTextView, ANewFontOrWidthKeepsThePlace)
{
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QString("paragraph %1 ").arg(i) + QString("words ").repeated(120) + '\r';
    ViewWindow v(text);
    EF_OwnerTextView *view = v.editor;
    const qsizetype far = text.indexOf("paragraph 20 ");
    // A top line inside the paragraph: paged up to it, then a line on.
    v.key(Qt::Key_End, Qt::ControlModifier);
    while (view->LineOf(view->FirstVisiblePosition16()) > 20)
        v.key(Qt::Key_PageUp);
    while (view->FirstVisiblePosition16() <= far)
        v.key(Qt::Key_Down, Qt::ControlModifier);
    const qsizetype top = view->FirstVisiblePosition16();
    EXPECT_GT(top, far);
    EXPECT_EQ(view->LineOf(top), 20);
    view->setFont(QFont(view->font().family(), 4));
    QApplication::processEvents();
    view->viewport()->repaint();
    EXPECT_EQ(view->LineOf(view->FirstVisiblePosition16()), 20);
    view->setFont(QFont(view->font().family(), 30));
    v.window.resize(600, 300);
    QApplication::processEvents();
    view->viewport()->repaint();
    EXPECT_EQ(view->LineOf(view->FirstVisiblePosition16()), 20);
    v.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view->SelStart(), view->TextLength());
}

// Selecting with the mouse sets the X11 primary selection, so a middle click elsewhere pastes it.
TEST(EF_OwnerTextView, SelectingWithTheMouseSetsThePrimarySelection)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "the platform has no primary selection (run on X11)";
    ViewWindow v("first words\r\nsecond line");
    EF_OwnerTextView *view = v.editor;
    clipboard->setText("before", QClipboard::Selection);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, v.pointAt(0, 1));
    QTest::mouseMove(view->viewport(), v.pointAt(1, v.advance("sec") + 1));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, v.pointAt(1, v.advance("sec") + 1));
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), "first words\r\nsec"); // the pair as it is
    // A double click selects a word, and that is the primary selection too.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, v.pointAt(0, v.advance("fi")));
    EXPECT_EQ(view->SelText(), "first");
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), "first");
}

TEST(EF_OwnerTextView, APlainClickLeavesThePrimarySelectionAloneWhateverItsCaretShowsAs)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "the platform has no primary selection (run on X11)";
    ViewWindow v("first words\rsecond line");
    EF_OwnerTextView *view = v.editor;
    // As the replaced text shows its caret: the one character after it, selected.
    QObject::connect(view, &EF_Special_Styled::selChange, view, [view] {
        if (view->SelLength() != 0)
            return;
        view->SetDisableSelChange(true);
        view->Select(view->SelStart(), 1);
        view->SetDisableSelChange(false);
    });
    clipboard->setText("before", QClipboard::Selection);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, v.pointAt(0, v.advance("fir") + 1));
    EXPECT_EQ(view->SelText(), "s");
    QApplication::processEvents();
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "before");
    // Keys that select set it, as the mouse does.
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), "st words");
}

TEST(EF_OwnerTextView, PaintsTheColoursItIsGivenAndTheSelection)
{
    ViewWindow v("red green\rplain");
    EF_OwnerTextView *view = v.editor;
    const QColor red(0xd0, 0x10, 0x10);
    const QColor green(0x10, 0xa0, 0x10);
    QColor second = green;
    QList<std::pair<qint64, qint64>> asked;
    view->SetColourSource([&](qint64 from, qint64 to) {
        asked.append({from, to});
        QList<EF_OwnerTextView::ColourRun> runs;
        if (from < 3)
            runs.append({0, 3, red, true});
        if (from < 9 && to > 4)
            runs.append({4, 5, second, true});
        return runs;
    });
    view->Select(14, 0);
    // The underlines are solid lines in the run's colour.
    QImage shown = view->viewport()->grab().toImage();
    EXPECT_GT(pixelsOf(shown, red), 0);
    EXPECT_GT(pixelsOf(shown, green), 0);
    EXPECT_TRUE(asked.contains(std::pair<qint64, qint64>(0, 9)));

    // New colours are drawn once told; the selection shows in the highlight colour.
    second = QColor(0x10, 0x10, 0xc0);
    view->ColoursChanged();
    view->Select(10, 5);
    shown = view->viewport()->grab().toImage();
    EXPECT_EQ(pixelsOf(shown, green), 0);
    EXPECT_GT(pixelsOf(shown, second), 0);
    EXPECT_GT(pixelsOf(shown, view->palette().color(QPalette::Highlight)), 0);
}

} // namespace
