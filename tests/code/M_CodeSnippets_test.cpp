/*
 * Checks whole generated snippets in two ways. The first tests compare the text line by line for
 * each language, for search and replace mode and for different line ends and options. The later
 * ones write the snippet to a temporary script, run it through the real interpreter and look at
 * the exit code and the output. Patterns and replacements built to break out of a literal are used
 * there to show that they remain data. The last test takes RegExMBS_HVN as the reference and
 * compares each language's replaced text with the engine's.
 */
#include "code/M_CodeSnippets.h"

#include "code/CopyStateFixture.h"
#include "engine/RegExMBS_HVN.h"
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// No line end follows the last item, so an expected snippet that ends with a line break needs an
// empty string at the end of its list.
QString lines(const QStringList &list, const QString &lineEnd)
{
    return list.join(lineEnd);
}

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs an interpreter over a script file; nothing when the interpreter is not installed, which the
// callers fail on: the install step puts every one of them there.
std::optional<Outcome> runScript(const QString &program, const QStringList &options, const QString &script,
                                 const char *suffix)
{
    // An empty path means the program was not found on the search path. Returning no value keeps
    // that apart from a script that ran and failed.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return std::nullopt;
    // The directory and the script in it are deleted when this object goes out of scope, which is
    // after the process has finished.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("snippet") + QLatin1String(suffix));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(script.toUtf8());
    // Closing flushes the buffered text to disk; started earlier, the interpreter could read an
    // empty or partial script.
    out.close();
    QProcess process;
    // Options such as -c or --check have to come before the file name, as interpreters hand what
    // follows it to the script.
    process.start(path, QStringList(options) << file);
    // Waits up to 60 seconds. A timeout is recorded as a failure but does not leave the function,
    // so the outcome is still returned.
    EXPECT_TRUE(process.waitForFinished(60000));
    return Outcome{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                   QString::fromUtf8(process.readAllStandardError())};
}

// Patterns and replacements that a document could carry to break out of a literal.
struct Hostile {
    QString pattern, replace;
};
// The replacements try to close the string, interpolate or call print and puts. If one gets
// through, the word PWNED turns up in the script's output, and the run tests look for exactly
// that.
const Hostile kHostile[] = {
    {QStringLiteral(R"(a/b|c\/d$x@y#{z}\)"),
     QStringLiteral(R"(\"'; @{[ print "PWNED" ]} #{puts 'PWNED'} $x\)")},
    {QStringLiteral("it's \"q\"\tx\r\ny"), QStringLiteral("$1 \\1 ${2} $& '\"\n")},
    {QStringLiteral("[$@]\\Q$x\\E(?{ print 'PWNED' })"), QString()},
    {QString::fromUtf8("\u00e9\xF0\x9F\x98\x80 \u2028"), QStringLiteral("\\")},
    // A \N a match may not reach: the per-match forms (a function, an expression, a callback, a
    // block) keep the text data too.
    {QStringLiteral("(a)?/|(b)"),
     QStringLiteral(R"(\2\"'`; ${\ print "PWNED"} @{[ print "PWNED" ]} #{puts 'PWNED'} ${x} $x\)")},
};

} // namespace

TEST(M_CodeSnippets, FourD)
{
    for (const QString &lineEnd : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        CopyAsCodeState s = stateWith("a\\d+", {}, false, lineEnd);
        s.setOption(CopyOption::CaseSensitive, true);
        // Case sensitivity is on, so i moves behind the minus sign compared with the default
        // group. The backslash of \d is doubled for the 4D string.
        const QString p = QStringLiteral(R"("(?m-si)a\\d+")");
        EXPECT_EQ(M_CodeSnippets::Code4D(s, false),
                  lines({"ARRAY LONGINT($rxPositions;0)", "ARRAY LONGINT($rxLengths;0)", "$rxPattern:=" + p,
                         "$rxMatch:=Match regex($rxPattern;$sourceText;1;$rxPositions;$rxLengths)"},
                        lineEnd));
        // The flag switches to the French command names. The variables, the pattern literal and
        // the line order stay the same.
        EXPECT_EQ(M_CodeSnippets::Code4D(s, true),
                  lines({"TABLEAU ENTIER LONG($rxPositions;0)", "TABLEAU ENTIER LONG($rxLengths;0)",
                         "$rxPattern:=" + p,
                         "$rxMatch:=Trouver Regex($rxPattern;$sourceText;1;$rxPositions;$rxLengths)"},
                        lineEnd));
        // Only this one of the four pattern forms is changed, and it alone shows in the result,
        // since dot-match-all is off.
        s.pattern = QStringLiteral("a\nb");
        s.doReplace = true; // replace mode changes nothing
        // A literal that spans lines starts on a line of its own after a continuation backslash,
        // so the assignment line ends right behind the := sign.
        EXPECT_EQ(M_CodeSnippets::Code4D(s, false),
                  lines({"ARRAY LONGINT($rxPositions;0)", "ARRAY LONGINT($rxLengths;0)", "$rxPattern:=\\",
                         "\"(?m-si)a\"+Char(Carriage return)+Char(Line feed)+\\", "\"b\"",
                         "$rxMatch:=Match regex($rxPattern;$sourceText;1;$rxPositions;$rxLengths)"},
                        lineEnd));
    }
}

TEST(M_CodeSnippets, AppleScript)
{
    // The AppleScript snippet separates its lines with CR although the state's platform line end
    // is LF here.
    const QString cr = QStringLiteral("\r");
    const QString head = "-- Requires the SatImage OSAX from SatImage.\r-- ";
    CopyAsCodeState s = stateWith("\\d+");
    s.setOption(CopyOption::DotMatchAll, true);
    QString text = M_CodeSnippets::CodeAppleScript(s);
    EXPECT_TRUE(text.startsWith(head));
    QStringList got = text.split(cr);
    // Stops the test when the count is wrong, because the indexes used next would otherwise run
    // past the end of the list.
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[2], R"(set rxSearchPattern to "\\d+")");
    // Dot-match-all on gives MULTILINE here. Case sensitivity is off, which is written out as
    // "case sensitive false".
    EXPECT_EQ(got[3],
              "set rxResult to find text rxSearchPattern in sourceText regexp true all occurrences true"
              " case sensitive false regexpflag {\"MULTILINE\"}");

    s = stateWith("a", "b", true);
    // The false values at indexes 3 to 5 bring in FIND_NOT_EMPTY, NOTBOL and NOTEOL, flags the
    // default state does not write.
    s.options = {true, false, true, false, false, false, true};
    got = M_CodeSnippets::CodeAppleScript(s).split(cr);
    ASSERT_EQ(got.size(), 5);
    EXPECT_EQ(got[3], R"(set rxReplacePattern to "b")");
    EXPECT_EQ(got[4],
              "set replacedText to change rxSearchPattern into rxReplacePattern in sourceText regexp true"
              " regexpflag {\"FIND_NOT_EMPTY\", \"NOTBOL\", \"NOTEOL\", \"SINGLELINE\"}");

    // A literal of several lines starts on a line of its own behind the continuation.
    got = M_CodeSnippets::CodeAppleScript(stateWith("a\nb")).split(cr);
    EXPECT_EQ(got[2], "set rxSearchPattern to " + QString(QChar(0x00AC)));
    // The pattern's own break is an LF, so splitting at CR leaves the two-line literal together in
    // one entry.
    EXPECT_EQ(got[3], "\t\"a\nb\"");
}

TEST(M_CodeSnippets, JavaScript)
{
    struct Case {
        bool caseSensitive, oneLine;
        const char *flags;
    };
    // The flags g and u are in every row. The letter i appears when the search is not case
    // sensitive, and m when the target is not treated as one line.
    const Case cases[] = {
        {true, true, "gu"}, {false, true, "giu"}, {true, false, "gmu"}, {false, false, "gimu"}};
    for (const Case &c : cases) {
        // The replacement is set but replace mode is off, so it must not appear in the snippet.
        // The CR LF separates the two statements.
        CopyAsCodeState s = stateWith("a b", "x\"y", false, "\r\n");
        s.setOption(CopyOption::CaseSensitive, c.caseSensitive);
        s.setOption(CopyOption::TreatTargetAsOneLine, c.oneLine);
        EXPECT_EQ(M_CodeSnippets::CodeJavaScript(s),
                  QStringLiteral("var searchPattern = \"a\\x20b\" ;\r\n"
                                 "var rx = new RegExp( searchPattern, \"") +
                      c.flags + "\" ) ;")
            << c.flags;
    }
    // Replace mode with an empty replacement still writes the replacement variable and the replace
    // call, which then deletes the matches.
    const CopyAsCodeState s = stateWith("a", "", true);
    EXPECT_EQ(M_CodeSnippets::CodeJavaScript(s),
              "var searchPattern = \"a\" ;\nvar rx = new RegExp( searchPattern, "
              "\"gimu\" ) ;\nvar replacePattern = \"\" ;\nvar replacedText = "
              "sourceText.replace( rx, replacePattern ) ;");
}

TEST(M_CodeSnippets, ObjectiveC)
{
    // The lines between the literals and the final call are the same in search and replace mode,
    // so both expectations share them.
    const QStringList tail = {"NSError* error = NULL ;",
                              "NSRegularExpression* rx = [NSRegularExpression regularExpressionWithPattern: "
                              "rxSearchPattern options: 0 error: &error] ;",
                              "if (!error)", "{", "NSRange rng = NSMakeRange( 0, sourceText.length ) ;"};
    // The snippet's own lines are joined with LF even though the platform line end is CR LF. That
    // setting only reaches the pattern, where the break below turns into separate \r and \n
    // literals.
    CopyAsCodeState s = stateWith("a", "b", false, "\r\n");
    EXPECT_EQ(
        M_CodeSnippets::CodeObjectiveC(s),
        lines(QStringList{"NSString* rxSearchPattern = @\"a\" ;"} + tail +
                  QStringList{"NSArray* matches = [rx matchesInString: sourceText options: 0 range: rng] ;",
                              "}", ""},
              "\n"));
    s.doReplace = true;
    s.pattern = QStringLiteral("a\nb");
    EXPECT_EQ(
        M_CodeSnippets::CodeObjectiveC(s),
        lines(QStringList{"NSString* rxSearchPattern = ", "@\"a\\r\"", "\"\\n\"", "\"b\" ;",
                          "NSString* rxReplacePattern = @\"b\" ;"} +
                  tail +
                  QStringList{"NSString* replacedText = [rx stringByReplacingMatchesInString: sourceText "
                              "options: 0 range: rng withTemplate: rxReplacePattern] ;",
                              "}", ""},
              "\n"));
}

TEST(M_CodeSnippets, PerlPHPRuby)
{
    // Without a bar in the pattern PHP uses the bar as its delimiter and leaves the slash alone.
    // Perl and Ruby write the pattern between slashes, so there it is escaped.
    CopyAsCodeState s = stateWith("(a)/b");
    EXPECT_EQ(M_CodeSnippets::CodePerl(s), R"(/(?aai)(a)\/b/g)");
    EXPECT_EQ(M_CodeSnippets::CodePHP(s),
              "preg_match_all( '|(*ANYCRLF)(?mi-Us)(a)/b|u', $sourceText, $rxMatches) ;");
    EXPECT_EQ(M_CodeSnippets::CodeRuby(s), R"(/(?ai)(a)\/b/)");
    // The replacement is still empty at this point: Perl gets nothing between the last two
    // slashes, PHP an empty string and Ruby a pair of quotes.
    s.doReplace = true;
    EXPECT_EQ(M_CodeSnippets::CodePerl(s), R"(s/(?aai)(a)\/b//g)");
    EXPECT_EQ(M_CodeSnippets::CodePHP(s),
              "preg_replace( '|(*ANYCRLF)(?mi-Us)(a)/b|u', '', $sourceText, $limit, $count) ;");
    EXPECT_EQ(M_CodeSnippets::CodeRuby(s), R"(sourceText.gsub!( /(?ai)(a)\/b/, "" ))");
    // Mixes both group notations, $1 and \1, with both kinds of quote. The last part, \$1, comes
    // out as a literal backslash followed by 1, not as a group.
    s.replacePattern = QStringLiteral(R"(it's "$1" \1 $1x\$1)");
    // Both notations become $1. The final \\\\1 is halved once by the single-quoted string and
    // once by preg_replace, which leaves \1 as text.
    EXPECT_EQ(M_CodeSnippets::CodePHP(s),
              R"(preg_replace( '|(*ANYCRLF)(?mi-Us)(a)/b|u', 'it\'s "$1" $1 $1x\\\\1', )"
              R"($sourceText, $limit, $count) ;)");
    // Ruby's groups are written \\1 because the double-quoted string takes one backslash away
    // before gsub! reads the rest.
    EXPECT_EQ(M_CodeSnippets::CodeRuby(s),
              R"(sourceText.gsub!( /(?ai)(a)\/b/, "it's \"\\1\" \\1 \\1x\\\\1" ))");
    // Perl's groups are braced, so the digit stays apart from whatever follows it. The quotes need
    // no escape, as the slash is the delimiter.
    EXPECT_EQ(M_CodeSnippets::CodePerl(s), R"(s/(?aai)(a)\/b/it's "${1}" ${1} ${1}x\\1/g)");
    // String Begin/End Is Line Begin/End add no PHP modifiers: "A" and "D" mean something else.
    for (const bool begin : {false, true}) {
        // Tries all four combinations. Only the start of the call is compared, up to the quote
        // that opens the replacement, since the options could only show in the pattern argument.
        for (const bool end : {false, true}) {
            s.setOption(CopyOption::StringBeginIsLineBegin, begin);
            s.setOption(CopyOption::StringEndIsLineEnd, end);
            EXPECT_TRUE(
                M_CodeSnippets::CodePHP(s).startsWith("preg_replace( '|(*ANYCRLF)(?mi-Us)(a)/b|u', '"))
                << begin << end;
        }
    }
}

TEST(M_CodeSnippets, XojoNative)
{
    for (const QString &lineEnd : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        CopyAsCodeState s = stateWith("a", "b", false, lineEnd);
        // With default options the search snippet has no RegExOptions block; the block comes in
        // below with replace mode and the changed options.
        EXPECT_EQ(
            M_CodeSnippets::CodeXojo(s),
            lines({"dim rx as new RegEx", "rx.SearchPattern = \"(?mi-Us)a\"", "",
                   "dim match as RegExMatch = rx.Search( sourceText )", "while match isa RegExMatch", "//",
                   "// Do something", "//", "", "match = rx.Search // Fetch the next match", "wend", ""},
                  lineEnd));
        s.doReplace = true;
        s.pattern = QStringLiteral("a\nb");
        s.setOption(CopyOption::AllowEmptyMatches, false);
        // A line-end type is copied into the snippet as a number, so the expected line reads
        // LineEndType = 3.
        s.lineEndType = 3;
        // The order is fixed: search pattern, replacement, option lines, then the call. The
        // two-line pattern starts after a continuation underscore, while the one-line replacement
        // stays beside its assignment.
        EXPECT_EQ(M_CodeSnippets::CodeXojo(s),
                  lines({"dim rx as new RegEx", "rx.SearchPattern = _", "\"(?mi-Us)a\" + EndOfLine + _",
                         "\"b\"", "rx.ReplacementPattern = \"b\"", "",
                         "dim rxOptions as RegExOptions = rx.Options", "rxOptions.MatchEmpty = false",
                         "rxOptions.LineEndType = 3", "rxOptions.ReplaceAllMatches = true", "",
                         "dim replacedText as string = rx.Replace( sourceText )", ""},
                        lineEnd));
    }
    // A replacement cut at the wrap limit begins on the next line.
    CopyAsCodeState s = stateWith("a", QString(130, QLatin1Char('r')), true);
    s.setOption(CopyOption::StringBeginIsLineBegin, false);
    const QStringList got = M_CodeSnippets::CodeXojo(s).split("\n");
    EXPECT_EQ(got[2], "rx.ReplacementPattern = _");
    // The 130 letters split into 120 and 10. The second piece is entry 4, followed by an empty
    // line and the dim line for the options, which puts the first option at entry 7.
    EXPECT_EQ(got[3], "\"" + QString(120, QLatin1Char('r')) + "\" + _");
    EXPECT_EQ(got[7], "rxOptions.StringBeginIsLineBegin = false");
}

TEST(M_CodeSnippets, RegExMBS)
{
    // Compile and Study are joined in one condition, so a failure of either fills the error
    // variables that the search part reads afterwards.
    const QStringList errors = {"dim rxErrCode as integer",
                                "dim rxErrMessage as string",
                                "if not ( rx.Compile( rxSearchPattern ) and rx.Study() ) then",
                                "rxErrCode = rx.Lasterror",
                                "rxErrMessage = rx.ErrorMessage",
                                "end if",
                                ""};
    // Execute runs only when no error was recorded. A negative result is an error code, so it is
    // moved to rxErrCode and the count is set back to 0.
    const QStringList search = {"dim rxSubExpressionCount as integer",
                                "if rxErrCode = 0 then",
                                "rxSubExpressionCount = rx.Execute( sourceText, 0 )",
                                "if rxSubExpressionCount < 0 then",
                                "rxErrCode = rxSubExpressionCount",
                                "rxErrMessage = rx.ErrorMessage",
                                "rxSubExpressionCount = 0",
                                "end if",
                                "end if",
                                ""};
    CopyAsCodeState s = stateWith("a", "b");
    // A default state differs from the object's defaults in no option, so the declarations are
    // followed directly by an empty line and the error block.
    EXPECT_EQ(
        M_CodeSnippets::CodeRegExMBS(s),
        lines(QStringList{"dim rx as new RegExMBS", "dim rxSearchPattern as string = \"(?mi-Us)a\"", ""} +
                  errors + search,
              "\n"));

    // Option lines where the wanted value differs from the object's defaults; line-end type 1
    // names this platform's line end.
    struct Case {
        const char *name;
        int lineEndType;
        QString lineEnd;
        bool allowEmpty;
        QStringList optionLines;
    };
    // Type 1 is resolved through the state's line end, so the same number gives LF, CR LF or CR.
    // Types 3 and 4 name CR LF and LF whatever the platform is, and type 0 writes no line.
    const Case cases[] = {
        {"type 1 here", 1, "\n", true, {"rx.CompileOptionNewLineLF = true"}},
        {"type 1 on CR LF", 1, "\r\n", true, {"rx.CompileOptionNewLineCRLF = true"}},
        {"type 1 on CR", 1, "\r", true, {"rx.CompileOptionNewLineCR = true"}},
        {"type 0 is the default", 0, "\n", true, {}},
        {"type 3", 3, "\n", true, {"rx.CompileOptionNewLineCRLF = true"}},
        {"type 4 and no empty matches",
         4,
         "\n",
         false,
         {"rx.ExecuteOptionNotEmpty = true", "rx.CompileOptionNewLineLF = true"}},
    };
    for (const Case &c : cases) {
        CopyAsCodeState t = stateWith("a", "b", true, c.lineEnd);
        t.lineEndType = c.lineEndType;
        t.setOption(CopyOption::AllowEmptyMatches, c.allowEmpty);
        const QStringList got = M_CodeSnippets::CodeRegExMBS(t).split(c.lineEnd);
        // The options start at entry 3 in replace mode, one entry later than in a search snippet
        // with a one-line pattern.
        EXPECT_EQ(got.mid(3, c.optionLines.size()), c.optionLines) << c.name;
        // The empty line directly after the expected options proves that no further option line
        // was written.
        EXPECT_EQ(got.at(3 + c.optionLines.size()), "") << c.name;
        EXPECT_EQ(got.mid(got.size() - 4),
                  QStringList({"rxErrMessage = rx.ErrorMessage", "end if", "end if", ""}))
            << c.name;
    }
    // A default that is on turns the comparison around.
    M_CodeSnippets::RegExMBSDefaults on;
    // The state allows empty matches, so a default of not-empty has to be switched off explicitly.
    // LF is already this object's default and type 4 asks for LF, so no newline line is needed.
    on.executeOptionNotEmpty = true;
    on.compileOptionNewLineLF = true;
    CopyAsCodeState t = stateWith("a\nb");
    t.lineEndType = 4;
    const QStringList got = M_CodeSnippets::CodeRegExMBS(t, on).split("\n");
    EXPECT_EQ(got[1], "dim rxSearchPattern as string = _");
    // The literal takes entries 2 and 3 because the pattern has two lines, which moves the option
    // to entry 4. The empty entry after it shows that the newline option was left out.
    EXPECT_EQ(got[4], "rx.ExecuteOptionNotEmpty = false");
    EXPECT_EQ(got[5], "");
}

// The generated code compiles in its language, and a hostile pattern or replacement stays data.
TEST(M_CodeSnippets, PerlCodeCompilesAndStaysData)
{
    // Every pair is tried as a search and as a replacement, since the two modes put the text into
    // different Perl constructs.
    for (const Hostile &h : kHostile) {
        for (const bool replace : {false, true}) {
            const CopyAsCodeState s = stateWith(h.pattern, h.replace, replace);
            const QString code = M_CodeSnippets::CodePerl(s);
            const auto checked =
                runScript("perl", {"-c"}, "my $sourceText = ''; $_ = $sourceText;\n" + code + ";\n", ".pl");
            // Leaves the whole test when the interpreter is absent, as the outcome would otherwise
            // be read from an empty optional.
            ASSERT_TRUE(checked) << "perl is not installed; scripts/packages.txt lists it";
            // A pattern the engine rejects may fail to compile in Perl too, but never runs code.
            const auto ran = runScript("perl", {}, "$_ = 'xay';\n" + code + ";\n", ".pl");
            // The script prints nothing itself, so the word can reach the output only if part of
            // the pattern or replacement was executed.
            EXPECT_FALSE(ran->out.contains("PWNED")) << code.toStdString();
            if (!h.pattern.contains("(?{")) {
                EXPECT_EQ(checked->exitCode, 0) << code.toStdString() << checked->err.toStdString();
            }
        }
    }
    const auto ran = runScript(
        "perl", {},
        "$_ = 'xay';\n" + M_CodeSnippets::CodePerl(stateWith("a$|(a)", "<$1@{[ print 'PWNED' ]}>", true)) +
            ";\nprint $_;\n",
        ".pl");
    // The text "a$" cannot match, as y follows the a, so the second branch matches and sets $1 to
    // a. The output contains PWNED as plain text here, which is why the full string is compared
    // instead of searching for the word.
    EXPECT_EQ(ran->out, "x<a@{[ print 'PWNED' ]}>y");
}

TEST(M_CodeSnippets, PHPCodeCompiles)
{
    for (const Hostile &h : kHostile) {
        for (const bool replace : {false, true}) {
            const QString code = M_CodeSnippets::CodePHP(stateWith(h.pattern, h.replace, replace));
            // The -l option only checks syntax, so these snippets are parsed but not run. The run
            // below covers one replacement in full.
            const auto checked = runScript("php", {"-l"}, "<?php\n" + code + "\n", ".php");
            ASSERT_TRUE(checked) << "php is not installed; scripts/packages.txt lists it";
            EXPECT_EQ(checked->exitCode, 0) << code.toStdString() << checked->out.toStdString();
        }
    }
    // The bar in the pattern forces the slash delimiter, and with it the escaped slash. Case
    // sensitivity is on, so the capital C in the subject must stay while the last c is replaced.
    CopyAsCodeState s = stateWith("a/b|(c)", "<'\\1'>", true);
    s.setOption(CopyOption::CaseSensitive, true);
    const auto ran = runScript("php", {},
                               "<?php\n$sourceText = 'xa/by CZ c'; $limit = -1; $count = 0;\n$r = " +
                                   M_CodeSnippets::CodePHP(s) + "\necho $r;\n",
                               ".php");
    ASSERT_TRUE(ran);
    // The match a/b takes part in no group: \1 is the character U+0001 there, as in the window.
    EXPECT_EQ(ran->out, "x<'\x01'>y CZ <'c'>");
}

TEST(M_CodeSnippets, RubyCodeCompilesAndStaysData)
{
    for (const Hostile &h : kHostile) {
        for (const bool replace : {false, true}) {
            const QString code = M_CodeSnippets::CodeRuby(stateWith(h.pattern, h.replace, replace));
            const auto checked = runScript("ruby", {"-c"}, "sourceText = ''\n" + code + "\n", ".rb");
            ASSERT_TRUE(checked) << "ruby is not installed; scripts/packages.txt lists it";
            // A pattern with a code block may be refused by Ruby's own syntax, so its exit code is
            // not checked. It is still run below and must print nothing from its payload.
            if (!h.pattern.contains("(?{")) {
                EXPECT_EQ(checked->exitCode, 0) << code.toStdString() << checked->err.toStdString();
            }
            const auto ran = runScript("ruby", {}, "sourceText = 'xay'\n" + code + "\n", ".rb");
            EXPECT_FALSE(ran->out.contains("PWNED")) << code.toStdString();
        }
    }
    // The snippet calls gsub!, which changes sourceText in place, so printing that variable shows
    // the result. The interpolation text has to come back unchanged and only \1 is filled in.
    const auto ran = runScript("ruby", {},
                               "sourceText = 'xay'\n" +
                                   M_CodeSnippets::CodeRuby(stateWith("(a)", "#{puts 'PWNED'}-\\1", true)) +
                                   "\nprint sourceText\n",
                               ".rb");
    EXPECT_EQ(ran->out, "x#{puts 'PWNED'}-ay");
}

// JavaScript in strict mode: the pattern's escapes reach RegExp, the replacement stays data.
TEST(M_CodeSnippets, JavaScriptCodeRunsAndStaysData)
{
    // The pattern has a space, a tab and quotes, all of which are escaped in the string, and must
    // still match the same characters in the subject. The replacement tries to close its string
    // and call console.log.
    CopyAsCodeState s = stateWith("a b\t\"c\"", R"(\"; console.log("PWNED"); ")", true);
    const QString script = "'use strict';\nvar sourceText = 'xa b\\t\"c\"y';\n" +
                           M_CodeSnippets::CodeJavaScript(s) + "\nconsole.log(replacedText);\n";
    const auto ran = runScript("node", {}, script, ".js");
    ASSERT_TRUE(ran) << "node is not installed; scripts/packages.txt lists it";
    EXPECT_EQ(ran->exitCode, 0) << ran->err.toStdString();
    // The match is replaced by the raw replacement between x and y, on one line. Had the call been
    // executed, there would be a second line; the final line break comes from the script's own
    // console.log.
    EXPECT_EQ(ran->out, "x\\\"; console.log(\"PWNED\"); \"y\n");
    for (const Hostile &h : kHostile) {
        const QString code = M_CodeSnippets::CodeJavaScript(stateWith(h.pattern, h.replace, true));
        const auto checked = runScript("node", {"--check"}, "'use strict';\n" + code + "\n", ".js");
        EXPECT_EQ(checked->exitCode, 0) << code.toStdString() << checked->err.toStdString();
        // The exit code is not checked here: the pattern is compiled only at run time, and with
        // the u flag RegExp throws on escapes it does not know, such as \Q. The syntax check
        // before it cannot see that.
        const auto ran =
            runScript("node", {}, "'use strict';\nvar sourceText = 'xa/by';\n" + code + "\n", ".js");
        EXPECT_FALSE(ran->out.contains("PWNED")) << code.toStdString();
    }
}

// Each language's replace snippet, run over "abc" with the pattern (b), gives the engine's own
// replaced text for the workbench's notation.
TEST(M_CodeSnippets, ReplaceSnippetsGiveTheEnginesText)
{
    // Covers both group notations, character escapes, an incomplete \x4, an escaped backslash
    // before a digit, a trailing backslash, and the quotes and interpolation marks of the target
    // languages.
    const QStringList templates = {
        "$1", "\\n", "\\\\", "\\x41", "$&", "\\1", "\\cA", "\\x4", "$$1", "#$1", "x\\", "\\\\1", "<\"'#{x}>",
    };
    // The engine supplies the expected values, so no replaced text is written by hand and the four
    // languages are held to the same result.
    RegExMBS_HVN engine;
    ASSERT_TRUE(engine.Compile("(b)"));
    // A control character separates the results because a replacement such as \n can put a line
    // break into the output, which would make splitting by lines ambiguous.
    const QChar separator(0x1E);

    struct Language {
        const char *program;
        const char *suffix;
        QString (*code)(const CopyAsCodeState &);
        QString before, after;
    };
    // The result is found in a different place for each language: replacedText in JavaScript, the
    // changed sourceText in Ruby, the return value in PHP and $_ in Perl. The text before each
    // snippet resets the subject to abc, so one replacement does not feed the next.
    const Language languages[] = {
        {"node", ".js", M_CodeSnippets::CodeJavaScript, "var sourceText = 'abc';\n",
         "\nprocess.stdout.write(replacedText + '\\x1E');\n"},
        {"ruby", ".rb", M_CodeSnippets::CodeRuby, "sourceText = 'abc'\n", "\nprint sourceText, \"\\x1E\"\n"},
        {"php", ".php", M_CodeSnippets::CodePHP,
         "$sourceText = 'abc'; $limit = -1; $count = 0;\n$r = ", "\necho $r, \"\\x1E\";\n"},
        {"perl", ".pl", M_CodeSnippets::CodePerl, "$_ = 'abc';\n", ";\nprint $_, \"\\x1E\";\n"},
    };
    for (const Language &language : languages) {
        // One script per language runs every template, strict where the language has it.
        QString script = language.suffix == QLatin1String(".php")  ? "<?php\n"
                         : language.suffix == QLatin1String(".js") ? "'use strict';\n"
                                                                   : "";
        // Repeating the snippet in one script works in JavaScript because it declares with var,
        // which may be redeclared. The header is added only once, ahead of the loop, since 'use
        // strict' counts only at the start of a script.
        for (const QString &tmpl : templates)
            script += language.before + language.code(stateWith("(b)", tmpl, true)) + language.after;
        const auto ran = runScript(language.program, {}, script, language.suffix);
        if (!ran) {
            ADD_FAILURE() << language.program << " is not installed";
            // Goes on to the next language, so one absent interpreter is reported without hiding
            // the results of the others.
            continue;
        }
        ASSERT_EQ(ran->exitCode, 0) << language.program << "\n"
                                    << ran->err.toStdString() << script.toStdString();
        const QStringList results = ran->out.split(separator);
        // Each result is followed by a separator, so the split leaves one empty entry at the end:
        // 13 templates give 14 entries. The check also keeps the index below within range.
        ASSERT_EQ(results.size(), templates.size() + 1) << language.program << ": " << ran->out.toStdString();
        for (qsizetype i = 0; i < templates.size(); ++i)
            EXPECT_EQ(results[i], engine.ReplaceAll("abc", templates[i]))
                << language.program << " with " << templates[i].toStdString();
    }
}
