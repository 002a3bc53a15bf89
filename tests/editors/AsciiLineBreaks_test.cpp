#include "editors/AsciiLineBreaks.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>
#include <QTextBoundaryFinder>

namespace
{

QString shown(const QString &text)
{
    QString out;
    for (QChar c : text)
        out += c.unicode() >= 0x20 && c.unicode() < 0x7f
                   ? QString(c)
                   : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return out;
}

// Every position the ASCII rules settle is Qt's own; the counts of the positions compared and left
// open are added up. The first mismatch is reported with its text.
bool sameAsQt(const QString &text, qint64 &compared, qint64 &open)
{
    QTextBoundaryFinder qt(QTextBoundaryFinder::Line, text);
    AsciiLineBreaks ours(text);
    for (qsizetype p = 1; p < text.size(); ++p) {
        const std::optional<bool> known = ours.At(p);
        if (!known) {
            ++open;
            continue;
        }
        ++compared;
        qt.setPosition(p);
        if (qt.isAtBoundary() != *known) {
            ADD_FAILURE() << "at " << p << " Qt " << (qt.isAtBoundary() ? "breaks" : "does not break")
                          << " in \"" << shown(text).toStdString() << "\"";
            return false;
        }
    }
    return true;
}

} // namespace

TEST(AsciiLineBreaks, EveryPairAndTripleOfAsciiBreaksAsQtBreaksIt)
{
    // Pairs after the contexts that change them (numbers, affixes, brackets, spaces, marks), then
    // every triple, each followed by a letter or a digit; ASCII alone settles every position.
    const char *const contexts[] = {"",   "x", "0",  "$", "(", ")", "-", ",",    "a0",    "0,", "0)", "$0",
                                    ")0", "%", "\"", "!", "|", "}", " ", "\x01", "0\x01", "(0", "+",  "x0 "};
    qint64 compared = 0;
    qint64 open = 0;
    for (const char *context : contexts)
        for (char16_t a = 0; a < 128; ++a)
            for (char16_t b = 0; b < 128; ++b)
                for (char16_t end : {u'x', u'0'}) {
                    const char16_t pair[] = {a, b, end};
                    ASSERT_TRUE(
                        sameAsQt(QString::fromLatin1(context) + QString::fromUtf16(pair, 3), compared, open));
                }
    for (char16_t a = 0; a < 128; ++a)
        for (char16_t b = 0; b < 128; ++b)
            for (char16_t c = 0; c < 128; ++c) {
                const char16_t triple[] = {a, b, c, u'1'};
                ASSERT_TRUE(sameAsQt(QString::fromUtf16(triple, 4), compared, open));
            }
    // Only line and page breaks (and what follows them) are left to Qt.
    EXPECT_GT(compared, 8000000);
    EXPECT_LT(open, compared / 10);
}

TEST(AsciiLineBreaks, RandomTextBreaksAsQtBreaksIt)
{
    // Code-like ASCII; then with characters beyond ASCII mixed in, among them scripts whose own
    // rules break the ASCII around them (Thai, Myanmar), joiners, marks and separators.
    const QString ascii =
        QStringLiteral("0123456789aZ!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ \t") + QChar(1) + QChar(0x7f);
    const char16_t beyond[] = {0xe9,   0x301,  0x5d0,  0x5d1,  0x5be,  0x200b, 0x200d, 0x2060, 0x3002, 0x3001,
                               0xff08, 0xa0,   0x2014, 0x660,  0x20ac, 0x0b,   0x0c,   0x2028, 0x2029, 0x85,
                               0xad,   0x2018, 0x201d, 0xab,   0xbb,   0x0e01, 0x0e31, 0x1000, 0xac00, 0x3000,
                               0x30fc, 0xfe0f, 0xd83d, 0xde00, 0xd83c, 0xdde6, 0xdffb, 0x1780, 0x0e81};
    QRandomGenerator random(53);
    qint64 compared = 0;
    qint64 open = 0;
    for (int n = 0; n < 300000; ++n) {
        const bool mixed = n % 2;
        const int length = 2 + random.bounded(40);
        QString text;
        for (int i = 0; i < length; ++i)
            text += mixed && random.bounded(6) == 0 ? QChar(beyond[random.bounded(int(std::size(beyond)))])
                                                    : ascii.at(random.bounded(int(ascii.size())));
        ASSERT_TRUE(sameAsQt(text, compared, open));
    }
    EXPECT_GT(compared, 3000000);
}

TEST(AsciiLineBreaks, ALongLineIsReadForwardOnceWithItsEarlierPositionsForgotten)
{
    // A number long past what is kept, asked position by position as a layout asks, forgetting
    // behind it: each answer is Qt's; a position forgotten is left open, never answered wrong.
    const QString text = QStringLiteral("a=(1,2.5e3)+[0x1f,-7];b=\"x-y\"/2;").repeated(6000) +
                         QStringLiteral("9,").repeated(50000) + QStringLiteral("z;");
    QTextBoundaryFinder qt(QTextBoundaryFinder::Line, text);
    AsciiLineBreaks ours(text);
    for (qsizetype p = 1; p < text.size(); p += 1 + p % 61) {
        ours.Forget(p);
        const std::optional<bool> known = ours.At(p);
        ASSERT_TRUE(known.has_value()) << p;
        qt.setPosition(p);
        ASSERT_EQ(*known, qt.isAtBoundary()) << p;
    }
    EXPECT_FALSE(ours.At(1).has_value());
}

TEST(AsciiLineBreaks, EveryPositionIsQtsOwnWithOnlyTheStretchAroundItAnalysed)
{
    // Beyond ASCII the answer is Qt's over the stretch between letter pairs around the position;
    // the whole text is analysed only where no letters lie near (a long run of ideographs).
    const QString pieces[] = {QStringLiteral("ab"),    QStringLiteral("x"),
                              QStringLiteral("(1,2)"), QStringLiteral("-"),
                              QStringLiteral("!?"),    QStringLiteral("$9.5"),
                              QStringLiteral("\"q\""), QStringLiteral(" "),
                              QStringLiteral(";"),     QString(QChar(0xe9)),
                              QString(QChar(0x301)),   QString(QChar(0x2014)),
                              QString(QChar(0x200d)),  QString(QChar(0x0e01)),
                              QString(QChar(0x1000)),  QString(QChar(0x5d0)) + QLatin1Char('-'),
                              QString(QChar(0x2028)),  QString(QChar(0x4e2d)),
                              QString(QChar(0x660)),   QString(QChar(0xa0))};
    QRandomGenerator random(530);
    for (int n = 0; n < 20000; ++n) {
        QString text;
        const int count = 1 + random.bounded(60);
        for (int i = 0; i < count; ++i)
            text += pieces[random.bounded(int(std::size(pieces)))];
        QTextBoundaryFinder qt(QTextBoundaryFinder::Line, text);
        AsciiLineBreaks ours(text);
        for (qsizetype p = 1; p < text.size(); ++p) {
            qt.setPosition(p);
            ASSERT_EQ(ours.Breaks(p), qt.isAtBoundary())
                << p << " in \"" << shown(text).toStdString() << "\"";
        }
        // Asked far apart, as a layout asks a line with few pairs that could break.
        AsciiLineBreaks apart(text);
        for (qsizetype p = 1 + random.bounded(40); p < text.size(); p += 1 + random.bounded(40)) {
            qt.setPosition(p);
            ASSERT_EQ(apart.Breaks(p), qt.isAtBoundary())
                << p << " in \"" << shown(text).toStdString() << "\"";
        }
    }

    const QString cjk = QStringLiteral("abc") + QString(3000, QChar(0x4e2d)) + QStringLiteral("de") +
                        QString(9000, QChar(0x4e2d)) + QStringLiteral("fg");
    QTextBoundaryFinder qt(QTextBoundaryFinder::Line, cjk);
    AsciiLineBreaks near(cjk);
    for (qsizetype p = 1; p < 3000; ++p) {
        qt.setPosition(p);
        ASSERT_EQ(near.Breaks(p), qt.isAtBoundary()) << p;
    }
    EXPECT_FALSE(near.AnalysedWhole());
    qt.setPosition(9000);
    EXPECT_EQ(near.Breaks(9000), qt.isAtBoundary());
    EXPECT_TRUE(near.AnalysedWhole());
}
