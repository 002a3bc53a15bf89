#include "code/M_ReplacementTranslation.h"

#include "code/M_PatternTranslation.h"
#include "engine/RegExMBS_HVN.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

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
            case Piece::GroupIfReached:
                // The match's count: 1 + the highest group it took part in.
                if (engine.Count() > p.group)
                    out += engine.Offset(2 * p.group) >= 0 ? engine.Substring(p.group) : QString();
                else
                    out += p.text;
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
// text; also where a match takes part in no group from N on, which makes \N a character for it,
// whether the reading knows which groups every match reaches or not.
TEST(M_ReplacementTranslation, ReadsAsTheEngine)
{
    const QString subject = QStringLiteral("ab12 cd34\\ ef56 \u00e9\u00f67 x");
    const QString patterns[] = {
        QStringLiteral("\\w\\w\\d+"),
        QStringLiteral("(\\w\\w)(\\d+)"),
        QStringLiteral("(\\w)(\\w)(\\d)(\\d?)()()()()()()()(\\\\?)"),
        QStringLiteral("(\\w)(\\w)(\\d)(\\d?)()()()()()()()(\\\\)?"),
        QStringLiteral("(\\d)|([a-z])(\\w)?"),
        QStringLiteral("(?:(\\d)|(\\w))+"),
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
            const int reached =
                M_PatternTranslation::Translate(pattern, M_PatternTranslation::Language::PHP, {}).reached;
            for (const int known : {0, reached}) {
                context.reached = known;
                for (const QString &replacement : templates) {
                    const QString expected = engine.ReplaceAll(subject, replacement);
                    EXPECT_EQ(applied(engine, subject, Read(replacement, context)), expected)
                        << pattern.toStdString() << " / " << replacement.toStdString() << " / " << lineEndType
                        << " / reached " << known;
                }
            }
        }
    }
}

// How each language writes what the reading gives, and what it cannot give.
TEST(M_ReplacementTranslation, WrittenInEachLanguage)
{
    using Writer = std::function<Written(const QString &, const Context &)>;
    const Writer phpString = [](const QString &r, const Context &c) { return ForPHP(r, c); };
    const Writer phpCode = [](const QString &r, const Context &c) { return ForPHP(r, c, Use::Code); };
    const Writer rubyString = [](const QString &r, const Context &c) { return ForRuby(r, c); };
    const Writer rubyCode = [](const QString &r, const Context &c) { return ForRuby(r, c, Use::Code); };
    struct Case {
        const char *name;
        Writer write;
        QString replacement;
        int groups;
        QString expected;
        QString limit = {};
        // Every match reaches every group, unless a case says up to which one.
        int reached = -1;
    };
    // A \N above the groups every match reaches: a function, an expression, a callback or a block
    // where the language has one; otherwise the group, and the limit.
    const QString fromTwo = "[\\2$1\\x24\\1]$`";
    const Case cases[] = {
        {"JavaScript dollars", ForJavaScript, "$1$$ $x", 1, "$1$$$$ $$x"},
        {"JavaScript group before a digit", ForJavaScript, "$1\\x30\\1\\x35$12", 12, "$010$015$12"},
        {"JavaScript escapes the engine keeps", ForJavaScript, "\\t\\q\\r\\$1", 1, R"(\\t\\q\\r\\1)"},
        {"JavaScript characters", ForJavaScript, "\\x09\"\\x0D\\n", 0, R"(\t\"\r\n)"},
        {"JavaScript a group above 99", ForJavaScript, "$100", 100, "", "above 99"},
        {"Perl", ForPerl, "$1@$ /\\\\$&$`$'a", 1, R"(${1}\@\$ \/\\$&$`${\ $'}a)"},
        {"Perl groups above 9", ForPerl, "$12 $12\\x33", 12, R"($12 ${\ $12}3)"},
        {"PHP", phpString, "$1\\\\$ 'q' $1\\x30", 1, R"($1\\\\\\$ \'q\' ${1}0)"},
        {"PHP text around the match", phpString, "$`", 0, "", "before or after"},
        {"Ruby", rubyString, "\\1 #{x} \\\\ \"", 1, R"(\\1 \#{x} \\\\ \")"},
        {"Ruby groups above 9 by name", rubyString, "$10$1", 10, R"(\\k<_10>\\k<_1>)"},
        {"JavaScript by the match",
         ForJavaScript,
         fromTwo,
         2,
         R"(( ...m ) => `[${m.slice( 2, 3 ).some( ( g ) => g !== undefined ) ? m[2] ?? "" : "\x02"}${m[1] ?? ""}\$${m[1] ?? ""}]${m[4].slice( 0, m[3] )}`)",
         {},
         1},
        {"Perl by the match", ForPerl, fromTwo, 2, R"([${\ ($#- >= 2 ? $2 : chr(2))}${1}\$${1}]$`)", {}, 1},
        {"PHP's string", phpString, fromTwo, 2, R"([$2$1\\$$1])", "preg_replace_callback", 1},
        {"PHP by the match", phpCode, fromTwo, 2,
         R"(function ( $m ) { return '[' . ( isset( $m[2] ) ? $m[2] : chr( 2 ) ) . ( $m[1] ?? '' ) . '$' . ( $m[1] ?? '' ) . ']' ; })",
         "before or after", 1},
        {"Ruby's string", rubyString, fromTwo, 2, R"([\\2\\1$\\1]\\`)", "with a block", 1},
        {"Ruby by the match",
         rubyCode,
         fromTwo,
         2,
         R"({ "[#{$~.captures.drop( 1 ).any? ? $~[2] : "\x02"}#{$~[1]}$#{$~[1]}]#{$`}" })",
         {},
         1},
        {"PHP's callback only where it is needed", phpCode, "$1\\1", 1, R"($1$1)"},
        {"Ruby's block only where it is needed", rubyCode, "\\1", 2, R"(\\1)", {}, 1},
        {"No group reached",
         ForJavaScript,
         "\\1",
         1,
         R"(( ...m ) => `${m.slice( 1, 2 ).some( ( g ) => g !== undefined ) ? m[1] ?? "" : "\x01"}`)",
         {},
         0},
    };
    for (const Case &c : cases) {
        Context context;
        context.groups = c.groups;
        context.reached = c.reached < 0 ? c.groups : c.reached;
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
