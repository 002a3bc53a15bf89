/*
 * Puts a pattern, a replacement text and options on top of the PCRE wrapper RegExMBS and turns its
 * return codes into match objects or exceptions. A search or replacement on a target first goes
 * through prepare, which compiles again only after a change, and then hands the engine's result to
 * takeMatch, which copies subject and offsets out of the engine. The Search without a target goes
 * on from the engine's last match, so it needs an earlier one.
 */
#include "platform/RegEx.h"

#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"
#include "platform/Utf8.h"

namespace
{

// ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The toolkit's replacement notation: \n and $n (one or two digits), $& and \\.
ReplacementTemplate toolkitTemplate(const QString &notation)
{
    ReplacementTemplate pieces;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            pieces.push_back({-1, literal.toUtf8()});
        literal.clear();
    };
    // At most two digits are read: $123 gives group 12 and the literal 3. A $ or backslash before
    // anything else stays literal.
    for (qsizetype i = 0; i < notation.size(); ++i) {
        const QChar c = notation.at(i);
        const QChar next = i + 1 < notation.size() ? notation.at(i + 1) : QChar();
        if ((c == QLatin1Char('\\') || c == QLatin1Char('$')) && isDigit(next)) {
            int group = next.digitValue();
            i += 1;
            if (i + 1 < notation.size() && isDigit(notation.at(i + 1)))
                group = group * 10 + notation.at(++i).digitValue();
            flush();
            pieces.push_back({group, {}});
        } else if (c == QLatin1Char('$') && next == QLatin1Char('&')) {
            flush();
            pieces.push_back({0, {}});
            ++i;
        } else if (c == QLatin1Char('\\') && next == QLatin1Char('\\')) {
            literal += c;
            ++i;
        } else {
            literal += c;
        }
    }
    flush();
    return pieces;
}

} // namespace

QString RegExMatch::SubExpressionString(int index) const
{
    const int start = SubExpressionStartB(index);
    if (start < 0)
        return QString();
    const int end = mOffsets[2 * index + 1];
    return Utf8::decode(mSubject.constData() + start, qMax(0, end - start));
}

int RegExMatch::SubExpressionStartB(int index) const
{
    if (index < 0 || index >= SubExpressionCount())
        return -1;
    return mOffsets[2 * index];
}

RegEx::RegEx() : mEngine(std::make_unique<RegExMBS>(0)) {}

RegEx::~RegEx() = default;

void RegEx::prepare()
{
    // SearchPattern and Options are public and can change between calls, so they are compared with
    // copies taken at the last successful compile.
    if (mCompiled && mCompiledPattern == SearchPattern && mCompiledOptions == Options)
        return;
    mEngine = std::make_unique<RegExMBS>(0);
    Options.ApplyTo(*mEngine);
    mCompiled = mEngine->Compile(SearchPattern) && mEngine->Study();
    if (!mCompiled)
        throw RegExSearchPatternException(mEngine->ErrorMessage(), mEngine->Lasterror());
    mCompiledPattern = SearchPattern;
    mCompiledOptions = Options;
}

std::unique_ptr<RegExMatch> RegEx::takeMatch(int rc)
{
    if (rc == -1)
        return nullptr;
    // Zero means a match that the offset vector could not hold; it is raised like an error.
    if (rc <= 0)
        throw RegExSearchPatternException(QStringLiteral("The search stopped with engine error %1.").arg(rc),
                                          rc);
    auto match = std::make_unique<RegExMatch>();
    match->mSubject = mEngine->TextUtf8();
    match->mOffsets.reserve(2 * rc);
    for (int i = 0; i < 2 * rc; ++i)
        match->mOffsets.push_back(mEngine->Offset(i));
    return match;
}

std::unique_ptr<RegExMatch> RegEx::Search(const QString &target, int start)
{
    prepare();
    return takeMatch(mEngine->Execute(target, start));
}

std::unique_ptr<RegExMatch> RegEx::Search()
{
    // No prepare here: a new engine would have lost the subject. Changed fields take effect with
    // the next Search on a target.
    if (!mCompiled || mEngine->Count() < 1)
        return nullptr;
    return takeMatch(mEngine->ExecuteNext());
}

QString RegEx::Replace(const QString &target, int start)
{
    prepare();
    const ReplacementTemplate pieces = toolkitTemplate(ReplacementPattern);
    if (Options.ReplaceAllMatches) {
        const QString result = mEngine->ReplaceAllPieces(target, pieces, start);
        // On an error ReplaceAllPieces gives back the target, so only Lasterror tells. Zero is
        // passed as -1 (no match), which takeMatch does not raise.
        takeMatch(mEngine->Lasterror() == 0 ? -1 : mEngine->Lasterror());
        return result;
    }
    if (!takeMatch(mEngine->Execute(target, start)))
        return target;
    return mEngine->ReplaceCurrent(mEngine->ApplyTemplate(pieces));
}
