#pragma once

#include <QString>

// The localisable help-tag (tool-tip) texts of the windows. Each takes a language code; an empty
// one means the user's current language. Only the built-in English texts exist, and a
// translation installed for the context "M_HelpTags" under the constant's full name replaces one.
namespace M_HelpTags
{

QString kPrefCheckForUpdateAtStartup(const QString &language = QString());
QString kReplaceField(const QString &language = QString());
QString kSearchField(const QString &language = QString());
QString kSourceField(const QString &language = QString());

// A help-tag text as a tool tip: rich text, so that long lines wrap and each of its line breaks
// (CR, LF or CR LF) shows as one.
QString toolTip(const QString &text);

} // namespace M_HelpTags
