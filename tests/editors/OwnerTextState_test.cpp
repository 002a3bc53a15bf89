#include "editors/OwnerTextState.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using Mode = OwnerTextState::Mode;

// A step on the state and what it leaves: mode, the text so far and as read back.
struct Step {
    const char *what;
    std::function<void(OwnerTextState &)> run;
    Mode mode;
    QString view;
    QString text;
};

void runSteps(const char *name, const std::vector<Step> &steps)
{
    OwnerTextState state;
    for (const Step &s : steps) {
        s.run(state);
        EXPECT_EQ(state.Current(), s.mode) << name << ": " << s.what;
        EXPECT_EQ(state.View().toString(), s.view) << name << ": " << s.what;
        EXPECT_EQ(state.Text(), s.text) << name << ": " << s.what;
    }
}

const QString kOwner = QStringLiteral("ab\ncd\r\nef") + QChar::ParagraphSeparator + "g";

} // namespace

TEST(OwnerTextState, EveryWayInAndOutOfAnOwnersText)
{
    const auto start = [](bool drawn) { return [drawn](OwnerTextState &s) { s.StartOwner(kOwner, drawn); }; };
    const auto drawn = [](qsizetype n) { return [n](OwnerTextState &s) { s.AppendDrawn(n); }; };
    // An append into the document: the text, then the document's growth to docLength.
    const auto append = [](qsizetype n, qsizetype docLength, bool taken) {
        return [=](OwnerTextState &s) {
            s.BeginAppend(n);
            EXPECT_EQ(s.TakeDocumentGrowth(docLength), taken);
            s.EndAppend();
        };
    };
    runSteps("drawn, then dropped",
             {
                 {"start", start(true), Mode::Drawn, "", ""},
                 {"3 drawn", drawn(3), Mode::Drawn, "ab\n", "ab\r"},
                 {"up to the CR of the pair", drawn(3), Mode::Drawn, "ab\ncd\r", "ab\rcd\r"},
                 // Drawn, a CR LF pair keeps its LF, also read from the LF on.
                 {"more than is left", drawn(100), Mode::Drawn, kOwner, "ab\rcd\r\nef\rg"},
                 {"the pair's LF read alone", [](OwnerTextState &s) { EXPECT_EQ(s.Read(6, 8), "\ne"); },
                  Mode::Drawn, kOwner, "ab\rcd\r\nef\rg"},
                 {"dropped", [](OwnerTextState &s) { EXPECT_TRUE(s.DropOwner()); }, Mode::Own, "", ""},
             });
    runSteps(
        "into the document, then kept",
        {
            {"start", start(false), Mode::InDocument, "", ""},
            {"4 in", append(4, 4, true), Mode::InDocument, "ab\nc", "ab\rc"},
            // The document makes one break of CR LF: it grows by less than was put in.
            {"3 in, 2 arrive", append(3, 6, true), Mode::InDocument, "ab\ncd\r", "ab\rcd\r"},
            {"a growth not of ours", append(0, 8, false), Mode::InDocument, "ab\ncd\r", "ab\rcd\r"},
            {"kept", [](OwnerTextState &s) { s.KeepAsOwn(); }, Mode::Own, "ab\rcd\r", "ab\rcd\r"},
            {"its own text edited", [](OwnerTextState &s) { s.Own() += "x"; }, Mode::Own, "ab\rcd\rx",
             "ab\rcd\rx"},
            {"a drop of nothing", [](OwnerTextState &s) { EXPECT_FALSE(s.DropOwner()); }, Mode::Own, "", ""},
        });
    runSteps("emptied before anything went in",
             {
                 {"start", start(false), Mode::InDocument, "", ""},
                 {"dropped", [](OwnerTextState &s) { EXPECT_FALSE(s.DropOwner()); }, Mode::Own, "", ""},
             });
}

TEST(OwnerTextState, AnOwnersTextWithOnlyCrBreaksIsSharedWhole)
{
    const QString owner = "one\rtwo";
    OwnerTextState state;
    state.StartOwner(owner, true);
    state.AppendDrawn(owner.size());
    EXPECT_EQ(state.View().data(), owner.constData());
    EXPECT_EQ(state.Text().constData(), owner.constData()); // no copy
    EXPECT_EQ(state.Remaining(), 0);
    state.StartOwner(owner, true);
    state.AppendDrawn(3);
    EXPECT_EQ(state.Text(), "one"); // a part is a text of its own
    // Drawn, so is one whose LFs all end CR LF pairs.
    const QString pairs = "one\r\n" + QString::fromUcs4(U"\U0001F600") + "\r\n";
    state.StartOwner(pairs, true);
    state.AppendDrawn(pairs.size());
    EXPECT_EQ(state.Text().constData(), pairs.constData());
}

TEST(OwnerTextState, AnOwnersTextInTheDocumentIsReadWithoutConvertingItAgain)
{
    const QString owner = "one\ntwo\nthree";
    OwnerTextState state;
    state.StartOwner(owner, false);
    for (const qsizetype n : {2, 4, 7}) { // pieces that end before and after a break
        state.BeginAppend(n);
        const qsizetype docLength = state.View().size() + n;
        ASSERT_TRUE(state.TakeDocumentGrowth(docLength));
        state.EndAppend();
    }
    EXPECT_EQ(state.Text(), "one\rtwo\rthree");
    // The copy with CR breaks is kept in step as pieces go in: reads share it.
    EXPECT_EQ(state.Text().constData(), state.Text().constData());
    state.KeepAsOwn();
    EXPECT_EQ(state.Own(), "one\rtwo\rthree");
}

// An edit of the field's own text leaves a text shared with a reader (a snapshot, a search) as it
// was, and edits one the field has alone in place.
TEST(OwnerTextState, AnEditLeavesASharedTextAsItWas)
{
    struct Case {
        const char *name;
        qsizetype at, n;
        QString inserted;
        QString expected;
    };
    const Case cases[] = {
        {"an insertion", 3, 0, "XY", "oneXY\rtwo"},
        {"a removal", 2, 3, "", "onwo"},
        {"a replacement at the end", 4, 3, "2", "one\r2"},
        {"past the end", 9, 4, "!", "one\rtwo!"},
    };
    for (const Case &c : cases) {
        OwnerTextState state;
        state.Own() = QStringLiteral("one\rtwo");
        const QString shared = state.Own();
        state.Replace(c.at, c.n, c.inserted);
        EXPECT_EQ(state.Own(), c.expected) << c.name;
        EXPECT_EQ(shared, "one\rtwo") << c.name;
        // Alone now: edited where it is.
        const QChar *data = state.Own().constData();
        state.Replace(0, 1, QStringLiteral("O"));
        EXPECT_EQ(state.Own().constData(), data) << c.name;
        EXPECT_EQ(state.Own(), "O" + c.expected.mid(1)) << c.name;
    }
}

// A long text gets a spare buffer once all of it is in, its memory touched off the calling
// thread, and its first edit (which copies the owner's text) and each edit of a shared text go
// into the spare.
TEST(OwnerTextState, TheEditOfALongSharedTextGoesIntoASpareMadeReadyAside)
{
    const QString owner(OwnerTextState::kSpareAbove + 10, QLatin1Char('x'));
    OwnerTextState state;
    state.SetEditLikely(true);
    state.StartOwner(owner, false);
    state.BeginAppend(owner.size());
    ASSERT_TRUE(state.TakeDocumentGrowth(owner.size()));
    state.EndAppend();
    QTRY_VERIFY(state.SpareReady() > owner.size());
    state.KeepAsOwn();
    state.Replace(3, 1, QStringLiteral("ab"));
    EXPECT_EQ(owner, QString(OwnerTextState::kSpareAbove + 10, QLatin1Char('x')));
    EXPECT_EQ(state.Own().size(), owner.size() + 1);
    EXPECT_EQ(state.Own().left(6), "xxxabx");
    // The spare's room is kept: a few more keys fit it.
    EXPECT_GT(state.Own().capacity(), state.Own().size());
    // Shared again (a snapshot): the next edit, made at once, takes the new spare as far as it is
    // touched.
    const QString snapshot = state.Own();
    state.Replace(0, 3, QString());
    EXPECT_EQ(snapshot.left(6), "xxxabx");
    EXPECT_EQ(state.Own().left(3), "abx");
    EXPECT_GT(state.Own().capacity(), state.Own().size());
    const QString again = state.Own();
    QTRY_VERIFY(state.SpareReady() > again.size());
    state.Replace(0, 1, QStringLiteral("A"));
    EXPECT_EQ(again.left(3), "abx");
    EXPECT_EQ(state.Own().left(3), "Abx");
    // A short text needs none.
    state.Own() = QStringLiteral("short");
    const QString shortShared = state.Own();
    state.Replace(0, 1, QStringLiteral("S"));
    EXPECT_EQ(state.SpareReady(), 0);
    EXPECT_EQ(state.Own(), "Short");
}

// The spare costs a second text's memory: it is kept only while an edit is likely (the field has
// the focus), made for the text there is once one is, and dropped at once when none is.
TEST(OwnerTextState, ASpareIsKeptOnlyWhileAnEditIsLikely)
{
    const QString owner(OwnerTextState::kSpareAbove + 10, QLatin1Char('x'));
    OwnerTextState state;
    state.StartOwner(owner, false);
    state.BeginAppend(owner.size());
    ASSERT_TRUE(state.TakeDocumentGrowth(owner.size()));
    state.EndAppend();
    EXPECT_EQ(state.SpareReady(), 0) << "all in, no edit likely";
    state.SetEditLikely(true);
    QTRY_VERIFY(state.SpareReady() > owner.size());
    state.SetEditLikely(false);
    EXPECT_EQ(state.SpareReady(), 0) << "no edit likely any more";
    // An edit meanwhile makes a text of its own and no spare.
    state.KeepAsOwn();
    state.Replace(0, 1, QStringLiteral("y"));
    EXPECT_EQ(state.Own().left(2), "yx");
    EXPECT_EQ(state.SpareReady(), 0);
    // The field's own text once an edit is likely again.
    const QString shared = state.Own();
    state.SetEditLikely(true);
    QTRY_VERIFY(state.SpareReady() > shared.size());
    // Dropped, and made again, while its memory is being touched; destroyed so too.
    state.SetEditLikely(false);
    state.SetEditLikely(true);
    state.SetEditLikely(false);
    state.SetEditLikely(true);
}
