/*
 * Turns an insert-menu tag into the text to put in a pattern field and the selection to set
 * afterwards. IntoSearch and IntoReplace both hand their placeholder list to atSelection, which
 * does the substitution; IntoSearch then adjusts that result for POSIX classes and
 * start-of-pattern tags. Callers count in code points while QString indexes UTF-16 units, so
 * length and utf16Index convert between the two.
 */
#include "menus/M_InsertTokens.h"

#include "platform/Utf8.h"

#include <initializer_list>

namespace M_InsertTokens
{

namespace
{

int length(QStringView text)
{
    int count = 0;
    // A low surrogate directly after a high one is not counted, so a pair is one character, while
    // a lone surrogate still counts as one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++count;
    }
    return count;
}

// The UTF-16 index of character `position` (clamped to the text).
qsizetype utf16Index(QStringView text, int position)
{
    qsizetype i = 0;
    for (int n = 0; n < position && i < text.size(); ++n)
        i += Utf8::charLengthAt(text, i);
    return i;
}

QString selectedText(const QString &fieldText, int selStart, int selLength)
{
    const qsizetype from = utf16Index(fieldText, selStart);
    // The second index is relative to the rest of the text, so from is added back.
    const qsizetype to = from + utf16Index(QStringView(fieldText).mid(from), selLength);
    return fieldText.mid(from, to - from);
}

struct Placeholder {
    QLatin1String word;
    Qt::CaseSensitivity cs;
};

// The tag in place of the selection. The first placeholder found (in the given order) takes the
// selected text in every occurrence, and the selection afterwards is the first occurrence; without
// a selection the placeholder itself is selected; without a placeholder the caret ends after it.
Insertion atSelection(const QString &tag, const QString &fieldText, int selStart, int selLength,
                      std::initializer_list<Placeholder> placeholders)
{
    Insertion result;
    result.text = tag;
    int offset = length(tag);
    const QString selection = selectedText(fieldText, selStart, selLength);
    for (const Placeholder &p : placeholders) {
        const qsizetype at = result.text.indexOf(p.word, 0, p.cs);
        if (at < 0)
            continue;
        // Measured before the replacement, which leaves the text ahead of the first match
        // unchanged. With "ab" selected at 5, the tag "(?:pattern)" gives offset 3, so "ab" ends
        // up selected at 8.
        offset = length(QStringView(result.text).left(at));
        if (selection.isEmpty()) {
            result.selLength = int(p.word.size());
        } else {
            result.text.replace(p.word, selection, Qt::CaseInsensitive);
            result.selLength = length(selection);
        }
        break;
    }
    result.selStart = selStart + offset;
    return result;
}

} // namespace

bool InsideBracketExpression(const QString &before)
{
    qsizetype at = 0;
    while ((at = before.indexOf(QLatin1Char('['), at)) >= 0) {
        // In "[a]b[" the first bracket closes at 2, the search resumes at 3 and the bracket at 4
        // stays open.
        const qsizetype close = before.indexOf(QLatin1Char(']'), at + 1);
        if (close < 0)
            return true;
        at = close + 1;
    }
    return false;
}

Insertion IntoSearch(const QString &tag, const QString &fieldText, int selStart, int selLength)
{
    Insertion result = atSelection(tag, fieldText, selStart, selLength,
                                   {{QLatin1String("pattern"), Qt::CaseInsensitive},
                                    {QLatin1String("comment"), Qt::CaseInsensitive},
                                    {QLatin1String("Xx"), Qt::CaseSensitive}});

    if (result.text.startsWith(QLatin1String("[:"))) {
        const QString before = fieldText.left(utf16Index(fieldText, selStart));
        if (!InsideBracketExpression(before))
            result.text = QLatin1Char('[') + result.text + QLatin1Char(']');
        // Measured again because the added brackets lengthen the text: "[:alpha:]" inserted at 4
        // becomes 11 characters, which puts the caret at 15.
        result.selStart = selStart + length(result.text);
        result.selLength = 0;
    }

    if (result.text.startsWith(QLatin1String("{^}"))) {
        result.atPatternStart = true;
        result.text = result.text.mid(3);
        // The text lands at the front of the field, so the position no longer depends on selStart.
        result.selStart = 0;
        result.selLength = length(result.text);
    }
    return result;
}

Insertion IntoReplace(const QString &tag, const QString &fieldText, int selStart, int selLength)
{
    return atSelection(tag, fieldText, selStart, selLength,
                       {{QLatin1String("pattern"), Qt::CaseInsensitive}});
}

} // namespace M_InsertTokens
