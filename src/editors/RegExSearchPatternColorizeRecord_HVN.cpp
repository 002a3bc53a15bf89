/*
 * Gives a colourization run its starting state, and derives the character array, length and last
 * index together from one text so they agree.
 */
#include "editors/RegExSearchPatternColorizeRecord_HVN.h"

#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/Utf8.h"

RegExSearchPatternColorizeRecord_HVN::RegExSearchPatternColorizeRecord_HVN()
    : CurrentColor(Appearance::isDarkMode() ? 0xFFFEFE : 0x000000),
      TokenList(std::make_shared<RegExTokenList_HVN>()), zCreatedMicroseconds(Clock::Microseconds())
{
}

void RegExSearchPatternColorizeRecord_HVN::SetText(const QString &text)
{
    zText = text;
    zChars = Utf8::codePoints(text);
    // A character outside the BMP adds 1 here but 2 to text.size().
    zTextLen = qsizetype(zChars.size());
    // Empty text gives -1, as before any text is set.
    zLastIndex = zTextLen - 1;
}
