/*
 * Writes match lists to .xlsx files, reads the files back and compares the result with maps from
 * cell reference to text. The usual path runs from a fake window's list through `Write` to a file,
 * which `Sheet` unzips, parses and decodes without help from the export code. The test of the size
 * limits also goes through `ExportToExcel`, to check what the user is told and that the old file
 * survives a refusal. The last test has Python's openpyxl read the file, as a second opinion on
 * the format.
 */
#include "core/FileFixtures.h"
#include "export/ExportFixtures.h"
#include "export/M_MatchListWorkbook.h"
#include "support/TestSupport.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace ExportFixtures;
using FileFixtures::readFile;
using FileFixtures::writeFile;

namespace
{

// One character, but a surrogate pair in a QString, so its size() is 2. The length tests below
// count on that.
const QString kEmoji = QString::fromUcs4(U"\U0001F600");
// Built from a QChar because a C string literal would end at the NUL and give an empty string.
const QString kNul = QString(QChar(0));

// Returns an empty array both when the archive cannot be opened and when it has no such entry.
QByteArray zipEntry(const QString &archivePath, const char *name)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray bytes;
    if (zip_file_t *file = zip_fopen(archive, name, 0)) {
        char buffer[65536];
        zip_int64_t got;
        // zip_fread gives 0 at the end and -1 on an error. Both end the loop, so a failed read
        // returns the bytes got so far.
        while ((got = zip_fread(file, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, qsizetype(got));
        zip_fclose(file);
    }
    // Closes the archive without writing anything back, which suits one opened read-only.
    zip_discard(archive);
    return bytes;
}

QString attribute(xmlNode *node, const char *name)
{
    // The result is a copy that must be freed, or null if the attribute is missing. Null becomes
    // an empty string, so a cell without "t" has the type "".
    xmlChar *value = xmlGetProp(node, BAD_CAST name);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return text;
}

// A cell text as a reader decodes it: "_xHHHH_" is the character HHHH.
QString decoded(const QString &text)
{
    // Matches do not overlap, which is what lets an escaped underscore protect the text after it:
    // in "_x005F_x0041_" the first seven characters become "_", the rest "x0041_" is no match, and
    // the result is the literal "_x0041_".
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype at = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at) + QChar(m.captured(1).toUShort(nullptr, 16));
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

// A workbook read back: every cell of the first sheet as "A1" -> text, and whatever is not a
// plain text cell (a shared string, or one held in the cell itself).
struct Sheet {
    // Stays false if the worksheet is missing or does not parse. A missing table of shared strings
    // is no failure, as the cells may hold their texts themselves.
    bool ok = false;
    QMap<QString, QString> cells;
    QStringList oddities; // cells of another type, formulas

    explicit Sheet(const QString &path)
    {
        const DocPtr strings = parseXml(zipEntry(path, "xl/sharedStrings.xml"));
        const DocPtr sheet = parseXml(zipEntry(path, "xl/worksheets/sheet1.xml"));
        if (!sheet)
            return;
        // The position in this list is the number that a cell of type "s" holds in its "v"
        // element.
        const QStringList shared = strings ? xpath(strings.get(), "/s:sst/s:si") : QStringList();
        xmlXPathContext *context = xmlXPathNewContext(sheet.get());
        // XPath 1.0 takes a name without a prefix as one in no namespace, so without this
        // registration the query could not find the cells.
        xmlXPathRegisterNs(context, BAD_CAST "s",
                           BAD_CAST "http://schemas.openxmlformats.org/spreadsheetml/2006/main");
        xmlXPathObject *found = xmlXPathEvalExpression(BAD_CAST "//s:sheetData/s:row/s:c", context);
        // A failed evaluation gives a null object and an empty result may have a null node set,
        // hence both checks.
        for (int i = 0; found && found->nodesetval && i < found->nodesetval->nodeNr; ++i) {
            xmlNode *cell = found->nodesetval->nodeTab[i];
            const QString ref = attribute(cell, "r");
            const QString type = attribute(cell, "t");
            QString value;
            for (xmlNode *child = cell->children; child; child = child->next) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(child->name));
                xmlChar *content = xmlNodeGetContent(child);
                // Just these two pairs of element and cell type count as plain text. Any other
                // child is noted with its cell, so a formula in B2 shows up as "B2:f".
                if ((name == "v" && type == "s") || (name == "is" && type == "inlineStr"))
                    value = QString::fromUtf8(reinterpret_cast<const char *>(content));
                else
                    oddities << ref + ":" + name;
                xmlFree(content);
            }
            // A cell without "t" is a number by default. If the text "12345" were written as a
            // number, it would be caught here although its digits look right.
            if (type != "s" && type != "inlineStr")
                oddities << ref + ":t=" + type;
            // An index beyond the table gives an empty text, so a wrong index shows as a wrong
            // cell in the comparison and not as a crash.
            cells.insert(ref, decoded(type == "s" ? shared.value(value.toInt()) : value));
        }
        xmlXPathFreeObject(found);
        xmlXPathFreeContext(context);
        ok = true;
    }
};

// Writes the workbook of the window's list and reads it back.
Sheet exportAndRead(FakeWindow &window, const QString &file)
{
    // Calls `Write` directly, so an exception for a list that does not fit reaches the test
    // instead of becoming a message. The mode is handed over as a callback that reads the window
    // when called.
    M_MatchListWorkbook::Write(
        window.list.view, window.groupNames, [&] { return window.replaceMode; }, file);
    return Sheet(file);
}

using Cells = QMap<QString, QString>;

} // namespace

TEST(M_MatchListWorkbook, HeaderRowNamesTheGroupsAndRowsAreRagged)
{
    QTemporaryDir folder;
    FakeWindow window;
    // Group 1 unnamed, group 2 named year, group 3 beyond the end of the list.
    window.groupNames = {"", "", "'year'"};
    // The longest match sets the width of the header, so the three groups of m2 call for D1.
    // Shorter rows must have no cells at all beyond their texts: an empty B4 would be an extra key
    // in the map and fail the comparison.
    window.list.add({"m1", "g1"}).add({"m2", "a", "b", "c"}).add({"m3"});
    const Sheet sheet = exportAndRead(window, folder.filePath("w.xlsx"));
    ASSERT_TRUE(sheet.ok);
    EXPECT_EQ(sheet.cells, (Cells{{"A1", "Match"},
                                  {"B1", "$1 "},
                                  {"C1", "$2 'year'"},
                                  {"D1", "$3"},
                                  {"A2", "m1"},
                                  {"B2", "g1"},
                                  {"A3", "m2"},
                                  {"B3", "a"},
                                  {"C3", "b"},
                                  {"D3", "c"},
                                  {"A4", "m3"}}));
    EXPECT_TRUE(sheet.oddities.isEmpty()) << sheet.oddities.join(" ").toStdString();
}

TEST(M_MatchListWorkbook, ReplacementColumnFollowsTheHighestGroupColumn)
{
    QTemporaryDir folder;
    struct Case {
        const char *name;
        std::function<void(FakeList &)> fill;
        bool replace;
        Cells expected;
    };
    // The replacement stands in one column for the whole list, after the widest match: m2 has no
    // groups, yet r2 goes to E3. Rows follow the position in the list, so the absent third entry
    // leaves row 4 empty and m4 lands in row 5.
    const Case cases[] = {
        {"groups up to 3",
         [](FakeList &l) {
             l.add({"m1", "1", "2", "3"}, "r1").add({"m2"}, "r2");
         },
         true,
         {{"A1", "Match"},
          {"B1", "$1"},
          {"C1", "$2"},
          {"D1", "$3"},
          {"E1", "Replacement"},
          {"A2", "m1"},
          {"B2", "1"},
          {"C2", "2"},
          {"D2", "3"},
          {"E2", "r1"},
          {"A3", "m2"},
          {"E3", "r2"}}},
        {"no groups: column B; no-match entry keeps its replacement; absent entry keeps its row",
         [](FakeList &l) { l.add({"m1"}, "r1").add({}, "r2").absent().add({"m4"}, "r4"); },
         true,
         {{"A1", "Match"},
          {"B1", "Replacement"},
          {"A2", "m1"},
          {"B2", "r1"},
          {"B3", "r2"},
          {"A5", "m4"},
          {"B5", "r4"}}},
        {"search mode has no replacement column",
         [](FakeList &l) { l.add({"m1"}, "r1"); },
         false,
         {{"A1", "Match"}, {"A2", "m1"}}},
        {"empty list", [](FakeList &) {}, false, {{"A1", "Match"}}},
        {"empty list in replace mode", [](FakeList &) {}, true, {{"A1", "Match"}, {"B1", "Replacement"}}},
        {"texts stay texts: digits, formulas, line breaks, backslashes, control characters, U+FFFE and "
         "U+FFFF",
         [&](FakeList &l) {
             // Line breaks come back as visible escapes: "a\r\nb" is stored as the six characters
             // a, \, r, \, n, b, while a backslash already in the text stays as it is. Texts that
             // look like "_x0041_" must survive decoding unchanged, and NUL, U+0001, U+FFFE and
             // U+FFFF cannot stand in XML 1.0 as themselves.
             l.add({"12345", "=1+1"}, "0042")
                 .add({"a\r\nb", "c\nd\re"}, "x\\ny\t" + kEmoji)
                 .add({QStringLiteral("\u0001_x0041_"), "__x00e9_x_"}, "_X0041_")
                 .add({kNul + "starts with NUL", "ab" + kNul + "cd"}, "_x" + kNul + kNul)
                 .add({QStringLiteral("\uFFFE"), QStringLiteral("a\uFFFF_x") + kEmoji},
                      QStringLiteral("\uFFFF\uFFFE"));
         },
         true,
         {{"A1", "Match"},
          {"B1", "$1"},
          {"C1", "Replacement"},
          {"A2", "12345"},
          {"B2", "=1+1"},
          {"C2", "0042"},
          {"A3", "a\\r\\nb"},
          {"B3", "c\\nd\\re"},
          {"C3", "x\\ny\t" + kEmoji},
          {"A4", QStringLiteral("\u0001_x0041_")},
          {"B4", "__x00e9_x_"},
          {"C4", "_X0041_"},
          {"A5", kNul + "starts with NUL"},
          {"B5", "ab" + kNul + "cd"},
          {"C5", "_x" + kNul + kNul},
          {"A6", QStringLiteral("\uFFFE")},
          {"B6", QStringLiteral("a\uFFFF_x") + kEmoji},
          {"C6", QStringLiteral("\uFFFF\uFFFE")}}},
    };
    for (const Case &c : cases) {
        FakeWindow window;
        // The single entry belongs to the whole match. Groups are therefore beyond the end of the
        // list, and their headers are "$1" without the trailing space that an empty name leaves.
        window.groupNames = {""};
        c.fill(window.list);
        window.replaceMode = c.replace;
        // The cases share one file name, so from the second on `Write` also has to replace an
        // existing workbook.
        const Sheet sheet = exportAndRead(window, folder.filePath("w.xlsx"));
        ASSERT_TRUE(sheet.ok) << c.name;
        EXPECT_EQ(sheet.cells, c.expected) << c.name;
        EXPECT_TRUE(sheet.oddities.isEmpty()) << c.name << ": " << sheet.oddities.join(" ").toStdString();
    }
}

TEST(M_MatchListWorkbook, WhatDoesNotFitAWorksheetIsRefusedWithAClearMessage)
{
    QTemporaryDir folder;
    const QString file = folder.filePath("w.xlsx");

    // 32,767 UTF-16 units fit, a character outside the BMP counting as two.
    FakeWindow fits;
    // 16,383 pairs make 32,766 units and the "x" makes 32,767, exactly the limit.
    fits.list.add({kEmoji.repeated(16383) + "x"});
    const Sheet sheet = exportAndRead(fits, file);
    ASSERT_TRUE(sheet.ok);
    EXPECT_EQ(sheet.cells.value("A2").size(), 32767);

    // One more does not: nothing is written, the old file stays, the user reads why.
    writeFile(file, "old");
    struct Case {
        const char *name;
        std::function<void(FakeList &)> fill;
        QString explanation;
    };
    // Two cases miss the limit by one: 16,384 emoji take 2 units each, and 16,384 line breaks
    // become 2 characters each, both 32,768. The messages count matches from 1, so the second one
    // added is match 2.
    const Case cases[] = {
        {"match", [](FakeList &l) { l.add({"a"}).add({kEmoji.repeated(16384)}); },
         "The text of match 2 takes 32,768 places in its worksheet cell, which holds at most 32,767 (a line "
         "break and a character beyond U+FFFF take two)."},
        {"group",
         [](FakeList &l) {
             l.add({"a", QString(40000, 'g')});
         },
         "The text of group 1 of match 1 takes 40,000 places in its worksheet cell, which holds at most "
         "32,767 (a line break and a character beyond U+FFFF take two)."},
        {"escaped line breaks count", [](FakeList &l) { l.add({"a"}, QString(16384, '\n')); },
         "The text of the replacement of match 1 takes 32,768 places in its worksheet cell, which holds at "
         "most 32,767 (a line break and a character beyond U+FFFF take two)."},
    };
    for (const Case &c : cases) {
        FakeWindow window;
        c.fill(window.list);
        window.replaceMode = true;
        Seams seams;
        seams.answer = file;
        // The call returns true even though nothing was exported; the refusal shows in the
        // messages alone.
        EXPECT_TRUE(M_MatchListExport::ExportToExcel(window.source())) << c.name;
        EXPECT_EQ(seams.messages, QStringList{"The match list does not fit into an Excel worksheet."})
            << c.name;
        EXPECT_EQ(seams.explanations, QStringList{c.explanation}) << c.name;
        EXPECT_EQ(readFile(file), "old") << c.name;
    }

    // More matches than rows: refused before anything is read or written.
    struct Huge : MatchListView {
        // The header takes one of the rows, so a list of kMaxRows matches is one too long.
        qsizetype Count() const override { return M_MatchListWorkbook::kMaxRows; }
        // Throws so that a `Write` which looks at the matches before checking their number fails
        // the test with the wrong exception.
        int SubExpressionCount(qsizetype) const override { throw OutOfBoundsException("read"); }
        QString SubExpressionString(qsizetype, int) const override { return {}; }
        QString ReplacementString(qsizetype) const override { return {}; }
    } huge;
    try {
        M_MatchListWorkbook::Write(
            huge, {""}, [] { return false; }, file);
        ADD_FAILURE() << "no exception";
    } catch (const WorksheetLimitException &error) {
        EXPECT_EQ(error.Message(), "The match list holds 1,048,576 matches; a worksheet holds at most "
                                   "1,048,575 below its header row.");
    }
    EXPECT_EQ(readFile(file), "old");
}

// The reader most scripts use reads the cells as written: texts in cells of their own, and (where
// a text holds the escape of an underscore, which it takes back only there) from the table of
// shared texts.
TEST(M_MatchListWorkbook, OpenpyxlReadsTheCellsAsWritten)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    // Prints three fields for a cell: reference, type and the text in hexadecimal. The hex form
    // keeps spaces and tabs in the text from disturbing the split below. A value that is not a
    // string has no encode(), so the script would fail and its exit code with it.
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]\n"
        "for row in ws.iter_rows():\n"
        "    for c in row:\n"
        "        if c.value is not None:\n"
        "            print(c.coordinate, type(c.value).__name__, c.value.encode('utf-8').hex())\n");
    QProcess probe;
    probe.start(python, {"-c", "import openpyxl"});
    // waitForFinished also returns false if the program cannot be started. The exit status comes
    // before the exit code because the code means nothing after a crash.
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no /usr/bin/python3 with openpyxl (Debian: python3-openpyxl)";

    QTemporaryDir folder;
    // Chosen for what a writer or reader might alter: outer spaces, number and formula
    // look-alikes, markup characters, the end mark of a CDATA section, and line breaks.
    const QStringList texts = {
        "plain", " spaces at both ends ", "tab\there", "=1+1", "0042", kEmoji + "ש", "a&b<c>\"d'", "]]>",
        "a\r\nb"};
    // The first round adds nothing, so the three cells of a row are equal. The second puts an
    // escape look-alike at the end of column B and at the start of column C, while column A stays
    // without one.
    for (const QString &underscore : {QString(), QStringLiteral(" _x0041_")}) {
        FakeWindow window;
        window.groupNames = {"", "'name'"};
        window.replaceMode = true;
        for (const QString &text : texts)
            window.list.add({text, text + underscore}, underscore + text);
        const QString file = folder.filePath("w.xlsx");
        M_MatchListWorkbook::Write(
            window.list.view, window.groupNames, [] { return true; }, file);

        QProcess read;
        read.start(python, {"-c", script, file});
        ASSERT_TRUE(read.waitForFinished(60000));
        ASSERT_EQ(read.exitCode(), 0) << read.readAllStandardError().toStdString();
        Cells got;
        for (const QByteArray &line : read.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            // The output ends with a line break, so the last piece is empty and is passed over
            // here.
            if (parts.size() == 3) {
                EXPECT_EQ(parts[1], "str") << parts[0].toStdString();
                got.insert(QString::fromLatin1(parts[0]), QString::fromUtf8(QByteArray::fromHex(parts[2])));
            }
        }
        Cells expected{{"A1", "Match"}, {"B1", "$1 'name'"}, {"C1", "Replacement"}};
        for (int i = 0; i < texts.size(); ++i) {
            // Openpyxl hands back the escaped line breaks as ordinary characters, so they are
            // expected as backslash sequences. The first text is in row 2, below the header.
            const QString text = QString(texts[i]).replace("\r", "\\r").replace("\n", "\\n");
            const QString row = QString::number(i + 2);
            expected.insert("A" + row, text);
            expected.insert("B" + row, text + underscore);
            expected.insert("C" + row, underscore + text);
        }
        EXPECT_EQ(got, expected) << "with \"" << underscore.toStdString() << "\"";
    }
}
