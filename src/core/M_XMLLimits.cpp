#include "core/M_XMLLimits.h"

#include <string_view>

namespace M_XMLLimits
{
namespace
{

// Any character outside ASCII: markup is made of ASCII characters only.
constexpr char32_t kOther = 0x100;

// The text as the parser would read its characters, reduced to what the markup scan needs: an
// ASCII character, or kOther for anything else.
class Units
{
public:
    explicit Units(const QByteArray &bytes)
        : mData(reinterpret_cast<const unsigned char *>(bytes.constData()))
    {
        const qsizetype size = bytes.size();
        const auto starts = [&](std::initializer_list<unsigned char> lead) {
            if (size < qsizetype(lead.size()))
                return false;
            qsizetype i = 0;
            for (const unsigned char b : lead) {
                if (mData[i++] != b)
                    return false;
            }
            return true;
        };
        // The same first bytes libxml2 looks at; for UCS-4, which byte holds the low bits.
        if (starts({0, 0, 0, '<'}))
            setWidth(4, 3);
        else if (starts({'<', 0, 0, 0}))
            setWidth(4, 0);
        else if (starts({0, 0, '<', 0}))
            setWidth(4, 2);
        else if (starts({0, '<', 0, 0}))
            setWidth(4, 1);
        else if (starts({0xFE, 0xFF}) || starts({0, '<', 0, '?'}))
            setWidth(2, 1);
        else if (starts({0xFF, 0xFE}) || starts({'<', 0, '?', 0}))
            setWidth(2, 0);
        else if (starts({0x4C, 0x6F, 0xA7, 0x94}))
            mEbcdic = true;
        mCount = size / mWidth;
    }

    qsizetype Count() const { return mCount; }
    // Comments, CDATA sections and processing instructions are written with characters that
    // differ between the EBCDIC code pages; there every '<' opens a tag.
    bool KnowsAllMarkup() const { return !mEbcdic; }

    char32_t operator[](qsizetype index) const
    {
        const unsigned char *unit = mData + index * mWidth;
        if (mEbcdic)
            return fromEbcdic(*unit);
        for (int i = 0; i < mWidth; ++i) {
            if (i != mLow && unit[i] != 0)
                return kOther;
        }
        return unit[mLow] < 0x80 ? char32_t(unit[mLow]) : kOther;
    }

    bool At(qsizetype index, std::string_view text) const
    {
        if (index + qsizetype(text.size()) > mCount)
            return false;
        for (const char c : text) {
            if ((*this)[index++] != char32_t(c))
                return false;
        }
        return true;
    }

    // The first index at or after from where the text begins; Count() if none does.
    qsizetype Find(qsizetype from, std::string_view text) const
    {
        if (mWidth == 1 && !mEbcdic) {
            const std::string_view all(reinterpret_cast<const char *>(mData), size_t(mCount));
            const size_t at = from < mCount ? all.find(text, size_t(from)) : std::string_view::npos;
            return at == std::string_view::npos ? mCount : qsizetype(at);
        }
        for (qsizetype i = from; i < mCount; ++i) {
            if (At(i, text))
                return i;
        }
        return mCount;
    }

private:
    void setWidth(int width, int low)
    {
        mWidth = width;
        mLow = low;
    }

    // The characters of a tag, which every EBCDIC code page places alike.
    static char32_t fromEbcdic(unsigned char b)
    {
        switch (b) {
        case 0x40:
            return ' ';
        case 0x05:
            return '\t';
        case 0x0D:
            return '\r';
        case 0x25:
        case 0x15:
            return '\n';
        case 0x93:
            return 'l';
        case 0x94:
            return 'm';
        case 0x95:
            return 'n';
        case 0xA2:
            return 's';
        case 0xA7:
            return 'x';
        case 0x4C:
            return '<';
        case 0x6E:
            return '>';
        case 0x7E:
            return '=';
        case 0x7F:
            return '"';
        case 0x7D:
            return '\'';
        default:
            return kOther;
        }
    }

    const unsigned char *mData;
    qsizetype mCount = 0;
    int mWidth = 1;
    int mLow = 0;
    bool mEbcdic = false;
};

bool isSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool WithinLimits(const QByteArray &xml)
{
    const Units units(xml);
    int declarations = 0;
    const qsizetype end = units.Count();
    qsizetype i = 0;
    while ((i = units.Find(i, "<")) < end) {
        if (units.KnowsAllMarkup()) {
            if (units.At(i, "<!--")) {
                i = units.Find(i + 4, "-->");
                continue;
            }
            if (units.At(i, "<![CDATA[")) {
                i = units.Find(i + 9, "]]>");
                continue;
            }
            if (units.At(i, "<?")) {
                i = units.Find(i + 2, "?>");
                continue;
            }
        }
        // A tag: every attribute has one '=' outside its quoted value. A '<' cannot be part of
        // a tag, so the parser takes it as the start of the next one, and so does the scan.
        int attributes = 0;
        char32_t quote = 0;
        ++i;
        for (; i < end; ++i) {
            const char32_t c = units[i];
            if (c == '<')
                break;
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (++attributes > kMostAttributesPerTag)
                    return false;
            } else if (isSpace(c) && units.At(i + 1, "xmlns")) {
                if (++declarations > kMostNamespaceDeclarations)
                    return false;
            } else if (c == '>') {
                ++i;
                break;
            }
        }
    }
    return true;
}

} // namespace M_XMLLimits
