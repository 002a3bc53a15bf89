/*
 * Checks the records a search leaves behind and the lists that hold them. A list's store gets the
 * UTF-8 source, then a subject for a byte range of it; the engine searches that range and one
 * record is added per match. The record is made, and its replacement set, while the engine still
 * holds the match, because the next search overwrites it. Later reads go through the subject, so a
 * list holding that subject must still be alive. Records count characters plus a given offset,
 * while the engine counts bytes. The later tests follow memory and subject numbers as lists end
 * and others take their place.
 */
#include "engine/RegExMBS_HVN.h"
#include "engine/RegExMatch_MBS.h"
#include "platform/RuntimeException.h"
#include "support/TestSupport.h"

#include <QList>
#include <cstdint>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

// The record of the first match of pattern in text, kept in list (whose store holds the text).
RegExMatch_MBS firstMatch(RegExMatchList &list, RegExMBS_HVN &re, const QString &pattern, const QString &text,
                          int offset, bool replace = false, const QString &tmpl = QString(),
                          quint64 *subjectNumber = nullptr)
{
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not compile
    // in a function that returns a reference.
    EXPECT_TRUE(re.Compile(pattern) && re.Study()) << pattern.toStdString();
    // Comes before AddSubject, whose range is in bytes of this source.
    list.Store().SetSource(text.toUtf8());
    const RegExMatchSubject &subject = list.Store().AddSubject(0, list.Store().Source().size());
    // Lets a test recognise the subject after its list has ended.
    if (subjectNumber)
        *subjectNumber = subject.Number();
    // fromRawData copies nothing: the engine reads the subject's own bytes, which stay in place
    // because the list's store holds them.
    re.ExecuteMemory(QByteArray::fromRawData(subject.Utf8().data(), subject.Utf8().size()), 0, true);
    // Added whether or not the search matched, so a failed search yields a record too, one without
    // a match.
    RegExMatch_MBS &record = list.emplace_back(re, offset, subject);
    if (replace) {
        // SetReplacement returns the length in characters, or -1 when the text would exceed the
        // given limit.
        EXPECT_GE(record.SetReplacement(re, re.TemplatePieces(tmpl), 0, RegExMBS::kMaxReplacedLength), 0);
    }
    return record;
}

} // namespace

TEST(RegExMatch_MBS, PlacesTheMatchInTheWholeSourceInCharacters)
{
    struct Case {
        QString pattern;
        QString text;
        // Added to positions in characters, for a subject that begins later in a larger source:
        // "bc" at 1 in "abcd" with offset 20 starts at 21.
        int offset;
        int start;
        int end;
        // Bytes within the subject, without the offset. An x behind an emoji and é is at byte 4 +
        // 2 = 6, but at character 2.
        int startB;
        QString string;
    };
    const Case cases[] = {
        {"bc", "abcd", 20, 21, 23, 1, "bc"},
        {"a", QStringLiteral("\u00e9a"), 0, 1, 2, 2, "a"},
        {"x", QStringLiteral("\U0001F600\u00e9x"), 3, 5, 6, 6, "x"},
        {"(?=d)", "abcd", 2, 5, 5, 3, ""}, // an empty match is still a match
        {QStringLiteral("\U0001F600+"), QStringLiteral("a\U0001F600\U0001F600b"), 0, 1, 3, 1,
         QStringLiteral("\U0001F600\U0001F600")},
        // A leading U+FEFF is a character like any other.
        {QStringLiteral("\uFEFFa"), QStringLiteral("\uFEFFa\U0001F600"), 0, 0, 2, 0,
         QStringLiteral("\uFEFFa")},
        {QStringLiteral("a"), QStringLiteral("\uFEFFa"), 0, 1, 2, 3, QStringLiteral("a")},
    };
    for (const auto &c : cases) {
        RegExMBS_HVN re(300);
        RegExMatchList list;
        const RegExMatch_MBS m = firstMatch(list, re, c.pattern, c.text, c.offset);
        const std::string name = c.pattern.toStdString() + " in " + c.text.toStdString();
        EXPECT_FALSE(m.NoMatch()) << name;
        EXPECT_EQ(m.StartPos, c.start) << name;
        EXPECT_EQ(m.EndPos, c.end) << name;
        EXPECT_EQ(m.StringLen(), c.end - c.start) << name;
        // The whole match counts as group 0, so a pattern without groups gives 1.
        EXPECT_EQ(m.SubExpressionCount(), 1) << name;
        EXPECT_EQ(m.SubExpressionIndex(), 0) << name;
        EXPECT_EQ(m.SubExpressionStart(0), c.start) << name;
        EXPECT_EQ(m.SubExpressionStartB(0), c.startB) << name;
        EXPECT_EQ(m.SubExpressionString(0), c.string) << name;
        // Compared in code points: two emoji are four units in the QString but have a StringLen of
        // 2.
        EXPECT_EQ(m.SubExpressionString(0).toUcs4().size(), m.StringLen()) << name;
        EXPECT_EQ(m.SourceText(), c.text) << name;
        EXPECT_EQ(m.ReplacementPos, 0) << name;
        EXPECT_TRUE(m.ReplacementString().isEmpty()) << name;
    }
}

TEST(RegExMatch_MBS, GroupRecordsShareTheirMatchAndMarkGroupsThatTookNoPart)
{
    RegExMBS_HVN re(300);
    RegExMatchList list;
    const RegExMatch_MBS m =
        firstMatch(list, re, QStringLiteral("(a)|(\U0001F600b)"), QStringLiteral("x\U0001F600b"), 10);
    ASSERT_EQ(m.SubExpressionCount(), 3);
    // The offset of 10 must not be added to the mark for a group that took no part: it stays -1
    // and does not become 9.
    EXPECT_EQ(m.SubExpressionStart(1), -1);
    EXPECT_EQ(m.SubExpressionStartB(1), -1);
    EXPECT_EQ(m.SubExpressionString(1), QString());
    EXPECT_EQ(m.SubExpressionStart(2), 11);
    EXPECT_EQ(m.SubExpressionStartB(2), 1);

    // This constructor makes a record that stands for one group of an existing match. For a group
    // that took no part it reports no match.
    const RegExMatch_MBS missing(m, 1);
    EXPECT_TRUE(missing.NoMatch());
    EXPECT_EQ(missing.StartPos, -1);
    EXPECT_EQ(missing.StringLen(), 0);

    const RegExMatch_MBS taken(m, 2);
    EXPECT_FALSE(taken.NoMatch());
    EXPECT_EQ(taken.SubExpressionIndex(), 2);
    EXPECT_EQ(taken.StartPos, 11);
    EXPECT_EQ(taken.StringLen(), 2);
    EXPECT_EQ(taken.SubExpressionCount(), m.SubExpressionCount());
    // Group numbers keep their meaning in a group's record: 0 is still the whole match, not the
    // chosen group.
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(taken.SubExpressionStart(g), m.SubExpressionStart(g));
        EXPECT_EQ(taken.SubExpressionString(g), m.SubExpressionString(g));
    }
    // Valid indexes run from 0 to count - 1, here 2. A group that took no part is still valid and
    // gives an empty text.
    EXPECT_THROW(m.SubExpressionString(3), OutOfBoundsException);
    EXPECT_THROW(m.SubExpressionStart(-1), OutOfBoundsException);
    EXPECT_THROW(RegExMatch_MBS(m, 3), OutOfBoundsException);
}

TEST(RegExMatch_MBS, AnEngineWithoutAMatchGivesANoMatchRecord)
{
    RegExMBS_HVN re(300);
    RegExMatchList list;
    const RegExMatch_MBS m = firstMatch(list, re, QStringLiteral("z"), QStringLiteral("abc"), 4);
    EXPECT_TRUE(m.NoMatch());
    EXPECT_EQ(m.StartPos, -1);
    EXPECT_EQ(m.EndPos, -1);
    EXPECT_EQ(m.StringLen(), 0);
    // Not even group 0 exists, so asking for it throws instead of returning -1.
    EXPECT_EQ(m.SubExpressionCount(), 0);
    EXPECT_TRUE(m.ReplacementString().isEmpty());
    EXPECT_THROW(m.SubExpressionStart(0), OutOfBoundsException);
}

TEST(RegExMatch_MBS, ReplaceModeTranslatesTheTemplateForItsOwnMatch)
{
    RegExMBS_HVN re(300);
    RegExMatchList list;
    const RegExMatch_MBS m = firstMatch(list, re, QStringLiteral("b(c)"), QStringLiteral("\U0001F600bcd"), 40,
                                        true, QStringLiteral("<$`|$1|$'>"));
    EXPECT_EQ(m.ReplacementString(), QStringLiteral("<\U0001F600|c|d>"));
    // Characters: the emoji counts once, although the QString has 8 units.
    EXPECT_EQ(m.ReplacementStringLen(), 7);
    EXPECT_EQ(m.StartPos, 41);

    // A group cut inside a character: the length is that of the text the record gives.
    RegExMatchList cutList;
    // \C matches a single byte. é has two, so the group holds only the second, which is not valid
    // UTF-8 by itself and is read as U+FFFD.
    const RegExMatch_MBS cut = firstMatch(cutList, re, QStringLiteral("\\C(\\C)"), QStringLiteral("\u00e9"),
                                          0, true, QStringLiteral("<$1>"));
    EXPECT_EQ(cut.ReplacementString(), QStringLiteral("<\uFFFD>"));
    EXPECT_EQ(cut.ReplacementStringLen(), 3);

    // A leading U+FEFF, from the text before the match or from the template, is kept and counted.
    RegExMatchList bomList;
    const RegExMatch_MBS bom = firstMatch(bomList, re, QStringLiteral("b"), QStringLiteral("\uFEFFab"), 0,
                                          true, QStringLiteral("$`[\uFEFF]"));
    EXPECT_EQ(bom.ReplacementString(), QStringLiteral("\uFEFFa[\uFEFF]"));
    // The two characters before the match, then the bracket, U+FEFF and the closing bracket.
    EXPECT_EQ(bom.ReplacementStringLen(), 5);
    EXPECT_EQ(bom.ReplacementString().size(), bom.ReplacementStringLen());
}

TEST(RegExMatch_MBS, RecordsSharingASubjectKeepTheirOwnGroupsAndReplacements)
{
    RegExMBS_HVN re(300);
    ASSERT_TRUE(re.Compile(QStringLiteral("(\\w)?(\\w)")) && re.Study());
    RegExMatchList records;
    records.Store().SetSource(QStringLiteral("ab \U0001F600c de").toUtf8());
    const RegExMatchSubject &subject = records.Store().AddSubject(0, records.Store().Source().size());
    // Each record and its replacement are finished before ExecuteNext moves the engine on to the
    // following match.
    for (int rc = re.ExecuteMemory(records.Store().Source(), 0); rc > 0; rc = re.ExecuteNext()) {
        RegExMatch_MBS &record = records.emplace_back(re, 10, subject);
        ASSERT_GE(record.SetReplacement(re, re.TemplatePieces(QStringLiteral("$2\U0001F600$1")), 0,
                                        RegExMBS::kMaxReplacedLength),
                  0);
    }
    ASSERT_EQ(records.size(), 3u);

    struct Expected {
        int start;
        int group1; // -1: took no part
        QString group1Text;
        int group2;
        QString replacement;
    };
    // In the second match the optional first group gives its letter back, because the second group
    // needs one and only c is there. It therefore took no part and adds nothing to the
    // replacement.
    const Expected expected[] = {
        {10, 10, "a", 11, QStringLiteral("b\U0001F600a")},
        {14, -1, "", 14, QStringLiteral("c\U0001F600")},
        {16, 16, "d", 17, QStringLiteral("e\U0001F600d")},
    };
    for (size_t i = 0; i < records.size(); ++i) {
        const RegExMatch_MBS &m = records[i];
        const Expected &e = expected[i];
        EXPECT_EQ(m.StartPos, e.start) << i;
        EXPECT_EQ(m.SubExpressionStart(1), e.group1) << i;
        EXPECT_EQ(m.SubExpressionStart(2), e.group2) << i;
        EXPECT_EQ(m.SubExpressionString(1), e.group1Text) << i;
        EXPECT_EQ(m.ReplacementString(), e.replacement) << i;
        EXPECT_EQ(m.ReplacementStringLen(), e.replacement.size() - 1) << i; // one pair of surrogates
        const RegExMatch_MBS group(m, 1);
        EXPECT_EQ(group.NoMatch(), e.group1 < 0) << i;
        EXPECT_EQ(group.StartPos, e.group1) << i;
        // A group's record carries the replacement of its whole match, even where the group took
        // no part.
        EXPECT_EQ(group.ReplacementString(), e.replacement) << i;
    }
}

TEST(RegExMatch_MBS, MatchListKeepsRecordsInOrderAcrossItsChunks)
{
    // More records than one chunk holds, each after a character outside the BMP.
    const int count = 40000;
    RegExMBS_HVN re(300);
    ASSERT_TRUE(re.Compile(QStringLiteral("a")) && re.Study());
    RegExMatchList list;
    list.Store().SetSource(QStringLiteral("\U0001F600a").repeated(count).toUtf8());
    const RegExMatchSubject &subject = list.Store().AddSubject(0, list.Store().Source().size());
    int rc = re.ExecuteMemory(list.Store().Source(), 0);
    for (; rc > 0; rc = re.ExecuteNext())
        list.emplace_back(re, 0, subject);
    ASSERT_EQ(list.size(), size_t(count));

    // Each pair of emoji and a takes two characters, so record i starts at 2 * i + 1.
    int expected = 1;
    for (const RegExMatch_MBS &m : list) {
        ASSERT_EQ(m.StartPos, expected);
        expected += 2;
    }
    EXPECT_EQ(list[16384].StartPos, 2 * 16384 + 1);
    EXPECT_EQ(list.back().StartPos, 2 * count - 1);
    EXPECT_EQ(std::distance(list.begin(), list.end()), count);

    list.pop_back();
    EXPECT_EQ(list.size(), size_t(count - 1));
    // The last start was 2 * count - 1; the record before it is two characters earlier.
    EXPECT_EQ(list.back().StartPos, 2 * count - 3);
    // The copy has its own sequence of records: adding to it leaves the size of the first list
    // alone.
    RegExMatchList copy = list;
    copy.emplace_back(list[0]);
    EXPECT_EQ(copy.size(), size_t(count));
    EXPECT_EQ(copy.back().StartPos, 1);
    EXPECT_EQ(list.size(), size_t(count - 1));
    RegExMatchList moved = std::move(list);
    EXPECT_EQ(moved.size(), size_t(count - 1));
    moved.clear();
    EXPECT_TRUE(moved.empty());
}

// A window's searches run on lists of their own: while some list lives (the results another
// window shows), the memory of a list that has ended serves the next one, whose records then
// overwrite what it held. When the last list ends, its memory goes back to the system.
TEST(RegExMatch_MBS, AnEndedListsMemoryServesTheNextListWhileAListLives)
{
    RegExMBS_HVN re(300);
    ASSERT_TRUE(re.Compile(QStringLiteral("(b)|a")) && re.Study());
    const auto search = [&re](RegExMatchList &list, const QString &text) {
        list.Store().SetSource(text.toUtf8());
        const RegExMatchSubject &subject = list.Store().AddSubject(0, list.Store().Source().size());
        for (int rc = re.ExecuteMemory(list.Store().Source(), 0); rc > 0; rc = re.ExecuteNext())
            list.emplace_back(re, 0, subject);
    };
    // Tells whether an address still belongs to the process without reading from it. mincore wants
    // the start of a page, so the address is rounded down, and it fails when the page is not
    // mapped. Whether the page is resident does not matter, so that byte is ignored.
    const auto mapped = [](const void *at) {
        const long page = sysconf(_SC_PAGESIZE);
        unsigned char resident = 0;
        void *first = reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(at) & ~uintptr_t(page - 1));
        return mincore(first, size_t(page), &resident) == 0;
    };
    // Kept beyond the lists' lives only to compare addresses and ask about their pages; they must
    // not be dereferenced after the lists have ended.
    const RegExMatch_MBS *firstRecord = nullptr;
    const RegExMatch_MBS *shownRecord = nullptr;
    {
        // Lives through the whole block, so the memory of the list that ends inside it is kept
        // rather than given back.
        RegExMatchList shown;
        search(shown, QStringLiteral("b"));
        shownRecord = &shown[0];
        {
            RegExMatchList ended;
            search(ended, QStringLiteral("ab"));
            ASSERT_EQ(ended.size(), 2u);
            firstRecord = &ended[0];
        }
        EXPECT_GT(ChunkPool::KeptBytes(), 0u);
        RegExMatchList next;
        search(next, QStringLiteral("xbba"));
        ASSERT_EQ(next.size(), 3u);
        // The same address as the first record of the ended list, which shows that its memory was
        // taken over.
        EXPECT_EQ(&next[0], firstRecord);
        EXPECT_EQ(next[0].StartPos, 1);
        EXPECT_EQ(next[0].SubExpressionString(1), QStringLiteral("b"));
        EXPECT_EQ(next[2].StartPos, 3);
        // PCRE counts up to the highest group that took part. The a matched without group 1, so
        // only the whole match is left.
        EXPECT_EQ(next[2].SubExpressionCount(), 1);
    }
    // Both lists have ended here, the shown one last, so nothing may be kept for a successor.
    EXPECT_EQ(ChunkPool::KeptBytes(), 0u);
    // The pages may go back to the system some time after the lists end, so this polls for up to a
    // minute.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mapped(firstRecord) && !mapped(shownRecord); }, 60000));

    // A large list's later chunks, cut from a huge page where the system has them (its other parts
    // kept), go back as well.
    const RegExMatch_MBS *lateRecord = nullptr;
    {
        RegExMatchList shown;
        search(shown, QStringLiteral("b"));
        // Declared after the small list and so destroyed before it: the large list's memory passes
        // through the state where another list still lives.
        RegExMatchList large;
        search(large, QStringLiteral("a").repeated(40000));
        ASSERT_EQ(large.size(), 40000u);
        EXPECT_EQ(large[39999].StartPos, 39999);
        lateRecord = &large[39999];
    }
    EXPECT_EQ(ChunkPool::KeptBytes(), 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mapped(lateRecord); }, 60000));
}

TEST(RegExMatch_MBS, ARecordNeverEndsBeforeItStarts)
{
    // \K in a lookahead puts the reported start after the end.
    struct Case {
        QString pattern;
        QString text;
        // For "aaa" the lookahead leaves the end at 0 while \K moves the start to 1. The record
        // keeps the start and takes a length of 0, so its end becomes 1 as well.
        int start;
    };
    const Case cases[] = {
        {"(?=a\\K)", "aaa", 1},
        {"(?=a\\K)", QStringLiteral("\U0001F600aa"), 2},
        {"(?=(a)\\K)", QStringLiteral("\U0001F600a"), 2},
    };
    for (const auto &c : cases) {
        RegExMBS_HVN re(300);
        RegExMatchList list;
        const RegExMatch_MBS m = firstMatch(list, re, c.pattern, c.text, 0);
        const std::string name = c.pattern.toStdString() + " in " + c.text.toStdString();
        EXPECT_EQ(m.StartPos, c.start) << name;
        EXPECT_EQ(m.StringLen(), 0) << name;
        // The rule that holds for every row: the end is derived from start and length and never
        // lies before the start.
        EXPECT_EQ(m.EndPos, m.StartPos + m.StringLen()) << name;
        EXPECT_EQ(m.SubExpressionString(0), QString()) << name;
        const RegExMatch_MBS whole(m, 0);
        EXPECT_EQ(whole.EndPos, whole.StartPos + whole.StringLen()) << name;
    }
}

TEST(RegExMatch_MBS, ReplacedTextIsBuiltFromTheRecordsAndStopsAtItsBound)
{
    // Records of every digit of "x1y2z" and of a part after a split marker, replaced by [n] and by
    // an emoji: the replaced text and each replacement's position in it.
    const QString marker = QStringLiteral("<<Pattwick_Split>>\r");
    // \U takes exactly eight hex digits, so the final 3 is a separate character, the digit to be
    // matched.
    const QString source = QStringLiteral("x1y2z") + marker + QStringLiteral("\U0001F6003");
    RegExMBS_HVN re(300);
    ASSERT_TRUE(re.Compile(QStringLiteral("\\d")) && re.Study());
    RegExMatchList list;
    RegExMatchStore &store = list.Store();
    store.SetSource(source.toUtf8());
    const qsizetype split = store.Source().indexOf(marker.toUtf8());
    const RegExMatchSubject &first = store.AddSubject(0, split);
    // The marker belongs to neither subject and must pass into the replaced text unchanged. It is
    // plain ASCII, so its length in units is also its length in bytes.
    const RegExMatchSubject &second = store.AddSubject(split + marker.size(), store.Source().size());
    struct Part {
        const RegExMatchSubject &subject;
        int offset;
        QString tmpl;
    };
    // The second offset is the number of characters before that part: 5 in the first part and 19
    // in the marker.
    for (const Part &part : {Part{first, 0, "[n]"}, Part{second, 5 + 19, QStringLiteral("\U0001F600")}}) {
        const QByteArray bytes =
            QByteArray::fromRawData(part.subject.Utf8().data(), part.subject.Utf8().size());
        for (int rc = re.ExecuteMemory(bytes, 0, true); rc > 0; rc = re.ExecuteNext()) {
            RegExMatch_MBS &record = list.emplace_back(re, part.offset, part.subject);
            ASSERT_GE(
                record.SetReplacement(re, re.TemplatePieces(part.tmpl), 0, RegExMBS::kMaxReplacedLength), 0);
        }
    }
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.ReplacedText(),
              QStringLiteral("x[n]y[n]z") + marker + QStringLiteral("\U0001F600\U0001F600"));
    EXPECT_EQ(list[0].ReplacementPos, 1);
    EXPECT_EQ(list[1].ReplacementPos, 5);
    // Positions count characters of the replaced text. The first part has grown from 5 to 9, the
    // marker adds 19 and the emoji 1, which gives 29.
    EXPECT_EQ(list[2].ReplacementPos, 9 + 19 + 1);

    // A replacement ending exactly at 10,000,000 characters fits; one more character does not.
    for (const int length : {10000000, 10000001}) {
        RegExMatchList big;
        // An emoji and length - 1 letters make exactly length characters, but length + 1 UTF-16
        // units.
        big.Store().SetSource(
            (QStringLiteral("\U0001F600") + QString(length - 1, QLatin1Char('a'))).toUtf8());
        const RegExMatchSubject &all = big.Store().AddSubject(0, big.Store().Source().size());
        ASSERT_TRUE(re.Compile(QStringLiteral("\\A")) && re.Study());
        ASSERT_EQ(re.ExecuteMemory(big.Store().Source(), 0, true), 1);
        RegExMatch_MBS &record = big.emplace_back(re, 0, all);
        // The huge limit lets the record accept its replacement either way, so the bound tested
        // next is the one in ReplacedText.
        ASSERT_EQ(record.SetReplacement(re, re.TemplatePieces(QStringLiteral("$'")), 0, 1LL << 40), length);
        ASSERT_EQ(record.ReplacementStringLen(), length);
        if (length == 10000000) {
            // The replacement, a copy of the whole source, is followed by the source itself,
            // counted in units.
            EXPECT_EQ(big.ReplacedText().size(), 2 * (length + 1));
        } else {
            // Caught by hand because the message and the error number are checked, not just the
            // type.
            try {
                big.ReplacedText();
                ADD_FAILURE() << "a replaced text past the bound was built";
            } catch (const RuntimeException &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Replacement is too large"));
                EXPECT_EQ(e.ErrorNumber(), 0);
            }
            EXPECT_EQ(big[0].ReplacementPos, 0);
        }
        // The record itself refuses to make a replacement past the bound.
        RegExMatch_MBS again = big[0];
        EXPECT_EQ(again.SetReplacement(re, re.TemplatePieces(QStringLiteral("$'")), 0,
                                       RegExMBS::kMaxReplacedLength),
                  length == 10000000 ? length : -1);
    }
}

TEST(RegExMatch_MBS, AResetListKeepsNothingOfItsRecordsButACopyKeepsThem)
{
    RegExMBS_HVN re(300);
    RegExMatchList list;
    firstMatch(list, re, QStringLiteral("(b)"), QStringLiteral("\U0001F600ab"), 0, true,
               QStringLiteral("<$1>"));
    // Taken before Reset: the copy must go on reading the old source after the list has let go of
    // it and been filled again.
    const RegExMatchList copy = list;
    list.Reset();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.Store().Source().isEmpty());

    // The list is used again; the copy still reads its own record.
    firstMatch(list, re, QStringLiteral("(c)"), QStringLiteral("xc"), 0, true, QStringLiteral("[$1]"));
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].SubExpressionString(1), QStringLiteral("b"));
    EXPECT_EQ(copy[0].ReplacementString(), QStringLiteral("<b>"));
    EXPECT_EQ(copy[0].SourceText(), QStringLiteral("\U0001F600ab"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].ReplacementString(), QStringLiteral("[c]"));
    EXPECT_EQ(list[0].StartPos, 1);

    // Reset again while not shared: the store is reused and reads the new search only.
    RegExMatchList alone;
    // The first replacement is longer than the second, so anything left over from "1234" would
    // show up behind the "5".
    firstMatch(alone, re, QStringLiteral("a"), QStringLiteral("ba"), 0, true, QStringLiteral("1234"));
    alone.Reset();
    firstMatch(alone, re, QStringLiteral("q"), QStringLiteral("\U0001F600q"), 0, true, QStringLiteral("5"));
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].ReplacementString(), QStringLiteral("5"));
    EXPECT_EQ(alone.ReplacedText(), QStringLiteral("\U0001F6005"));
}

TEST(RegExMatch_MBS, RecordsReadTheirOwnSubjectWhileOtherListsComeAndGo)
{
    // A record names its subject by a number, which a freed subject gives back for the next one:
    // lists made and dropped in between never change what a living list's records read.
    RegExMBS_HVN re(300);
    // The number travels with its list, because erasing shifts the places and an index would no
    // longer tell which text belongs to it.
    std::vector<std::pair<int, std::unique_ptr<RegExMatchList>>> lists;
    for (int i = 0; i < 60; ++i) {
        auto list = std::make_unique<RegExMatchList>();
        firstMatch(*list, re, QStringLiteral("(\\d+)"), QStringLiteral("\U0001F600 %1").arg(i), 0, true,
                   QStringLiteral("<$1>"));
        lists.emplace_back(i, std::move(list));
        // Each third round drops the list in the middle, so its number is freed while older and
        // newer lists live on. Of 60 lists 40 remain.
        if (i % 3 == 2)
            lists.erase(lists.begin() + qsizetype(lists.size()) / 2);
    }
    for (const auto &[i, list] : lists) {
        ASSERT_EQ(list->size(), 1u) << i;
        const RegExMatch_MBS &record = (*list)[0];
        EXPECT_EQ(record.SourceText(), QStringLiteral("\U0001F600 %1").arg(i));
        EXPECT_EQ(record.SubExpressionString(1), QString::number(i));
        EXPECT_EQ(record.ReplacementString(), QStringLiteral("<%1>").arg(i));
        // A group's record must find the same subject as the record it was made from.
        EXPECT_EQ(RegExMatch_MBS(record, 1).SourceText(), record.SourceText()) << i;
    }
}

TEST(RegExMatch_MBS, ARecordKeptPastItsSubjectNeverReadsTheSubjectThatTookItsSlot)
{
    // The next subject takes the freed slot (last in, first out), with another generation.
    quint64 endedNumber = 0;
    {
        RegExMatchList ended;
        ended.Store().SetSource("ab");
        endedNumber = ended.Store().AddSubject(0, 2).Number();
    }
    RegExMatchList next;
    next.Store().SetSource("xyz");
    const RegExMatchSubject &taker = next.Store().AddSubject(0, 3);
    // The low 24 bits are the slot and the bits above them differ with each use, so the slot is
    // equal while the whole number is not.
    ASSERT_EQ(taker.Number() & 0xFFFFFF, endedNumber & 0xFFFFFF);
    EXPECT_NE(taker.Number(), endedNumber);
    // An old number finds nothing, rather than the subject now in its slot.
    EXPECT_EQ(RegExMatchSubject::ByNumber(endedNumber), nullptr);
    EXPECT_EQ(RegExMatchSubject::ByNumber(taker.Number()), &taker);

    // A record kept past its list says so instead of reading a list that came after it, however
    // often its slot is taken again.
    RegExMBS_HVN re(300);
    // On the heap so that it can end before the record copied out of it.
    auto gone = std::make_unique<RegExMatchList>();
    quint64 staleNumber = 0;
    const RegExMatch_MBS stale =
        firstMatch(*gone, re, QStringLiteral("(b)"), QStringLiteral("ab"), 0, false, QString(), &staleNumber);
    gone.reset();
    // Each round's list takes the slot and frees it again at the end of the round. Six hundred
    // rounds would expose a generation that came back to its old value after, say, 256 uses.
    for (int reuse = 1; reuse <= 600; ++reuse) {
        RegExMatchList after;
        quint64 number = 0;
        const RegExMatch_MBS live =
            firstMatch(after, re, QStringLiteral("(x)"), QStringLiteral("xyz"), 0, false, QString(), &number);
        ASSERT_EQ(number & 0xFFFFFF, staleNumber & 0xFFFFFF) << reuse;
        ASSERT_NE(number, staleNumber) << reuse;
        // The record still holds its old number, so reading must throw while another subject is
        // live in the same slot.
        EXPECT_THROW(stale.SourceText(), NilObjectException) << reuse;
        EXPECT_THROW(stale.SubExpressionString(1), NilObjectException) << reuse;
        EXPECT_EQ(live.SubExpressionString(1), QStringLiteral("x")) << reuse;
        // The EXPECT checks do not stop the loop, so this keeps one fault from being reported
        // hundreds of times.
        if (::testing::Test::HasFailure())
            break;
    }
}
