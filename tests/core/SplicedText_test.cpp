/*
 * Checks that a text made by replacing a range of an old one can be filled in piece by piece while
 * another QString already shares its buffer. Both tests call WriteUpTo with rising positions, then
 * let Whole() finish, and compare with the expected splice. The second turns on the conversion of
 * inserted line breaks to CR.
 */
#include "core/SplicedText.h"

#include <gtest/gtest.h>

TEST(SplicedText, WrittenInAnyStepsItReadsAsTheTextMadeAtOnceAndItsHolderSeesIt)
{
    const QString old = QStringLiteral("0123456789");
    struct Case {
        qsizetype from, to;
        QString inserted;
    };
    const Case cases[] = {
        {10, 10, "abc"}, // at the end
        {0, 0, "abc"},   // at the start
        {3, 7, "xy"},    // over a selection
        {0, 10, "z"},    // over all of it
        {4, 6, ""},      // a cut
        {5, 5, ""},      // nothing at all
    };
    for (const Case &c : cases) {
        // For {3, 7, "xy"} this gives "012" + "xy" + "789", eight characters.
        const QString expected = old.left(c.from) + c.inserted + old.mid(c.to);
        for (const qsizetype step : {1, 2, 3, 7, 100}) {
            SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " by " << step);
            SplicedText text(old, c.from, c.to, c.inserted);
            const QString holder = text.Buffer(); // as the field shares it
            ASSERT_EQ(text.size(), expected.size());
            // n stays below the size, so Whole() has to write the tail; by 100 only WriteUpTo(0)
            // runs and Whole() writes everything.
            for (qsizetype n = 0; n < text.size(); n += step) {
                text.WriteUpTo(n);
                EXPECT_EQ(text.Written(), n);
                EXPECT_EQ(QStringView(holder).left(n), QStringView(expected).left(n));
            }
            EXPECT_EQ(text.Whole(), expected);
            EXPECT_EQ(holder, expected);
            // Equal addresses show that the writes went into the shared data without detaching it.
            EXPECT_EQ(holder.constData(), text.Buffer().constData()); // never copied
        }
    }
    // With no splice the text counts as written from the start and shares the old string's data.
    SplicedText whole(old);
    EXPECT_EQ(whole.Written(), old.size());
    EXPECT_EQ(whole.Buffer().constData(), old.constData());
}

TEST(SplicedText, WithCrBreaksTheInsertedBreaksAreWrittenAsTheFieldReadsThem)
{
    const QChar ps = QChar::ParagraphSeparator;
    struct Case {
        QString old;
        qsizetype at;
        QString inserted, expected;
    };
    // LF and paragraph separator each become one CR, so the length stays the same.
    const Case cases[] = {
        {"ab", 1, "x\ny" + QString(ps) + "z\n", "ax\ry\rz\rb"},
        {"a\rb", 2, "\nc", "a\r\ncb"}, // an LF first after a CR: the pair's end, one break
        {"a\rb", 1, "\nc", "a\rc\rb"}, // after a letter: a break of its own
        {"", 0, "\n", "\r"},
        {"a\r", 2, "x\n", "a\rx\r"},
    };
    for (const Case &c : cases) {
        for (const qsizetype step : {1, 3, 100}) {
            SCOPED_TRACE(testing::Message() << c.old.toStdString() << " at " << c.at << " by " << step);
            SplicedText text(c.old, c.at, c.at, c.inserted, true);
            for (qsizetype n = 0; n < text.size(); n += step)
                text.WriteUpTo(n);
            EXPECT_EQ(text.Whole(), c.expected);
        }
    }
}
