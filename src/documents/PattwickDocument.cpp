/*
 * Supplies the fixed option names and the checks that turn a name or number into a value the
 * options know.
 */
#include "documents/PattwickDocument.h"

const std::array<QString, PattwickDocument::kOptionCount> &PattwickDocument::OptionNames()
{
    static const std::array<QString, kOptionCount> names = {
        QStringLiteral("Case Sensitive"),
        QStringLiteral("Dot Matches Newline"),
        QStringLiteral("Greedy"),
        QStringLiteral("Allow Empty Matches"),
        QStringLiteral("String Begin Is Line Begin"),
        QStringLiteral("String End Is Line End"),
        QStringLiteral("Treat Target As One Line"),
    };
    return names;
}

int PattwickDocument::OptionIndex(const QString &name)
{
    const auto &names = OptionNames();
    for (int i = 0; i < kOptionCount; ++i) {
        // The position in the list is the index, so "greedy" gives 2; reordering the names would
        // shift the meaning of Options.
        if (names[size_t(i)].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int PattwickDocument::ValidLineEndType(qint64 type)
{
    // The range is tested before narrowing, so a huge value cannot wrap into it: 4294967297 gives
    // 0, not 1.
    return type >= 0 && type <= 4 ? int(type) : 0;
}
