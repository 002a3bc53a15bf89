/*
 * Checks how a source text is joined with the replacements of its matches, and where the size
 * limit on that work lies. Each test first runs a real matcher in replace mode, because the build
 * step takes matches that already carry their replacements, not a pattern. The tests then compare
 * the joined text, the group count and each match's position in the new text.
 */
#include "engine/RegExMBS_HVN.h"
#include "engine/Thd_Matcher.h"
#include "mainwindow/M_ReplaceText.h"
#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

// The matches the window's search would hand over, with their replacements.
RegExMatchList search(const QString &source, const QString &pattern, const QString &replacement)
{
    Thd_Matcher matcher;
    matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    matcher.MyRegEx->SetCompileOptionCaseLess(false);
    matcher.DoReplace = true;
    matcher.SearchPattern = pattern;
    matcher.ReplacementPattern = replacement;
    matcher.SourceText = source;
    matcher.Event_Run();
    EXPECT_EQ(matcher.ErrorCode(), 0) << matcher.ErrorMessage().toStdString();
    return std::move(matcher.MatchList());
}

} // namespace

TEST(M_ReplaceText, JoinsTheSourceAndTheReplacements)
{
    struct Case {
        QString source, pattern, replacement, replaced;
        QList<int> positions;
        int groups;
    };
    // Positions are offsets into the joined text, counted in characters and not in UTF-16 units.
    // In the smiley case the first replacement begins at 1, after one smiley, and the second at 5:
    // 1, plus 3 for <1>, plus 1 for the next smiley.
    const Case cases[] = {
        {"x1y2z", "\\d", "[n]", "x[n]y[n]z", {1, 5}, 0},
        {"x1y2z", "\\d", "", "xyz", {1, 2}, 0}, // a deletion keeps the gap's position
        {kSmiley + "1" + kSmiley + "22", "(\\d)(\\d)?", "<$1>", kSmiley + "<1>" + kSmiley + "<2>", {1, 5}, 2},
        {"abc", "x", "y", "abc", {}, 0},
    };
    for (const Case &c : cases) {
        RegExMatchList matches = search(c.source, c.pattern, c.replacement);
        // Starts at a value no case expects, so a build that leaves it unset fails.
        int groups = -1;
        EXPECT_EQ(M_ReplaceText::Build(c.source, matches, groups), c.replaced) << c.source.toStdString();
        EXPECT_EQ(groups, c.groups) << c.source.toStdString();
        // A wrong count must stop the test here, since the loop below indexes the matches by the
        // expected positions.
        ASSERT_EQ(int(matches.size()), c.positions.size()) << c.source.toStdString();
        for (int i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(matches[size_t(i)].ReplacementPos, c.positions.at(i))
                << c.source.toStdString() << " " << i;
    }
}

TEST(M_ReplaceText, TheLastReplacementMayEndExactlyAtTheLimit)
{
    // A match of 5,000,000 characters replaced twice over ends at 10,000,000.
    const QString half(5000000, QLatin1Char('a'));
    RegExMatchList atLimit = search(half, "a+", "$&$&");
    int groups = 0;
    EXPECT_EQ(M_ReplaceText::Build(half, atLimit, groups).size(), 10000000);

    // One character further the matcher itself stops, before the text is built.
    Thd_Matcher matcher;
    matcher.MyRegEx = std::make_shared<RegExMBS_HVN>(300);
    matcher.DoReplace = true;
    matcher.SearchPattern = "a+";
    matcher.ReplacementPattern = "$&$&";
    // The x is not matched and stays in front, so the replacement would end at 1 + 10,000,000.
    matcher.SourceText = "x" + half;
    matcher.Event_Run();
    EXPECT_EQ(matcher.ErrorCode(), RegExMBS::kReplacementTooLarge);
    EXPECT_EQ(matcher.ErrorMessage(), "Replacement is too large");
}
