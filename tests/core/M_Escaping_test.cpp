/*
 * Checks how text is quoted, how unseen characters are written as escapes, how chosen characters
 * get an escape prefix and how long lines are cut into joined pieces. Most checks are tables whose
 * rows a loop feeds to one function, comparing the result with the row's expectation. For unseen
 * characters an entry in the caller's replacement table comes before the built-in forms, and the
 * last argument decides whether characters such as U+200B are marked at all. Wrapping is judged by
 * the lengths of the pieces, counted in code points.
 */
#include "core/M_Escaping.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using M_Escaping::EscapeInvisibles;

TEST(M_Escaping, Quotes)
{
    EXPECT_EQ(M_Escaping::SingleQuoted(QStringLiteral("a'b")), QStringLiteral("'a'b'"));
    EXPECT_EQ(M_Escaping::DoubleQuoted(QStringLiteral("a\"b")), QStringLiteral("\"a\"b\""));
    // A null string still yields the pair of quotes, so the result can be used where a literal
    // must stand.
    EXPECT_EQ(M_Escaping::DoubleQuoted(QString()), QStringLiteral("\"\""));
}

TEST(M_Escaping, EscapeInvisiblesWritesControlsAsEscapes)
{
    // Built from a QChar, because a NUL inside a plain C string would end the text there.
    const QString nul(QChar(0));
    struct Case {
        QString text;
        QString space;
        bool mark;
        QString expected;
    };
    // Controls 1 to 26 without a short form become \c plus a letter, code + 64: 0x0B is 11, so 75,
    // which is K, and 0x1A gives Z. 0x1B lies past Z and falls to \x1B. A space turns into the
    // second argument, while a backslash already in the text stays single.
    const Case cases[] = {
        {QStringLiteral("a\tb ") + nul, "\\s", false, "a\\tb\\s\\000"},
        {QStringLiteral("a\tb ") + nul, " ", false, "a\\tb \\000"},
        {QStringLiteral("\x01\x0b\x1a\x1b\x1f"), " ", false, "\\cA\\cK\\cZ\\x1B\\x1F"},
        {QStringLiteral("\n\r\f"), " ", false, "\\n\\r\\f"},
        {"a\\b", " ", true, "a\\b"},
        {QStringLiteral("\u200b\x7f\u00ad\ufeff\u00e9\U0001F600"), " ", true,
         QStringLiteral("\\x{200B}\\x7F\\xAD\\x{FEFF}\u00e9\U0001F600")},
        {QStringLiteral("\u200b\x7f\U0001F600"), " ", false, QStringLiteral("\u200b\x7f\U0001F600")},
        // U+FEFF unmarked stays itself, also alone.
        {QStringLiteral("\ufeff"), " ", false, QStringLiteral("\ufeff")},
        {QStringLiteral("\U0001F600\ufeff"), " ", false, QStringLiteral("\U0001F600\ufeff")},
        // Positions of marked characters after characters outside the BMP.
        {QStringLiteral("\U0001F600\u200b\U0001F600\U000F0000"), " ", true,
         QStringLiteral("\U0001F600\\x{200B}\U0001F600\\x{F0000}")},
        {QString(), "\\s", true, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EscapeInvisibles(c.text, c.space, {}, c.mark), c.expected) << c.text.toStdString();
}

TEST(M_Escaping, EscapeInvisiblesFollowsTheReplacementTable)
{
    // An entry holding nullopt keeps its character raw, even with marking on. Character 1 has no
    // entry, so it still becomes \cA.
    const M_Escaping::ReplacementTable keep{{13, std::nullopt}, {10, std::nullopt}, {9, std::nullopt}};
    EXPECT_EQ(EscapeInvisibles(QStringLiteral("a\r\n\tb \x01"), QStringLiteral(" "), keep, true),
              QStringLiteral("a\r\n\tb \\cA"));
    // An entry with text replaces the built-in form: CR comes out as \n here. LF is not listed and
    // gets its usual \n, so both breaks read alike.
    const M_Escaping::ReplacementTable crAsN{{13, QStringLiteral("\\n")}};
    EXPECT_EQ(EscapeInvisibles(QStringLiteral("a\rb\n"), QStringLiteral(" "), crAsN, false),
              QStringLiteral("a\\nb\\n"));
}

TEST(M_Escaping, EscapeInvisiblesKeepsU_FEFF)
{
    // The tool that reveals invisible characters must never delete one.
    struct Case {
        QString text;
        bool mark;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("a\uFEFFb"), false, QStringLiteral("a\uFEFFb")},
        {QStringLiteral("\uFEFF"), false, QStringLiteral("\uFEFF")},
        {QStringLiteral("\uFEFF\U0001F600\uFEFF"), false, QStringLiteral("\uFEFF\U0001F600\uFEFF")},
        {QStringLiteral("a\uFEFFb"), true, QStringLiteral("a\\x{FEFF}b")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EscapeInvisibles(c.text, QStringLiteral("\\s"), {}, c.mark), c.expected) << c.mark;
    // With marking on, U+FEFF would become \x{FEFF}; the nullopt entry overrides that and keeps
    // the character.
    const M_Escaping::ReplacementTable keep{{0xFEFF, std::nullopt}};
    EXPECT_EQ(EscapeInvisibles(QStringLiteral("\uFEFFa"), QStringLiteral(" "), keep, true), QStringLiteral("\uFEFFa"));
}

TEST(M_Escaping, EscapeCharactersDoesNotEscapeTwice)
{
    struct Case {
        QString text;
        QString characters;
        QString escape;
        QString expected;
    };
    // With "/" listed, a/b\/c\\d gains one escape, before the first slash; the second slash
    // already has its own. With the backslash listed too, the single one before the second slash
    // becomes two, that slash gets a fresh one, which makes three in a row, and the pair before d
    // becomes four. A lone escape at the end of the text stays as it is.
    const Case cases[] = {
        {"a/b\\/c\\\\d", "/", "\\", "a\\/b\\/c\\\\d"},
        {"a/b\\/c\\\\d", "/\\", "\\", "a\\/b\\\\\\/c\\\\\\\\d"}, // a listed escape is doubled
        {"ab\\", "/", "\\", "ab\\"},
        {"it's", "'", "\\", "it\\'s"},
        {QStringLiteral("\U0001F600/\U0001F600"), "/", "\\", QStringLiteral("\U0001F600\\/\U0001F600")},
        {"Ab", "a", "%", "%Ab"}, // letters without regard to case
        {"", "/", "\\", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M_Escaping::EscapeCharacters(c.text, c.characters, c.escape), c.expected)
            << c.text.toStdString();
}

TEST(M_Escaping, WrapLongLinesCutsWherePiecesMayEnd)
{
    const QString twoBackslashes = QStringLiteral("\\\\");
    // Recovers the pieces by splitting at the joiner, which works because no wrapped text here
    // contains "|". The lengths come from toUcs4, since size() would count a character outside the
    // BMP as two.
    auto pieceLengths = [](const QString &wrapped) {
        QList<int> lengths;
        for (const QString &piece : wrapped.split(QLatin1Char('|')))
            lengths << static_cast<int>(piece.toUcs4().size());
        return lengths;
    };

    EXPECT_EQ(
        pieceLengths(M_Escaping::WrapLongLine(QString(250, QLatin1Char('x')), 120, "|", twoBackslashes)),
        QList<int>({120, 120, 10}));
    // The backslashes take indexes 117 to 119, so a cut at 120 would end a piece on one of them.
    // The cut moves back until the piece ends on the x at 116: 117 characters, then the remaining
    // 13.
    QString withBackslashes = QString(130, QLatin1Char('x'));
    withBackslashes.replace(117, 3, QStringLiteral("\\\\\\"));
    EXPECT_EQ(pieceLengths(M_Escaping::WrapLongLine(withBackslashes, 120, "|", twoBackslashes)),
              QList<int>({117, 13}));
    EXPECT_EQ(pieceLengths(M_Escaping::WrapLongLine(QString(125, QLatin1Char('x')), 120, "|", QString())),
              QList<int>({120, 5}));
    // Characters outside the BMP count once.
    const QString emoji = QStringLiteral("\U0001F600");
    EXPECT_EQ(pieceLengths(M_Escaping::WrapLongLine(emoji.repeated(130), 120, "|", "\"")),
              QList<int>({120, 10}));
    // The last two pieces merge only when together they fit the width (an empty rest always does).
    EXPECT_EQ(pieceLengths(M_Escaping::WrapLongLine(QString(9, QLatin1Char('x')), 4, "|", QString())),
              QList<int>({4, 4, 1}));

    // A line of exactly the width, 120, is not yet too long and gets no joiner.
    QStringList unchanged{QString(120, QLatin1Char('x')), QStringLiteral("short")};
    // Compared with a copy, so a change made to the passed list itself could not slip through.
    const QStringList before = unchanged;
    EXPECT_EQ(M_Escaping::WrapLongLines(unchanged, 120, "|", twoBackslashes), before);
    // Without a joiner, or with a width of 0, there is no way to cut, and the line of 300 comes
    // back whole.
    QStringList noJoiner{QString(300, QLatin1Char('x'))};
    EXPECT_EQ(M_Escaping::WrapLongLines(noJoiner, 120, QString(), twoBackslashes).first().size(), 300);
    QStringList zeroWidth{QString(300, QLatin1Char('x'))};
    EXPECT_EQ(M_Escaping::WrapLongLines(zeroWidth, 0, "|", QString()).first().size(), 300);
}

TEST(M_Escaping, WrapLongLinesTakesItsNoBreakCharactersAsCharacters)
{
    // The characters once went into a class as they were: "]" closed it early, "-" made a range and
    // a single backslash escaped the bracket. Each is only a character to keep.
    auto pieceLengths = [](const QString &wrapped) {
        QList<int> lengths;
        for (const QString &piece : wrapped.split(QLatin1Char('|')))
            lengths << static_cast<int>(piece.toUcs4().size());
        return lengths;
    };
    struct Case {
        QString noBreakAfter;
        QChar at; // written at characters 9 and 10 (1-based) of a 15-character line
        QList<int> expected;
    };
    // With a width of 10 the plain cut gives 10 and 5. Where characters 9 and 10 may not end a
    // piece, the cut moves back to 8 and leaves 7. In the last row the protected character is the
    // first of the line, far from the cut, so nothing moves.
    const Case cases[] = {
        {"\"]", QLatin1Char(']'), {8, 7}},
        {"\\", QLatin1Char('\\'), {8, 7}},
        {"a-c", QLatin1Char('b'), {10, 5}}, // not a range: b may end a piece
        {"a-c", QLatin1Char('-'), {8, 7}},
        {QStringLiteral("\U0001F600"), QLatin1Char('x'), {10, 5}},
    };
    for (const auto &c : cases) {
        // The first character takes two UTF-16 units, 0 and 1, so from there on the index of a
        // unit equals the 1-based number of its character: line[9] is character 9. A cut computed
        // in units instead of characters would land one too early.
        QString line = QStringLiteral("\U0001F600") + QString(14, QLatin1Char('x'));
        line[9] = c.at;
        line[10] = c.at;
        EXPECT_EQ(pieceLengths(M_Escaping::WrapLongLine(line, 10, "|", c.noBreakAfter)), c.expected)
            << c.noBreakAfter.toStdString() << " " << QString(c.at).toStdString();
    }
}
