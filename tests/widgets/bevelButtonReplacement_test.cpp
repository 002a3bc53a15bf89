/*
 * Checks a self-painted button that either acts on a click or opens a menu. The painting tests
 * grab the button into an image and read single pixels, or compare it with a second button set up
 * to look the same. The action tests send mouse and key events and count the Action and MenuAction
 * signals. A click that opens a menu returns only once the menu has closed, so a polling helper
 * must be in place beforehand to answer it.
 */
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"
#include "widgets/DarkAppearanceScope.h"
#include "widgets/bevelButtonReplacement.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

// Format_RGB32 carries no transparency, so pixels and whole images compare by colour alone.
QImage render(bevelButtonReplacement &button)
{
    return button.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor grey(int v)
{
    return QColor(v, v, v);
}

// Answers the next pop-up menu with keys once it shows; counts the menus that opened.
class MenuAnswer : public QObject
{
public:
    explicit MenuAnswer(QList<int> keys) : mKeys(std::move(keys))
    {
        // Runs from the timer while the open menu processes events, which is how the keys get in
        // during a blocked click.
        connect(&mPoll, &QTimer::timeout, this, [this] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // A menu still open at the next tick is not answered twice. mLast is a QPointer and
            // turns null when its menu is deleted, so a later menu at the same address still
            // counts as new.
            if (!menu || menu == mLast)
                return;
            mLast = menu;
            ++opened;
            // Holds the rows of the latest menu only, while opened keeps counting.
            rows.clear();
            for (QAction *action : menu->actions())
                rows << (action->isSeparator() ? QStringLiteral("-") : action->text());
            // Sent last, after the rows are read, because a key may close the menu.
            for (int key : mKeys)
                QTest::keyClick(menu, Qt::Key(key));
        });
        mPoll.start(5);
    }
    int opened = 0;
    QStringList rows;

private:
    QList<int> mKeys;
    QTimer mPoll;
    QPointer<QMenu> mLast;
};

class BevelButtonTest : public ::testing::Test
{
protected:
    BevelButtonTest()
    {
        window.resize(300, 200);
        button = new bevelButtonReplacement(&window);
        button->setGeometry(20, 30, 90, 22);
        // Lets the button take the keyboard focus, which the Space test needs.
        button->setFocusPolicy(Qt::StrongFocus);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    bevelButtonReplacement *button;
};

} // namespace

TEST_F(BevelButtonTest, LightFillIsAGreyGradientUnlessSelected)
{
    struct Case {
        bool hasBackColor;
        bool value;
        int row;
        QColor expected;
    };
    // The button is 22 high, so rows 1 and 20 lie just inside the frame and row 11 in the middle;
    // the grey rises from 233 over 240 to 245. The back colour shows only when the button is
    // selected and HasBackColor is set; selected without it, the fill is 0x8CBAFF.
    const Case cases[] = {
        {false, false, 1, grey(233)},
        {false, false, 11, grey(240)},
        {false, false, 20, grey(245)},
        {true, false, 11, grey(240)}, // the back colour does not show in the light look
        {false, true, 11, QColor(0x8CBAFF)},
        {true, true, 11, QColor(255, 0, 0)},
    };
    button->SetBackColor(QColor(255, 0, 0));
    for (const auto &c : cases) {
        button->SetHasBackColor(c.hasBackColor);
        button->SetValue(c.value);
        EXPECT_EQ(render(*button).pixelColor(45, c.row), c.expected)
            << "row " << c.row << " value " << c.value;
    }
}

TEST_F(BevelButtonTest, DarkFillIsPlain)
{
    DarkAppearanceScope dark;
    struct Case {
        bool hasBackColor;
        bool value;
        bool held;
        QColor expected;
    };
    // In the dark look a back colour shows without selection and also wins over the held state.
    // Without one, holding the button turns the fill black.
    const Case cases[] = {
        {false, false, false, QColor(0xFFFEFE)}, {false, true, false, QColor(0x8CBAFF)},
        {true, false, false, QColor(0, 128, 0)}, {false, false, true, QColor(0, 0, 0)},
        {true, false, true, QColor(0, 128, 0)},
    };
    button->SetBackColor(QColor(0, 128, 0));
    for (const auto &c : cases) {
        button->SetHasBackColor(c.hasBackColor);
        button->SetValue(c.value);
        if (c.held)
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(render(*button).pixelColor(45, 11), c.expected) << c.hasBackColor << c.value << c.held;
        // Ends the press, so the next case starts with the button up.
        if (c.held)
            QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    }
}

TEST_F(BevelButtonTest, MenuTrianglesAndFrames)
{
    const QColor frame = button->palette().color(QPalette::Dark);
    button->resize(70, 20);
    button->SetHasMenu(1);
    QImage image = render(*button);
    // The triangle covers (60, 13); the two points after it lie below it and to its left, which
    // bounds its size and place.
    EXPECT_EQ(image.pixelColor(60, 13), Qt::black);
    EXPECT_NE(image.pixelColor(60, 17), Qt::black);
    EXPECT_NE(image.pixelColor(55, 13), Qt::black);
    EXPECT_EQ(image.pixelColor(0, 10).rgb(), frame.rgb());

    button->resize(16, 16);
    button->SetHasMenu(2);
    image = render(*button);
    // Kind 2 draws its triangle elsewhere: on a 16 by 16 button it covers column 7 of row 8 but
    // not column 4.
    EXPECT_EQ(image.pixelColor(7, 8), Qt::black);
    EXPECT_NE(image.pixelColor(4, 8), Qt::black);

    // Bevel 7: no triangle, no caption; bevel 8: no frame.
    button->resize(70, 20);
    button->SetHasMenu(1);
    button->SetBevel(7);
    button->SetCaption("Hidden");
    image = render(*button);
    EXPECT_NE(image.pixelColor(60, 13), Qt::black);
    button->SetBevel(8);
    button->SetHasMenu(0);
    button->SetCaption("");
    // Without a frame the edge pixel has the same colour as the fill further along its row.
    EXPECT_EQ(render(*button).pixelColor(0, 10), render(*button).pixelColor(30, 10));
}

TEST(bevelButtonReplacementCaption, FitsByCuttingTheMiddle)
{
    // Ten pixels per character, counted in code points.
    auto width = [](const QString &text) { return 10.0 * text.toUcs4().size(); };
    struct Case {
        QString caption;
        double width;
        QString expected;
    };
    // Seven letters need 70. At 64 the result is six characters, 60 wide. At 54 both B and E go,
    // one on each side of the ellipsis, which leaves 40 although five characters would fit. At 3
    // the ellipsis stays even though it is too wide, while an empty caption stays empty. Each
    // emoji takes two QChars, so a cut between them would break the character.
    const Case cases[] = {
        {"ABCDEFG", 74, "ABCDEFG"},
        {"ABCDEFG", 64, u"AB\u2026EFG"_qs},
        {"ABCDEFG", 54, u"A\u2026FG"_qs},
        {"ABCDEFG", 3, u"\u2026"_qs}, // nothing left to cut
        {"", 3, ""},
        {u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"_qs, 64,
         u"\U0001F600\U0001F600\u2026\U0001F600\U0001F600\U0001F600"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bevelButtonReplacement::FitCaption(c.caption, c.width, width), c.expected) << c.width;
}

TEST_F(BevelButtonTest, ANarrowMomentKeepsTheWholeCaption)
{
    button->SetCaption(u"Replace all \U0001F600"_qs);
    button->resize(30, 22);
    // Painting at this width has to shorten the drawn text, and the stored caption must not change
    // with it.
    render(*button);
    EXPECT_EQ(button->Caption(), u"Replace all \U0001F600"_qs);

    button->resize(200, 22);
    bevelButtonReplacement fresh(&window);
    fresh.setGeometry(0, 100, 200, 22);
    fresh.SetCaption(button->Caption());
    // The button that was once narrow must draw exactly like one that never was.
    EXPECT_EQ(render(*button), render(fresh));
}

TEST_F(BevelButtonTest, ANarrowButtonDrawsTheFittedCaption)
{
    const QString caption = u"Replace all \U0001F600"_qs;
    const QFontMetricsF metrics(QApplication::font());
    // Measured with the application font and the full button width of 50, so the images match only
    // if the button fits its caption by the same measures.
    const QString fitted = bevelButtonReplacement::FitCaption(
        caption, 50, [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
    // Makes sure that 50 really is too narrow for this font; otherwise the comparison below would
    // show nothing about shortening.
    ASSERT_TRUE(fitted.contains(u'\u2026')) << fitted.toStdString();

    button->resize(50, 22);
    button->SetCaption(caption);
    bevelButtonReplacement shortened(&window);
    shortened.setGeometry(0, 100, 50, 22);
    shortened.SetCaption(fitted);
    EXPECT_EQ(render(*button), render(shortened));
}

TEST_F(BevelButtonTest, CaptionAlignmentAndDelta)
{
    button->resize(120, 22);
    button->SetCaption("Wide");
    // The columns of the image that hold dark caption pixels.
    auto inkColumns = [this] {
        const QImage image = render(*button);
        QList<int> columns;
        // Leaves out the outermost pixels, so the frame does not count as caption.
        for (int x = 1; x < image.width() - 1; ++x) {
            for (int y = 1; y < image.height() - 1; ++y) {
                // The light fill is between 233 and 245, far above 128, so dark pixels come from
                // the caption. One is enough for a column.
                if (qGray(image.pixel(x, y)) < 128) {
                    columns << x;
                    break;
                }
            }
        }
        return columns;
    };
    const QList<int> left = inkColumns();
    ASSERT_FALSE(left.isEmpty());
    EXPECT_LE(left.first(), 4);

    button->SetCaptionAlign(2);
    // Alignment 2 gives the same picture as the one the button starts with, at the left.
    EXPECT_EQ(inkColumns(), left);

    button->SetCaptionDelta(-1);
    button->SetCaptionAlign(1);
    const QList<int> right = inkColumns();
    ASSERT_FALSE(right.isEmpty());
    // Aligned right with a delta of -1, the last caption column lies between 112 and 117 of the
    // 120.
    EXPECT_GE(right.last(), 120 - 8);
    EXPECT_LE(right.last(), 120 - 3);

    button->SetCaptionAlign(4);
    button->SetCaptionDelta(0);
    const QList<int> centred = inkColumns();
    // A positive delta moves the centred caption right by that many pixels, so 7 is added to each
    // column.
    button->SetCaptionDelta(7);
    QList<int> shifted;
    for (int x : centred)
        shifted << x + 7;
    EXPECT_EQ(inkColumns(), shifted);
    // The middle of the caption lies within 3 pixels of 60, half the width.
    EXPECT_NEAR((centred.first() + centred.last()) / 2.0, 60, 3);
}

TEST_F(BevelButtonTest, PushButtonActions)
{
    QSignalSpy actions(button, &bevelButtonReplacement::Action);
    // Only kinds 1 and 2 open menus in these tests; 0, 3 and -1 all act as a plain push button.
    for (int kind : {0, 3, -1}) {
        actions.clear();
        button->SetHasMenu(kind);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        // Released outside the button still acts.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(button->mMouseIsDown);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(500, 500));
        EXPECT_FALSE(button->mMouseIsDown);
        // One action from the click and one from the press released outside.
        EXPECT_EQ(actions.count(), 2) << kind;
    }
    // Clicking does not toggle the value; only SetValue has changed it in these tests.
    EXPECT_FALSE(button->Value());

    actions.clear();
    // A handler that returns true takes the press, so the release emits no Action.
    button->MouseDownHandler = [](int, int) { return true; };
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button->mMouseIsDown); // still drawn pressed
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(actions.count(), 0);
}

TEST_F(BevelButtonTest, SpaceActsUnlessTheKeyHandlerTakesIt)
{
    QSignalSpy actions(button, &bevelButtonReplacement::Action);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(actions.count(), 1);
    // Keys other than Space do not act.
    QTest::keyClick(button, Qt::Key_A);
    EXPECT_EQ(actions.count(), 1);
    QStringList keys;
    button->KeyDownHandler = [&keys](const QString &key) {
        keys << key;
        return true;
    };
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(actions.count(), 1);
    // The handler gets the key as text, so Space arrives as a single blank.
    EXPECT_EQ(keys, QStringList{" "});
}

TEST_F(BevelButtonTest, RowMenuChoiceAndLockOut)
{
    button->SetHasMenu(1);
    button->AddRow("One");
    button->AddSeparator();
    button->AddRow(u"Two \U0001F600"_qs);
    QSignalSpy chosen(button, &bevelButtonReplacement::MenuAction);
    QString chosenText;
    QObject::connect(button, &bevelButtonReplacement::MenuAction,
                     [&](QAction *a) { chosenText = a->text(); });
    {
        // Two Down keys are enough for the third row because the menu skips the separator. The
        // block ends this helper's life before the next one starts, or both would answer the same
        // menu.
        MenuAnswer answer({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(answer.opened, 1);
        EXPECT_EQ(answer.rows, QStringList({"One", "-", u"Two \U0001F600"_qs}));
    }
    EXPECT_EQ(chosenText, u"Two \U0001F600"_qs);
    // Stays true for a while after the menu has closed, and a press in that time is ignored.
    EXPECT_TRUE(button->IsMenuShowing());

    // Within 250 ms of closing, a press opens nothing.
    MenuAnswer answer({Qt::Key_Escape});
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(answer.opened, 0);
    // Waits until the lock-out has passed, so the next click opens the menu again.
    QTRY_VERIFY(!button->IsMenuShowing());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(answer.opened, 1);
    EXPECT_EQ(chosen.count(), 1); // closed without a choice
}

TEST_F(BevelButtonTest, WholeMenuOpensWhereTheKindSays)
{
    auto *box = new QWidget(&window);
    box->setGeometry(10, 10, 200, 100);
    auto *inner = new QWidget(box);
    inner->setGeometry(5, 7, 150, 60);
    auto *nested = new bevelButtonReplacement(inner);
    nested->setGeometry(3, 4, 70, 20);
    nested->SetHasMenu(1);
    // The offsets of all parents add up. Kind 1 opens at the lower left corner, (18, 41) in the
    // window, and kind 2 at the upper right one, (88, 21).
    EXPECT_EQ(nested->FigureMenuPopupLocation(), window.mapToGlobal(QPoint(10 + 5 + 3, 10 + 7 + 4 + 20)));
    nested->SetHasMenu(2);
    EXPECT_EQ(nested->FigureMenuPopupLocation(), window.mapToGlobal(QPoint(10 + 5 + 3 + 70, 10 + 7 + 4)));

    QMenu menu;
    menu.addAction("Alpha");
    nested->SetMenu(&menu);
    QSignalSpy chosen(nested, &bevelButtonReplacement::MenuAction);
    MenuAnswer answer({Qt::Key_Down, Qt::Key_Return});
    nested->show();
    QTest::mouseClick(nested, Qt::LeftButton, {}, QPoint(5, 5));
    // Fatal, because the first signal is read next.
    ASSERT_EQ(chosen.count(), 1);
    // The signal carries the action of the menu passed to SetMenu, not a copy.
    EXPECT_EQ(chosen.at(0).at(0).value<QAction *>(), menu.actions().at(0));
}

TEST_F(BevelButtonTest, MenuButtonWithoutMenuOpensNothing)
{
    QSignalSpy actions(button, &bevelButtonReplacement::Action);
    QSignalSpy chosen(button, &bevelButtonReplacement::MenuAction);
    button->SetHasMenu(2);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(button->IsMenuShowing());
    // Neither signal can be negative in number, so a sum of 0 means that both stayed silent.
    EXPECT_EQ(actions.count() + chosen.count(), 0);
}

TEST(bevelButtonReplacementRows, MixingMenuSourcesFails)
{
    bevelButtonReplacement button;
    QMenu menu;
    button.SetMenu(&menu);
    try {
        button.AddRow("x");
        // Reached only if AddRow did not throw.
        FAIL() << "no exception";
    } catch (const UnsupportedOperationException &e) {
        EXPECT_EQ(e.Message(), "You may use SetMenu or the menu functions, but not both");
    }
    EXPECT_THROW(button.RemoveRow(0), UnsupportedOperationException);
    // Taking the menu away opens the row functions again. Once rows exist, SetMenu throws even for
    // null.
    button.SetMenu(nullptr);
    button.AddRow("a");
    button.AddRow("b");
    EXPECT_THROW(button.SetMenu(nullptr), UnsupportedOperationException);
    EXPECT_THROW(button.List(-1), OutOfBoundsException);
    // Two rows have the indexes 0 and 1, so -1 and 2 are the nearest ones out of range.
    EXPECT_THROW(button.List(2), OutOfBoundsException);
    EXPECT_THROW(button.RemoveRow(2), OutOfBoundsException);
    button.RemoveRow(0);
    // The refused removal above changed nothing; taking out row 0 moves "b" up to its place.
    EXPECT_EQ(button.List(0), "b");
    // With no rows left, a whole menu may be set again.
    button.DeleteAllRows();
    button.SetMenu(&menu);
    EXPECT_EQ(button.Menu(), &menu);
}
