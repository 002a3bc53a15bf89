/*
 * Checks a cursor that walks a text by whole characters and shows the character it stands on and
 * the next four. The index is zero-based and may also rest one place before the first character,
 * at -1, or one place after the last. A move returns true only if it ends on a character, and
 * moves beyond either resting place stay there. Reading by index or length leaves the cursor
 * alone.
 */
#include "core/Obj_CharacterDB.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

const QString kEmoji = QStringLiteral("\U0001F600");

// The whole visible state at one cursor position. Entries of chars left out are null strings,
// which compare equal to empty ones.
struct View {
    qint64 index;
    QString chars[5];
    qint64 asc;
    bool eof, bof;
};

void expectView(const Obj_CharacterDB &db, const View &v, const std::string &where)
{
    EXPECT_EQ(db.Index(), v.index) << where;
    EXPECT_EQ(db.ThisChar(), v.chars[0]) << where;
    EXPECT_EQ(db.NextChar(), v.chars[1]) << where;
    EXPECT_EQ(db.ThirdChar(), v.chars[2]) << where;
    EXPECT_EQ(db.FourthChar(), v.chars[3]) << where;
    EXPECT_EQ(db.FifthChar(), v.chars[4]) << where;
    EXPECT_EQ(db.ThisCharAsc(), v.asc) << where;
    EXPECT_EQ(db.IsEOF(), v.eof) << where;
    EXPECT_EQ(db.IsBOF(), v.bof) << where;
}

} // namespace

TEST(Obj_CharacterDB, EmptyText)
{
    // The braces matter: with QString() this line would declare a function.
    Obj_CharacterDB db(QString{});
    EXPECT_EQ(db.LastIndex(), -1);
    EXPECT_TRUE(db.IsEmpty());
    // A new cursor stands at 0 even without text, and so is at both ends at once. The moves below
    // then put it at -1.
    expectView(db, {0, {}, 0, true, true}, "new");
    EXPECT_FALSE(db.MoveFirst());
    EXPECT_FALSE(db.MoveLast());
    EXPECT_EQ(db.Index(), -1);
    EXPECT_EQ(db.CharAt(0), QString());
    EXPECT_EQ(db.ThisString(3), QString());
}

TEST(Obj_CharacterDB, WalksCharactersNotUnits)
{
    // "a😀cdef": the emoji is one character, so the window of five reaches 'e'.
    Obj_CharacterDB db("a" + kEmoji + "cdef");
    EXPECT_EQ(db.LastIndex(), 5);
    EXPECT_FALSE(db.IsEmpty());
    expectView(db, {0, {"a", kEmoji, "c", "d", "e"}, 'a', false, false}, "new");

    EXPECT_TRUE(db.MoveNext());
    // The code is that of the whole character, not of the first half of its surrogate pair.
    expectView(db, {1, {kEmoji, "c", "d", "e", "f"}, 0x1F600, false, false}, "on emoji");

    db.SetIndex(db.Index() + 2); // step over a consumed pair
    expectView(db, {3, {"d", "e", "f", "", ""}, 'd', false, false}, "after step of two");

    EXPECT_TRUE(db.MoveLast());
    expectView(db, {5, {"f", "", "", "", ""}, 'f', false, false}, "last");
    QString c1 = "x", c2 = "x", c3 = "x", c4 = "x", c5 = "x";
    // Places past the end are overwritten with empty strings, so no "x" may survive.
    db.Chars(c1, c2, c3, c4, c5);
    EXPECT_EQ(QStringList({c1, c2, c3, c4, c5}), QStringList({"f", "", "", "", ""}));

    EXPECT_FALSE(db.MoveNext());
    expectView(db, {6, {}, 0, true, false}, "past the end");
    // Index 6 is one past the last character, and a further move must not count on.
    EXPECT_FALSE(db.MoveNext());
    EXPECT_EQ(db.Index(), 6);
}

TEST(Obj_CharacterDB, MovesAreClampedAndRepeatsChangeNothing)
{
    Obj_CharacterDB db("abc");
    EXPECT_TRUE(db.MoveNext());
    EXPECT_TRUE(db.MoveNext());
    EXPECT_FALSE(db.MoveNext());
    EXPECT_EQ(db.Index(), 3);

    db.MoveTo(100);
    EXPECT_EQ(db.Index(), 3);
    db.MoveTo(-7);
    // Before the start the window covers -1 to 3, so the first character already shows as the next
    // one. IsEOF is true here too, so it cannot tell the two ends apart.
    expectView(db, {-1, {"", "a", "b", "c", ""}, 0, true, true}, "before the start");

    EXPECT_TRUE(db.MoveFirst());
    // The step from 0 to -1 does move the cursor but returns false, because there is no character
    // at -1.
    EXPECT_FALSE(db.MovePrevious());
    EXPECT_EQ(db.Index(), -1);
    EXPECT_FALSE(db.MovePrevious());
    EXPECT_EQ(db.Index(), -1);

    db.MoveTo(1);
    // Setting the index to its present value must leave the window filled.
    db.SetIndex(1);
    expectView(db, {1, {"b", "c", "", "", ""}, 'b', false, false}, "set to itself");
    EXPECT_TRUE(db.MovePrevious());
    EXPECT_EQ(db.ThisChar(), "a");
}

TEST(Obj_CharacterDB, LookupsAndSubstrings)
{
    Obj_CharacterDB db("a" + kEmoji + "cd");
    struct Case {
        qint64 index;
        QString expected;
    };
    const Case at[] = {{-1, ""}, {0, "a"}, {1, kEmoji}, {3, "d"}, {4, ""}};
    for (const auto &c : at)
        EXPECT_EQ(db.CharAt(c.index), c.expected) << c.index;

    db.MoveNext();
    // The length counts characters from the cursor, here at 1, and is cut at the end of the text.
    EXPECT_EQ(db.ThisString(2), kEmoji + "c");
    EXPECT_EQ(db.ThisString(99), kEmoji + "cd");
    struct Range {
        qint64 start, length;
        QString expected;
    };
    // StringAt takes a zero-based start and a length, unlike the 1-based ranges of M_TextUtils.
    // {3, 5} is cut to "d", and start 4 is already past the end.
    const Range ranges[] = {{0, 3, "a" + kEmoji + "c"}, {2, 1, "c"}, {3, 5, "d"}, {4, 1, ""}, {1, 0, ""}};
    for (const auto &r : ranges)
        EXPECT_EQ(db.StringAt(r.start, r.length), r.expected) << r.start << "/" << r.length;
    EXPECT_EQ(db.Index(), 1); // lookups never move the cursor

    QString a, b, c;
    db.Chars(a, b, c);
    EXPECT_EQ(QStringList({a, b, c}), QStringList({kEmoji, "c", "d"}));

    Obj_CharacterDB accent(QStringLiteral("\u00e9"));
    EXPECT_EQ(accent.LastIndex(), 0);
    EXPECT_EQ(accent.ThisChar(), QStringLiteral("\u00e9"));
    // 233 is the code point U+00E9, not a byte of its UTF-8 form.
    EXPECT_EQ(accent.ThisCharAsc(), 233);
}
