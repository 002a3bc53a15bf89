/*
 * Keeps the tokens of a pattern as parallel vectors over one shared string and hands them out as
 * slices of it. Both ways of adding text first run pBeginAppend, which opens an entry at the
 * present end of zText or lets the last entry grow, and only then add the characters. No end is
 * stored: pEnd takes it from the next token's start, so the vectors must stay equally long and the
 * starts in ascending order. Filtered copies send their slices back through Append and so merge by
 * the same rules as a first build.
 */
#include "editors/RegExTokenList_HVN.h"

#include "platform/RuntimeException.h"

#include <algorithm>

namespace
{

bool isMergeable(RegExTokenList_HVN::TokenType kind)
{
    using T = RegExTokenList_HVN::TokenType;
    return kind == T::Literal || kind == T::FreeSpaceWhitespace || kind == T::FreeSpaceNewline;
}

void appendCodePoints(QString &out, const char32_t *chars, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        const char32_t c = chars[i];
        // Values below 0x10000 fit one UTF-16 unit; a larger one is split, so 0x1F600 goes in as
        // 0xD83D followed by 0xDE00.
        if (c < 0x10000) {
            out.append(QChar(char16_t(c)));
        } else {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        }
    }
}

} // namespace

void RegExTokenList_HVN::pBeginAppend(qint64 position, TokenType kind, Color color)
{
    // The empty test must come first, because back() needs an element. A last GroupOpen takes in
    // the next text whatever its kind.
    const bool merges = !zTokenType.empty() && (zTokenType.back() == TokenType::GroupOpen ||
                                                (kind == zTokenType.back() && isMergeable(kind)));
    if (!merges) {
        mTokenStart.push_back(zText.size());
        zTokenPos.push_back(position);
        zTokenType.push_back(kind);
        zTokenColor.push_back(color);
    } else if (kind != TokenType::GroupOpen) {
        // With "(" appended as GroupOpen and then "?:" as NonCaptureGroup, the result is one
        // NonCaptureGroup token "(?:" at the position of the bracket.
        zTokenType.back() = kind;
        zTokenColor.back() = color;
    }
}

void RegExTokenList_HVN::Append(QStringView token, qint64 position, TokenType kind, Color color)
{
    pBeginAppend(position, kind, color);
    zText.append(token);
}

void RegExTokenList_HVN::Append(const char32_t *chars, qsizetype count, qint64 position, TokenType kind,
                                Color color)
{
    pBeginAppend(position, kind, color);
    appendCodePoints(zText, chars, count);
}

std::shared_ptr<RegExTokenList_HVN> RegExTokenList_HVN::Clone(const std::vector<TokenType> &drop) const
{
    auto copy = std::make_shared<RegExTokenList_HVN>();
    AppendTokensTo(*copy, drop, 0, Count());
    return copy;
}

void RegExTokenList_HVN::AppendTokensTo(RegExTokenList_HVN &into, const std::vector<TokenType> &drop,
                                        qsizetype first, qsizetype last) const
{
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, Count());
    for (qsizetype i = first; i < last; ++i) {
        const TokenType kind = zTokenType[size_t(i)];
        // With Comment in drop, a Literal "a", a Comment and a Literal "b" come out as one Literal
        // "ab" at the position of "a".
        if (std::find(drop.begin(), drop.end(), kind) != drop.end())
            continue;
        into.Append(QStringView(zText).mid(mTokenStart[size_t(i)], pEnd(i) - mTokenStart[size_t(i)]),
                    zTokenPos[size_t(i)], kind, zTokenColor[size_t(i)]);
    }
}

void RegExTokenList_HVN::checkIndex(qsizetype index) const
{
    // Ubound() is -1 for an empty list, so any index throws then.
    if (index < 0 || index > Ubound())
        throw OutOfBoundsException(QStringLiteral("Token index %1 is out of bounds").arg(index));
}

qsizetype RegExTokenList_HVN::pEnd(qsizetype index) const
{
    return index + 1 < Count() ? mTokenStart[size_t(index + 1)] : zText.size();
}

qint64 RegExTokenList_HVN::Position(qsizetype index) const
{
    checkIndex(index);
    return zTokenPos[size_t(index)];
}

QStringView RegExTokenList_HVN::TokenView(qsizetype index) const
{
    checkIndex(index);
    const qsizetype start = mTokenStart[size_t(index)];
    return QStringView(zText).mid(start, pEnd(index) - start);
}

QString RegExTokenList_HVN::Token(qsizetype index) const
{
    return TokenView(index).toString();
}

RegExTokenList_HVN::Color RegExTokenList_HVN::TokenColor(qsizetype index) const
{
    checkIndex(index);
    return zTokenColor[size_t(index)];
}

RegExTokenList_HVN::TokenType RegExTokenList_HVN::Type(qsizetype index) const
{
    checkIndex(index);
    return zTokenType[size_t(index)];
}

QStringList RegExTokenList_HVN::Tokens() const
{
    QStringList tokens;
    tokens.reserve(Count());
    for (qsizetype i = 0; i < Count(); ++i)
        tokens.append(TokenView(i).toString());
    return tokens;
}

RegExTokenList_HVN::TokenType RegExTokenList_HVN::LastType() const
{
    return zTokenType.empty() ? TokenType(0) : zTokenType.back();
}

void RegExTokenList_HVN::SetLastType(TokenType kind)
{
    // On an empty list this checks index -1 and throws before back() is reached.
    checkIndex(Ubound());
    zTokenType.back() = kind;
}

RegExTokenList_HVN::Color RegExTokenList_HVN::LastColor() const
{
    return zTokenColor.empty() ? Color(0xFFFFFFFF) : zTokenColor.back();
}

void RegExTokenList_HVN::SetLastColor(Color color)
{
    checkIndex(Ubound());
    zTokenColor.back() = color;
}

QString RegExTokenList_HVN::StringValueDotMatchAll() const
{
    QString result;
    result.reserve(zText.size());
    AppendDotMatchAll(result, 0, Count());
    return result;
}

void RegExTokenList_HVN::AppendDotMatchAll(QString &out, qsizetype first, qsizetype last) const
{
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, Count());
    // Past this point the range holds at least one token, which the reads of mTokenStart[first]
    // and pEnd(last - 1) depend on.
    if (first >= last)
        return;
    // Copy the text between the dots in one piece each.
    qsizetype copied = mTokenStart[size_t(first)];
    for (qsizetype i = first; i < last; ++i) {
        const qsizetype start = mTokenStart[size_t(i)];
        if (zTokenType[size_t(i)] == TokenType::AnyChar && pEnd(i) - start == 1 && zText[start] == u'.') {
            out.append(QStringView(zText).mid(copied, start - copied));
            out.append(QLatin1String("[\\s\\S]"));
            // For "a.b" cut into three tokens, the dot at offset 1 sends out "a" and the class,
            // and copying resumes at 2, which leaves "b" for the last append.
            copied = start + 1;
        }
    }
    out.append(QStringView(zText).mid(copied, pEnd(last - 1) - copied));
}
