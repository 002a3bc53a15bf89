#include "editors/RegExSearchPatternColorizeRecord_HVN.h"

#include "platform/Appearance.h"
#include "platform/Clock.h"

RegExSearchPatternColorizeRecord_HVN::RegExSearchPatternColorizeRecord_HVN()
    : CurrentColor(Appearance::isDarkMode() ? 0xFFFEFE : 0x000000),
      TokenList(std::make_shared<RegExTokenList_HVN>()), zCreatedMicroseconds(Clock::Microseconds())
{
}

void RegExSearchPatternColorizeRecord_HVN::SetText(const QString &text)
{
    zText = text;
    std::vector<char32_t> chars;
    chars.reserve(size_t(text.size()));
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (c.isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate()) {
            chars.push_back(QChar::surrogateToUcs4(c, p[i + 1]));
            ++i;
        } else {
            chars.push_back(c.unicode());
        }
    }
    zChars = std::move(chars);
    zTextLen = qsizetype(zChars.size());
    zLastIndex = zTextLen - 1;
}
