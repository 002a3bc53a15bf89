#include "app/M_AppState.h"
#include "chart/LB_KV_VDL.h"
#include "chart/Wnd_Character_Chart.h"
#include "chart/Wnd_Character_Chart_Labels.h"
#include "core/Pref_Pattwick.h"
#include "mainwindow/Wnd_Main.h"
#include "menus/MainMenuBar.h"
#include "platform/MenuDispatch.h"
#include "platform/WindowRegistry.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "widgets/DarkAppearanceScope.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace
{

// The offscreen platform with a 1920 x 1080 screen (its own is 800 x 600, too small to place the
// chart beside a document window), set up before the application starts.
const bool kScreensConfigured = [] {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({"screens": [
        {"name": "main", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
    return true;
}();

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

class ChartTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        MainMenuBar::Instance();
        sPrefs = new Pref_Pattwick;
        Pref_Pattwick::SetCurrent(sPrefs);
        MenuDispatch::SetAppLevel(qApp);
    }
    static void TearDownTestSuite()
    {
        M_AppState::ResetForTests();
        delete sPrefs;
    }

    ChartTest()
    {
        Wnd_Character_Chart::gCharacterChartShowing = false;
        Wnd_Character_Chart::gCharacterChartBounds.reset();
        Wnd_Character_Chart::SetBeeper([this] { ++beeps; });
    }
    ~ChartTest() override
    {
        if (Wnd_Character_Chart *chart = Wnd_Character_Chart::Existing())
            chart->close();
        for (const QPointer<Wnd_Main> &w : std::as_const(documents)) {
            if (w) {
                w->SetIsDirty(false);
                w->close();
            }
        }
        QApplication::processEvents();
        Wnd_Character_Chart::SetBeeper({});
    }

    Wnd_Main *document(const QRect &frame)
    {
        auto *w = new Wnd_Main;
        documents << w;
        w->setGeometry(frame);
        w->show();
        WindowRegistry::BringToFront(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // The chart, shown and active.
    Wnd_Character_Chart *chart()
    {
        Wnd_Character_Chart *c = Wnd_Character_Chart::Instance();
        WindowRegistry::BringToFront(c);
        EXPECT_TRUE(QTest::qWaitForWindowActive(c));
        return c;
    }

    static void focus(QWidget *control)
    {
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
    }

    static QStringList rowTexts(LB_KV_VDL *list, qint64 row)
    {
        QStringList texts;
        for (int column = 0; column < 4; ++column)
            texts << list->Cell(row, column);
        return texts;
    }

    static QStringList fieldTexts(Wnd_Character_Chart *c)
    {
        return {c->fldFindDecimal->text(), c->fldFindHex->text(), c->fldFindOctal->text()};
    }

    // Pixels of the list drawn in pure red.
    static int redPixels(QWidget *list)
    {
        const QImage image = list->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == QColor(255, 0, 0);
        return count;
    }

    static Pref_Pattwick *sPrefs;
    QList<QPointer<Wnd_Main>> documents;
    int beeps = 0;
};

Pref_Pattwick *ChartTest::sPrefs = nullptr;

} // namespace

TEST_F(ChartTest, TheWindowAsBuilt)
{
    ASSERT_TRUE(kScreensConfigured);
    Wnd_Character_Chart *c = chart();
    EXPECT_EQ(Wnd_Character_Chart::Instance(), c); // one chart while it is open
    EXPECT_EQ(Wnd_Character_Chart::Existing(), c);
    EXPECT_TRUE(Wnd_Character_Chart::Showing());
    EXPECT_EQ(c->windowTitle(), "Character Chart");
    EXPECT_EQ(c->size(), QSize(353, 378));
    EXPECT_EQ(c->minimumSize(), QSize(353, 200));
    EXPECT_EQ(c->maximumSize(), QSize(353, 32000));
    EXPECT_TRUE(c->windowFlags() & Qt::Tool);
    EXPECT_TRUE(c->acceptDrops());

    struct Control {
        QWidget *widget;
        const char *name;
        QRect frame;
    };
    const Control controls[] = {
        {c->lbChart, "lbChart", {0, 48, 337, 310}},
        {c->sbChart, "sbChart", {337, 48, 16, 310}},
        {c->fldFindDecimal, "fldFindDecimal", {91, 18, 80, 22}},
        {c->fldFindHex, "fldFindHex", {174, 18, 80, 22}},
        {c->fldFindOctal, "fldFindOctal", {257, 18, 80, 22}},
        {c->Label1, "Label1", {2, 19, 75, 20}},
        {c->Labels(1), "Labels", {91, 0, 80, 20}},
        {c->Labels(2), "Labels", {174, 0, 80, 20}},
        {c->Labels(0), "Labels", {257, 0, 80, 20}},
    };
    for (const Control &control : controls) {
        ASSERT_TRUE(control.widget) << control.name;
        EXPECT_EQ(control.widget->objectName(), control.name);
        EXPECT_EQ(control.widget->geometry(), control.frame) << control.name;
    }
    EXPECT_EQ(c->Label1->text(), "Show:");
    EXPECT_EQ(c->Labels(0)->text(), "Oct");
    EXPECT_EQ(c->Labels(1)->text(), "Dec");
    EXPECT_EQ(c->Labels(2)->text(), "Hex");
    EXPECT_EQ(c->Labels(3), nullptr);
    EXPECT_TRUE(c->fldFindDecimal->text().isEmpty());

    // The tab order: list, bar, decimal, hexadecimal, octal (the list's own parts in between).
    const QList<QWidget *> tabStops{c->lbChart, c->sbChart, c->fldFindDecimal, c->fldFindHex,
                                    c->fldFindOctal};
    QList<QWidget *> chain;
    for (QWidget *w = c->lbChart; chain.size() < tabStops.size(); w = w->nextInFocusChain()) {
        if (tabStops.contains(w))
            chain << w;
    }
    EXPECT_EQ(chain, tabStops);
    for (QWidget *w : tabStops)
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();

    // One data row per code point, rows of 20 pixels, 14 of them in the designed height, the bar
    // over the rest; nothing selected, row 0 on top.
    LB_KV_VDL *list = c->lbChart;
    EXPECT_EQ(list->ListCountVDL(), 1114112);
    EXPECT_EQ(list->DefaultRowHeight(), 20);
    EXPECT_EQ(list->VisibleRowCount(), 14);
    EXPECT_EQ(c->sbChart->maximum(), 1114098);
    EXPECT_EQ(c->sbChart->pageStep(), 13);
    EXPECT_EQ(c->sbChart->singleStep(), 1);
    EXPECT_TRUE(c->sbChart->isEnabled());
    EXPECT_EQ(list->ListIndexVDL(), -1);
    EXPECT_EQ(list->ScrollPosition(), 0);
    EXPECT_TRUE(list->AllowRowDragging());
    EXPECT_FALSE(list->HasVerticalScrollbar());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

TEST_F(ChartTest, RowsShowTheirCharacterAndNumbers)
{
    Wnd_Character_Chart *c = chart();
    LB_KV_VDL *list = c->lbChart;
    struct Case {
        qint64 row;
        QStringList cells;
    };
    const Case top[] = {
        {0, {"\\000", "0", "00", "0"}},
        {11, {"\\cK", "11", "0B", "13"}},
    };
    for (const Case &cs : top)
        EXPECT_EQ(rowTexts(list, cs.row), cs.cells) << cs.row;
    const Case scrolled[] = {
        {27, {"\\x1B", "27", "1B", "33"}},
        {32, {"\\x20", "32", "20", "40"}},
        {65, {"A", "65", "41", "101"}},
        {127, {QString(QChar(127)), "127", "7F", "177"}},
        {55296, {"inv", "55296", "D800", "154000"}},
        {128512, {kSmiley, "128512", "1F600", "373000"}},
        {1114111, {QString::fromUcs4(U"\U0010FFFF"), "1114111", "10FFFF", "4177777"}},
    };
    for (const Case &cs : scrolled) {
        list->SetScrollPositionDataRow(cs.row);
        EXPECT_EQ(rowTexts(list, cs.row), cs.cells) << cs.row;
    }

    // The text of a row without a character is drawn in red, in every column; the others keep
    // the list's colour.
    QImage image(40, 20, QImage::Format_ARGB32);
    list->SetScrollPositionDataRow(55290);
    for (const qint64 row : {55296LL, 65LL}) {
        if (row == 65)
            list->SetScrollPositionDataRow(60);
        for (int column = 0; column < 4; ++column) {
            QPainter g(&image);
            g.setPen(Qt::black);
            EXPECT_FALSE(list->CellTextPaint(g, image.size(), row, column, 0, 15));
            EXPECT_EQ(g.pen().color(), row == 65 ? QColor(Qt::black) : QColor(255, 0, 0))
                << row << " " << column;
        }
    }
    EXPECT_EQ(redPixels(list), 0);
    list->SetScrollPositionDataRow(55290);
    EXPECT_GT(redPixels(list), 0);

    // A heading click sorts nothing and marks no column.
    list->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(list->HeadingIndex(), -1);
    EXPECT_EQ(list->VirtualRowToDataRow(100), 100);
}

TEST_F(ChartTest, TypedNumbersJump)
{
    Wnd_Character_Chart *c = chart();
    LB_KV_VDL *list = c->lbChart;

    // "41" in hex: row 65, and the other two fields follow while hex keeps what was typed.
    focus(c->fldFindHex);
    QTest::keyClicks(c->fldFindHex, "41");
    EXPECT_EQ(list->ListIndexVDL(), 65);
    EXPECT_EQ(fieldTexts(c), QStringList({"65", "41", "101"}));
    // Shown already: selected without scrolling (pasted, so there is no jump to "4" first).
    const qint64 top = list->ScrollPosition();
    QApplication::clipboard()->setText("42");
    QTest::keyClick(c->fldFindHex, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(c->fldFindHex, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(list->ListIndexVDL(), 66);
    EXPECT_EQ(list->ScrollPosition(), top);

    // Leading zeros stay as typed; the octal field jumps as well.
    c->fldFindHex->clear();
    QTest::keyClicks(c->fldFindHex, "0041");
    EXPECT_EQ(fieldTexts(c), QStringList({"65", "0041", "101"}));
    focus(c->fldFindOctal);
    QTest::keyClicks(c->fldFindOctal, "373000");
    EXPECT_EQ(list->ListIndexVDL(), 128512);
    EXPECT_EQ(fieldTexts(c), QStringList({"128512", "1F600", "373000"}));

    // From the top, a jump to 1000 shows 999 first and 1000 selected below it.
    list->SetScrollPosition(0);
    focus(c->fldFindDecimal);
    QTest::keyClicks(c->fldFindDecimal, "1000");
    EXPECT_EQ(list->ScrollPosition(), 999);
    EXPECT_EQ(list->ListIndexVDL(), 1000);
    EXPECT_EQ(list->DataRowToVisibleRow(1000), 1);
    EXPECT_EQ(c->sbChart->value(), 999);

    // "10FFFF" shows the last page, the last code point selected as its last row.
    focus(c->fldFindHex);
    QTest::keyClicks(c->fldFindHex, "10FFFF");
    EXPECT_EQ(list->ListIndexVDL(), 1114111);
    EXPECT_EQ(list->ScrollPosition(), 1114112 - list->VisibleRowCount());
    EXPECT_EQ(list->DataRowToVisibleRow(1114111), list->VisibleRowCount() - 1);

    // Emptying a field changes nothing.
    QTest::keyClick(c->fldFindHex, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(c->fldFindHex, Qt::Key_Backspace);
    EXPECT_TRUE(c->fldFindHex->text().isEmpty());
    EXPECT_EQ(list->ListIndexVDL(), 1114111);

    // A text written while another control has the focus makes no jump.
    focus(list);
    c->fldFindDecimal->setText("300");
    EXPECT_EQ(list->ListIndexVDL(), 1114111);
}

TEST_F(ChartTest, JumpsBeyondTheLastCodePointLeaveNothingBehind)
{
    Wnd_Character_Chart *c = chart();
    LB_KV_VDL *list = c->lbChart;
    struct Case {
        QLineEdit *field;
        QString typed;
        QStringList fieldsAfter;
    };
    const Case cases[] = {
        {c->fldFindDecimal, "1114112", {"1114112", "1B333", "331463"}},
        {c->fldFindHex, "110000", {"69632", "110000", "210000"}},
        // Beyond 64 bits: the last jump that selected a row was to FFFFF.
        {c->fldFindHex, "FFFFFFFFFFFFFFFFFFFFFF", {"1048575", "FFFFFFFFFFFFFFFFFFFFFF", "3777777"}},
    };
    for (const Case &cs : cases) {
        c->fldFindDecimal->clear();
        c->fldFindHex->clear();
        c->fldFindOctal->clear();
        focus(cs.field);
        QTest::keyClicks(cs.field, cs.typed);
        EXPECT_EQ(list->ListIndexVDL(), -1) << cs.typed.toStdString();
        EXPECT_EQ(list->SelCountVDL(), 0) << cs.typed.toStdString();
        EXPECT_EQ(list->ScrollPosition(), 0) << cs.typed.toStdString();
        // The jump before the last key stays in the other fields.
        EXPECT_EQ(fieldTexts(c), cs.fieldsAfter) << cs.typed.toStdString();
        // No anchor beyond the data is left in the list.
        EXPECT_EQ(list->Core().SelectionAnchorDataRow(), -1) << cs.typed.toStdString();
    }

    // The list goes on working: a jump back, then the arrow keys move from there.
    focus(c->fldFindHex);
    c->fldFindHex->selectAll();
    QTest::keyClicks(c->fldFindHex, "1F600");
    EXPECT_EQ(list->ListIndexVDL(), 128512);
    focus(list);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->ListIndexVDL(), 128513);
}

TEST_F(ChartTest, KeysInTheFieldsAndTheList)
{
    Wnd_Character_Chart *c = chart();
    LB_KV_VDL *list = c->lbChart;

    // Hex: digits in upper case, other printable keys beep and change nothing.
    focus(c->fldFindHex);
    QTest::keyClicks(c->fldFindHex, "1f");
    EXPECT_EQ(c->fldFindHex->text(), "1F");
    EXPECT_EQ(beeps, 0);
    for (const char *key : {"g", " ", "."}) {
        QTest::keyClicks(c->fldFindHex, key);
        EXPECT_EQ(c->fldFindHex->text(), "1F") << key;
    }
    typeText(c->fldFindHex, kSmiley);
    EXPECT_EQ(c->fldFindHex->text(), "1F");
    EXPECT_EQ(beeps, 4);
    EXPECT_EQ(list->ListIndexVDL(), 0x1F);

    // Backspace, Tab, Escape and the arrow keys reach the field.
    QTest::keyClick(c->fldFindHex, Qt::Key_Left);
    QTest::keyClick(c->fldFindHex, Qt::Key_Backspace);
    EXPECT_EQ(c->fldFindHex->text(), "F");
    EXPECT_EQ(list->ListIndexVDL(), 0xF);
    QTest::keyClicks(c->fldFindHex, "41");
    QTest::keyClick(c->fldFindHex, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(c->fldFindHex->selectedText(), "1");
    QTest::keyClick(c->fldFindHex, Qt::Key_Right);
    EXPECT_EQ(c->fldFindHex->text(), "41F");
    EXPECT_EQ(beeps, 4);

    // Delete, Home, End, the page keys, Return and Enter beep and change nothing, with or without
    // modifiers: Backspace is the only deleting key, the arrows the only caret keys.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> refused[] = {
        {Qt::Key_Home, Qt::NoModifier},        {Qt::Key_Delete, Qt::NoModifier},
        {Qt::Key_End, Qt::NoModifier},         {Qt::Key_PageUp, Qt::NoModifier},
        {Qt::Key_PageDown, Qt::NoModifier},    {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},   {Qt::Key_Home, Qt::ShiftModifier},
        {Qt::Key_End, Qt::ControlModifier},    {Qt::Key_Delete, Qt::ShiftModifier},
        {Qt::Key_Delete, Qt::ControlModifier},
    };
    for (const auto &[key, modifiers] : refused) {
        QTest::keyClick(c->fldFindHex, key, modifiers);
        EXPECT_EQ(c->fldFindHex->text(), "41F") << key << " " << modifiers;
        EXPECT_EQ(c->fldFindHex->cursorPosition(), 2) << key << " " << modifiers;
        EXPECT_FALSE(c->fldFindHex->hasSelectedText()) << key << " " << modifiers;
    }
    EXPECT_EQ(beeps, 4 + int(std::size(refused)));
    EXPECT_EQ(list->ListIndexVDL(), 0x41F);
    beeps = 4;
    QTest::keyClick(c->fldFindHex, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(c->fldFindHex, Qt::Key_Backspace);
    EXPECT_EQ(c->fldFindHex->text(), "");

    // The shortcuts: select all, copy, paste.
    QTest::keyClicks(c->fldFindHex, "41");
    QTest::keyClick(c->fldFindHex, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(c->fldFindHex->selectedText(), "41");
    QTest::keyClick(c->fldFindHex, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "41");
    QApplication::clipboard()->setText("1F600");
    QTest::keyClick(c->fldFindHex, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c->fldFindHex->text(), "1F600");
    EXPECT_EQ(list->ListIndexVDL(), 128512);
    EXPECT_EQ(beeps, 4);
    // A paste is held to the keys' rule, silently: anything but hexadecimal digits changes
    // nothing; lower-case digits go in upper-cased.
    QApplication::clipboard()->setText("zz9");
    QTest::keyClick(c->fldFindHex, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c->fldFindHex->text(), "1F600");
    EXPECT_EQ(c->fldFindHex->cursorPosition(), 5);
    QApplication::clipboard()->setText("1f");
    QTest::keyClick(c->fldFindHex, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(c->fldFindHex, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c->fldFindHex->text(), "1F");
    EXPECT_EQ(list->ListIndexVDL(), 0x1F);
    EXPECT_EQ(beeps, 4);

    // Octal: 0 to 7 only.
    focus(c->fldFindOctal);
    QTest::keyClicks(c->fldFindOctal, "7");
    QTest::keyClicks(c->fldFindOctal, "8");
    QTest::keyClicks(c->fldFindOctal, "9");
    EXPECT_EQ(c->fldFindOctal->text(), "7");
    EXPECT_EQ(beeps, 6);
    for (const auto &[pasted, text] : {std::pair{"89", "7"}, std::pair{"1a", "7"}, std::pair{"12", "712"}}) {
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(c->fldFindOctal, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c->fldFindOctal->text(), text) << pasted;
    }
    EXPECT_EQ(beeps, 6);

    // Decimal: digits only, seven at most; the shortcuts work there too.
    focus(c->fldFindDecimal);
    QTest::keyClicks(c->fldFindDecimal, "12a3456789");
    EXPECT_EQ(c->fldFindDecimal->text(), "1234567");
    QTest::keyClick(c->fldFindDecimal, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText("x65");
    QTest::keyClick(c->fldFindDecimal, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c->fldFindDecimal->text(), "1234567");
    QApplication::clipboard()->setText("65");
    QTest::keyClick(c->fldFindDecimal, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c->fldFindDecimal->text(), "65");
    EXPECT_EQ(list->ListIndexVDL(), 65);

    // A field that gains the focus selects its whole text, also by a click, so that the first
    // key typed replaces the number.
    focus(c->fldFindHex);
    EXPECT_EQ(c->fldFindHex->selectedText(), "41");
    focus(list);
    QTest::mouseClick(c->fldFindHex, Qt::LeftButton, Qt::NoModifier, QPoint(4, c->fldFindHex->height() / 2));
    QTRY_VERIFY(c->fldFindHex->hasFocus());
    EXPECT_EQ(c->fldFindHex->selectedText(), "41");
    QTest::keyClicks(c->fldFindHex, "5");
    EXPECT_EQ(c->fldFindHex->text(), "5");
    EXPECT_EQ(list->ListIndexVDL(), 5);
    // A click into the field that has the focus places the caret as usual.
    QTest::keyClicks(c->fldFindHex, "A");
    QTest::mouseClick(c->fldFindHex, Qt::LeftButton, Qt::NoModifier, QPoint(2, c->fldFindHex->height() / 2));
    EXPECT_EQ(c->fldFindHex->selectedText(), "");
    EXPECT_EQ(c->fldFindHex->cursorPosition(), 0);
    QTest::keyClicks(c->fldFindHex, "4");
    EXPECT_EQ(c->fldFindHex->text(), "45A");
    QTest::keyClick(c->fldFindHex, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(c->fldFindHex, "41");

    // In the list a typed character jumps to itself and the list does nothing more with it.
    focus(list);
    QTest::keyClick(list, 'A');
    EXPECT_EQ(list->ListIndexVDL(), 65);
    EXPECT_EQ(fieldTexts(c), QStringList({"65", "41", "101"}));
    typeText(list, kSmiley);
    EXPECT_EQ(list->ListIndexVDL(), 128512);
    QTest::keyClick(list, Qt::Key_PageDown);
    EXPECT_EQ(list->ListIndexVDL(), 12);
    // The arrow keys stay the list's.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->ListIndexVDL(), 13);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->ListIndexVDL(), 11);
    // Select All from the menu: every row, the fields show the first.
    ASSERT_TRUE(MenuDispatch::Dispatch("EditSelectAll"));
    EXPECT_EQ(list->SelCountVDL(), 1114112);
    EXPECT_EQ(fieldTexts(c), QStringList({"0", "00", "0"}));
}

// The click that gives a jump field the focus keeps its whole text selected, also when the
// pointer moves a little before the release and when the click activates the chart.
TEST_F(ChartTest, TheClickThatFocusesAJumpFieldKeepsItsWholeTextSelected)
{
    Wnd_Main *doc = document(QRect(100, 100, 600, 500));
    Wnd_Character_Chart *c = chart();
    QLineEdit *hex = c->fldFindHex;
    focus(hex);
    QTest::keyClicks(hex, "41");
    const int y = hex->height() / 2;
    int between = 0; // the x between the two digits
    while (between < hex->width() && hex->cursorPositionAt(QPoint(between, y)) < 1)
        ++between;
    ASSERT_EQ(hex->cursorPositionAt(QPoint(between, y)), 1);

    // A press, a move of 2 pixels with the button down, the release.
    const auto dragTo = [hex](QPoint to) {
        QMouseEvent move(QEvent::MouseMove, to, hex->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(hex, &move);
    };
    focus(c->lbChart);
    QTest::mousePress(hex, Qt::LeftButton, Qt::NoModifier, QPoint(between, y));
    QTRY_VERIFY(hex->hasFocus());
    dragTo(QPoint(between + 2, y));
    QTest::mouseRelease(hex, Qt::LeftButton, Qt::NoModifier, QPoint(between + 2, y));
    EXPECT_EQ(hex->selectedText(), "41");
    QTest::keyClicks(hex, "5");
    EXPECT_EQ(hex->text(), "5");
    EXPECT_EQ(c->lbChart->ListIndexVDL(), 5);
    // Once it has the focus, a press and a move go to the field as usual.
    hex->setText("41");
    QTest::mousePress(hex, Qt::LeftButton, Qt::NoModifier, QPoint(1, y));
    dragTo(QPoint(between, y));
    QTest::mouseRelease(hex, Qt::LeftButton, Qt::NoModifier, QPoint(between, y));
    EXPECT_NE(hex->selectedText(), "41");
    EXPECT_EQ(hex->cursorPosition(), 1);

    // The document window comes to the front, then the chart comes back to its field; first by a
    // click into the field.
    const auto comeBack = [&] {
        hex->setText("41");
        WindowRegistry::BringToFront(doc);
        ASSERT_TRUE(QTest::qWaitForWindowActive(doc));
        WindowRegistry::BringToFront(c);
        ASSERT_TRUE(QTest::qWaitForWindowActive(c));
        QTRY_VERIFY(hex->hasFocus());
    };
    comeBack();
    QTest::mouseClick(hex, Qt::LeftButton, Qt::NoModifier, QPoint(between, y));
    EXPECT_EQ(hex->selectedText(), "41");
    QTest::keyClicks(hex, "5");
    EXPECT_EQ(hex->text(), "5");
    EXPECT_EQ(c->lbChart->ListIndexVDL(), 5);

    // Brought back another way, the field keeps its caret, and a later click places it.
    comeBack();
    EXPECT_FALSE(hex->hasSelectedText());
    QTest::mouseMove(hex, QPoint(between + 1, y));
    QTest::mouseClick(hex, Qt::LeftButton, Qt::NoModifier, QPoint(between, y));
    EXPECT_FALSE(hex->hasSelectedText());
    EXPECT_EQ(hex->cursorPosition(), 1);
}

TEST_F(ChartTest, DraggingOutAndDroppingIn)
{
    Wnd_Character_Chart *c = chart();
    LB_KV_VDL *list = c->lbChart;

    // What a row carries out.
    struct Case {
        qint64 row;
        QByteArray utf8;
    };
    const Case cases[] = {
        {65, "A"},
        {128512, "\xF0\x9F\x98\x80"},
        {55296, "\xEF\xBF\xBD"},
    };
    for (const Case &cs : cases) {
        QMimeData data;
        EXPECT_TRUE(list->DragRow(data, cs.row)) << cs.row;
        EXPECT_EQ(data.data("text/plain"), cs.utf8) << cs.row;
    }

    // Drops anywhere on the chart reach the window: no control takes them itself.
    for (QWidget *w : c->findChildren<QWidget *>())
        EXPECT_FALSE(w->acceptDrops())
            << w->objectName().toStdString() << " " << w->metaObject()->className();

    // A drop jumps to the first character of the text, whatever follows.
    // What the drag's source is told, while it moves and at the drop.
    struct Answers {
        bool enter = false;
        bool move = false;
        Qt::DropAction moveAction = Qt::IgnoreAction;
        bool drop = false;
        Qt::DropAction dropAction = Qt::IgnoreAction;
    };
    auto drop = [&](QMimeData &data, Qt::DropActions actions) {
        // The proposed action is a move wherever one is offered, as a text field's drag makes it.
        const Qt::DropAction proposed = actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction;
        const QPoint at(30, 200);
        Answers answers;
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(proposed);
        QApplication::sendEvent(c, &enter);
        answers.enter = enter.isAccepted();
        QDragMoveEvent move(at + QPoint(4, 4), actions, &data, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(proposed);
        QApplication::sendEvent(c, &move);
        answers.move = move.isAccepted();
        answers.moveAction = move.dropAction();
        QDropEvent dropped(at + QPoint(4, 4), actions, &data, Qt::LeftButton, Qt::NoModifier);
        dropped.setDropAction(proposed);
        QApplication::sendEvent(c, &dropped);
        answers.drop = dropped.isAccepted();
        answers.dropAction = dropped.dropAction();
        return answers;
    };
    QMimeData smiley;
    smiley.setText(kSmiley + "x");
    const Answers copyOrMove = drop(smiley, Qt::CopyAction | Qt::MoveAction);
    EXPECT_TRUE(copyOrMove.enter);
    // Told of a copy all along, the source keeps its text.
    EXPECT_TRUE(copyOrMove.move);
    EXPECT_EQ(copyOrMove.moveAction, Qt::CopyAction);
    EXPECT_TRUE(copyOrMove.drop);
    EXPECT_EQ(copyOrMove.dropAction, Qt::CopyAction);
    EXPECT_EQ(list->ListIndexVDL(), 128512);
    EXPECT_EQ(fieldTexts(c), QStringList({"128512", "1F600", "373000"}));

    QMimeData tab;
    tab.setText("\tH");
    drop(tab, Qt::CopyAction);
    EXPECT_EQ(list->ListIndexVDL(), 9);

    // A drag that offers only a move is refused: no action would keep the source's text.
    QMimeData moveOnly;
    moveOnly.setText("H");
    const Answers onlyMove = drop(moveOnly, Qt::MoveAction);
    EXPECT_FALSE(onlyMove.enter);
    EXPECT_FALSE(onlyMove.move);
    EXPECT_FALSE(onlyMove.drop);
    EXPECT_EQ(list->ListIndexVDL(), 9);
    // A copy offered beside it is taken.
    EXPECT_TRUE(drop(moveOnly, Qt::MoveAction | Qt::CopyAction).drop);
    EXPECT_EQ(list->ListIndexVDL(), 72);

    // A text in another encoding is brought to UTF-8 first: Windows-1252 byte 80 is the euro sign.
    struct Encoded {
        const char *format;
        QByteArray bytes;
        qint64 codePoint;
    };
    const Encoded encoded[] = {
        {"text/plain;charset=windows-1252", "\x80 euro", 8364},
        {"text/plain; charset=\"UTF-16LE\"", QByteArray("\x3D\xD8\x00\xDE", 4), 128512},
        {"text/plain;charset=utf-16", QByteArray("\xFE\xFF\x00\x41", 4), 65},
        {"text/plain;charset=iso-8859-1", "\xE9", 233},
    };
    for (const Encoded &e : encoded) {
        QMimeData data;
        data.setData(QString::fromLatin1(e.format), e.bytes);
        EXPECT_TRUE(drop(data, Qt::CopyAction).drop) << e.format;
        EXPECT_EQ(list->ListIndexVDL(), e.codePoint) << e.format;
    }
    // A charset the program does not know is no text it can read.
    drop(moveOnly, Qt::CopyAction);
    QMimeData unknown;
    unknown.setData("text/plain;charset=x-unknown", "Z");
    drop(unknown, Qt::CopyAction);
    EXPECT_EQ(list->ListIndexVDL(), 72);

    // No text: nothing happens.
    drop(tab, Qt::CopyAction);
    QMimeData picture;
    picture.setImageData(QImage(4, 4, QImage::Format_RGB32));
    EXPECT_FALSE(drop(picture, Qt::CopyAction).enter);
    EXPECT_EQ(list->ListIndexVDL(), 9);
    QMimeData empty;
    empty.setText("");
    drop(empty, Qt::CopyAction);
    EXPECT_EQ(list->ListIndexVDL(), 9);

    // Files and addresses carry no text of their own, though Qt offers them as text; a drag that
    // carries both is read by its text.
    for (const QUrl &url : {QUrl::fromLocalFile("/tmp/dropped.txt"), QUrl("https://example.com/")}) {
        QMimeData urls;
        urls.setUrls({url});
        ASSERT_TRUE(urls.hasText());
        EXPECT_FALSE(drop(urls, Qt::CopyAction).enter) << url.toString().toStdString();
        EXPECT_EQ(list->ListIndexVDL(), 9) << url.toString().toStdString();
    }
    QMimeData link;
    link.setUrls({QUrl("https://example.com/")});
    link.setText("H");
    EXPECT_TRUE(drop(link, Qt::CopyAction).drop);
    EXPECT_EQ(list->ListIndexVDL(), 72);
}

TEST_F(ChartTest, PlacedBesideTheFrontDocumentWindow)
{
    ASSERT_TRUE(kScreensConfigured);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.width(), 1920);

    // Two document windows: the one in front counts.
    document(QRect(1000, 80, 700, 600));
    Wnd_Main *front = document(QRect(100, 60, 800, 600));
    ASSERT_EQ(front->geometry().left(), 100);
    ASSERT_EQ(front->geometry().width(), 800);
    Wnd_Character_Chart *c = chart();
    EXPECT_EQ(c->geometry().left(), 910);
    EXPECT_EQ(c->geometry().top(), front->geometry().top()); // level with it
    c->close();

    // Too little room on the right: against the main screen's right edge.
    WindowRegistry::BringToFront(documents.first());
    QTRY_COMPARE(WindowRegistry::FrontWindow(), documents.first().data());
    c = chart();
    EXPECT_EQ(c->geometry().left(), 1920 - 353 - 10);
}

TEST_F(ChartTest, ClosingKeepsTheFrameAndEndsShowing)
{
    Wnd_Character_Chart *c = chart();
    c->setGeometry(200, 150, 353, 500);
    EXPECT_TRUE(Wnd_Character_Chart::Showing());

    // File > Close is enabled while the chart is in front, and closes the chart.
    MenuDispatch::EnableMenuItems();
    EXPECT_TRUE(MainMenuBar::Instance().Lookup("FileClose")->isEnabled());
    ASSERT_TRUE(MenuDispatch::Dispatch("FileClose"));
    EXPECT_EQ(Wnd_Character_Chart::Existing(), nullptr);
    ASSERT_TRUE(Wnd_Character_Chart::gCharacterChartBounds.has_value());
    EXPECT_EQ(*Wnd_Character_Chart::gCharacterChartBounds, QRect(200, 150, 353, 500));

    // Closed is not showing: re-activation and Tile Windows bring no chart back.
    EXPECT_FALSE(Wnd_Character_Chart::Showing());
    Wnd_Character_Chart::BringForwardIfShowing();
    QApplication::processEvents();
    EXPECT_EQ(Wnd_Character_Chart::Existing(), nullptr);

    // Opened from the menu: the kept top, left and height, the designed width.
    Wnd_Character_Chart::gCharacterChartBounds = QRect(220, 170, 600, 450);
    c = Wnd_Character_Chart::ShowChart();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c));
    EXPECT_EQ(c->geometry(), QRect(220, 170, 353, 450));
    EXPECT_TRUE(Wnd_Character_Chart::Showing());
    // The list fills the new height.
    EXPECT_EQ(c->lbChart->geometry(), QRect(0, 48, 337, 450 - 68));
    EXPECT_EQ(c->sbChart->geometry(), QRect(337, 48, 16, 450 - 68));
    EXPECT_EQ(c->fldFindOctal->geometry(), QRect(257, 18, 80, 22));
    // A row shown to more than four fifths counts; the header's height depends on the font.
    const int rowSpace = 450 - 68 - c->lbChart->horizontalHeader()->height();
    EXPECT_EQ(c->lbChart->VisibleRowCount(), rowSpace / 20 + (rowSpace % 20 > 16 ? 1 : 0));

    // Showing again: brought forward, no second chart.
    EXPECT_EQ(Wnd_Character_Chart::ShowChart(), c);
    Wnd_Character_Chart::BringForwardIfShowing();
    EXPECT_EQ(Wnd_Character_Chart::Existing(), c);

    // Closing, reopening and closing again keeps the second frame.
    c->close();
    c = Wnd_Character_Chart::Instance();
    c->setGeometry(300, 200, 353, 300);
    c->close();
    EXPECT_EQ(*Wnd_Character_Chart::gCharacterChartBounds, QRect(300, 200, 353, 300));

    // A maximized chart keeps the frame it closes with, not the one it had before.
    c = Wnd_Character_Chart::Instance();
    c->showMaximized();
    QTRY_VERIFY(c->isMaximized());
    QTRY_VERIFY(c->height() > 378);
    const QRect maximized = c->geometry();
    ASSERT_NE(maximized, c->normalGeometry());
    c->close();
    EXPECT_EQ(*Wnd_Character_Chart::gCharacterChartBounds, maximized);
    c = Wnd_Character_Chart::ShowChart();
    EXPECT_EQ(c->geometry().top(), maximized.top());
    EXPECT_EQ(c->geometry().height(), maximized.height());
    EXPECT_EQ(c->width(), 353);
}

TEST_F(ChartTest, ScrollBarAndListMoveTogether)
{
    Wnd_Character_Chart *c = chart();
    c->sbChart->setValue(5000);
    EXPECT_EQ(c->lbChart->ScrollPosition(), 5000);
    EXPECT_EQ(c->lbChart->Cell(5000, 1), "5000");
    QWheelEvent wheel(QPointF(100, 150), c->lbChart->mapToGlobal(QPointF(100, 150)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(c->lbChart->viewport(), &wheel);
    EXPECT_GT(c->lbChart->ScrollPosition(), 5000);
    EXPECT_EQ(c->sbChart->value(), c->lbChart->ScrollPosition());
}

TEST_F(ChartTest, CaptionsFollowTheAppearance)
{
    Wnd_Character_Chart *c = chart();
    auto captionColors = [&] {
        QList<QColor> colors;
        for (int index : {0, 1, 2})
            colors << c->Labels(index)->palette().color(QPalette::WindowText);
        return colors;
    };
    const QColor light(0, 0, 0, 127);
    const QColor dark(255, 254, 254, 141);
    EXPECT_EQ(captionColors(), QList<QColor>({light, light, light}));
    const QColor label1 = c->Label1->palette().color(QPalette::WindowText);
    {
        DarkAppearanceScope darkScope;
        QTRY_COMPARE(captionColors(), QList<QColor>({dark, dark, dark}));
        EXPECT_NE(c->Label1->palette().color(QPalette::WindowText), dark);
    }
    QTRY_COMPARE(captionColors(), QList<QColor>({light, light, light}));
    EXPECT_EQ(c->Label1->palette().color(QPalette::WindowText), label1);
}

TEST_F(ChartTest, ClickingARowShowsItsNumbers)
{
    Wnd_Character_Chart *c = chart();
    LB_KV_VDL *list = c->lbChart;
    list->SetScrollPositionDataRow(128510);
    const QPoint atRow2(20, list->rowViewportPosition(2) + 10);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, atRow2);
    EXPECT_EQ(list->ListIndexVDL(), 128512);
    EXPECT_EQ(fieldTexts(c), QStringList({"128512", "1F600", "373000"}));
}
