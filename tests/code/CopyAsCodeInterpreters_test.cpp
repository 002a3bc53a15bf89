// The code that Copy Pattern As writes, run by the languages' own interpreters (node, perl, php,
// ruby) over real texts, finds what the window's engine finds; and what Paste Pattern From reads
// back out of a copied literal is the pattern again, or one that finds the same.
//
// Line ends: the fixtures under data/ have LF line ends, and both sides get those same bytes. The
// window's field hands its engine CR line ends; with its any-CRLF line ends the engine finds the
// same matches over either, which every row checks as well.

#include "code/CopyAsCodeState.h"
#include "code/M_CopyAsCode.h"
#include "code/M_PasteFromCode.h"
#include "core/Pref_Pattwick.h"
#include "editors/PatternColorizer.h"
#include "engine/RegExMBS_HVN.h"
#include "mainwindow/M_RegExOptionsMenu.h"
#include "platform/RegExOptions.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

enum Language { JavaScript, Perl, PHP, Ruby, LanguageCount };

// The limits that keep a language from finding what the window finds, as the copied code is meant.
const char *const kRubyAnchors = "Ruby's ^ and $ match at every line; the one-line option has no Ruby letter";
const char *const kRubyNamedGroups = "Ruby drops numbered groups once a pattern has named ones";
const char *const kNoUngreedyMode = "the language has no ungreedy mode; Greedy off reaches only PHP's U";
const char *const kPHPUnicodeClasses =
    "PHP's u modifier also makes \\w and \\b Unicode's, and PCRE2 10.42 has no way to keep them ASCII";
const char *const kPerlUnicodeClasses = "Perl's \\w and \\b over decoded text are Unicode's";
const char *const kRubyUnicodeBoundary = "Ruby's \\b is Unicode's (its \\w is ASCII)";
const char *const kReadBackWithQuotes =
    "the Ruby replace reading keeps the literal's quotes and its other escapes";

struct Row {
    const char *name;
    const char *fixture;
    QString pattern;
    std::optional<QString> replace = std::nullopt;
    bool caseSensitive = false;
    bool dotMatchAll = false;
    bool greedy = true;
    bool oneLine = false;
    // Per language: the limit that keeps its result apart from the window's, or none.
    std::array<const char *, LanguageCount> limits{};
    // The limit that keeps the Ruby reading from giving the pattern back, or none.
    const char *rubyReadBackLimit = nullptr;
};

const Row kRows[] = {
    {.name = "services: name, port, protocol, aliases",
     .fixture = "services.txt",
     .pattern = R"-(^([\w-]+)\s+(\d+)/(tcp|udp)(?:\s+([\w -]+))?)-"},
    {.name = "places: a name with a character given three ways",
     .fixture = "places.json",
     .pattern = R"-("name": "([^"]*(?:é|\x{F6}|\x{159})[^"]*)")-"},
    {.name = "places: names of four characters",
     .fixture = "places.json",
     .pattern = R"-("name": "[^"]{4}")-"},
    {.name = "places: a character outside the BMP by its escape",
     .fixture = "places.json",
     .pattern = R"-(\x{1F600}(\w*))-"},
    {.name = "places: word characters beyond ASCII",
     .fixture = "places.json",
     .pattern = R"-("name": "(\w+)")-",
     .limits = {nullptr, kPerlUnicodeClasses, kPHPUnicodeClasses, nullptr}},
    {.name = "places: letters by property, case sensitive",
     .fixture = "places.json",
     .pattern = R"-("(\p{Lu}\p{Ll}+))-",
     .caseSensitive = true},
    {.name = "places: word boundaries beside letters beyond ASCII",
     .fixture = "places.json",
     .pattern = R"-(\b\p{Lu}\p{Ll}+)-",
     .caseSensitive = true,
     .limits = {nullptr, kPerlUnicodeClasses, kPHPUnicodeClasses, kRubyUnicodeBoundary}},
    {.name = "places: escaped quotes inside a value",
     .fixture = "places.json",
     .pattern = R"-("note": "((?:[^"\\]|\\.)*)")-"},
    {.name = "minified code: double-quoted strings",
     .fixture = "minified.js",
     .pattern = R"-("(?:[^"\\\n]|\\.)*")-"},
    {.name = "minified code: single-quoted strings",
     .fixture = "minified.js",
     .pattern = R"-('((?:[^'\\\n]|\\.)*)')-"},
    {.name = "minified code: escaped backslashes and hex escapes",
     .fixture = "minified.js",
     .pattern = R"-(\\\\?x[0-9a-f]{2}|\\u([0-9a-f]{4}))-"},
    {.name = "minified code: a slash and braces",
     .fixture = "minified.js",
     .pattern = R"-(/\\?/g|\{"class":"(\w+)")-"},
    {.name = "declarations: return type, name, parameters",
     .fixture = "declarations.txt",
     .pattern = R"-(^extern\s+((?:const\s+)?\w+(?: \w+)?\s*\**)\s*(\w+)\(([^)]*)\);)-"},
    {.name = "declarations: comments across lines, dot matches newline",
     .fixture = "declarations.txt",
     .pattern = R"-(/\*.*?\*/)-",
     .dotMatchAll = true},
    {.name = "declarations: lazy by the window's Greedy option",
     .fixture = "declarations.txt",
     .pattern = R"-(squeeze_\w+)-",
     .greedy = false,
     .limits = {kNoUngreedyMode, kNoUngreedyMode, nullptr, kNoUngreedyMode}},
    {.name = "services: a tab and capitals, case sensitive",
     .fixture = "services.txt",
     .pattern = "\t# ([A-Z]{2,}) ",
     .caseSensitive = true},
    {.name = "services: the first line only, as one line",
     .fixture = "services.txt",
     .pattern = R"-(^\w+)-",
     .oneLine = true,
     .limits = {nullptr, nullptr, nullptr, kRubyAnchors}},
    {.name = "dpkg log: named and numbered groups",
     .fixture = "dpkg.log",
     .pattern = R"-(^(\S+) (\S+) (?<action>install|upgrade|remove) (?<package>[^:\s]+):(\w+))-",
     .limits = {nullptr, nullptr, nullptr, kRubyNamedGroups}},
    {.name = "dpkg log: named groups only",
     .fixture = "dpkg.log",
     .pattern = R"-((?<date>\d{4}-\d\d-\d\d) \S+ status (?<state>[\w-]+))-"},
    {.name = "replace: groups reordered",
     .fixture = "services.txt",
     .pattern = R"-(^([\w-]+)\s+(\d+)/(tcp|udp))-",
     .replace = QStringLiteral("$3:$2 \\1"),
     .rubyReadBackLimit = kReadBackWithQuotes},
    {.name = "replace: the whole match, a backslash and a line end",
     .fixture = "places.json",
     .pattern = R"-("name": "([^"]+)")-",
     .replace = QStringLiteral(R"-([$&] \\ $1\n)-"),
     .rubyReadBackLimit = kReadBackWithQuotes},
    {.name = "replace: quotes and characters beyond ASCII",
     .fixture = "minified.js",
     .pattern = R"-('([^']*)')-",
     .replace = QStringLiteral(R"-(«\1» "$1" 😀)-"),
     .rubyReadBackLimit = kReadBackWithQuotes},
};

QString fixturePath(const char *name)
{
    // __FILE__ is absolute, or relative to the build folder, which holds the test programs.
    const QFileInfo source(QDir(QCoreApplication::applicationDirPath()), QStringLiteral(__FILE__));
    return source.dir().absoluteFilePath(QStringLiteral("data/") + QLatin1String(name));
}

QString readFixture(const char *name)
{
    QFile file(fixturePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

CopyAsCodeState stateFor(const Row &row)
{
    CopyAsCodeState s;
    s.pattern = s.patternWithoutComments = row.pattern;
    s.dotMatchAllPattern = s.dotMatchAllPatternWithoutComments =
        PatternColorizer::colorize(row.pattern)->results().dotMatchAllPattern;
    s.replacePattern = row.replace.value_or(QString());
    s.doReplace = row.replace.has_value();
    s.setOption(CopyOption::CaseSensitive, row.caseSensitive);
    s.setOption(CopyOption::DotMatchAll, row.dotMatchAll);
    s.setOption(CopyOption::Greedy, row.greedy);
    s.setOption(CopyOption::TreatTargetAsOneLine, row.oneLine);
    return s;
}

// The settings whose limits the window gives its engine; they live while the tests run.
std::unique_ptr<Pref_Pattwick> gPrefs;

// The window's engine, set up from the row's options as a window sets up its own.
std::unique_ptr<RegExMBS_HVN> windowEngine(const Row &row, const QString &pattern)
{
    RegExOptions options;
    options.CaseSensitive = row.caseSensitive;
    options.DotMatchAll = row.dotMatchAll;
    options.Greedy = row.greedy;
    options.TreatTargetAsOneLine = row.oneLine;
    auto engine = std::make_unique<RegExMBS_HVN>(300);
    M_RegExOptionsMenu::SetRegExMBSOptionsFromRegExOptions(*engine, options, 0, *gPrefs);
    EXPECT_TRUE(engine->Compile(pattern))
        << pattern.toStdString() << ": " << engine->ErrorMessage().toStdString();
    return engine;
}

// What the window finds: every match's groups as character positions (null for a group that did
// not take part), the texts of the first and the last match; or the replaced text.
QJsonObject windowResult(const Row &row, const QString &pattern, const QString &text,
                         const std::optional<QString> &replace)
{
    const auto engine = windowEngine(row, pattern);
    if (replace)
        return {{"replaced", engine->ReplaceAll(text, *replace)}};
    QJsonArray matches;
    QJsonValue first, last;
    for (int rc = engine->Execute(text, 0); rc > 0; rc = engine->ExecuteNext()) {
        QJsonArray groups, texts;
        for (int g = 0; g <= engine->InfoCaptureCount(); ++g) {
            const bool set = engine->Offset(2 * g) >= 0;
            groups.append(set ? QJsonValue(QJsonArray{engine->OffsetCharacters(2 * g),
                                                      engine->OffsetCharacters(2 * g + 1)})
                              : QJsonValue());
            texts.append(set ? QJsonValue(engine->Substring(g)) : QJsonValue());
        }
        matches.append(groups);
        if (matches.size() == 1)
            first = texts;
        last = texts;
    }
    return {{"matches", matches}, {"first", first}, {"last", last}};
}

QString shortJson(const QJsonValue &value)
{
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.size() > 300 ? json.left(300) + "..." : json);
}

// Where two results part: the count, the first match that differs, or the texts.
QString difference(const QJsonObject &got, const QJsonObject &expected)
{
    if (got.contains("error"))
        return QStringLiteral("error: ") + got.value("error").toString();
    if (expected.contains("replaced"))
        return QStringLiteral("replaced text ") + shortJson(got.value("replaced")) +
               QStringLiteral(", window ") + shortJson(expected.value("replaced"));
    const QJsonArray a = got.value("matches").toArray(), b = expected.value("matches").toArray();
    QString out = QStringLiteral("%1 matches, window %2").arg(a.size()).arg(b.size());
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            return out +
                   QStringLiteral("; match %1 is %2, window %3").arg(i).arg(shortJson(a[i]), shortJson(b[i]));
    }
    for (const char *key : {"first", "last"}) {
        if (got.value(key) != expected.value(key))
            return out +
                   QStringLiteral("; %1 texts %2, window %3")
                       .arg(QLatin1String(key), shortJson(got.value(key)), shortJson(expected.value(key)));
    }
    return out;
}

// Each program reads the rows (the generated code, the source file, the mode) from a JSON file,
// runs every row's code as the language's own code, and prints one JSON result per row: the
// matches with character positions, or the replaced text, or the error.
struct Interpreter {
    const char *program;
    const char *codeItem;
    const char *suffix;
    const char *wrapper;
};

const Interpreter kInterpreters[LanguageCount] = {
    {"node", "CopyAsJavaScriptCode", ".js", R"JS('use strict';
const fs = require('fs');
const rows = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
// Characters before a UTF-16 index: the window counts a pair of surrogates once.
function positions(s) {
  let unit = 0, chars = 0;
  return (index) => {
    if (index < unit) { unit = 0; chars = 0; }
    while (unit < index) {
      const c = s.charCodeAt(unit);
      unit += c >= 0xD800 && c < 0xDC00 ? 2 : 1;
      ++chars;
    }
    return chars;
  };
}
const results = rows.map((row) => {
  const sourceText = fs.readFileSync(row.source, 'utf8');
  try {
    const run = new Function('sourceText', "'use strict';\n" + row.code +
      "\nreturn [rx, typeof replacedText === 'undefined' ? null : replacedText];");
    const [rx, replaced] = run(sourceText);
    if (row.replace) return {replaced};
    const at = positions(sourceText);
    const matches = [], texts = [];
    // The snippet's own expression; "d" only adds the groups' positions.
    for (const m of sourceText.matchAll(new RegExp(rx.source, rx.flags + 'd'))) {
      matches.push(m.indices.map((g) => g === undefined ? null : [at(g[0]), at(g[1])]));
      texts.push(Array.from(m, (g) => g === undefined ? null : g));
    }
    return {matches, first: texts.length ? texts[0] : null, last: texts.length ? texts[texts.length - 1] : null};
  } catch (e) {
    return {error: String(e)};
  }
});
process.stdout.write(JSON.stringify(results));
)JS"},
    {"perl", "CopyAsPerlCode", ".pl", R"PL(use strict;
use warnings;
use utf8;
use open qw(:std :encoding(UTF-8));
use JSON::PP;
sub slurp { open(my $f, '<', $_[0]) or die "$_[0]: $!"; local $/; return scalar <$f>; }
my $json = JSON::PP->new;
my @results;
for my $row (@{$json->decode(slurp($ARGV[0]))}) {
    my $source = slurp($row->{source});
    local $_ = $source;
    if ($row->{replace}) {
        push @results, eval($row->{code} . '; 1') ? {replaced => $_} : {error => "$@"};
        next;
    }
    my (@matches, @texts);
    my $ok = eval('while (' . $row->{code} . ') {
        push @matches, [map { defined $-[$_] ? [$-[$_], $+[$_]] : undef } 0 .. $#+];
        push @texts, [map { defined $-[$_] ? substr($source, $-[$_], $+[$_] - $-[$_]) : undef } 0 .. $#+];
    } 1');
    push @results, $ok ? {matches => \@matches, first => $texts[0], last => $texts[-1]} : {error => "$@"};
}
print $json->encode(\@results);
)PL"},
    {"php", "CopyAsPHPCode", ".php", R"PHP(<?php
namespace Probe;
// The snippet's call, given flags that add the positions of every group.
function preg_match_all($pattern, $subject, &$matches)
{
    return \preg_match_all($pattern, $subject, $matches, PREG_SET_ORDER | PREG_OFFSET_CAPTURE | PREG_UNMATCHED_AS_NULL);
}
function characters($text, $bytes)
{
    return $bytes - \preg_match_all('/[\x80-\xBF]/', substr($text, 0, $bytes));
}
set_error_handler(function ($number, $message) { throw new \ErrorException($message); });
$results = [];
foreach (json_decode(file_get_contents($argv[1]), true) as $row) {
    $sourceText = file_get_contents($row['source']);
    $limit = -1;
    $count = 0;
    $rxMatches = null;
    try {
        $value = eval('namespace Probe; return ' . $row['code']);
        if ($value === false || $value === null)
            throw new \Exception(preg_last_error_msg());
        if ($row['replace']) {
            $results[] = ['replaced' => $value];
            continue;
        }
        $matches = [];
        $texts = [];
        foreach ($rxMatches as $set) {
            $groups = array_values(array_filter($set, 'is_int', ARRAY_FILTER_USE_KEY));
            $matches[] = array_map(fn($g) => $g[0] === null ? null
                : [characters($sourceText, $g[1]), characters($sourceText, $g[1] + strlen($g[0]))], $groups);
            $texts[] = array_map(fn($g) => $g[0], $groups);
        }
        $results[] = ['matches' => $matches, 'first' => $texts[0] ?? null, 'last' => $texts ? end($texts) : null];
    } catch (\Throwable $e) {
        $results[] = ['error' => $e->getMessage()];
    }
}
echo json_encode($results, JSON_UNESCAPED_UNICODE | JSON_INVALID_UTF8_SUBSTITUTE);
)PHP"},
    {"ruby", "CopyAsRubyCode", ".rb", R"RB(require 'json'
rows = JSON.parse(File.read(ARGV[0], encoding: 'UTF-8'))
results = rows.map do |row|
  sourceText = File.read(row['source'], encoding: 'UTF-8')
  begin
    if row['replace']
      eval(row['code'])
      next { 'replaced' => sourceText }
    end
    rx = eval(row['code'])
    matches = []
    texts = []
    sourceText.scan(rx) do
      m = Regexp.last_match
      matches << (0...m.size).map { |g| m.begin(g) ? [m.begin(g), m.end(g)] : nil }
      texts << (0...m.size).map { |g| m[g] }
    end
    { 'matches' => matches, 'first' => texts.first, 'last' => texts.last }
  rescue SyntaxError, StandardError => e
    { 'error' => e.message }
  end
end
print JSON.generate(results)
)RB"},
};

const char *const kLanguageNames[LanguageCount] = {"JavaScript", "Perl", "PHP", "Ruby"};

// Starts the language's program over the rows (each with its code, source file and mode); none
// when the interpreter is missing, which fails the test: the install step puts it there.
std::unique_ptr<QProcess> startRows(Language language, const QJsonArray &rows, const QTemporaryDir &dir)
{
    const Interpreter &interpreter = kInterpreters[language];
    const QString program = QStandardPaths::findExecutable(QLatin1String(interpreter.program));
    if (program.isEmpty()) {
        ADD_FAILURE() << interpreter.program << " is not installed; scripts/packages.txt lists it";
        return nullptr;
    }
    const QString base = dir.filePath(QLatin1String(interpreter.program));
    QFile rowsFile(base + QStringLiteral(".json")), script(base + QLatin1String(interpreter.suffix));
    if (!rowsFile.open(QIODevice::WriteOnly) || !script.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << base.toStdString();
        return nullptr;
    }
    rowsFile.write(QJsonDocument(rows).toJson());
    script.write(interpreter.wrapper);
    rowsFile.close();
    script.close();
    auto process = std::make_unique<QProcess>();
    process->start(program, {script.fileName(), rowsFile.fileName()});
    return process;
}

// The program's results, one per row; empty after a failure, which it reports.
QJsonArray finishRows(Language language, QProcess *process, qsizetype rowCount)
{
    if (!process)
        return {};
    const char *name = kLanguageNames[language];
    if (!process->waitForFinished(120000)) {
        ADD_FAILURE() << name << " did not finish";
        process->kill();
        process->waitForFinished();
        return {};
    }
    const QByteArray errors = process->readAllStandardError();
    const QJsonArray results = QJsonDocument::fromJson(process->readAllStandardOutput()).array();
    if (process->exitCode() != 0 || results.size() != rowCount) {
        ADD_FAILURE() << name << " exited with " << process->exitCode() << ", " << results.size() << " of "
                      << rowCount << " results: " << errors.toStdString();
        return {};
    }
    return results;
}

class CopyAsCodeInterpreters : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gPrefs = std::make_unique<Pref_Pattwick>(QStringLiteral("Interpreter Test Preferences"));
    }
    static void TearDownTestSuite() { gPrefs.reset(); }
};

} // namespace

TEST_F(CopyAsCodeInterpreters, CopiedCodeFindsWhatTheWindowFinds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QJsonObject> expected;
    for (const Row &row : kRows) {
        const QString text = readFixture(row.fixture);
        expected.push_back(windowResult(row, row.pattern, text, row.replace));
        // The window's own line ends give the same matches (and, but for them, the same text).
        QJsonObject overCR = windowResult(row, row.pattern, QString(text).replace('\n', '\r'), row.replace);
        if (overCR.contains("replaced"))
            overCR["replaced"] = overCR.value("replaced").toString().replace('\r', '\n');
        EXPECT_EQ(overCR.value("matches"), expected.back().value("matches")) << row.name;
        EXPECT_EQ(overCR.value("replaced"), expected.back().value("replaced")) << row.name;
        EXPECT_FALSE(expected.back().value("matches").toArray().isEmpty() && !row.replace)
            << row.name << ": a row that finds nothing shows nothing";
    }

    // One run per language, all four at once.
    std::array<std::unique_ptr<QProcess>, LanguageCount> processes;
    for (int l = 0; l < LanguageCount; ++l) {
        QJsonArray rows;
        for (const Row &row : kRows) {
            const std::optional<QString> code =
                M_CopyAsCode::TextFor(QLatin1String(kInterpreters[l].codeItem), stateFor(row));
            rows.append(QJsonObject{{"code", code.value_or(QString())},
                                    {"source", fixturePath(row.fixture)},
                                    {"replace", row.replace.has_value()}});
        }
        processes[size_t(l)] = startRows(Language(l), rows, dir);
    }
    for (int l = 0; l < LanguageCount; ++l) {
        const char *language = kLanguageNames[l];
        const QJsonArray results =
            finishRows(Language(l), processes[size_t(l)].get(), qsizetype(std::size(kRows)));
        for (size_t r = 0; r < size_t(results.size()); ++r) {
            const Row &row = kRows[r];
            const QJsonObject got = results[qsizetype(r)].toObject();
            const QString code =
                *M_CopyAsCode::TextFor(QLatin1String(kInterpreters[l].codeItem), stateFor(row));
            EXPECT_FALSE(got.contains("error"))
                << language << ", " << row.name << ": " << got.value("error").toString().toStdString() << "\n"
                << code.toStdString();
            if (const char *limit = row.limits[size_t(l)]) {
                // The limit still shows; once it no longer does, the row loses it.
                EXPECT_NE(got, expected[r]) << language << ", " << row.name << " agrees despite: " << limit;
            } else {
                EXPECT_EQ(got, expected[r]) << language << ", " << row.name << ": "
                                            << difference(got, expected[r]).toStdString() << "\n"
                                            << code.toStdString();
            }
        }
    }
}

// String literals as they stand in minified code, read by Paste Pattern From JavaScript, find in
// the window what node's RegExp of the same string finds (case sensitive, one line, as the
// flags "gu" have it).
TEST_F(CopyAsCodeInterpreters, PastedJavaScriptFindsWhatNodeFinds)
{
    const QString code = readFixture("minified.js");
    const QStringList literals = {
        QStringLiteral(R"-("[^\0-\\x7f]")-"),     QStringLiteral(R"-("[\\x20\\t\\r\\n\\f]")-"),
        QStringLiteral(R"-("\"quoted\" text")-"), QStringLiteral(R"-("\u00e9t\u00e9")-"),
        QStringLiteral(R"-("\ud83d\ude00")-"),    QStringLiteral(R"-("\\/")-"),
    };
    const Row options{
        .name = "pasted", .fixture = "minified.js", .pattern = {}, .caseSensitive = true, .oneLine = true};
    QJsonArray rows;
    for (const QString &literal : literals) {
        EXPECT_TRUE(code.contains(literal)) << literal.toStdString() << " is not in the fixture";
        for (const char *fixture : {"places.json", "minified.js"})
            rows.append(QJsonObject{{"code", "var rx = new RegExp(" + literal + ", \"gu\") ;"},
                                    {"source", fixturePath(fixture)},
                                    {"replace", false}});
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto process = startRows(JavaScript, rows, dir);
    const QJsonArray results = finishRows(JavaScript, process.get(), rows.size());
    for (qsizetype r = 0; r < results.size(); ++r) {
        const QString literal = literals[r / 2];
        const QJsonObject row = rows[r].toObject();
        const QString pasted = M_PasteFromCode::FromJavaScript(literal);
        QFile source(row.value("source").toString());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QJsonObject expected =
            windowResult(options, pasted, QString::fromUtf8(source.readAll()), std::nullopt);
        const QJsonObject got = results[r].toObject();
        EXPECT_EQ(got, expected) << literal.toStdString() << " pasted as " << pasted.toStdString() << ": "
                                 << difference(got, expected).toStdString();
    }
}

// Copy Pattern As, then Paste Pattern From for the same language, in the field it was copied
// from: the pattern comes back, or one that finds the same (replaces alike) in the window.
TEST_F(CopyAsCodeInterpreters, PasteFromGivesThePatternBack)
{
    using Reader = std::function<std::optional<QString>(const QString &)>;
    const auto plain = [](QString (*read)(const QString &)) {
        return Reader([read](const QString &text) { return std::optional<QString>(read(text)); });
    };
    struct Target {
        const char *name;
        const char *searchItem, *replaceItem;
        Reader searchReader, replaceReader;
    };
    const Target targets[] = {
        {"JavaScript", "CopyAsJavaScriptSearchPattern", "CopyAsJavaScriptReplacePattern",
         plain(M_PasteFromCode::FromJavaScript), plain(M_PasteFromCode::FromJavaScript)},
        {"Objective-C", "CopyAsObjectiveCSearchPattern", "CopyAsObjectiveCReplacePattern",
         plain(M_PasteFromCode::FromObjectiveC), plain(M_PasteFromCode::FromObjectiveC)},
        {"PHP", "CopyAsPHPSearchPattern", "CopyAsPHPReplacePattern", plain(M_PasteFromCode::FromPHPSearch),
         plain(M_PasteFromCode::FromPHP)},
        {"Ruby", "CopyAsRubySearchPattern", "CopyAsRubyReplacePattern",
         plain(M_PasteFromCode::FromRubySearch), plain(M_PasteFromCode::FromRubyReplace)},
        {"Xojo", "CopyAsXojoSearchPattern", "CopyAsXojoReplacePattern", M_PasteFromCode::FromXojo,
         M_PasteFromCode::FromXojo},
    };
    for (const Row &row : kRows) {
        const QString text = readFixture(row.fixture);
        const CopyAsCodeState state = stateFor(row);
        const QJsonObject found = windowResult(row, row.pattern, text, std::nullopt);
        for (const Target &target : targets) {
            const QString copied = *M_CopyAsCode::TextFor(QLatin1String(target.searchItem), state);
            const std::optional<QString> pasted = target.searchReader(copied);
            ASSERT_TRUE(pasted) << target.name << ", " << row.name << ": " << copied.toStdString();
            if (*pasted != row.pattern) {
                EXPECT_EQ(windowResult(row, *pasted, text, std::nullopt), found)
                    << target.name << ", " << row.name << ": " << copied.toStdString() << " reads back as "
                    << pasted->toStdString();
            }
            if (!row.replace)
                continue;
            const QString copiedReplace = *M_CopyAsCode::TextFor(QLatin1String(target.replaceItem), state);
            const std::optional<QString> pastedReplace = target.replaceReader(copiedReplace);
            ASSERT_TRUE(pastedReplace)
                << target.name << ", " << row.name << ": " << copiedReplace.toStdString();
            const QJsonObject replaced = windowResult(row, row.pattern, text, *pastedReplace);
            const QJsonObject expected = windowResult(row, row.pattern, text, row.replace);
            if (target.name == QLatin1String("Ruby") && row.rubyReadBackLimit) {
                EXPECT_NE(replaced, expected) << row.name << " agrees despite: " << row.rubyReadBackLimit;
            } else {
                EXPECT_EQ(replaced, expected)
                    << target.name << ", " << row.name << ": " << copiedReplace.toStdString()
                    << " reads back as " << pastedReplace->toStdString();
            }
        }
    }
}
