#include "editors/EF_RegEx_Replace_Pattern.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

constexpr QRgb R = kReplaceReferenceColor;
constexpr QRgb S = kReplaceStrayDollarColor;

} // namespace

void PrintTo(const ReplacePatternPaint &p, std::ostream *os)
{
    *os << "{" << p.start << ", " << p.length << ", #" << std::hex << p.color << std::dec << "}";
}

TEST(EF_RegEx_Replace_Pattern, PaintsReferencesAndEscapes)
{
    struct Case {
        QString text;
        QList<ReplacePatternPaint> expected;
    };
    const QString emoji = QStringLiteral("\U0001F600");
    const Case cases[] = {
        {"", {}},
        {"plain text", {}},
        {"$1", {{0, 2, R}}},
        {"$12", {{0, 3, R}}},
        {"$12a", {{0, 3, R}}},
        {"$123456", {{0, 7, R}}},
        {"$&$`$'", {{0, 2, R}, {2, 2, R}, {4, 2, R}}},
        {"$x", {{0, 1, S}}},
        {"a$", {{1, 1, S}}},
        {"$$1", {{0, 1, S}, {1, 2, R}}},
        {"\\n\\r\\t\\f", {{0, 2, R}, {2, 2, R}, {4, 2, R}, {6, 2, R}}},
        {"\\N", {{0, 1, R}}},
        {"\\N$1", {{0, 1, R}, {2, 2, R}}},
        {"\\$1", {{0, 1, R}}}, // the escaped "$" is not examined
        {"\\x41", {{0, 4, R}}},
        {"\\x4g", {{0, 3, R}}},
        {"\\x414", {{0, 4, R}}},
        {"\\xFf", {{0, 4, R}}},
        {"a\\x", {{1, 2, R}}},
        {"\\cA", {{0, 3, R}}},
        {"\\c", {{0, 2, R}}},
        {"\\123", {{0, 4, R}}},
        {"\\1234", {{0, 4, R}}},
        {"\\1a", {{0, 2, R}}},
        {"\\\\$1", {{0, 1, R}, {2, 2, R}}},
        {"\\", {{0, 1, R}}},
        // Positions count characters: a character outside the BMP is one.
        {emoji + "$1" + emoji + "\\x41", {{1, 2, R}, {4, 4, R}}},
        {"\\" + emoji + "$", {{0, 1, R}, {2, 1, S}}},
        {"\\c" + emoji + "x", {{0, 3, R}}},
        {"$\r$2", {{0, 1, S}, {2, 2, R}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplacePatternPaints(c.text), c.expected) << c.text.toStdString();
}
