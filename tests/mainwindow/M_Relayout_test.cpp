#include "mainwindow/M_MainWindowLayout.h"
#include "mainwindow/M_Relayout.h"
#include "mainwindow/TableGeometry.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

using M_LockAnchoring::Locks;

std::string where(int value)
{
    return "at " + std::to_string(value);
}

// The default geometry as the rules should find it: nothing to fit.
bool anyVerticalRuleActs(TableGeometry &g, bool replace)
{
    bool moved = M_Relayout::FitMatchList(g, replace);
    moved = M_Relayout::FitPatternGap(g) || moved;
    if (replace)
        moved = M_Relayout::FitOutputFields(g) || moved;
    moved = M_Relayout::FitPatternMinimum(g, replace) || moved;
    return M_Relayout::RecoverSourceHeight(g, replace) || moved;
}

} // namespace

TEST(M_Relayout, DefaultGeometryInBothLayouts)
{
    struct Case {
        bool replace;
        QRect source, replaced, list;
    };
    const Case cases[] = {
        {false, {24, 152, 693, 183}, {24, 254, 693, 75}, {22, 395, 693, 208}},
        {true, {24, 152, 693, 75}, {24, 254, 693, 75}, {22, 389, 693, 214}},
    };
    for (const Case &c : cases) {
        TableGeometry g; // 735 x 670
        g.SetFrame(Ctl::fldSearch, 24, 80, 693, 10);
        g.SetFrame(Ctl::fldReplace, 376, 90, 341, 70);
        g.SetFrame(Ctl::sptrBetweenPatterns, 362, 81, 16, 33);
        M_Relayout::RestoreDefaultGeometry(g, c.replace);
        EXPECT_EQ(g.Frame(Ctl::fldSearch), QRect(24, 65, 693, 56)) << c.replace;
        EXPECT_EQ(g.Frame(Ctl::fldReplace), QRect(376, 65, 341, 56)) << c.replace;
        EXPECT_EQ(g.Frame(Ctl::fldSource), c.source) << c.replace;
        EXPECT_EQ(g.Frame(Ctl::fldReplaced), c.replaced) << c.replace;
        EXPECT_EQ(g.Frame(Ctl::lbMatchList), c.list) << c.replace;
        // Nothing else: the bar between the patterns keeps its place until a rule sets the row.
        EXPECT_EQ(g.Frame(Ctl::sptrBetweenPatterns), QRect(362, 81, 16, 33)) << c.replace;
    }

    // At every height the window allows, the default geometry breaks no vertical rule.
    for (const bool replace : {false, true}) {
        for (int height = M_MainWindowLayout::kMinimumSize.height(); height <= 1400; height += 7) {
            TableGeometry g(QSize(735, height));
            M_Relayout::RestoreDefaultGeometry(g, replace);
            EXPECT_GE(g.Height(Ctl::lbMatchList), replace ? 114 : 108) << where(height);
            EXPECT_FALSE(anyVerticalRuleActs(g, replace)) << where(height) << " replace " << replace;
        }
    }
}

TEST(M_Relayout, ModeButtonsMeetAtTheMiddle)
{
    struct Case {
        int width, buttonWidth, left0, left1;
    };
    const Case cases[] = {
        {735, 90, 277, 367}, {736, 90, 278, 368},  {900, 90, 360, 450},
        {490, 90, 155, 245}, {736, 100, 268, 368},
    };
    for (const Case &c : cases) {
        TableGeometry g(QSize(c.width, 670));
        g.SetWidth(Ctl::btnMode0, c.buttonWidth);
        M_Relayout::CenterModeButtons(g);
        M_Relayout::CenterModeButtons(g); // again at the same size: the same places
        EXPECT_EQ(g.Left(Ctl::btnMode0), c.left0) << where(c.width);
        EXPECT_EQ(g.Left(Ctl::btnMode1), c.left1) << where(c.width);
        EXPECT_EQ(g.Frame(Ctl::btnMode1).size(), QSize(90, 22));
        EXPECT_EQ(g.Top(Ctl::btnMode0), 9);
    }
}

TEST(M_Relayout, PassesRestoresAndThePassLimit)
{
    struct Case {
        const char *name;
        bool replace;
        QSize window;
        std::function<void(TableGeometry &)> setUp;
        int passes, restores, yields;
    };
    const Case cases[] = {
        // The designed search layout fits: one pass, one yield.
        {"fits", false, {735, 670}, [](TableGeometry &) {}, 1, 0, 1},
        // A list one point too low is raised in pass 1; pass 2 finds nothing.
        {"short list",
         false,
         {735, 670},
         [](TableGeometry &g) { g.SetHeight(Ctl::lbMatchList, 74); },
         2,
         0,
         2},
        // The source overlaps the patterns and nothing below it can give: rules 2 and 4 undo each
        // other until pass 4 restores the default geometry, which pass 5 finds fitting.
        {"fighting rules",
         false,
         {735, 670},
         [](TableGeometry &g) {
             g.SetFrame(Ctl::fldSource, 24, 100, 693, 183);
             g.SetFrame(Ctl::lbMatchList, 22, 528, 693, 75);
         },
         5,
         1,
         5},
        // Narrower than both margins of the pattern bar: a margin rule acts in every pass.
        {"too narrow", true, {400, 670}, [](TableGeometry &) {}, 11, 8, 10},
    };
    for (const Case &c : cases) {
        TableGeometry g(c.window);
        c.setUp(g);
        int yields = 0;
        const M_Relayout::Report r = M_Relayout::Run(g, {c.replace, 18, [&] { ++yields; }});
        EXPECT_EQ(r.Passes, c.passes) << c.name;
        EXPECT_EQ(r.Restores, c.restores) << c.name;
        EXPECT_EQ(r.Yields, c.yields) << c.name;
        EXPECT_EQ(yields, c.yields) << c.name;
    }

    // At the limit the window keeps the default geometry of the last restore, with the labels and
    // bars where the last pass placed them before it.
    TableGeometry g(QSize(400, 670));
    g.SetFrame(Ctl::fldSource, 24, 152, 693, 200);
    M_Relayout::Run(g, {true, 18, {}});
    EXPECT_EQ(g.Frame(Ctl::fldSource), QRect(24, 152, 693, 75));
    EXPECT_EQ(g.Frame(Ctl::fldReplaced), QRect(24, 254, 693, 75));
    EXPECT_EQ(g.Frame(Ctl::lbMatchList), QRect(22, 389, 693, 214));
    EXPECT_EQ(g.Left(Ctl::sptrBetweenPatterns), 400 - 225 - 16);
    EXPECT_EQ(g.Top(Ctl::sptrBetweenOutput), 152 + 75 + 2);
}

TEST(M_Relayout, ThePlacementOfTheDesignedLayout)
{
    TableGeometry g;
    const M_Relayout::Report r = M_Relayout::Run(g, {false, 18, {}});
    EXPECT_EQ(r.Passes, 1);
    struct Case {
        Ctl control;
        QPoint at;
    };
    const Case cases[] = {
        {Ctl::stxtSource, {24, 134}},
        {Ctl::stxtSourceStats, {118, 134}},
        {Ctl::stxtReplaced, {24, 285}},
        {Ctl::stxtReplacedStats, {118, 285}},
        {Ctl::stxtMatches, {22, 464}},
        {Ctl::bbInsertSearchMenu, {127, 41}},
        {Ctl::stxtReplace, {376, 38}},
        {Ctl::bbInsertReplaceMenu, {491, 41}},
        {Ctl::sptrBeforeMatchList, {233, 448}},
        {Ctl::sptrBetweenOutput, {233, 424}},
        {Ctl::btnOptions, {647, 36}},
        {Ctl::sptrAfterPatterns, {233, 123}},
        {Ctl::btnMode0, {277, 9}},
        {Ctl::btnMode1, {367, 9}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.Frame(c.control).topLeft(), c.at) << LayoutGeometry::Name(c.control).toStdString();

    // A taller search field takes the bar below it along; a lower one alone does not.
    g.SetHeight(Ctl::fldSearch, 66);
    M_Relayout::PlaceDependents(g);
    EXPECT_EQ(g.Top(Ctl::sptrAfterPatterns), 133);
    g.SetTop(Ctl::fldSearch, 75);
    M_Relayout::PlaceDependents(g);
    EXPECT_EQ(g.Top(Ctl::sptrAfterPatterns), 133);
}

TEST(M_Relayout, VerticalRuleBoundaries)
{
    // Rule 1: a list of 75 stays; at 74 it is raised toward 178 above the window's bottom.
    TableGeometry g;
    g.SetHeight(Ctl::lbMatchList, 75);
    EXPECT_FALSE(M_Relayout::FitMatchList(g, false));
    g.SetFrame(Ctl::lbMatchList, 22, 492, 693, 70); // its top already at 670 - 178
    EXPECT_TRUE(M_Relayout::FitMatchList(g, false));
    EXPECT_EQ(g.Frame(Ctl::lbMatchList), QRect(22, 492, 693, 70));

    // Rule 2: pattern fields may end 31 above the source, not 30.
    g = TableGeometry();
    EXPECT_FALSE(M_Relayout::FitPatternGap(g));
    g.SetHeight(Ctl::fldSearch, 57);
    EXPECT_TRUE(M_Relayout::FitPatternGap(g));
    for (const Ctl c : {Ctl::fldSearch, Ctl::fldReplace, Ctl::sptrBetweenPatterns})
        EXPECT_EQ(g.Height(c), 56);
    EXPECT_EQ(g.Top(Ctl::fldSearch), 65);

    // Rule 4: 56 is enough wherever the row stands; 50 at 80 goes back to 56 at 65 and the
    // fields below make room for the 6 points.
    g = TableGeometry();
    g.SetTop(Ctl::fldSearch, 70);
    g.SetHeight(Ctl::fldReplace, 40);
    EXPECT_FALSE(M_Relayout::FitPatternMinimum(g, false));
    g.SetFrame(Ctl::fldSearch, 24, 80, 693, 50);
    EXPECT_TRUE(M_Relayout::FitPatternMinimum(g, false));
    for (const Ctl c : {Ctl::fldSearch, Ctl::fldReplace, Ctl::sptrBetweenPatterns}) {
        EXPECT_EQ(g.Top(c), 65);
        EXPECT_EQ(g.Height(c), 56);
    }
    EXPECT_EQ(g.Frame(Ctl::fldSource), QRect(24, 158, 693, 264));

    // Rule 3: the replaced text 10 below its place moves up and is 75 high; the source loses the
    // 10, and rules 3b and 3c find nothing more.
    g = TableGeometry();
    g.SetFrame(Ctl::fldReplaced, 24, 357, 693, 100);
    g.SetHeight(Ctl::fldSource, 150);
    EXPECT_TRUE(M_Relayout::FitOutputFields(g));
    EXPECT_EQ(g.Frame(Ctl::fldReplaced), QRect(24, 347, 693, 75));
    EXPECT_EQ(g.Height(Ctl::fldSource), 140);
    g.SetHeight(Ctl::fldSource, 168); // ends exactly 27 above
    EXPECT_FALSE(M_Relayout::FitOutputFields(g));
    g.SetHeight(Ctl::fldSource, 169);
    EXPECT_TRUE(M_Relayout::FitOutputFields(g));
    EXPECT_EQ(g.Height(Ctl::fldSource), 168);
}

TEST(M_Relayout, HorizontalRuleBoundaries)
{
    // Search layout: the search field follows the window's width; that alone is no move.
    TableGeometry g;
    const int writes = g.Writes();
    EXPECT_FALSE(M_Relayout::FitHorizontally(g, false, 18));
    EXPECT_EQ(g.Writes(), writes);
    g.SetWindowSize(QSize(835, 670));
    EXPECT_FALSE(M_Relayout::FitHorizontally(g, false, 18));
    EXPECT_EQ(g.Width(Ctl::fldSearch), 793);
    EXPECT_EQ(g.Left(Ctl::btnOptions), 645);
    EXPECT_EQ(g.Left(Ctl::sptrBetweenPatterns), 362);

    struct Case {
        int barLeft;
        bool moved;
        int newBarLeft;
    };
    const Case cases[] = {
        {362, false, 362},                                      // the designed layout
        {225, false, 225}, {224, true, 225}, {494, false, 494}, // gap 225
        {495, true, 494},                                       // gap 224
    };
    for (const Case &c : cases) {
        TableGeometry r;
        r.SetLeft(Ctl::sptrBetweenPatterns, c.barLeft);
        const int replaceRight = r.Left(Ctl::fldReplace) + r.Width(Ctl::fldReplace);
        EXPECT_EQ(M_Relayout::FitHorizontally(r, true, 18), c.moved) << where(c.barLeft);
        const int shift = c.newBarLeft - c.barLeft;
        EXPECT_EQ(r.Left(Ctl::sptrBetweenPatterns), c.newBarLeft) << where(c.barLeft);
        EXPECT_EQ(r.Left(Ctl::btnOptions), 645 + shift) << where(c.barLeft);
        EXPECT_EQ(r.Left(Ctl::fldReplace), 376 + shift) << where(c.barLeft);
        EXPECT_EQ(r.Left(Ctl::fldReplace) + r.Width(Ctl::fldReplace), replaceRight) << where(c.barLeft);
        EXPECT_EQ(r.Left(Ctl::fldSearch) + r.Width(Ctl::fldSearch), c.newBarLeft) << where(c.barLeft);
    }
}

TEST(M_Relayout, SourceHeightRecovery)
{
    struct Case {
        const char *name;
        int source, replaced, search, list;
        QRect sourceAfter, replacedAfter;
        int searchAfter;
        QRect listAfter;
    };
    // Replace layout; the source stands at 152, the replaced text below it, the list at 482.
    // clang-format off
    const Case cases[] = {
        {"source fits",         75, 100, 56, 121, {24, 152, 693, 75}, {24, 300, 693, 100}, 56, {22, 482, 693, 121}},
        {"replaced gives all",  60, 100, 56, 121, {24, 152, 693, 75}, {24, 315, 693, 85},  56, {22, 482, 693, 121}},
        {"replaced gives some", 60, 80,  56, 121, {24, 152, 693, 65}, {24, 305, 693, 75},  56, {22, 482, 693, 121}},
        {"order, not size",     60, 76,  80, 300, {24, 152, 693, 61}, {24, 301, 693, 75},  80, {22, 482, 693, 300}},
        {"patterns give",       60, 75,  57, 121, {24, 151, 693, 61}, {24, 300, 693, 75},  56, {22, 482, 693, 121}},
        {"the list gives",      60, 75,  56, 121, {24, 152, 693, 75}, {24, 315, 693, 75},  56, {22, 497, 693, 106}},
        {"the list at 75",      60, 75,  56, 75,  {24, 152, 693, 60}, {24, 300, 693, 75},  56, {22, 482, 693, 75}},
        // A list already under its least height gives nothing: the source never loses height.
        {"the list under 75",   60, 75,  56, 50,  {24, 152, 693, 60}, {24, 300, 693, 75},  56, {22, 482, 693, 50}},
    };
    // clang-format on
    for (const Case &c : cases) {
        TableGeometry g;
        g.SetFrame(Ctl::fldSource, 24, 152, 693, c.source);
        g.SetFrame(Ctl::fldReplaced, 24, 300, 693, c.replaced);
        g.SetHeight(Ctl::fldSearch, c.search);
        g.SetHeight(Ctl::fldReplace, 40);
        g.SetFrame(Ctl::lbMatchList, 22, 482, 693, c.list);
        EXPECT_EQ(M_Relayout::RecoverSourceHeight(g, true), c.source < 75) << c.name;
        EXPECT_EQ(g.Frame(Ctl::fldSource), c.sourceAfter) << c.name;
        EXPECT_EQ(g.Frame(Ctl::fldReplaced), c.replacedAfter) << c.name;
        EXPECT_EQ(g.Height(Ctl::fldSearch), c.searchAfter) << c.name;
        EXPECT_EQ(g.Height(Ctl::fldReplace), 40 - (c.search - c.searchAfter)) << c.name;
        EXPECT_EQ(g.Frame(Ctl::lbMatchList), c.listAfter) << c.name;
    }

    // The search layout has no recovery.
    TableGeometry g;
    g.SetHeight(Ctl::fldSource, 60);
    EXPECT_FALSE(M_Relayout::RecoverSourceHeight(g, false));
    EXPECT_EQ(g.Height(Ctl::fldSource), 60);
}

TEST(M_Relayout, AnchoringBySplitterSide)
{
    const QSize size(735, 670);
    const auto locks = [](const TableGeometry &g, Ctl c) { return g.Locks(c); };

    // Across: the right edge of the pattern bar against the half width, 367.
    struct Side {
        bool replace;
        int barRight;
        bool left;
    };
    for (const Side s : {Side{true, 378, false}, Side{true, 366, true}, Side{true, 367, false},
                         Side{false, 366, true}, Side{false, 378, false}}) {
        TableGeometry g;
        g.SetLeft(Ctl::sptrBetweenPatterns, s.barRight - 16);
        M_Relayout::Anchor(g, s.replace, size);
        const std::string name = where(s.barRight) + (s.replace ? " replace" : " search");
        EXPECT_EQ(locks(g, Ctl::fldSearch).Right, !s.left || !s.replace) << name;
        EXPECT_EQ(locks(g, Ctl::fldReplace).Left, s.left) << name;
        EXPECT_EQ(locks(g, Ctl::btnOptions).Right, !s.left) << name;
        for (const Ctl c : {Ctl::stxtReplace, Ctl::sptrBetweenPatterns, Ctl::bbInsertReplaceMenu}) {
            EXPECT_EQ(locks(g, c).Left, s.left) << name;
            EXPECT_EQ(locks(g, c).Right, !s.left) << name;
        }
    }

    // Down: the first case that holds.
    enum Area { MatchList, Patterns, Replaced, Source };
    struct Down {
        bool replace;
        int beforeList, afterPatterns, betweenOutput, height;
        Area area;
    };
    const Down downs[] = {
        {false, 448, 123, 424, 670, MatchList}, // the designed layout
        {false, 451, 123, 424, 670, MatchList}, {false, 452, 123, 424, 670, Source},
        {false, 452, 176, 424, 670, Source},    {false, 452, 177, 424, 670, Patterns},
        {true, 452, 176, 334, 670, Replaced},   {true, 452, 176, 335, 670, Source},
        {true, 453, 176, 334, 671, Replaced},   {true, 453, 176, 335, 671, Source},
        {false, 452, 176, 100, 670, Source}, // the search layout never asks the output bar
    };
    for (const Down &d : downs) {
        TableGeometry g(QSize(735, d.height));
        g.SetTop(Ctl::sptrBeforeMatchList, d.beforeList);
        g.SetTop(Ctl::sptrAfterPatterns, d.afterPatterns);
        g.SetTop(Ctl::sptrBetweenOutput, d.betweenOutput);
        M_Relayout::Anchor(g, d.replace, QSize(735, d.height));
        const std::string name = where(d.beforeList) + "/" + std::to_string(d.afterPatterns) + "/" +
                                 std::to_string(d.betweenOutput);
        EXPECT_EQ(locks(g, Ctl::lbMatchList).Top, d.area == MatchList) << name;
        EXPECT_EQ(locks(g, Ctl::rrOutput).Bottom, d.area != MatchList) << name;
        EXPECT_EQ(locks(g, Ctl::fldSearch).Bottom, d.area == Patterns) << name;
        EXPECT_EQ(locks(g, Ctl::fldSource).Top, d.area != Patterns) << name;
        EXPECT_EQ(locks(g, Ctl::fldSource).Bottom, d.area == Patterns || d.area == Source) << name;
        EXPECT_EQ(locks(g, Ctl::fldReplaced).Top, d.area == MatchList || d.area == Replaced) << name;
        EXPECT_EQ(locks(g, Ctl::fldReplaced).Bottom, d.area != MatchList) << name;
        EXPECT_EQ(locks(g, Ctl::sptrBetweenOutput).Bottom, d.area == Patterns || d.area == Source) << name;
    }

    // The flags no anchoring writes keep the layout's values through relayouts of both layouts.
    for (const bool replace : {false, true}) {
        TableGeometry g(QSize(900, 800));
        M_Relayout::Run(g, {replace, 18, {}});
        for (const Ctl c : {Ctl::stxtSearch, Ctl::bbInsertSearchMenu, Ctl::btnMode0, Ctl::btnMode1,
                            Ctl::cvsBackground, Ctl::fldStatus}) {
            const auto *entry = M_MainWindowLayout::Control(LayoutGeometry::Name(c), LayoutGeometry::Index(c));
            EXPECT_EQ(g.Locks(c), entry->Locks) << LayoutGeometry::Name(c).toStdString();
        }
        EXPECT_TRUE(g.Locks(Ctl::lbMatchList).Bottom);
        EXPECT_TRUE(g.Locks(Ctl::fldSearch).Left && g.Locks(Ctl::fldSearch).Top);
        EXPECT_FALSE(g.Locks(Ctl::btnOptions).Left);
    }
}
