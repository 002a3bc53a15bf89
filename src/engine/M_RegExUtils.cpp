/*
 * Runs single regex jobs on throwaway engines: finding a position, splitting a text and collapsing
 * repeated characters. Each job takes its engine from NewRegEx, adjusts options where needed, and
 * must compile and study the pattern before executing it. The engine's offsets count UTF-8 bytes,
 * so pieces are cut from its own UTF-8 text and not from the QString.
 */
#include "engine/M_RegExUtils.h"

#include "platform/RegExMBS.h"
#include "platform/Utf8.h"

namespace M_RegExUtils
{

std::unique_ptr<RegExMBS> NewRegEx()
{
    auto engine = std::make_unique<RegExMBS>(0);
    engine->SetCompileOptionCaseLess(true);
    engine->SetCompileOptionDotAll(false);
    engine->SetCompileOptionUngreedy(false);
    engine->SetCompileOptionNewLineAnyCRLF(true);
    engine->SetExecuteOptionNotEmpty(false);
    engine->SetCompileOptionMultiline(true);
    engine->SetCompileOptionNoUTF8Check(true);
    engine->SetCompileOptionUTF8(true);
    return engine;
}

int RegExInStr(int start, const QString &text, const QString &pattern, bool caseSensitive)
{
    const int start0 = qMax(0, start - 1);
    if (pattern.isEmpty())
        return start0;
    if (text.isEmpty())
        return 0;
    auto engine = NewRegEx();
    engine->SetCompileOptionCaseLess(!caseSensitive);
    engine->SetCompileOptionUngreedy(true);
    if (!engine->Compile(pattern) || !engine->Study())
        return 0;
    if (engine->Execute(text, start0) < 1)
        return 0;
    const int offset = engine->Offset(0);
    // A match at byte 0 answers 1, which keeps 0 free to mean not found.
    return offset < 0 ? 0 : offset + 1;
}

bool RegExContains(const QString &text, const QString &pattern, bool caseSensitive)
{
    // An empty pattern answers 0 for start 0, so it counts as not contained.
    return RegExInStr(0, text, pattern, caseSensitive) != 0;
}

QStringList SplitByRegEx(const QString &text, const QString &pattern, bool keepMatches)
{
    if (pattern.isEmpty() || text.isEmpty()) {
        QStringList characters;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype length =
                text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2
                                                                                                       : 1;
            characters << text.mid(i, length);
            // Steps over the low surrogate, so that a pair stays one piece.
            i += length - 1;
        }
        return characters;
    }
    auto engine = NewRegEx();
    if (!engine->Compile(pattern) || !engine->Study())
        return {};
    QStringList pieces;
    int rc = engine->Execute(text, 0);
    const QByteArray &utf8 = engine->TextUtf8();
    int from = 0; // first byte not yet in a piece
    while (rc > 0) {
        // Splitting "a,b" at "," gives "a" and "b"; with keepMatches the cut falls after the match
        // and gives "a," and "b".
        const int last = keepMatches ? engine->Offset(1) : engine->Offset(0);
        pieces << Utf8::decode(utf8.constData() + from, qMax(0, last - from));
        from = qMax(from, engine->Offset(1));
        rc = engine->ExecuteNext();
    }
    // Without any match this is the whole text; after a match at the very end it is an empty
    // piece.
    pieces << Utf8::decode(QByteArrayView(utf8).sliced(from));
    return pieces;
}

QString CollapseRepeats(const QString &text, const QString &characters)
{
    if (text.size() < 2 || (text.size() == 2 && text.at(0).isHighSurrogate()))
        return text;
    QString characterClass;
    // Writing each character as a hex code keeps "]", "^" or "-" from acting as class syntax.
    for (const char32_t c : characters.toUcs4())
        characterClass += QStringLiteral("\\x{") + QString::number(c, 16).toUpper() + QLatin1Char('}');
    auto engine = NewRegEx();
    // The group takes one character and \g1+ needs at least one more of it. With no characters the
    // class never closes, the compile fails, and the loop below has nothing to do.
    if (engine->Compile(QStringLiteral("([") + characterClass + QStringLiteral("])\\g1+")) && engine->Study())
        return engine->ReplaceAll(text, QStringLiteral("\\1"));

    // No usable class (no characters): collapse each character's runs by plain text operations.
    QString result = text;
    for (const char32_t c : characters.toUcs4()) {
        const QString one = Utf8::fromCodePoint(c);
        const QString pair = one + one;
        // One pass only halves a run: "aaaa" becomes "aa", and the next pass makes it "a".
        while (result.contains(pair))
            result.replace(pair, one);
    }
    return result;
}

} // namespace M_RegExUtils
