#pragma once

#include "editors/EF_Pattern.h"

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

// References ("$1", "$&") and escapes ("\n", "\x41") of a replacement template, and a "$" that
// begins no reference. The same in the light and the dark appearance.
inline constexpr QRgb kReplaceReferenceColor = 0xCE11FF;
inline constexpr QRgb kReplaceStrayDollarColor = 0xFF0000;

// The ranges to colour in a replacement template, in text order, never past its end.
QList<ReplacePatternPaint> ReplacePatternPaints(const QString &text);

// The replace field: colours the references and escapes of its template after every change, in
// one pass. Everything else keeps the plain text colour.
class EF_RegEx_Replace_Pattern : public EF_Pattern
{
    Q_OBJECT
public:
    explicit EF_RegEx_Replace_Pattern(QWidget *parent = nullptr);
    ~EF_RegEx_Replace_Pattern() override;

    bool _PastePatternFromRuby_Action() override;

    // Colours the current text; the selection, scroll positions and focus stay as they were.
    // An empty template, or an editor that holds no pattern, only gets plain styles.
    virtual void ColorizePattern();

protected:
    void ColorizeText() override;
};
