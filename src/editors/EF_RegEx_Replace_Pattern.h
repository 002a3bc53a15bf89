#pragma once

#include <QList>
#include <QRgb>
#include <QString>

// One coloured range of a replacement template: 0-based code-point start, length, colour.
struct ReplacePatternPaint {
    int start = 0;
    int length = 0;
    QRgb color = 0;
    bool operator==(const ReplacePatternPaint &) const = default;
};

// The colours of a replacement template: references and escapes in kReferenceColor, a "$" that
// begins no reference in kStrayDollarColor. Everything else keeps the plain text colour.
inline constexpr QRgb kReplaceReferenceColor = 0xCE11FF;
inline constexpr QRgb kReplaceStrayDollarColor = 0xFF0000;

// The ranges to colour in a replacement template, in text order, never past its end.
QList<ReplacePatternPaint> ReplacePatternPaints(const QString &text);
