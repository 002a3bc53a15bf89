#pragma once

#include <QString>

// How an insert-menu tag goes into a pattern field. Pure functions of the tag, the field's text
// and its selection; positions and lengths count characters (code points), 0-based.
namespace M_InsertTokens
{

struct Insertion {
    // True: text goes in front of the whole pattern; false: it replaces the selection.
    bool atPatternStart = false;
    QString text;
    // The selection afterwards, in the field's new text.
    int selStart = 0;
    int selLength = 0;
};

// Into the search pattern. The placeholders "pattern" and "comment" (any letter case) and "Xx",
// looked for in that order, take the selected text (every occurrence) and leave it selected where
// the first one stood; with nothing selected the first placeholder is selected. A POSIX class
// ("[:" at the start) gets brackets of its own unless the caret stands inside an open bracket
// expression, and leaves the caret after it. A tag beginning with "{^}" goes, without the marker,
// in front of the whole pattern and is selected. Any other tag leaves the caret after it.
Insertion IntoSearch(const QString &tag, const QString &fieldText, int selStart, int selLength);
// Into the replace pattern: only the placeholder "pattern"; no bracket or start rule.
Insertion IntoReplace(const QString &tag, const QString &fieldText, int selStart, int selLength);

// Whether a caret after `before` stands inside a bracket expression: going left to right, each
// "[" is closed by the first "]" after it, whatever stands between; one left open means inside.
bool InsideBracketExpression(const QString &before);

} // namespace M_InsertTokens
