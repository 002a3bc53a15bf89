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

} // namespace

void RegExTokenList_HVN::Append(const QString &token, qint64 position, TokenType kind, Color color)
{
    if (!zTokenType.empty()) {
        const TokenType last = zTokenType.back();
        if (last == TokenType::GroupOpen || (kind == last && isMergeable(kind))) {
            if (kind != TokenType::GroupOpen) {
                zTokenType.back() = kind;
                zTokenColor.back() = color;
            }
            zStringBuilder.append(token);
            zDirty = true;
            return;
        }
    }
    pFlushStringBuilder();
    zStringBuilder = QStringList{token};
    zTokenList.append(QString());
    zTokenPos.push_back(position);
    zTokenType.push_back(kind);
    zTokenColor.push_back(color);
    zDirty = true;
}

void RegExTokenList_HVN::pFlushStringBuilder() const
{
    if (!zDirty || zStringBuilder.isEmpty())
        return;
    // Keep the joined text as the single piece, so reading again costs nothing.
    const QString joined =
        zStringBuilder.size() == 1 ? zStringBuilder.front() : zStringBuilder.join(QString());
    zStringBuilder = QStringList{joined};
    zTokenList.back() = joined;
    zDirty = false;
}

std::shared_ptr<RegExTokenList_HVN> RegExTokenList_HVN::Clone(const std::vector<TokenType> &drop) const
{
    pFlushStringBuilder();
    auto copy = std::make_shared<RegExTokenList_HVN>();
    for (size_t i = 0; i < zTokenType.size(); ++i) {
        if (std::find(drop.begin(), drop.end(), zTokenType[i]) != drop.end())
            continue;
        copy->Append(zTokenList[qsizetype(i)], zTokenPos[i], zTokenType[i], zTokenColor[i]);
    }
    return copy;
}

void RegExTokenList_HVN::checkIndex(qsizetype index) const
{
    if (index < 0 || index > Ubound())
        throw OutOfBoundsException(QStringLiteral("Token index %1 is out of bounds").arg(index));
}

qint64 RegExTokenList_HVN::Position(qsizetype index) const
{
    checkIndex(index);
    return zTokenPos[size_t(index)];
}

QString RegExTokenList_HVN::Token(qsizetype index) const
{
    checkIndex(index);
    pFlushStringBuilder();
    return zTokenList[index];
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
    pFlushStringBuilder();
    return zTokenList;
}

RegExTokenList_HVN::TokenType RegExTokenList_HVN::LastType() const
{
    return zTokenType.empty() ? TokenType(0) : zTokenType.back();
}

void RegExTokenList_HVN::SetLastType(TokenType kind)
{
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

QString RegExTokenList_HVN::StringValue() const
{
    pFlushStringBuilder();
    return zTokenList.join(QString());
}

QString RegExTokenList_HVN::StringValueDotMatchAll() const
{
    pFlushStringBuilder();
    QString result;
    for (qsizetype i = 0; i < zTokenList.size(); ++i) {
        if (zTokenType[size_t(i)] == TokenType::AnyChar && zTokenList[i] == QLatin1String("."))
            result += QLatin1String("[\\s\\S]");
        else
            result += zTokenList[i];
    }
    return result;
}
