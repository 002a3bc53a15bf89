#include "editors/EF_Special_Styled.h"
#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"
#include "mainwindow/LB_Special.h"
#include "mainwindow/MatchListDelegate.h"
#include "mainwindow/MatchListModel.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");
const QColor kBlue(0, 0, 255);
const QColor kViolet(0x80, 0, 0xFF);

RegExMatchList search(const QString &source, const QString &pattern)
{
    Thd_Matcher matcher;
    matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    matcher.SearchPattern = pattern;
    matcher.SourceText = source;
    matcher.Event_Run();
    EXPECT_EQ(matcher.ErrorCode(), 0) << matcher.ErrorMessage().toStdString();
    return std::move(matcher.MatchList());
}

// A list in a window, between two fields, whose owner opens and closes rows as the window does.
struct ListWindow {
    QWidget window;
    QLineEdit *before = nullptr;
    LB_Special *list = nullptr;
    QLineEdit *after = nullptr;
    RegExMatchList matches;
    QStringList names;

    explicit ListWindow(const QString &source = QString(), const QString &pattern = QString())
    {
        before = new QLineEdit(&window);
        list = new LB_Special(&window);
        after = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(list);
        layout->addWidget(after);
        window.resize(500, 300);
        list->Painter()->SetTintSource([] { return std::make_pair(kBlue, kViolet); });
        QObject::connect(list, &LB_Special::ExpandRow, list,
                         [this](int row) { list->Rows()->InsertGroupRows(row, names); });
        QObject::connect(list, &LB_Special::CollapseRow, list,
                         [this](int row) { list->Rows()->RemoveGroupRows(row); });
        if (!pattern.isEmpty())
            fill(source, pattern);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void fill(const QString &source, const QString &pattern)
    {
        matches = search(source, pattern);
        list->Rows()->SetMatches(&matches);
        for (size_t i = 0; i < matches.size(); ++i)
            list->Rows()->AddMatchRow();
        list->Rows()->FlushAddedRows();
    }
    QImage picture()
    {
        QApplication::processEvents();
        return list->viewport()->grab().toImage();
    }
    QRect cell(int row, int column) const { return list->visualRect(list->model()->index(row, column)); }
};

// Whether some pixel of the rectangle is near the colour.
bool hasColour(const QImage &image, const QRect &area, const std::function<bool(const QColor &)> &test)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

bool isEscapeViolet(const QColor &c)
{
    return c.green() < 60 && c.blue() > 200 && c.red() > 100;
}

bool isDark(const QColor &c)
{
    return c.red() < 90 && c.green() < 90 && c.blue() < 120;
}

// The tint over the list's white base: Qt alpha 105.
QColor tintOverWhite(const QColor &tint)
{
    const auto mix = [](int c) { return qRound(255 + (c - 255) * 105 / 255.0); };
    return QColor(mix(tint.red()), mix(tint.green()), mix(tint.blue()));
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

TEST(LB_Special, HasFocusFollowsTheFocusAndTabPassesTheList)
{
    ListWindow w("a1b2", "\\d");
    EXPECT_FALSE(w.list->HasFocus());
    QSignalSpy got(w.list, &LB_Special::GotFocus);
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.cell(0, 1).center());
    EXPECT_TRUE(w.list->HasFocus());
    EXPECT_EQ(got.count(), 1);
    EXPECT_EQ(w.list->ListIndex(), 0);
    w.after->setFocus();
    QTRY_VERIFY(!w.list->HasFocus());
    EXPECT_TRUE(w.list->IsEventImplemented("GotFocus"));
    EXPECT_FALSE(w.list->IsEventImplemented("LostFocus"));

    // Tab goes from the field before the list straight to the one after it.
    w.before->setFocus();
    QTRY_VERIFY(w.before->hasFocus());
    QTest::keyClick(w.before, Qt::Key_Tab);
    EXPECT_TRUE(w.after->hasFocus());
    EXPECT_FALSE(w.list->HasFocus());

    // One row at a time, columns fixed, no dragging.
    EXPECT_EQ(w.list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(w.list->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_FALSE(w.list->dragEnabled());
}

TEST(LB_Special, SelectingFromCodeRaisesChangeAtOnceAndDoesNotScroll)
{
    QString source;
    for (int i = 0; i < 60; ++i)
        source += QString::number(i) + kSmiley + "\n";
    ListWindow w(source, "\\d+");
    ASSERT_EQ(w.list->ListCount(), 60);
    QSignalSpy changes(w.list, &LB_Special::Change);
    w.list->SetListIndex(50);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(w.list->ListIndex(), 50);
    EXPECT_TRUE(w.list->Selected(50));
    EXPECT_EQ(w.list->ScrollPosition(), 0);
    w.list->SetScrollPosition(40);
    EXPECT_EQ(w.list->ScrollPosition(), 40);
    w.list->SetSelected(50, false);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(w.list->ListIndex(), -1);
    w.list->SetListIndex(-1);
    EXPECT_EQ(changes.count(), 2); // nothing changed
}

TEST(LB_Special, KeysRaiseChangeOnceTheListHasScrolledToTheNewRow)
{
    QString source;
    for (int i = 0; i < 40; ++i)
        source += QString::number(i) + kSmiley + " ";
    ListWindow w(source, "\\d+");
    ASSERT_EQ(w.list->ListCount(), 40);
    // Five rows shown.
    w.list->setFixedHeight(5 * w.list->RowHeight() + 2 * w.list->frameWidth());
    QTRY_COMPARE(w.list->viewport()->height(), 5 * w.list->RowHeight());
    w.list->SetListIndex(0);
    w.list->setFocus();
    QTRY_VERIFY(w.list->HasFocus());

    QList<QPair<int, int>> seen; // row and top row, as Change finds them
    QObject::connect(w.list, &LB_Special::Change, w.list,
                     [&] { seen << qMakePair(w.list->ListIndex(), w.list->ScrollPosition()); });
    struct Case {
        const char *name;
        Qt::Key key;
        int times;
        Qt::KeyboardModifiers modifiers = {};
    };
    const Case cases[] = {
        {"Down below the last row shown", Qt::Key_Down, 12},
        {"Up above the first row shown", Qt::Key_Up, 6},
        {"Page Down", Qt::Key_PageDown, 2},
        {"Page Up", Qt::Key_PageUp, 1},
        {"Ctrl+End", Qt::Key_End, 1, Qt::ControlModifier},
        {"Ctrl+Home", Qt::Key_Home, 1, Qt::ControlModifier},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < c.times; ++i) {
            seen.clear();
            QTest::keyClick(w.list, c.key, c.modifiers);
            const int row = w.list->ListIndex();
            const int top = w.list->ScrollPosition();
            ASSERT_EQ(seen.size(), 1) << c.name;
            EXPECT_EQ(seen.first(), qMakePair(row, top)) << c.name << " " << i;
            EXPECT_TRUE(row >= top && row < top + 5) << c.name << " row " << row << " top " << top;
        }
    }
    // Down from the top moved the list: row 12 is the last of the five shown.
    seen.clear();
    w.list->SetListIndex(0);
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(w.list, Qt::Key_Down);
    EXPECT_EQ(seen.last(), qMakePair(12, 8));
}

TEST(LB_Special, GroupRowsOpenBelowTheirMatchAndCloseExactly)
{
    // Matches "ab😀x" and "ac" have three groups (the second of "ac" took no part), "z" none.
    ListWindow w("ab" + kSmiley + "x ac z", "(a)(b)?(" + kSmiley + "x|c)|z");
    w.names = {"", "'first'", ""};
    MatchListModel *rows = w.list->Rows();
    ASSERT_EQ(rows->ListCount(), 3);
    EXPECT_TRUE(rows->IsExpandable(0));
    EXPECT_FALSE(rows->IsExpandable(2));

    // A click on the triangle opens the row; its three group rows stand right below it.
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton, {}, w.list->DisclosureRect(0).center());
    ASSERT_EQ(rows->ListCount(), 6);
    EXPECT_TRUE(w.list->Expanded(0));
    const QStringList labels = {"1", "1: $1 'first'", "1: $2 ", "1: $3", "2", "3"};
    for (int r = 0; r < labels.size(); ++r)
        EXPECT_EQ(w.list->Cell(r, 0), labels.at(r)) << r;
    EXPECT_EQ(rows->RawText(3), kSmiley + "x");
    EXPECT_EQ(rows->Record(3).StartPos, 2);
    EXPECT_EQ(rows->Record(3).StringLen(), 2);
    // Match 2: its second group took no part.
    w.list->SetExpanded(4, true);
    ASSERT_EQ(rows->ListCount(), 9);
    EXPECT_TRUE(rows->Record(6).NoMatch());
    EXPECT_EQ(rows->RawText(6), "");
    EXPECT_EQ(rows->RowOfMatch(2), 8);
    EXPECT_EQ(w.list->Cell(8, 0), "3");

    // Closing match 1 removes its rows only; the rows below keep their contents.
    w.list->SetExpanded(0, false);
    ASSERT_EQ(rows->ListCount(), 6);
    const QStringList after = {"1", "2", "2: $1 'first'", "2: $2 ", "2: $3", "3"};
    for (int r = 0; r < after.size(); ++r)
        EXPECT_EQ(w.list->Cell(r, 0), after.at(r)) << r;
    // A plain row cannot open.
    w.list->SetExpanded(5, true);
    EXPECT_EQ(rows->ListCount(), 6);
    // The Left and Right keys close and open the selected row.
    w.list->setFocus();
    w.list->SetListIndex(1);
    QTest::keyClick(w.list, Qt::Key_Left);
    EXPECT_EQ(rows->ListCount(), 3);
    QTest::keyClick(w.list, Qt::Key_Right);
    EXPECT_EQ(rows->ListCount(), 6);
}

TEST(LB_Special, RowsOpenedOrClosedElsewhereMoveTheSelectionWithoutAChange)
{
    ListWindow w("a1 b2 c3", "(\\w)(\\d)");
    w.names = {"", "", ""};
    QSignalSpy changes(w.list, &LB_Special::Change);
    w.list->SetListIndex(2);
    ASSERT_EQ(changes.count(), 1);

    w.list->SetExpanded(0, true);
    EXPECT_EQ(w.list->ListIndex(), 4) << "match 3 stays selected, two rows lower";
    w.list->SetExpanded(0, false);
    EXPECT_EQ(w.list->ListIndex(), 2);
    EXPECT_EQ(changes.count(), 1);

    // A selected group row that goes leaves no row selected: the list picks no neighbour.
    w.list->SetExpanded(1, true);
    w.list->SetListIndex(3);
    ASSERT_EQ(changes.count(), 2);
    w.list->SetExpanded(1, false);
    EXPECT_EQ(w.list->ListIndex(), -1);
    EXPECT_EQ(changes.count(), 3);
}

TEST(LB_Special, CellsArePaintedWithTheMatchTints)
{
    // Matches: "ab" (groups "a", absent, "b"), "a<tab>b", "plain", "" (zero-width at the end).
    ListWindow w("ab a\tb plain", "(a)(x)?(b)|a\\tb|plain|$");
    w.list->SetColumnWidths(135);
    w.list->SetExpanded(0, true);
    ASSERT_EQ(w.list->ListCount(), 7);
    QImage image = w.picture();
    const auto background = [&](int row, int column) {
        const QRect cell = w.cell(row, column);
        return image.pixelColor(cell.right() - 4, cell.center().y());
    };
    const QColor odd = tintOverWhite(kBlue);
    const QColor even = tintOverWhite(kViolet);
    // Match rows alternate between the two tints; group rows share their match's tint in column 1
    // and are white in column 0.
    EXPECT_TRUE(near(background(0, 1), odd)) << background(0, 1).name().toStdString();
    EXPECT_TRUE(near(background(0, 0), odd));
    EXPECT_TRUE(near(background(1, 0), Qt::white));
    EXPECT_TRUE(near(background(1, 1), odd));
    EXPECT_TRUE(near(background(3, 1), odd));
    EXPECT_TRUE(near(background(4, 1), even)) << background(4, 1).name().toStdString();
    EXPECT_TRUE(near(background(5, 1), odd));
    EXPECT_TRUE(near(background(6, 1), even));

    // A white line above every match row but the first; none above group rows.
    const auto top = [&](int row) {
        return image.pixelColor(w.cell(row, 1).right() - 4, w.cell(row, 1).top());
    };
    EXPECT_FALSE(near(top(0), Qt::white));
    EXPECT_FALSE(near(top(1), Qt::white));
    EXPECT_FALSE(near(top(3), Qt::white));
    EXPECT_TRUE(near(top(4), Qt::white));
    EXPECT_TRUE(near(top(5), Qt::white));

    // "[no match]" (the absent group) and "[zero-width match]" in violet; the tab's escape too.
    const auto text = [&](int row) { return w.cell(row, 1).adjusted(0, 2, 0, -2); };
    EXPECT_TRUE(hasColour(image, text(2), isEscapeViolet));
    EXPECT_TRUE(hasColour(image, text(6), isEscapeViolet));
    EXPECT_TRUE(hasColour(image, text(4), isEscapeViolet));
    EXPECT_TRUE(hasColour(image, text(4), isDark));
    EXPECT_FALSE(hasColour(image, text(5), isEscapeViolet));
    EXPECT_TRUE(hasColour(image, text(5), isDark));
    // The placeholders are longer than the zero-width one's: both are there, told apart by width.
    const auto inkWidth = [&](int row) {
        const QRect area = text(row);
        int right = area.left();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (isEscapeViolet(image.pixelColor(x, y)))
                    right = std::max(right, x);
        return right - area.left();
    };
    EXPECT_GT(inkWidth(6), inkWidth(2));

    // The selected row: one bar in the selection colour over both cells, inset at its ends.
    w.list->SetListIndex(5);
    image = w.picture();
    const QColor highlight = w.list->palette().color(QPalette::Active, QPalette::Highlight);
    const QRect row4 = w.cell(5, 0).united(w.cell(5, 1));
    EXPECT_TRUE(near(image.pixelColor(row4.center().x(), row4.bottom() - 3), highlight));
    EXPECT_TRUE(near(image.pixelColor(row4.right() - 20, row4.bottom() - 3), highlight));
    EXPECT_FALSE(near(image.pixelColor(row4.left(), row4.center().y()), highlight));
    EXPECT_FALSE(near(image.pixelColor(row4.center().x(), row4.top()), highlight));
}

TEST(LB_Special, ALongTextIsCutWithItsEscapesAtTheCellsEdge)
{
    // A long match with invisible characters everywhere: only what fits is escaped and drawn.
    QString long1;
    for (int i = 0; i < 20000; ++i)
        long1 += "a\tb ";
    ListWindow w(long1, "[\\s\\S]+");
    ASSERT_EQ(w.list->ListCount(), 1);
    const QImage image = w.picture();
    const QRect cell = w.cell(0, 1);
    // Escapes near the start, and nothing drawn in the last few pixels of the cell.
    EXPECT_TRUE(hasColour(image, QRect(cell.left(), cell.top() + 2, 60, cell.height() - 4), isEscapeViolet));
    EXPECT_FALSE(hasColour(image, QRect(cell.right() - 8, cell.top() + 2, 6, cell.height() - 4), isDark));
    // The whole escaped text is there for whoever asks for it.
    EXPECT_TRUE(w.list->Cell(0, 1).startsWith("a\\tb\\sa\\tb"));
}

TEST(LB_Special, AddedRowsReachTheViewInBatchesAndAtTheFlush)
{
    // The view hears of added rows a batch at a time, so a fill's slice pays for them as it goes;
    // the rows it shows are the same.
    ListWindow w;
    w.matches = search(QString(MatchListModel::kAnnouncedBatch + 10, QLatin1Char('a')) + kSmiley + "a",
                       QStringLiteral("a"));
    MatchListModel *rows = w.list->Rows();
    rows->SetMatches(&w.matches);
    for (int i = 0; i < MatchListModel::kAnnouncedBatch - 1; ++i)
        rows->AddMatchRow();
    EXPECT_EQ(rows->rowCount(), 0);
    rows->AddMatchRow();
    EXPECT_EQ(rows->rowCount(), MatchListModel::kAnnouncedBatch);
    for (int i = 0; i < 11; ++i)
        rows->AddMatchRow();
    EXPECT_EQ(rows->rowCount(), MatchListModel::kAnnouncedBatch);
    EXPECT_EQ(rows->ListCount(), MatchListModel::kAnnouncedBatch + 11);
    rows->FlushAddedRows();
    EXPECT_EQ(w.list->ListCount(), MatchListModel::kAnnouncedBatch + 11);
    EXPECT_EQ(rows->rowCount(), MatchListModel::kAnnouncedBatch + 11);
    EXPECT_EQ(rows->Info(MatchListModel::kAnnouncedBatch + 10).start, MatchListModel::kAnnouncedBatch + 11);
}
