#include "editors/EF_RegEx_Replace_Pattern.h"

#include "code/M_PasteFromCode.h"
#include "core/M_TextUtils.h"
#include "editors/EditorViewKeeper.h"

#include <QColor>
#include <algorithm>
#include <climits>

namespace
{

bool isAsciiDigit(uint c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(uint c)
{
    return M_TextUtils::IsHexDigits(QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1));
}

} // namespace

QList<ReplacePatternPaint> ReplacePatternPaints(const QString &text)
{
    const QList<uint> chars = text.toUcs4();
    const int count = int(chars.size());
    const auto at = [&](int i) -> uint { return i < count ? chars[i] : 0; };
    // End (exclusive) of the run of characters from `from` on that pass the test, at most up to `limit`.
    const auto runEnd = [&](int from, int limit, bool (*test)(uint)) {
        int j = from;
        while (j < std::min(limit, count) && test(chars[j]))
            ++j;
        return j;
    };

    QList<ReplacePatternPaint> paints;
    int i = 0;
    while (i < count) {
        const uint c = chars[i];
        const uint next = at(i + 1);
        int paintEnd = i; // exclusive; nothing painted when it stays at i
        int resumeAt = i + 1;
        QRgb color = kReplaceReferenceColor;
        if (c == '$') {
            if (next == '`' || next == '\'' || next == '&') {
                paintEnd = resumeAt = i + 2;
            } else if (isAsciiDigit(next)) {
                paintEnd = resumeAt = runEnd(i + 2, INT_MAX, isAsciiDigit);
            } else {
                paintEnd = i + 1;
                color = kReplaceStrayDollarColor;
            }
        } else if (c == '\\') {
            if (next == 'n' || next == 'r' || next == 't' || next == 'f') {
                paintEnd = resumeAt = i + 2;
            } else if (next == 'x') {
                paintEnd = resumeAt = runEnd(i + 2, i + 4, isHexDigit);
            } else if (next == 'c') {
                paintEnd = resumeAt = i + 3;
            } else if (isAsciiDigit(next)) {
                paintEnd = resumeAt = runEnd(i + 2, i + 4, isAsciiDigit);
            } else {
                // A second backslash, any other character or none: only the backslash is coloured
                // and the escaped character is not examined.
                paintEnd = i + 1;
                resumeAt = i + 2;
            }
        }
        paintEnd = std::min(paintEnd, count);
        if (paintEnd > i)
            paints.append({i, paintEnd - i, color});
        i = resumeAt;
    }
    return paints;
}

EF_RegEx_Replace_Pattern::EF_RegEx_Replace_Pattern(QWidget *parent) : EF_Pattern(parent) {}

EF_RegEx_Replace_Pattern::~EF_RegEx_Replace_Pattern() = default;

void EF_RegEx_Replace_Pattern::ColorizeText()
{
    ColorizePattern();
}

void EF_RegEx_Replace_Pattern::ColorizePattern()
{
    if (!zStyleCleared) {
        ClearStyles();
        zStyleCleared = true;
    }
    if (!IsPattern())
        return;
    const QString text = Text();
    if (text.isEmpty())
        return;
    zStyleCleared = false;

    // Styling goes through a private cursor with updates off, so the selection and the view do
    // not move; they are put back all the same should the layout have shifted them.
    const EditorViewKeeper keep(this, EditorViewKeeper::Selection | EditorViewKeeper::Scroll |
                                          EditorViewKeeper::Focus);
    const int length = TextLength();
    BeginStyling();
    for (const ReplacePatternPaint &paint : ReplacePatternPaints(text))
        StyledTextColor(paint.start, paint.length, length, QColor::fromRgb(paint.color));
    EndStyling();
}

// A Ruby replacement string comes back with its escaped double quotes unescaped.
bool EF_RegEx_Replace_Pattern::_PastePatternFromRuby_Action()
{
    pPasteConverted(M_PasteFromCode::FromRubyReplace(pGetClipboardText()));
    return true;
}
