#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

// The search pattern cut into tokens: per token its text, the 1-based code-point position of its
// first character, its kind and its colour, in the order of appending.
//
// Appending merges: a token appended after an open GroupOpen joins it (and gives it its kind and
// colour unless it is a GroupOpen itself); a Literal, FreeSpaceWhitespace or FreeSpaceNewline
// token joins a last token of the same kind. A merged token keeps the position of its first piece.
//
// All token texts live end to end in one string, and a token is its start offset in it, so
// appending allocates nothing per token and StringValue is that string itself.
class RegExTokenList_HVN
{
public:
    // 0xRRGGBB.
    using Color = quint32;

    // Values are part of stored data; 12 and 17 are unassigned.
    enum class TokenType : int {
        Literal = 1,
        ClassRange = 2,
        Escape = 3,
        Recursion = 4, // the "(?R" of a whole-pattern recursion
        GroupOther = 4,
        ClassOpen = 5,
        ClassClose = 6,
        CountedQuantifier = 7,
        ClassNegation = 8,
        ClassLeadingLiteral = 9,
        Lookaround = 10,
        BranchReset = 11,
        CaptureGroup = 13,
        NonCaptureGroup = 14,
        AtomicGroup = 15,
        GroupClose = 16,
        Quantifier = 18,
        ModeModifier = 19,
        Anchor = 20,
        GroupName = 21,
        NameReference = 22,
        Verb = 23,
        DefineLabel = 24,
        Alternation = 25,
        AnyChar = 26,
        PosixClass = 27,
        Comment = 28,
        FreeSpaceWhitespace = 29,
        FreeSpaceNewline = 30,
        GroupOpen = 31,
    };

    // Adds the text as a new token or merges it into the last one (see above).
    void Append(QStringView token, qint64 position, TokenType kind, Color color);
    void Append(const QString &token, qint64 position, TokenType kind, Color color)
    {
        Append(QStringView(token), position, kind, color);
    }
    // The same for code points (a lone surrogate is kept as it is).
    void Append(const char32_t *chars, qsizetype count, qint64 position, TokenType kind, Color color);
    // A new list holding the tokens whose kind is not in `drop`, appended in order through
    // Append, so tokens that become neighbours merge again. An empty `drop` copies everything.
    std::shared_ptr<RegExTokenList_HVN> Clone(const std::vector<TokenType> &drop = {}) const;
    // Appends tokens first..last-1 to `into` as Clone does; for building a clone piece by piece.
    void AppendTokensTo(RegExTokenList_HVN &into, const std::vector<TokenType> &drop, qsizetype first,
                        qsizetype last) const;

    // Accessors by 0-based index; OutOfBoundsException outside 0..Ubound().
    qint64 Position(qsizetype index) const;
    QString Token(qsizetype index) const;
    // The token's text without a copy; valid until the list changes.
    QStringView TokenView(qsizetype index) const;
    Color TokenColor(qsizetype index) const;
    TokenType Type(qsizetype index) const;
    // A copy of all token texts.
    QStringList Tokens() const;

    // Kind of the last token, TokenType(0) when empty. The setter throws OutOfBoundsException on
    // an empty list.
    TokenType LastType() const;
    void SetLastType(TokenType kind);
    // Colour of the last token, 0xFFFFFFFF when empty.
    Color LastColor() const;
    void SetLastColor(Color color);

    // All token texts joined.
    QString StringValue() const { return zText; }
    // The same with every "." token of kind AnyChar written as "[\s\S]".
    QString StringValueDotMatchAll() const;
    // Appends the dot-matches-all form of tokens first..last-1 to `out`.
    void AppendDotMatchAll(QString &out, qsizetype first, qsizetype last) const;
    // Index of the last token; -1 when empty.
    qsizetype Ubound() const { return qsizetype(zTokenPos.size()) - 1; }
    qsizetype Count() const { return qsizetype(zTokenPos.size()); }

private:
    // Starts a new token for the text about to be appended, or lets the last one take it.
    void pBeginAppend(qint64 position, TokenType kind, Color color);
    void checkIndex(qsizetype index) const;
    qsizetype pEnd(qsizetype index) const;

    // Texts of all tokens, end to end; token i starts at mTokenStart[i].
    QString zText;
    std::vector<qsizetype> mTokenStart;
    std::vector<qint64> zTokenPos;
    std::vector<TokenType> zTokenType;
    std::vector<Color> zTokenColor;
};
