#include "code/M_ReplacementTranslation.h"

#include "engine/RegExMBS_HVN.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace M_ReplacementTranslation;

// The replacement as the pieces read give it over every match of the pattern, the text between
// the matches kept: what the copied code writes, before any language's quoting.
QString applied(RegExMBS_HVN &engine, const QString &subject, const std::vector<Piece> &pieces)
{
    QString out;
    qsizetype copied = 0;
    for (int rc = engine.Execute(subject, 0); rc > 0; rc = engine.ExecuteNext()) {
        const qsizetype start = engine.OffsetCharacters(0), end = engine.OffsetCharacters(1);
        out += subject.mid(copied, start - copied);
        for (const Piece &p : pieces) {
            switch (p.kind) {
            case Piece::Text:
                out += p.text;
                break;
            case Piece::Group:
                out += engine.Offset(2 * p.group) >= 0 ? engine.Substring(p.group) : QString();
                break;
            case Piece::Before:
                out += subject.left(start);
                break;
            case Piece::After:
                out += subject.mid(end);
                break;
            }
        }
        copied = end;
    }
    return out + subject.mid(copied);
}

} // namespace

// The reading is the engine's own: over patterns of none, two and twelve groups, every form of
// the notation (the README's table, lone backslashes, a backslash before a reference, octal codes
// with 8 and 9, control characters, the line end by Line End Type) gives the engine's replaced
// text.
TEST(M_ReplacementTranslation, ReadsAsTheEngine)
{
    const QString subject = QStringLiteral("ab12 cd34\\ ef56 \u00e9\u00f67 x");
    const QString patterns[] = {
        QStringLiteral("\\w\\w\\d+"),
        QStringLiteral("(\\w\\w)(\\d+)"),
        QStringLiteral("(\\w)(\\w)(\\d)(\\d?)()()()()()()()(\\\\?)"),
    };
    const QString templates[] = {
        "$&",
        "$0",
        "\\0",
        "$1$2",
        "$12$13x",
        "$01",
        "$",
        "$x",
        "$$1",
        "`$`'$'",
        "\\1\\2\\3\\9\\10\\12\\13",
        "\\101\\1010\\19\\81\\99\\777",
        "\\x41\\x4\\xg\\x5c\\x5C1",
        "\\cJ\\c@\\ca\\c",
        "\\n\\f\\t\\r\\q\\e",
        "\\\\",
        "\\\\1",
        "\\\\\\1",
        "\\$1\\$&\\$`\\$x\\$",
        "a\\",
        "\\",
        "\\c\\",
        "\\x",
        "\u00e9\\x{41}",
        "<\\9|\\101|\\x41|\\q|\\$1>",
        "$2\\r$1|\\101|\\9|\\x41",
        "$2\\t$1 \\\\ [$&]",
    };
    for (const QString &pattern : patterns) {
        for (const int lineEndType : {0, 2}) {
            RegExMBS_HVN engine(300);
            engine.SetReplaceLineEndType(lineEndType);
            ASSERT_TRUE(engine.Compile(pattern)) << pattern.toStdString();
            Context context;
            context.groups = engine.InfoCaptureCount();
            context.newlineIsCR = lineEndType == 2;
            for (const QString &replacement : templates) {
                const QString expected = engine.ReplaceAll(subject, replacement);
                EXPECT_EQ(applied(engine, subject, Read(replacement, context)), expected)
                    << pattern.toStdString() << " / " << replacement.toStdString() << " / " << lineEndType;
            }
        }
    }
}

// How each language writes what the reading gives, and what it cannot give.
TEST(M_ReplacementTranslation, WrittenInEachLanguage)
{
    struct Case {
        const char *name;
        Written (*write)(const QString &, const Context &);
        QString replacement;
        int groups;
        QString expected;
        QString limit = {};
    };
    const Case cases[] = {
        {"JavaScript dollars", ForJavaScript, "$1$$ $x", 1, "$1$$$$ $$x"},
        {"JavaScript group before a digit", ForJavaScript, "$1\\x30\\1\\x35$12", 12, "$010$015$12"},
        {"JavaScript escapes the engine keeps", ForJavaScript, "\\t\\q\\r\\$1", 1, R"(\\t\\q\\r\\1)"},
        {"JavaScript characters", ForJavaScript, "\\x09\"\\x0D\\n", 0, R"(\t\"\r\n)"},
        {"JavaScript a group above 99", ForJavaScript, "$100", 100, "", "above 99"},
        {"Perl", ForPerl, "$1@$ /\\\\$&$`$'a", 1, R"(${1}\@\$ \/\\$&$`${\ $'}a)"},
        {"Perl groups above 9", ForPerl, "$12 $12\\x33", 12, R"($12 ${\ $12}3)"},
        {"PHP", ForPHP, "$1\\\\$ 'q' $1\\x30", 1, R"($1\\\\\\$ \'q\' ${1}0)"},
        {"PHP text around the match", ForPHP, "$`", 0, "", "before or after"},
        {"Ruby", ForRuby, "\\1 #{x} \\\\ \"", 1, R"(\\1 \#{x} \\\\ \")"},
        {"Ruby groups above 9 by name", ForRuby, "$10$1", 10, R"(\\k<_10>\\k<_1>)"},
    };
    for (const Case &c : cases) {
        Context context;
        context.groups = c.groups;
        const Written w = c.write(c.replacement, context);
        EXPECT_EQ(w.text, c.expected) << c.name;
        EXPECT_EQ(w.limits.join(QLatin1Char(' ')).contains(c.limit) &&
                      (c.limit.isEmpty() == w.limits.isEmpty()),
                  true)
            << c.name << ": " << w.limits.join(QLatin1Char(' ')).toStdString();
    }
    // A pattern with named groups: Ruby refers to every group by name.
    Context named;
    named.groups = 2;
    named.names = {{1, QStringLiteral("y")}};
    EXPECT_EQ(ForRuby("$1-$2", named).text, R"(\\k<y>-\\k<_2>)");
}
