/*
 * Supplies the help texts and turns them into tool-tip markup. Each text function hands its
 * English wording and full name to localised, which asks Qt's installed translators and gets the
 * wording back if they have none. The texts stay plain, with LF or CR breaks, until toolTip
 * converts them.
 */
#include "core/M_HelpTags.h"

#include <QCoreApplication>

namespace M_HelpTags
{
namespace
{

// The built-in text unless a translation exists for the lookup name.
QString localised(const char *lookupName, const char *builtIn, const QString &language)
{
    // The language argument therefore has no effect on the result.
    Q_UNUSED(language); // Qt translates into the language of the installed translators
    // The English text is part of the lookup key along with the context and name, so rewording it
    // detaches any translation made for the old wording.
    return QCoreApplication::translate("M_HelpTags", builtIn, lookupName);
}

} // namespace

QString kPrefCheckForUpdateAtStartup(const QString &language)
{
    return localised(
        "M_HelpTags.kPrefCheckForUpdateAtStartup",
        "Checks for new version of this application at startup. Otherwise, you can use \"Check For "
        "Updates\" in the Help menu.",
        language);
}

QString kReplaceField(const QString &language)
{
    return localised(
        "M_HelpTags.kReplaceField",
        "Enter the replacement pattern here. Use the Insert menu for most acceptable tokens.\n\n"
        "Note that there is no standard for replacement tokens so check the documentation of your "
        "target language.",
        language);
}

QString kSearchField(const QString &language)
{
    return localised(
        "M_HelpTags.kSearchField",
        "Enter the search pattern here. Use the Insert menu as a reference for acceptable tokens. You "
        "can also use the control key to enter alternate codes. For example, control-space will enter "
        "\"\\x20\", control-tab will enter \"\\t\", control-return will enter \"\\r\" and "
        "shift-control-return will yield \"\\n\".\r\r"
        "You can enter a tab by pressing shift-control-tab.",
        language);
}

QString kSourceField(const QString &language)
{
    return localised(
        "M_HelpTags.kSourceField",
        "Paste text here, drop a file, or use the \"Load Source\" item under the File menu. If you load "
        "the source from a file, you can \"Reload Source\" under the File menu to refresh it later or "
        "disconnect it from the file by holding down the shift key and choosing \"Detach Source\" "
        "under the File menu.\r\r"
        "You can enter a tab by pressing control-tab.",
        language);
}

QString toolTip(const QString &text)
{
    // Escaping comes first; done later, it would also escape the <br> tags added below and show
    // them as text.
    QString html = text.toHtmlEscaped();
    // CR LF must be folded before single CRs, or it would become two breaks. "a\r\nb\rc" ends as
    // "a<br>b<br>c".
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    html.replace(QLatin1String("\n"), QLatin1String("<br>"));
    // The <qt> tag makes Qt detect rich text even when the text holds no other markup.
    return QStringLiteral("<qt>") + html + QStringLiteral("</qt>");
}

} // namespace M_HelpTags
