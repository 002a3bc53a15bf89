#include "mainwindow/M_ModeSwitch.h"
#include "mainwindow/TableGeometry.h"

#include <gtest/gtest.h>

namespace
{

const Ctl kReplaceOnly[] = {Ctl::fldReplace,          Ctl::stxtReplace,      Ctl::sptrBetweenPatterns,
                            Ctl::sptrBetweenOutput,   Ctl::fldReplaced,      Ctl::stxtReplaced,
                            Ctl::bbInsertReplaceMenu, Ctl::stxtReplacedStats};

} // namespace

TEST(M_ModeSwitch, TheModeAppliedAndTheDurations)
{
    for (const int asked : {-1, 2, 7, -5}) {
        EXPECT_EQ(M_ModeSwitch::Resolve(asked, 1), 1) << asked;
        EXPECT_EQ(M_ModeSwitch::Resolve(asked, 0), 0) << asked;
    }
    EXPECT_EQ(M_ModeSwitch::Resolve(0, 1), 0);
    EXPECT_EQ(M_ModeSwitch::Resolve(1, 0), 1);

    TableGeometry g;
    const auto quick = M_ModeSwitch::Begin(g, 1, false, 18);
    ASSERT_TRUE(quick);
    EXPECT_DOUBLE_EQ(quick->FieldSeconds, 0.25);
    EXPECT_DOUBLE_EQ(quick->OptionsSeconds, 0.30);
    const auto slow = M_ModeSwitch::Begin(g, 0, true, 18);
    ASSERT_TRUE(slow);
    EXPECT_DOUBLE_EQ(slow->FieldSeconds, 1.0);
    EXPECT_DOUBLE_EQ(slow->OptionsSeconds, 1.05);

    // Any other mode moves nothing.
    TableGeometry other;
    EXPECT_FALSE(M_ModeSwitch::Begin(other, 2, false, 18));
    EXPECT_EQ(other.Writes(), 0);
}

TEST(M_ModeSwitch, TargetsAtWidth900)
{
    // The search layout: both fields to the full width, the source down over the replaced text.
    TableGeometry g(QSize(900, 670));
    for (const Ctl c : kReplaceOnly)
        g.SetVisible(c, true);
    const auto search = M_ModeSwitch::Begin(g, 0, false, 18);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->Search, QRect(24, 65, 858, 56));
    EXPECT_EQ(search->Source, QRect(24, 152, 858, 270)); // ends where the replaced text ends, 422
    EXPECT_EQ(search->Options, QRect(812, 36, 70, 20));
    for (const Ctl c : kReplaceOnly)
        EXPECT_FALSE(g.Visible(c)) << LayoutGeometry::Name(c).toStdString();
    EXPECT_EQ(g.Left(Ctl::sptrBetweenOutput), -1000);
    EXPECT_EQ(g.Left(Ctl::fldReplaced), -1000);
    EXPECT_EQ(g.Frame(Ctl::fldReplaced), QRect(-1000, 303, 693, 119));
    EXPECT_TRUE(g.Locks(Ctl::fldSearch).Right);
    EXPECT_TRUE(g.Locks(Ctl::btnOptions).Right);
    EXPECT_TRUE(g.Locks(Ctl::fldSource).Top);
    EXPECT_TRUE(g.Locks(Ctl::fldSource).Bottom);
    // Nothing moves at once but the parked two.
    EXPECT_EQ(g.Frame(Ctl::fldSearch), QRect(24, 65, 693, 56));

    // The replace layout: the search field ends at the bar, the source keeps the full width and
    // ends 10 above "Replaced Text:"; nothing is shown before the completion.
    TableGeometry r(QSize(900, 670));
    const auto replace = M_ModeSwitch::Begin(r, 1, false, 18);
    ASSERT_TRUE(replace);
    EXPECT_EQ(replace->Search, QRect(24, 65, 338, 56));
    EXPECT_EQ(replace->Source, QRect(24, 152, 858, 124));
    EXPECT_EQ(replace->Options, QRect(292, 36, 70, 20));
    EXPECT_FALSE(r.Locks(Ctl::fldSearch).Right);
    for (const Ctl c : kReplaceOnly)
        EXPECT_FALSE(r.Visible(c)) << LayoutGeometry::Name(c).toStdString();
}

TEST(M_ModeSwitch, TheReplacedTextMakesRoomForTheSource)
{
    struct Case {
        int gap, shift;
    };
    for (const Case c : {Case{85, 0}, Case{84, 1}, Case{40, 45}, Case{134, 0}}) {
        TableGeometry g;
        const int labelTop = 152 + c.gap;
        g.SetTop(Ctl::stxtReplaced, labelTop);
        g.SetTop(Ctl::stxtReplacedStats, labelTop);
        g.SetFrame(Ctl::fldReplaced, 24, labelTop + 17, 693, 200);
        g.SetTop(Ctl::sptrBetweenOutput, labelTop - 21);
        const auto moves = M_ModeSwitch::Begin(g, 1, false, 18);
        ASSERT_TRUE(moves);
        const std::string name = "gap " + std::to_string(c.gap);
        EXPECT_EQ(moves->Source.height(), std::max(75, c.gap - 10)) << name;
        EXPECT_EQ(g.Top(Ctl::stxtReplaced), labelTop + c.shift) << name;
        EXPECT_EQ(g.Top(Ctl::stxtReplacedStats), labelTop + c.shift) << name;
        EXPECT_EQ(g.Top(Ctl::sptrBetweenOutput), labelTop - 21 + c.shift) << name;
        // The replaced text gives the room from its top; its bottom stays, with no lower bound.
        EXPECT_EQ(g.Frame(Ctl::fldReplaced), QRect(24, labelTop + 17 + c.shift, 693, 200 - c.shift)) << name;
        if (c.shift) {
            EXPECT_EQ(g.Top(Ctl::stxtReplaced), 152 + 85) << name;
        }
    }
}

TEST(M_ModeSwitch, TheCompletionShowsTheReplaceControlsBackInTheWindow)
{
    TableGeometry g;
    ASSERT_TRUE(M_ModeSwitch::Begin(g, 0, false, 18));
    g.SetLeft(Ctl::fldSource, 30);
    M_ModeSwitch::ShowReplaceOnly(g);
    for (const Ctl c : kReplaceOnly)
        EXPECT_TRUE(g.Visible(c)) << LayoutGeometry::Name(c).toStdString();
    EXPECT_EQ(g.Left(Ctl::sptrBetweenOutput), 233); // the bar below the patterns
    EXPECT_EQ(g.Left(Ctl::fldReplaced), 30);
}

// The completion fits the moved controls from their targets, wherever resizes left them, and
// leaves a control that a later switch moves on already to that switch.
TEST(M_ModeSwitch, TheCompletionFitsTheMovedControlsFromTheirTargets)
{
    TableGeometry g(QSize(1000, 760));
    const auto moves = M_ModeSwitch::Begin(g, 0, false, 18);
    ASSERT_TRUE(moves);
    // Where the frames and the resizes after some of them left the three in a window now 800 wide.
    g.SetWindowSize(QSize(800, 740));
    g.SetFrame(Ctl::fldSearch, 24, 65, 658, 56);
    g.SetFrame(Ctl::fldSource, 24, 152, 500, 200);
    g.SetFrame(Ctl::btnOptions, 500, 36, 70, 20);
    M_ModeSwitch::FitMovedToWindow(g, *moves, [](Ctl c) { return c == Ctl::btnOptions; });
    EXPECT_EQ(g.Frame(Ctl::fldSearch), moves->Search.adjusted(0, 0, -200, 0));
    EXPECT_EQ(g.Frame(Ctl::fldSource), moves->Source.adjusted(0, 0, -200, -20));
    EXPECT_EQ(g.Frame(Ctl::btnOptions), QRect(500, 36, 70, 20));
}
