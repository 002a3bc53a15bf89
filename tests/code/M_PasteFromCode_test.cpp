#include "code/M_PasteFromCode.h"

#include <gtest/gtest.h>

namespace
{

const QString kSmiley = QString::fromUcs4(U"\U0001F600");

struct Case {
    QString clipboard, expected;
};

void check(QString (*read)(const QString &), const char *name, std::initializer_list<Case> cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(read(c.clipboard), c.expected) << name << ": " << c.clipboard.toStdString();
}

} // namespace

// "\t" is a tab; "\r" and "\n" are a line end each, so "\r\n" gives two (the Objective-C reader
// makes them CR and LF, one pair).
TEST(M_PasteFromCode, JavaScript)
{
    check(M_PasteFromCode::FromJavaScript, "JavaScript",
          {
              {R"("a\\d+")", R"(a\d+)"},
              {R"("x" + "y")", R"(x" + "y)"},
              {R"("a\"b")", R"(a"b)"},
              {R"("a\tb")", "a\tb"},
              {"\"ab\\n\\\ncd\"", "ab\ncd"},
              {"\"ab\\n\\\r\ncd\"", "ab\ncd"},
              {R"("abc";)", R"(abc";)"},
              {R"("")", ""},
              {R"(")", ""},
              {R"(  "a")", R"(  "a)"},
              {"\"abc\"\r\n", "abc\"\n"},
              {R"(abc")", "abc"},
              {R"("a\")", R"(a")"},
              {R"("a\r\nb")", "a\n\nb"},
              {"\"a\r\\nb\"", "a\n\nb"},
              {R"("a\rb\nc")", "a\nb\nc"},
              {"\"a\\\rb\"", "ab"},
              {R"("\T\R\N\d")", "TRNd"},
              {R"("\x41\u00e9\xZ1\f")", "A\u00e9xZ1\f"},
              {"\"\\" + kSmiley + "\"", kSmiley},
              {R"("a\)", "a"},
          });
}

TEST(M_PasteFromCode, ObjectiveC)
{
    check(M_PasteFromCode::FromObjectiveC, "Objective-C",
          {
              {R"(@"a\tb")", "a\tb"},
              {R"(@"a\\d" @"+")", R"(a\d+)"},
              {R"("x" "y")", "xy"},
              {"@\"ab\\r\"\r\n\"cd\"", "ab\ncd"},
              {R"(a\tb)", "a\tb"},
              {R"(s = @"x";)", "s = @;"},
              {"  @ \"q\"", "q"},
              {R"(@"abc)", "abc"},
              {R"(@"")", ""},
              {R"(x\"y"z)", R"(x"y)"},
              {R"(@"\T")", "T"},
              {"@\"a\\\nb\"", "a\nb"},
              {R"(@"a\r\nb")", "a\nb"},
              {"@\"\\" + kSmiley + "\u00e9\"", kSmiley + "\u00e9"},
          });
}

TEST(M_PasteFromCode, PHPAndRuby)
{
    check(M_PasteFromCode::FromPHPSearch, "search PHP",
          {
              {R"(/a\\d+/)", R"(a\d+)"},
              {"/abc/i", "/abc/i"},
              {"'/abc/'", "'/abc/'"},
              {"#abc#", "#abc#"},
              {R"(|\\w+|)", R"(\w+)"},
              {R"(/a\/b|c/)", R"(a\/b|c)"},
              {"/abc|", "/abc|"},
              {"//", ""},
              {"||", ""},
              {"/|", "/|"},
              {"/", "/"},
              {R"(/a\\\b/)", R"(a\\b)"},
              {"/abc/\r\n", "/abc/\n"},
              {"/\u00e9/", "\u00e9"},
              {"/" + kSmiley + "/", kSmiley},
          });
    check(M_PasteFromCode::FromRubySearch, "search Ruby",
          {
              {R"(/\d+/)", R"(\d+)"},
              {R"(/a\/b/)", R"(a\/b)"},
              {"/abc/m", "/abc/m"},
              {"|abc|", "|abc|"},
              {"/a/b/", "a/b"},
              {"/", "/"},
              {"/a\r\nb/", "a\nb"},
          });
    check(M_PasteFromCode::FromPHP, "replace PHP",
          {{R"(\\1-\\2)", R"(\1-\2)"}, {R"(it\'s)", R"(it\'s)"}, {"/x/", "/x/"}});
    check(M_PasteFromCode::FromRubyReplace, "replace Ruby",
          {{R"(a\"b)", R"(a"b)"}, {R"("a\"b")", R"("a"b")"}, {R"(a\\"b)", R"(a\"b)"}});
}

TEST(M_PasteFromCode, Xojo)
{
    struct XCase {
        QString clipboard;
        std::optional<QString> expected;
    };
    const XCase cases[] = {
        {"", std::nullopt},
        {"\"a\" + EndOfLine + _\r\n\"b\"", QStringLiteral("a\nb")},
        {R"(\d+)", QStringLiteral(R"(\d+)")},
        {R"("a""b")", QStringLiteral(R"(a"b)")},
        {"\"a\" +\n\"b\"", std::nullopt},
        {"a\"b", std::nullopt},
        {"\"" + kSmiley + "\" + Chr(233)", kSmiley + "\u00e9"},
        {"\"a\" = \"A\"", QStringLiteral("True")},
    };
    for (const XCase &c : cases)
        EXPECT_EQ(M_PasteFromCode::FromXojo(c.clipboard), c.expected) << c.clipboard.toStdString();
}
