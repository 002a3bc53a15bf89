#include "widgets/SmartColor_HVN.h"

#include "platform/Appearance.h"

#include <algorithm>

SmartColor_HVN::SmartColor_HVN(const QColor &value) : Value(value) {}

QColor SmartColor_HVN::ColorValue() const
{
    if (!Appearance::isDarkMode())
        return Value;
    const int maxByte = std::max({Value.red(), Value.green(), Value.blue()});
    const int minByte = std::min({Value.red(), Value.green(), Value.blue()});
    // Exact from the bytes; Qt's own saturation is rounded to 16 bits.
    const double saturation = maxByte == 0 ? 0.0 : double(maxByte - minByte) / maxByte;
    const int transparency = std::min(static_cast<int>((1 - saturation) * 255), 168);
    // Qt reports no hue (-1) for greys; they take hue 0, so white turns into a full red.
    const double hue = std::max(0.0, static_cast<double>(Value.hsvHueF()));
    QColor result = QColor::fromHsvF(hue, 1 - saturation, maxByte / 255.0).toRgb();
    result.setAlpha(255 - transparency);
    return result;
}
