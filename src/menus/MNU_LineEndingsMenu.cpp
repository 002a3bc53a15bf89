/*
 * Builds the line-end rows so that a row's position, its Index and the stored type are one number.
 * The constructor makes captions and rows together; CheckRow later moves the check mark, passing
 * the type through ValidLineEndType first.
 */
#include "menus/MNU_LineEndingsMenu.h"

namespace
{
// This platform ends lines with a line feed.
const QString kPlatformEndOfLine = QStringLiteral("\n");
} // namespace

MNU_LineEndingsMenu::MNU_LineEndingsMenu(const QString &caption, const QString &tag)
    : MNU_OptionsMenuItem(caption, tag), CaptionsArray(Captions(kPlatformEndOfLine))
{
    for (int i = 0; i < CaptionsArray.size(); ++i) {
        auto row = std::make_unique<MNU_OptionsMenuItem>(CaptionsArray.at(i));
        row->Index = i;
        row->Name = QStringLiteral("mnuLineEndings") + QString::number(i);
        Append(std::move(row));
    }
}

QStringList MNU_LineEndingsMenu::Captions(const QString &platformEndOfLine)
{
    QString word = QStringLiteral("unknown");
    if (platformEndOfLine == QLatin1String("\r"))
        word = QStringLiteral("return");
    else if (platformEndOfLine == QLatin1String("\n"))
        word = QStringLiteral("linefeed");
    else if (platformEndOfLine == QLatin1String("\r\n"))
        word = QStringLiteral("cr+lf");
    // Row 3 is CR LF, as every user of the type reads it.
    return {QStringLiteral("Any Line Ending"), QStringLiteral("Default For Current Platform (%1)").arg(word),
            QStringLiteral("Mac Default (return)"), QStringLiteral("Windows Default (cr+lf)"),
            QStringLiteral("Unix Default (linefeed)")};
}

int MNU_LineEndingsMenu::ValidLineEndType(qint64 type)
{
    // The range test sees the full 64-bit value before the cast, so 4294967297 gives 0 instead of
    // narrowing to 1.
    return type >= 0 && type <= 4 ? int(type) : 0;
}

int MNU_LineEndingsMenu::CheckRow(qint64 type)
{
    const int valid = ValidLineEndType(type);
    // Every row is assigned, not just the match, so an earlier mark clears: type 7 becomes 0 and
    // leaves only row 0 checked.
    for (int i = 0; i < Count(); ++i)
        Item(i)->Checked = Item(i)->Index == valid;
    return valid;
}
