#include "platform/RegExStepBudget.h"

#include <gtest/gtest.h>

// A skip to a mark that no (*MARK) sets is ignored by the engine (which tries the position again
// to ignore it): a mark in its place changes no match, where the skip surely has no other effect.
TEST(RegExStepBudget, ReplacesOnlySkipsThatSurelyAreIgnored)
{
    struct Case {
        const char *pattern;
        const char *expected; // empty: the pattern is kept as it is
    };
    const Case cases[] = {
        {"a(*SKIP:m)b", "a(*:m)b"},
        {"(?:y|a(?:b|c)*?d)(*SKIP:m)e(*SKIP:other)", "(?:y|a(?:b|c)*?d)(*:m)e(*:other)"},
        {"(?=a(*SKIP:m))(?i)b(*PRUNE:m)", "(?=a(*:m))(?i)b(*PRUNE:m)"}, // (*PRUNE:NAME) sets no mark
        {"(?<!c)x(*SKIP:m)", "(?<!c)x(*:m)"},                           // outside the negative assertion
        {"a(*:n)b(*SKIP:m)(*MARK:o)", "a(*:n)b(*:m)(*MARK:o)"},         // marks of other names
        {"[(*SKIP:m)]\\Q(*SKIP:m)\\E(?#(*SKIP:m))", ""},                // a class, a quote, a comment
        {"a(*MARK:m)b(*SKIP:m)", ""},
        {"a(*:m)b(*SKIP:m)", ""},
        // In a negative assertion a skip makes it true, as (*PRUNE) does, unless a skip elsewhere
        // makes the engine try the position again, ignoring the skips it passed.
        {"(?!a(*SKIP:m)b|ac)", "(?!a(*PRUNE)b|ac)"},
        {"(?<!a(?=b(*SKIP:m)))b", "(?<!a(?=b(*PRUNE)))b"},
        {"(?!(?i)(a|b(*SKIP:m)))c", "(?!(?i)(a|b(*PRUNE)))c"}, // (?i) opens no group
        {"(?!a(*SKIP:m))b(*SKIP:m)", ""},
        {"(a(*SKIP:m)b)(?1)", ""}, // in a subroutine a skip makes the call fail
        {"(a(*SKIP:m)b)\\g<1>", ""},
        {"a(*SKIP:m)+", ""},
        {"(?x)a(*SKIP:m) # c", ""}, // comments of the extended option are not followed
        {"a(*SKIP)b", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RegExStepBudget::WithoutSkipsToNoMark(c.pattern, false), QByteArray(c.expected))
            << c.pattern;
    EXPECT_EQ(RegExStepBudget::WithoutSkipsToNoMark("a(*SKIP:m)b", true), QByteArray());
}
