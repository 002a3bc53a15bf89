#pragma once

#include <QColor>

// A colour that turns into a paler, more transparent variant while the dark appearance shows.
// The appearance is checked at every conversion, so a change shows at the next use.
class SmartColor_HVN
{
public:
    SmartColor_HVN() = default;
    // A colour given where a SmartColor_HVN is expected.
    SmartColor_HVN(const QColor &value);

    // In the dark appearance: saturation inverted, and the paler the colour the more
    // transparent (Qt alpha down to 255 - 168).
    QColor ColorValue() const;
    operator QColor() const { return ColorValue(); }

private:
    QColor Value = QColor(0, 0, 0);
};
