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
        // (*PRUNE) is shorter than the skip: not where a group may be kept whole.
        {"(?>(a)(?!b(*SKIP:m)))c", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RegExStepBudget::WithoutSkipsToNoMark(c.pattern, false), QByteArray(c.expected))
            << c.pattern;
    EXPECT_EQ(RegExStepBudget::WithoutSkipsToNoMark("a(*SKIP:m)b", true), QByteArray());
}

// Repeats of \C that need bytes are written apart for the runs over a cut subject, only where
// PCRE 8.39 surely answers alike: not where a group may be kept whole on backtracking, whose
// handling there hangs on the length of the code inside it.
TEST(RegExStepBudget, WritesRepeatsOfSingleBytesApartOnlyWhereNoGroupIsKeptWhole)
{
    struct Case {
        const char *pattern;
        const char *expected; // empty: no rewrite
    };
    const Case cases[] = {
        {"a\\C{2}b\\C{3,}?c\\C+", "a\\C\\Cb\\C\\C\\C\\C*?c\\C\\C*"},
        {"(a)\\C{2,4}+(?:b)*", "(a)\\C\\C\\C{0,2}+(?:b)*"},
        {"[\\1]\\Q\\1(?>\\E\\C{2}", "[\\1]\\Q\\1(?>\\E\\C\\C"}, // a class and a quote
        {"\\C\\C*", ""},                                        // none that needs bytes
        {"(?>a(b))\\C{2}", ""},                                 // an atomic group
        {"(?:ab){2}+\\C{2}", ""},                               // a group repeated possessively
        {"(a\\1|b)\\C{2}", ""},                                 // backreferences and calls
        {"(?<n>a)\\k<n>\\C{2}", ""},
        {"(?P<n>a)(?P=n)\\C{2}", ""},
        {"(a)\\g{-1}\\C{2}", ""},
        {"(a\\C{2})(?1)", ""},
        {"(?R)?\\C{2}", ""},
        {"(?x)\\C {2}", ""}, // the extended option
    };
    for (const Case &c : cases)
        EXPECT_EQ(RegExStepBudget::WithSingleBytesApart(c.pattern, false), QByteArray(c.expected))
            << c.pattern;
    EXPECT_EQ(RegExStepBudget::WithSingleBytesApart("a\\C{2}", true), QByteArray());
}
