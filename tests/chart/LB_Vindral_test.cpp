/*
 * Tests a table widget that holds native rows just for the data rows in view and asks its owner
 * for their contents, over a range of up to 0x110000 rows. The owner here is a subclass that fills
 * cells on request and writes the events it receives into a log, a request count and lists of
 * painted rows. A small window joins it to an external scroll bar; showing that window opens the
 * list, which loads the rows and takes the bar. The tests then act through direct calls or Qt
 * events and compare the records with the list's state, so they clear the records just before the
 * step they measure.
 */
#include "app/App.h"
#include "app/M_AppState.h"
#include "chart/LB_Vindral.h"
#include "platform/Clock.h"
#include "platform/DialogSeams.h"
#include "platform/MenuDispatch.h"
#include "platform/RuntimeException.h"
#include "platform/UnhandledException.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace
{
// The character chart's way of using the list: one data row per code point, four columns, the
// external scroll bar handed over in Open.
class ChartList : public LB_Vindral
{
public:
    explicit ChartList(QWidget *parent = nullptr) : LB_Vindral(parent)
    {
        setColumnCount(4);
        setHorizontalHeaderLabels({"Char", "Dec", "Hex", "Oct"});
    }

    // The event texts in order of arrival. Tests compare whole entries or filter by prefix, so a
    // change to the wording of an entry also has to be made in the expectations.
    QStringList log;
    // Must be set before the window is shown, because Open hands this pointer to the list.
    QScrollBar *bar = nullptr;
    // Rows to load in Open. The default covers code points 0 to 0x10FFFF, which makes 1,114,112
    // rows; a test that wants fewer passes its own count before showing the window.
    qint64 count = 0x110000;
    // How many times the list asked for a data row since the test last cleared the map; a row
    // missing here was not asked for.
    std::map<qint64, int> requests;
    std::vector<qint64> textPaintRows;
    std::vector<qint64> backgroundPaintRows;
    // The three hooks let a test act from inside an event. They run at the end of their handler,
    // so this one can still replace the bar or spoil a setting after the rows have been loaded.
    std::function<void(QScrollBar *&)> onOpen;
    std::function<void()> onBeforeRefresh;
    std::function<void(qint64)> onRequest;

    void Open(QScrollBar *&scrollBar) override
    {
        log << "Open";
        // The second argument is the scroll position to start from. Reset comes before the hook,
        // so the hook meets a list that already has its rows.
        Reset(count, 0, false);
        scrollBar = bar;
        if (onOpen)
            onOpen(scrollBar);
    }
    void Close() override { log << "Close"; }
    void BeforeRefresh() override
    {
        log << "BeforeRefresh";
        if (onBeforeRefresh)
            onBeforeRefresh();
    }
    void RequestRowData(qint64 row) override
    {
        ++requests[row];
        // The surrogates 0xD800 to 0xDFFF are not characters of their own: 0xD7FF still shows its
        // character, while 0xD800 shows "inv".
        const bool valid = row < 0xD800 || row > 0xDFFF;
        SetCell(row, 0,
                valid ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&row), 1)
                      : QStringLiteral("inv"));
        SetCell(row, 1, QString::number(row));
        SetCell(row, 2, QString::number(row, 16).toUpper());
        SetCell(row, 3, QString::number(row, 8));
        // Column 0 carries the validity of the whole row, and CellTextPaint reads it back from
        // there whichever column it is painting.
        SetCellTag(row, 0, valid);
        // Runs after the cells are filled, so an exception thrown by the hook leaves this row's
        // texts in place.
        if (onRequest)
            onRequest(row);
    }
    void Change() override { log << "Change"; }
    void ExpandRow(qint64 row) override { log << QStringLiteral("ExpandRow %1").arg(row); }
    void CollapseRow(qint64 row) override { log << QStringLiteral("CollapseRow %1").arg(row); }
    void DoubleClick(qint64 x, qint64 y) override
    {
        log << QStringLiteral("DoubleClick %1 %2").arg(x).arg(y);
    }
    bool CellClick(qint64 row, qint64 column, qint64, qint64) override
    {
        log << QStringLiteral("CellClick %1 %2").arg(row).arg(column);
        return false;
    }
    void RequestSortData(qint64 row, qint64 column, QString &key) override
    {
        // The keys are texts and so sort as texts. In column 2 the key of row 16 is "10", which
        // comes before "2"; the other columns use the decimal text.
        key = column == 2 ? QString::number(row, 16) : QString::number(row);
    }
    void AfterSortColumn(qint64 column) override { log << QStringLiteral("AfterSortColumn %1").arg(column); }
    void CellGotFocus(qint64 row, qint64 column) override
    {
        log << QStringLiteral("CellGotFocus %1 %2").arg(row).arg(column);
    }
    void CellLostFocus(qint64 row, qint64 column) override
    {
        log << QStringLiteral("CellLostFocus %1 %2").arg(row).arg(column);
    }
    void CellTextChange(qint64 row, qint64 column) override
    {
        log << QStringLiteral("CellTextChange %1 %2").arg(row).arg(column);
    }
    void CellAction(qint64 row, qint64 column) override
    {
        log << QStringLiteral("CellAction %1 %2").arg(row).arg(column);
    }
    bool CellTextPaint(QPainter &g, const QSize &, qint64 row, qint64, qint64, qint64) override
    {
        textPaintRows.push_back(row);
        // CellTag refuses a row that is out of view, so this works only as long as text is painted
        // for rows that are on screen.
        if (!CellTag(row, 0).toBool())
            g.setPen(Qt::red);
        return false;
    }
    bool CellBackgroundPaint(QPainter &, const QSize &, qint64 row, qint64, bool blank) override
    {
        // Blank rows share the list with data rows, moved below -1000 to tell them apart: blank
        // row 3 is stored as -1003, and -1000 - (-1003) gives 3 again.
        backgroundPaintRows.push_back(blank ? -1000 - row : row);
        return false;
    }
};

// A window with the list and its scroll bar, which forwards its value to the list.
struct ChartWindow {
    // Owns the list and the bar as its children, so the two raw pointers below are never deleted
    // here and are valid only while this window lives.
    QWidget window;
    ChartList *list = nullptr;
    QScrollBar *bar = nullptr;

    // Nothing opens yet: the list opens when the window is shown, which leaves a test time to set
    // hooks and settings between construction and show().
    explicit ChartWindow(qint64 count = 0x110000, int height = 260)
    {
        auto *layout = new QHBoxLayout(&window);
        list = new ChartList(&window);
        list->count = count;
        bar = new QScrollBar(Qt::Vertical, &window);
        list->bar = bar;
        // One half of a loop, as the list also sets the bar's value when it scrolls by itself.
        // With the list as context object the connection ends when the list is destroyed.
        QObject::connect(bar, &QScrollBar::valueChanged, list,
                         [this](int value) { list->SetScrollPosition(value); });
        layout->addWidget(list);
        layout->addWidget(bar);
        window.resize(420, height);
    }

    void show()
    {
        window.show();
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with its
        // next line and the failure already recorded.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Handles the events still pending after the window is exposed, so that a test's first
        // check sees a settled layout.
        QApplication::processEvents();
    }

    // Shown, active, and the list has the keyboard focus.
    void showFocused()
    {
        // The list must be on screen before activation and focus can take effect, and the key
        // tests need both.
        show();
        window.activateWindow();
        list->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(list->hasFocus());
    }

    // The middle of visible row w in the table's viewport.
    QPoint rowPoint(qint64 w, int x = 10) const
    {
        // Viewport coordinates start below the header, so no header height is added. With rows 20
        // pixels high, row 2 gives 2 * 20 + 10 = 50.
        return QPoint(x, int(w * list->DefaultRowHeight() + list->DefaultRowHeight() / 2));
    }

    // A double click as the display sends it: through the window, so Qt makes its own double
    // click of the second press.
    void doubleClick(const QPoint &viewportPoint)
    {
        // The event goes to the native window, so the point has to be translated from the viewport
        // to the window's coordinates.
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {},
                           list->viewport()->mapTo(&window, viewportPoint));
    }
    void click(const QPoint &viewportPoint)
    {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          list->viewport()->mapTo(&window, viewportPoint));
    }
};

// A fake clock standing still, so quick events make double clicks on purpose only.
struct StillClock {
    // Time moves only through advanceTicks. The tests declare this object ahead of their window,
    // so it outlives the list that is being clicked.
    Clock::FakeClock clock;
    StillClock() { clock.SetMicroseconds(1e9); }
    void advanceTicks(long long ticks) { clock.AdvanceTicks(ticks); }
};

// Collects the messages of the exceptions that reach the application's handler hook.
struct CaughtExceptions {
    QStringList messages;
    CaughtExceptions()
    {
        // The handler keeps a pointer to this object, which is why the destructor has to replace
        // it before the messages are gone.
        UnhandledException::SetHandler(
            [this](const RuntimeException &error) { messages << error.Message(); });
    }
    ~CaughtExceptions()
    {
        // Puts the application's own handler in place, not whichever one was set before. Two of
        // these objects must therefore not be nested: the outer one would stop collecting when the
        // inner one ends. The cast needs the running application object to be an App.
        UnhandledException::SetHandler([](const RuntimeException &error) {
            static_cast<App *>(QCoreApplication::instance())->Event_UnhandledException(error);
        });
    }
};

// The call raises the toolkit's RuntimeException with exactly this message and no number.
void expectRefusal(const std::function<void()> &call, const QString &message)
{
    // The checks here are non-fatal, so a table of cases runs to its end even if one fails. An
    // exception of another type is not caught and ends the test.
    try {
        call();
        ADD_FAILURE() << "no refusal: " << message.toStdString();
    } catch (const RuntimeException &e) {
        EXPECT_EQ(e.Message(), message);
        EXPECT_EQ(e.ErrorNumber(), 0);
    }
}
} // namespace

TEST(LB_Vindral, OpensEmptyThenTheOwnerLoadsItsRows)
{
    ChartWindow w;
    w.show();
    ChartList &list = *w.list;
    // The list resets itself to no rows before the owner's Open, which loads the code points.
    ASSERT_GE(list.log.size(), 3);
    EXPECT_EQ(list.log.mid(0, 3), QStringList({"BeforeRefresh", "Change", "Open"}));
    EXPECT_EQ(list.ListCountVDL(), 0x110000);
    // The default row height follows the font: a font 16 pixels high gives rows of 20.
    EXPECT_EQ(list.DefaultRowHeight(), list.fontMetrics().height() + 4);
    EXPECT_FALSE(list.HasVerticalScrollbar());
    EXPECT_EQ(list.ExternalScrollBar(), w.bar);
    EXPECT_GT(list.VisibleRowCount(), 3);
    EXPECT_EQ(list.rowCount(), list.VisibleRowCount());
    // The highest position still fills the view. With 10 rows visible it is 1,114,112 - 10 =
    // 1,114,102, where the last row shown is 1,114,111.
    EXPECT_EQ(w.bar->maximum(), 0x110000 - list.VisibleRowCount());
    // A page is one row less than the view, so a row stays on screen as a landmark from one page
    // to the next.
    EXPECT_EQ(w.bar->pageStep(), list.VisibleRowCount() - 1);
    EXPECT_TRUE(w.bar->isEnabled());
    EXPECT_EQ(list.CellValueAt(0, 1), "0");
    EXPECT_EQ(list.Version(), 2.43);
}

TEST(LB_Vindral, OpenRefusesSettingsItCannotWorkWith)
{
    struct Case {
        const char *name;
        std::function<void(ChartList &)> inOpen;
        QString message;
    };
    // An empty message marks a setting that has to be accepted. Only a height of exactly -1 is
    // refused after Open; -5 passes and the list keeps its bar.
    const Case cases[] = {
        {"row height -1", [](ChartList &l) { l.SetDefaultRowHeight(-1); },
         "The VDL ListBox cannot use a DefaultRowHeight of -1."},
        {"vertical scroll bar", [](ChartList &l) { l.SetHasVerticalScrollbar(true); },
         "The VDL ListBox cannot have a visible vertical scrollbar."},
        {"both: the row height wins",
         [](ChartList &l) {
             l.SetDefaultRowHeight(-1);
             l.SetHasVerticalScrollbar(true);
         },
         "The VDL ListBox cannot use a DefaultRowHeight of -1."},
        {"another negative height", [](ChartList &l) { l.SetDefaultRowHeight(-5); }, QString()},
    };
    for (const Case &c : cases) {
        // Made before the window, so the handler is already in place when show() opens the list
        // and the refusal is raised.
        CaughtExceptions caught;
        ChartWindow w(100);
        // Set between construction and show(), as the list calls Open only once it is shown.
        w.list->onOpen = [&](QScrollBar *&) { c.inOpen(*w.list); };
        w.show();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(caught.messages.isEmpty()) << c.name;
            EXPECT_EQ(w.list->ExternalScrollBar(), w.bar) << c.name;
        } else {
            EXPECT_EQ(caught.messages, QStringList({c.message})) << c.name;
            EXPECT_EQ(w.list->ExternalScrollBar(), nullptr) << c.name; // the bar is not kept
        }
    }

    // Set before the list opens, a negative height and a native scroll bar are put right.
    CaughtExceptions caught;
    ChartWindow w(100);
    // The same kind of values as above, but given before Open runs. The list corrects them on its
    // way to opening, so no refusal is expected.
    w.list->SetDefaultRowHeight(-7);
    w.list->SetHasVerticalScrollbar(true);
    w.show();
    EXPECT_TRUE(caught.messages.isEmpty());
    EXPECT_GT(w.list->DefaultRowHeight(), 0);
    EXPECT_FALSE(w.list->HasVerticalScrollbar());
}

TEST(LB_Vindral, ScrollBarAndListMoveTogether)
{
    ChartWindow w;
    w.show();
    ChartList &list = *w.list;
    // The bar moves first here and the list follows through the valueChanged connection; further
    // down the list moves first and the bar follows.
    w.bar->setValue(0x1F600);
    EXPECT_EQ(list.ScrollPosition(), 0x1F600);
    EXPECT_EQ(list.CellValueAt(0, 0), QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(list.CellValueAt(0, 2), "1F600");

    list.SetScrollPosition(5000);
    EXPECT_EQ(w.bar->value(), 5000);
    // 0x200000 is 2,097,152, beyond the last of the 1,114,112 rows, so the position is cut back to
    // the row count less the rows in view.
    list.SetScrollPosition(0x200000);
    EXPECT_EQ(list.ScrollPosition(), 0x110000 - list.VisibleRowCount());
    EXPECT_EQ(w.bar->value(), list.ScrollPosition());

    // A jump to a code point that is not on screen: the row before it comes first.
    list.SetScrollPositionDataRow(0x41 - 1);
    // Row 0x41 is already in view as the second row, so selecting it must not scroll the list.
    list.SetListIndexVDL(false, 0x41);
    EXPECT_EQ(list.ScrollPosition(), 0x40);
    EXPECT_EQ(list.ListIndexVDL(), 0x41);
    // The selection model counts native rows: data row 0x41 less the position 0x40 gives row 1.
    EXPECT_TRUE(list.selectionModel()->isRowSelected(1, QModelIndex()));

    // Loading fewer rows shrinks the bar's range before its value is set.
    list.Reset(50, 20, false);
    EXPECT_EQ(w.bar->maximum(), 50 - list.VisibleRowCount());
    // The wanted start of 20 holds only if a full view fits after it: with 10 rows visible the
    // limit is 40 and 20 stays, with 35 visible the limit is 15.
    EXPECT_EQ(w.bar->value(), std::min<int>(20, 50 - int(list.VisibleRowCount())));
    EXPECT_EQ(list.ScrollPosition(), w.bar->value());
}

TEST(LB_Vindral, EachRowIsAskedForOncePerRefreshAndPaintingAsksNothing)
{
    ChartWindow w;
    w.show();
    ChartList &list = *w.list;
    // Opening has asked for rows too, so the counts start again right before the scroll that is
    // measured.
    list.requests.clear();
    list.log.clear();
    list.SetScrollPosition(0xD7F0); // invalid code points (surrogates) come into view
    EXPECT_EQ(list.log.count("BeforeRefresh"), 1);
    EXPECT_EQ(qint64(list.requests.size()), list.VisibleRowCount());
    for (const auto &[row, times] : list.requests)
        EXPECT_EQ(times, 1) << row;

    list.requests.clear();
    list.textPaintRows.clear();
    // Each grab paints the viewport at once. If painting fetched data, the cleared request map
    // would no longer be empty afterwards.
    list.viewport()->grab();
    list.viewport()->grab();
    EXPECT_TRUE(list.requests.empty());
    ASSERT_FALSE(list.textPaintRows.empty());
    for (const qint64 row : list.textPaintRows)
        EXPECT_GE(row, 0xD7F0);
    // Native rows 0 and 1 show 0xD7FE and 0xD7FF, so 0xD800 is native row 2 and the two checks
    // below read the same cell, once by data row and once by visible row.
    list.SetScrollPosition(0xD7FE);
    EXPECT_EQ(list.Cell(0xD800, 0), "inv");
    EXPECT_EQ(list.CellValueAt(2, 0), "inv");
}

TEST(LB_Vindral, RowsWithoutDataArePaintedEmpty)
{
    // The owner paints the list at the moment the list has grown at the end of the data, before
    // the rows below the last data row have been pulled back into the data.
    ChartWindow w(1000, 200);
    w.show();
    ChartList &list = *w.list;
    // Asks for more than is possible in order to land at the very end, with the last data row at
    // the bottom of the view.
    list.SetScrollPosition(1000);
    ASSERT_EQ(list.ScrollPosition(), 1000 - list.VisibleRowCount());
    bool paintInside = true;
    qint64 rowsWhenPainted = 0;
    bool lastRowHadNoData = false;
    list.onBeforeRefresh = [&] {
        if (!paintInside)
            return;
        // Cleared before painting so that the hook acts on the first refresh only; later refreshes
        // must not overwrite what was recorded.
        paintInside = false;
        rowsWhenPainted = list.rowCount();
        // A negative data row means that the native row lies past the data. If 8 rows were shown
        // from 992 and the table grows to 18, native rows 8 to 17 have nothing to show.
        lastRowHadNoData = list.VisibleRowToDataRow(list.rowCount() - 1) < 0;
        list.textPaintRows.clear();
        list.backgroundPaintRows.clear();
        list.viewport()->grab();
    };
    w.window.resize(420, 400);
    QApplication::processEvents();
    // Proves that the hook ran; without it the checks on the recorded rows would say nothing about
    // this moment.
    ASSERT_FALSE(paintInside);
    ASSERT_GT(list.VisibleRowCount(), 0);
    // The painted rows were all data rows: no owner's paint event saw a row without data.
    EXPECT_FALSE(list.textPaintRows.empty());
    for (const qint64 row : list.textPaintRows)
        EXPECT_GE(row, 0) << "text painted for a row without data";
    for (const qint64 row : list.backgroundPaintRows)
        EXPECT_GE(row, 0) << "background painted for a row without data";
    EXPECT_GT(rowsWhenPainted, 0);
    EXPECT_TRUE(lastRowHadNoData); // the case this test is about did arise
    // Once the refresh is done the position has moved back by the rows gained, so the last data
    // row is at the bottom again.
    EXPECT_EQ(list.ScrollPosition() + list.VisibleRowCount(), 1000);
}

TEST(LB_Vindral, BlankRowsReachTheOwnerOnlyWhenAsked)
{
    ChartWindow w(3, 300);
    w.show();
    ChartList &list = *w.list;
    // Three rows leave most of the 300 pixel window without data, which is the area the blank rows
    // are painted in.
    ASSERT_EQ(list.rowCount(), 3);
    list.backgroundPaintRows.clear();
    list.viewport()->grab();
    for (const qint64 row : list.backgroundPaintRows)
        EXPECT_GE(row, 0);

    list.SetUseBlankCellBkgdPaint(true);
    list.backgroundPaintRows.clear();
    list.viewport()->grab();
    // A row is painted cell by cell and so may be recorded several times; the set keeps each
    // number once and in order.
    std::set<qint64> blank;
    for (const qint64 row : list.backgroundPaintRows) {
        if (row <= -1000)
            blank.insert(-1000 - row);
    }
    ASSERT_FALSE(blank.empty());
    // Data rows 0 to 2 come first, so the blank ones start at 3 and run to the last row that the
    // view has room for.
    EXPECT_EQ(*blank.begin(), 3);
    EXPECT_EQ(*blank.rbegin(), list.Core().AllVisibleRowCount() - 1);
}

TEST(LB_Vindral, HitTestsUseTheMeasuredHeader)
{
    ChartWindow w(1000);
    // The larger font is set before the window is shown, so the list opens with the tall header
    // already there.
    QFont big = w.list->horizontalHeader()->font();
    big.setPixelSize(24); // a header well over 18 pixels
    w.list->horizontalHeader()->setFont(big);
    w.show();
    ChartList &list = *w.list;
    const int header = list.horizontalHeader()->height();
    ASSERT_GT(header, 18);
    // Hit tests count from the top of the control, header included, while the viewport starts
    // below it. The top of the viewport is therefore the header's height in control coordinates.
    EXPECT_EQ(list.ControlPoint(QPoint(5, 0)), QPoint(5, header));
    // The last pixel line of the header belongs to no row but still to a column; one pixel further
    // down is row 0.
    EXPECT_EQ(list.CoordinatesToVisibleRow(5, header - 1), -1);
    EXPECT_EQ(list.CoordinatesToHeader(5, header - 1), 0);
    EXPECT_EQ(list.CoordinatesToVisibleRow(5, header), 0);
    const qint64 rowHeight = list.DefaultRowHeight();
    EXPECT_EQ(list.CoordinatesToVisibleRow(5, header + rowHeight), 1);
    // The rows that fit lie within the viewport the hit tests measure.
    EXPECT_LE((list.VisibleRowCount() - 1) * rowHeight, list.viewport()->height());

    // A real click on the second row reaches that row's data row.
    list.SetScrollPosition(300);
    // This point is in viewport coordinates, so it leaves the header out. One and a half row
    // heights down is native row 1, which shows data row 300 + 1 = 301.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(10, int(rowHeight + rowHeight / 2)));
    EXPECT_EQ(list.ListIndexVDL(), 301);
}

TEST(LB_Vindral, ResizingRefitsTheRowsOnce)
{
    ChartWindow w(1000, 200);
    w.show();
    ChartList &list = *w.list;
    const qint64 before = list.VisibleRowCount();
    // Cleared after show(), so the single refresh and the single round of requests counted below
    // belong to the resize.
    list.log.clear();
    list.requests.clear();
    w.window.resize(420, 400);
    QApplication::processEvents();
    EXPECT_GT(list.VisibleRowCount(), before);
    EXPECT_EQ(list.rowCount(), list.VisibleRowCount());
    EXPECT_EQ(list.log.count("BeforeRefresh"), 1);
    EXPECT_EQ(qint64(list.requests.size()), list.VisibleRowCount());
    EXPECT_EQ(w.bar->pageStep(), list.VisibleRowCount() - 1);
}

TEST(LB_Vindral, TheTableNeverScrollsVertically)
{
    ChartWindow w(1000, 230);
    w.show();
    ChartList &list = *w.list;
    const int last = list.rowCount() - 1;
    // Both calls would normally make a Qt table scroll the cell into view. Here scrolling means
    // filling the same native rows with other data, so a table that moved by itself would no
    // longer match the list's position.
    list.scrollTo(list.model()->index(last, 0));
    list.setCurrentCell(last, 0);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    EXPECT_EQ(list.rowViewportPosition(0), 0);
    EXPECT_EQ(list.ScrollPosition(), 0);
}

TEST(LB_Vindral, CellsByDataRow)
{
    ChartWindow w(1000);
    w.show();
    ChartList &list = *w.list;
    // Puts data row 100 in native row 0, so data row 105 is native row 5 in the calls below that
    // take a visible row.
    list.SetScrollPosition(100);

    list.SetCellTag(105, 1, QStringLiteral("tag \U0001F600"));
    EXPECT_EQ(list.CellTagAt(5, 1).toString(), QStringLiteral("tag \U0001F600"));
    EXPECT_EQ(list.CellTag(105, 1).toString(), QStringLiteral("tag \U0001F600"));
    list.SetCellAlignment(105, 2, 3);
    EXPECT_EQ(list.CellAlignment(105, 2), 3);
    list.SetCellBold(100, 1, true);
    list.SetCellBorderBottom(105, 1, 4);

    struct Refusal {
        std::function<void()> call;
        QString message;
    };
    // The rows sit just outside what can be reached: 99 is one above the first row in view, and
    // 1000 is one past the last data row.
    const Refusal refusals[] = {
        {[&] { list.Cell(99, 0); },
         "You are attempting to access Cell of a DataRow that is not currently visible."},
        {[&] { list.List(-1); },
         "You are attempting to access Cell of a DataRow that is not currently visible."},
        {[&] { list.CellTag(1000, 0); }, "You cannot retrieve CellTag data from a row that isn't visible."},
        {[&] { list.SetCellTag(99, 0, 1); }, "You cannot assign CellTag data to a row that isn't visible."},
    };
    for (const Refusal &r : refusals)
        expectRefusal(r.call, r.message);
    // Setters drop what they are given for a row out of view; getters read no row.
    list.SetCell(99, 0, "lost");
    list.SetCellBold(99, 0, true);
    EXPECT_FALSE(list.CellBold(99, 0));
    EXPECT_EQ(list.CellAlignment(2000, 2), 0);

    // Attributes stay on their table row when the view moves on: the owner sets them again.
    list.SetScrollPosition(101);
    EXPECT_TRUE(list.CellBold(101, 1)); // native row 0, now showing data row 101
    // The border was set while native row 5 showed data row 105. After scrolling by one that
    // native row shows 106, and the border is found there.
    EXPECT_EQ(list.CellBorderBottom(104, 1), 0);
    EXPECT_EQ(list.CellBorderBottom(106, 1), 4);

    // Fills cells from the given column to the right, so the three texts land in columns 1, 2 and
    // 3.
    list.AssignToCells(103, 1, {"a", "\U0001F600", "c"});
    EXPECT_EQ(list.Cell(103, 1), "a");
    EXPECT_EQ(list.Cell(103, 2), QStringLiteral("\U0001F600"));
    EXPECT_EQ(list.Cell(103, 3), "c");
    list.SetList(104, "first");
    EXPECT_EQ(list.List(104), "first");
    list.AssignToCells(5000, {"x"});
    // The call for row 5000, which does not exist, must not end up in another row; the first
    // native row still shows data row 101.
    EXPECT_EQ(list.CellValueAt(0, 0), list.Cell(101, 0));

    list.SetCellType(102, 3, 2);
    list.SetCellCheck(102, 3, true);
    EXPECT_TRUE(list.CellCheck(102, 3));
    // The view starts at 101, so data row 102 is native row 1. Cell type 2 makes the item
    // checkable.
    EXPECT_TRUE(list.item(1, 3)->flags() & Qt::ItemIsUserCheckable);
    QPixmap picture(8, 8);
    picture.fill(Qt::blue);
    list.SetRowPicture(102, picture);
    EXPECT_EQ(list.RowPicture(102).size(), QSize(8, 8));
    list.viewport()->grab(); // paints the box, the picture and the borders
}

TEST(LB_Vindral, RefusedRowOperations)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ChartWindow w(30);
    w.show();
    ChartList &list = *w.list;
    struct Case {
        std::function<void()> call;
        QString message;
    };
    const Case cases[] = {
        {[&] { list.AddRow(""); }, "You cannot use AddRow with a Vindral ListBox. Use Reset instead."},
        {[&] { list.InsertRow(-1, "x"); },
         "You cannot use InsertRow with a Vindral ListBox. Use Reset instead."},
        {[&] { list.RemoveRow(99); }, "You cannot use RemoveRow with a Vindral ListBox. Use Reset instead."},
        {[&] { list.AddFolder("x"); }, "AddFolder is not supported by the Vindral ListBox."},
        {[&] { list.InsertFolder(3, ""); }, "InsertFolder is not supported by the Vindral ListBox."},
        {[&] { list.LastIndex(); }, "You cannot use LastIndex with a Vindral ListBox."},
    };
    // A known selection, checked again after every refusal, shows that a refused call leaves the
    // list as it was.
    list.SetListIndexVDL(false, 4);
    for (const Case &c : cases) {
        expectRefusal(c.call, c.message);
        EXPECT_EQ(list.ListCountVDL(), 30);
        EXPECT_EQ(list.ListIndexVDL(), 4);
        EXPECT_EQ(list.rowCount(), list.VisibleRowCount());
    }
#pragma GCC diagnostic pop
    EXPECT_EQ(list.Version(), 2.43);
    // Unlike the calls above this one is allowed, and it leaves a list with neither data rows nor
    // native rows.
    list.DeleteAllRows();
    EXPECT_EQ(list.ListCountVDL(), 0);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.Version(), 2.43);
}

TEST(LB_Vindral, AnOwnersExceptionReachesTheApplicationAndLeavesTheListWorking)
{
    ExpectUnhandledExceptions expected;
    QStringList boxes;
    // Answers with the first button and does not run the box, so the test goes on without waiting
    // for a person.
    DialogSeams::SetMessageBoxResponder([&boxes](QMessageBox &box) {
        boxes << box.text();
        return box.buttons().value(0);
    });
    M_AppState::gLastExceptionMessage.clear();
    ChartWindow w(1000);
    w.show();
    ChartList &list = *w.list;
    bool fail = true;
    // Throws while the flag is set, so the test can make the owner work again without changing the
    // hook.
    list.onRequest = [&](qint64) {
        if (fail)
            throw RuntimeException(QStringLiteral("owner failed"));
    };
    // One notch down, built by hand. It scrolls the list, which refreshes and so runs into the
    // failing owner.
    QWheelEvent wheel(QPointF(10, 10), list.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &wheel);
    // Removed before the checks because the responder refers to a local variable of this test.
    DialogSeams::SetMessageBoxResponder({});
    // The owner would fail for every row, yet one wheel step must bring up a single box and not
    // one for each row.
    EXPECT_EQ(boxes.size(), 1) << "the unexpected-error box";
    EXPECT_EQ(M_AppState::gLastExceptionMessage, "owner failed");

    {
        // Every guarded handler hands it on: a key too.
        CaughtExceptions caught;
        QTest::keyClick(&list, Qt::Key_PageDown);
        EXPECT_EQ(caught.messages, QStringList{"owner failed"});
    }

    // The failures must not leave the list stuck in a refresh or holding back events: with the
    // owner repaired, one scroll is one refresh again and a selection raises Change.
    fail = false;
    list.log.clear();
    list.SetScrollPosition(500);
    EXPECT_EQ(list.log.count("BeforeRefresh"), 1);
    EXPECT_EQ(list.CellValueAt(0, 1), "500");
    list.SetSelected(501, true);
    EXPECT_EQ(list.log.count("Change"), 1);
}

// Expanding and collapsing a native row reach the owner with its data row.
TEST(LB_Vindral, ExpandAndCollapseReachTheOwnerAsDataRows)
{
    ChartWindow w(1000);
    w.show();
    ChartList &list = *w.list;
    list.SetScrollPosition(40);
    ASSERT_EQ(list.ScrollPosition(), 40);
    list.log.clear();
    // Native row 2 at scroll position 40 is data row 42, and native row 0 is data row 40.
    list.Event_ExpandRow(2);
    list.Event_CollapseRow(2);
    list.Event_CollapseRow(0);
    EXPECT_EQ(list.log, QStringList({"ExpandRow 42", "CollapseRow 42", "CollapseRow 40"}));

    // Sorted the other way round, the same native row is another data row.
    list.SetColumnSortDirection(1, -1);
    // Column 1 sorts by its decimal text. Downwards the order starts 999, 998, 997, so native row
    // 2 at position 0 is data row 997.
    list.SetHeadingIndex(1);
    list.Sort();
    list.SetScrollPosition(0);
    list.log.clear();
    list.Event_ExpandRow(2);
    EXPECT_EQ(list.log.filter("ExpandRow"), QStringList{"ExpandRow 997"});
}

TEST(LB_Vindral, SelectAllFromTheEditMenu)
{
    ChartWindow w;
    w.show();
    ChartList &list = *w.list;
    list.setFocus();
    list.log.clear();
    list.requests.clear();
    EXPECT_TRUE(MenuDispatch::DispatchFrom(&list, QStringLiteral("EditSelectAll")));
    // The list counts more than a million selected rows itself, without asking for their data.
    // Qt's selection model below knows only the native rows in view.
    EXPECT_EQ(list.SelCountVDL(), 0x110000);
    EXPECT_EQ(list.log, QStringList({"Change"}));
    EXPECT_TRUE(list.requests.empty());
    EXPECT_EQ(qint64(list.selectionModel()->selectedRows().size()), list.VisibleRowCount());
    // Already all selected: handled, nothing raised.
    list.log.clear();
    // Returning true says that the command was handled, even when there was nothing left to
    // select.
    EXPECT_TRUE(list._EditSelectAll_Action());
    EXPECT_TRUE(list.log.isEmpty());
}

TEST(LB_Vindral, ClosingTheWindowClosesTheList)
{
    ChartWindow w(40);
    w.show();
    ChartList &list = *w.list;
    list.log.clear();
    EXPECT_TRUE(w.window.close());
    EXPECT_EQ(list.log, QStringList({"Close"}));
    // The list lets go of the bar when it closes and does not keep a pointer to a widget it does
    // not own.
    EXPECT_EQ(list.ExternalScrollBar(), nullptr);
}

// =============================================================================================
// Keys, mouse, wheel, header, editing: real Qt events on the table

TEST(LB_Vindral, KeysWithRealEvents)
{
    StillClock still;
    ChartWindow w(1000);
    w.showFocused();
    ChartList &list = *w.list;
    list.SetRowSelectionType(1);
    // The distance that PageDown and PageUp move: with 10 rows visible, the first PageDown goes
    // from 0 to 9.
    const qint64 page = list.VisibleRowCount() - 1;

    QTest::keyClick(&list, Qt::Key_Down);
    // With nothing selected yet, the first Down selects row 0 and does not skip to row 1.
    EXPECT_EQ(list.SelectedRows(), std::vector<qint64>({0}));
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    // Control adds the next row to those already selected, just as Shift does in the step before.
    QTest::keyClick(&list, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(list.SelectedRows(), std::vector<qint64>({0, 1, 2}));
    QTest::keyClick(&list, Qt::Key_Up); // from the first row: a beep, nothing moves
    EXPECT_EQ(list.SelectedRows(), std::vector<qint64>({0, 1, 2}));
    QTest::keyClick(&list, Qt::Key_PageDown);
    EXPECT_EQ(list.ScrollPosition(), page);
    QTest::keyClick(&list, Qt::Key_PageUp);
    EXPECT_EQ(list.ScrollPosition(), 0);
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.ScrollPosition(), 1000 - list.VisibleRowCount());
    EXPECT_EQ(w.bar->value(), list.ScrollPosition());
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.ScrollPosition(), 0);
    // Control with a letter is no navigation key (Control+D is not End).
    QTest::keyClick(&list, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(list.ScrollPosition(), 0);
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.SelCountVDL(), 1000);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
}

TEST(LB_Vindral, ClicksWithRealEvents)
{
    StillClock still;
    ChartWindow w(1000);
    w.showFocused();
    ChartList &list = *w.list;
    list.SetRowSelectionType(1);
    list.SetScrollPosition(100);
    list.log.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, w.rowPoint(2));
    EXPECT_EQ(list.SelectedRows(), std::vector<qint64>({102}));
    EXPECT_EQ(list.log.count("Change"), 1); // at the release
    // Moves the clock on so that the next click is not taken together with this one as a double
    // click.
    still.advanceTicks(60);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, w.rowPoint(5));
    // Shift selects from the row clicked before, 102, to the one clicked now, 100 + 5 = 105. The
    // Control click after it takes 103 out again and leaves the others.
    EXPECT_EQ(list.SelectedRows(), std::vector<qint64>({102, 103, 104, 105}));
    still.advanceTicks(60);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, w.rowPoint(3));
    EXPECT_EQ(list.SelectedRows(), std::vector<qint64>({102, 104, 105}));
    // The list's own selection and the one Qt draws are kept separately, so they are compared row
    // by row; native row 0 is data row 100.
    for (qint64 w2 = 0; w2 < list.rowCount(); ++w2)
        EXPECT_EQ(list.selectionModel()->isRowSelected(int(w2), QModelIndex()), list.Selected(100 + w2))
            << w2;
    EXPECT_EQ(list.ScrollPosition(), 100);
}

TEST(LB_Vindral, OneDoubleClickReachesTheOwnerOnce)
{
    StillClock still;
    // Presses take another path when rows can be dragged, and both paths have to report a double
    // click exactly once.
    for (const bool dragging : {false, true}) {
        ChartWindow w(1000);
        w.showFocused();
        ChartList &list = *w.list;
        list.SetAllowRowDragging(dragging); // presses then go to the table itself
        list.log.clear();
        w.doubleClick(w.rowPoint(1));
        EXPECT_EQ(list.log.filter("DoubleClick").size(), 1) << "dragging " << dragging;
        EXPECT_EQ(list.ListIndexVDL(), 1) << "dragging " << dragging;
        // Either way each press reached the owner's CellClick once.
        EXPECT_EQ(list.log.filter("CellClick").size(), 2) << "dragging " << dragging;

        // Two separate clicks close in time and place are one double click as well.
        still.advanceTicks(100);
        list.log.clear();
        w.click(w.rowPoint(3));
        w.click(w.rowPoint(3));
        // With dragging on, two separate clicks may or may not count as a double click; the check
        // after this one only rules out a second report.
        if (!dragging) {
            EXPECT_EQ(list.log.filter("DoubleClick").size(), 1);
        }
        EXPECT_LE(list.log.filter("DoubleClick").size(), 1);
    }
}

TEST(LB_Vindral, DragSelectionScrollsAtTheEdgesThroughTheList)
{
    StillClock still;
    ChartWindow w(1000);
    w.showFocused();
    ChartList &list = *w.list;
    list.SetRowSelectionType(1);
    list.SetScrollPosition(200);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, w.rowPoint(1));
    // Built by hand so that the left button counts as held during the move, which is what makes it
    // a drag.
    QMouseEvent move(QEvent::MouseMove, w.rowPoint(4), list.viewport()->mapToGlobal(w.rowPoint(4)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    EXPECT_EQ(list.SelectedRows(), std::vector<qint64>({201, 202, 203, 204}));

    // Below the table by a few pixels: one row further, the last row shown joins.
    const int scrollBar = list.horizontalScrollBar()->isVisible() ? list.horizontalScrollBar()->height() : 0;
    const QPoint below(10, list.viewport()->height() + scrollBar + 5);
    QMouseEvent out(QEvent::MouseMove, below, list.viewport()->mapToGlobal(below), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &out);
    EXPECT_EQ(list.ScrollPosition(), 201);
    // The drag now reaches the bottom row of the moved view: with 10 rows visible that is 201 + 10
    // - 1 = 210.
    EXPECT_EQ(list.SelectedRows().back(), 201 + list.VisibleRowCount() - 1);
    EXPECT_EQ(w.bar->value(), 201);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    list.log.clear();
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, below);
    // Cleared just before the release, the log shows that letting go raises Change once for the
    // drag.
    EXPECT_EQ(list.log.count("Change"), 1);
}

TEST(LB_Vindral, WheelScrollsThroughTheList)
{
    ChartWindow w(1000);
    w.show();
    ChartList &list = *w.list;
    // A positive count turns the wheel towards the user and moves down the list; Qt reports that
    // direction as negative, 120 for a notch.
    auto wheel = [&](int notches) {
        QWheelEvent event(QPointF(10, 10), list.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &event);
    };
    wheel(1);
    EXPECT_EQ(list.ScrollPosition(), QApplication::wheelScrollLines());
    // Ten notches up go well past the start, so the position has to stop at 0 and not become
    // negative.
    wheel(-10);
    EXPECT_EQ(list.ScrollPosition(), 0);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    EXPECT_EQ(w.bar->value(), 0);
}

TEST(LB_Vindral, HeaderClicksSortAndKeepTheSelection)
{
    StillClock still;
    ChartWindow w(300);
    w.showFocused();
    ChartList &list = *w.list;
    // Row 16 is "10" in hexadecimal, so its place differs between number order and text order,
    // which shows that the selection follows the data row and not the position.
    list.SetListIndexVDL(false, 16);
    QHeaderView *header = list.horizontalHeader();
    const QPoint hex(header->sectionViewportPosition(2) + 5, header->height() / 2);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, hex);
    EXPECT_EQ(list.HeadingIndex(), 2);
    EXPECT_EQ(list.ColumnSortDirection(2), 1);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Hexadecimal texts in text order: 0, 1, 10, 100, 101, ...
    EXPECT_EQ(list.VirtualRowToDataRow(2), 16);
    EXPECT_EQ(list.ListIndexVDL(), 16);
    EXPECT_TRUE(list.selectionModel()->isRowSelected(int(list.DataRowToVisibleRow(16)), QModelIndex()));
    EXPECT_EQ(list.CellValueAt(list.DataRowToVisibleRow(16), 2), "10");

    // Keeps the second click on the same heading from being read as a double click.
    still.advanceTicks(100);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, hex);
    EXPECT_EQ(list.ColumnSortDirection(2), -1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The 300 rows end at 299, which is 12b. As text "ff" is greater than that, so row 255 comes
    // first when sorting downwards.
    EXPECT_EQ(list.VirtualRowToDataRow(0), 0xff);
    EXPECT_EQ(list.ListIndexVDL(), 16);

    still.advanceTicks(100);
    // With Shift a click on the heading drops the sorting: no column leads, the indicator goes and
    // the rows are back in number order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier, hex);
    EXPECT_EQ(list.HeadingIndex(), -1);
    EXPECT_FALSE(header->isSortIndicatorShown());
    EXPECT_EQ(list.VirtualRowToDataRow(2), 2);
    EXPECT_EQ(list.ListIndexVDL(), 16);
}

TEST(LB_Vindral, CellEditingCommitsAndCancels)
{
    StillClock still;
    ChartWindow w(1000);
    w.showFocused();
    ChartList &list = *w.list;
    list.SetScrollPosition(50);

    list.EditCell(53, 1);
    QLineEdit *editor = qobject_cast<QLineEdit *>(list.CellEditor());
    ASSERT_NE(editor, nullptr);
    // Data row 53 at position 50 is native row 3, and the editor has to cover exactly that cell.
    EXPECT_EQ(editor->geometry(), list.visualRect(list.model()->index(3, 1)));
    // Focus events arrive through the event loop, so the check is repeated until the entry shows
    // up.
    QTRY_VERIFY(list.log.contains("CellGotFocus 53 1"));
    EXPECT_TRUE(list.CellHasFocus());
    EXPECT_FALSE(w.bar->isEnabled());
    list.SetScrollPosition(400); // refused while editing
    EXPECT_EQ(list.ScrollPosition(), 50);

    // With the old text selected, the first key replaces it and is not added to "53".
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("x"));
    // This character takes two UTF-16 units, so it is sent as the text of one key event to keep
    // the pair together.
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QStringLiteral("\U0001F600"), Qt::NoModifier);
    EXPECT_TRUE(list.log.contains("CellTextChange 53 1"));
    // A refresh while the user types (the owner writing the cell again) keeps the typing.
    list.RefreshData(false);
    EXPECT_EQ(editor->text(), QStringLiteral("x\U0001F600"));
    list.log.clear();
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(list.log.count("BeforeRefresh"), 0); // the editor's key is not the list's
    // The action comes from the event loop, after the table is done with its editor.
    EXPECT_FALSE(list.log.contains("CellAction 53 1"));
    QTRY_VERIFY(list.log.contains("CellAction 53 1"));
    EXPECT_TRUE(list.log.contains("CellLostFocus 53 1"));
    EXPECT_EQ(list.Cell(53, 1), QStringLiteral("x\U0001F600")) << list.log.join(", ").toStdString();
    EXPECT_FALSE(list.CellHasFocus());
    EXPECT_TRUE(w.bar->isEnabled());

    // Escape: the text stays, no action now; the owed action comes when the list closes.
    list.log.clear();
    list.EditCell(900, 2); // out of view: scrolled in first
    EXPECT_TRUE(list.DataRowIsVisible(900));
    editor = qobject_cast<QLineEdit *>(list.CellEditor());
    ASSERT_NE(editor, nullptr);
    QTRY_VERIFY(list.log.contains("CellGotFocus 900 2"));
    // The text of row 900 is "384", and Escape has to bring it back in place of what was typed.
    const QString before = list.Cell(900, 2);
    QTest::keyClicks(editor, "zz");
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(list.log.contains("CellLostFocus 900 2"));
    // Gives a queued action the chance to arrive, so that its absence in the next check means
    // something.
    QApplication::processEvents();
    EXPECT_FALSE(list.log.contains("CellAction 900 2"));
    EXPECT_EQ(list.Cell(900, 2), before);
    list.log.clear();
    w.window.close();
    // The order matters: the owner gets the action still owed to it before it is told that the
    // list closes.
    EXPECT_EQ(list.log, QStringList({"CellAction 900 2", "Close"}));
}

TEST(LB_Vindral, CheckBoxToggleIsACellAction)
{
    StillClock still;
    ChartWindow w(100);
    w.showFocused();
    ChartList &list = *w.list;
    // Sets the type for the whole column, so the cell in row 2 shows a check box without being set
    // up itself.
    list.SetColumnType(3, 2);
    const QRect cell = list.visualRect(list.model()->index(2, 3));
    list.log.clear();
    // Aims 10 pixels from the cell's left edge, where the box is drawn; the row starts unchecked,
    // so one click leaves it checked.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    QTRY_VERIFY(list.log.contains("CellAction 2 3"));
    EXPECT_TRUE(list.CellCheck(2, 3));
}
