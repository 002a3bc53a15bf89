#include "code/M_PatternTranslation.h"

#include "platform/Utf8.h"

#include <QChar>
#include <QHash>
#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

namespace M_PatternTranslation
{

namespace
{

using Codes = QList<uint>;

constexpr char32_t kLastCode = 0x10FFFF;
// The two characters whose case partners are ASCII letters (long s and the Kelvin sign).
constexpr char32_t kLongS = 0x017F;
constexpr char32_t kKelvin = 0x212A;

enum class Newline { CR, LF, CRLF, AnyCRLF, Any };

struct Scope {
    bool i = false, s = false, m = false, x = false, U = false;
};

struct Range {
    char32_t lo, hi;
};
using Ranges = std::vector<Range>;

QString hex(uint code, int digits = 1)
{
    QString out = QString::number(code, 16).toUpper();
    return out.size() < digits ? QString(digits - out.size(), QLatin1Char('0')) + out : out;
}

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

// Whether a quantifier as written (*, +, ?, {n}, {n,}, {n,m}) lets its atom repeat.
bool repeatsMoreThanOnce(const QString &quantifier)
{
    if (quantifier == QLatin1String("*") || quantifier == QLatin1String("+"))
        return true;
    if (!quantifier.startsWith(QLatin1Char('{')))
        return false;
    const QStringList bounds = quantifier.mid(1, quantifier.size() - 2).split(QLatin1Char(','));
    const QString &most = bounds.size() > 1 ? bounds.at(1) : bounds.at(0);
    return most.isEmpty() || most.toInt() > 1;
}

bool isHex(char32_t c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The white space free-spacing mode skips.
bool isPatternSpace(char32_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Characters written as escapes so the copied text shows them: controls, formats, separators,
// private and unassigned code points.
bool isInvisible(char32_t c)
{
    if (c == ' ')
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

Ranges normalized(Ranges ranges)
{
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.lo < b.lo; });
    Ranges out;
    for (const Range &r : ranges) {
        if (!out.empty() && r.lo <= out.back().hi + 1)
            out.back().hi = std::max(out.back().hi, r.hi);
        else
            out.push_back(r);
    }
    return out;
}

Ranges complement(const Ranges &set)
{
    Ranges out;
    char32_t next = 0;
    for (const Range &r : normalized(set)) {
        if (r.lo > next)
            out.push_back({next, r.lo - 1});
        next = r.hi + 1;
    }
    if (next <= kLastCode)
        out.push_back({next, kLastCode});
    return out;
}

bool contains(const Ranges &set, char32_t c)
{
    return std::any_of(set.begin(), set.end(), [c](const Range &r) { return r.lo <= c && c <= r.hi; });
}

Ranges without(const Ranges &set, char32_t c)
{
    Ranges out;
    for (const Range &r : set) {
        if (c < r.lo || c > r.hi) {
            out.push_back(r);
            continue;
        }
        if (r.lo < c)
            out.push_back({r.lo, c - 1});
        if (c < r.hi)
            out.push_back({c + 1, r.hi});
    }
    return out;
}

const Ranges kDigit = {{'0', '9'}};
const Ranges kWord = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
const Ranges kSpace = {{'\t', '\r'}, {' ', ' '}};
const Ranges kHorizontalSpace = {{'\t', '\t'},     {' ', ' '},       {0xA0, 0xA0},
                                 {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200A},
                                 {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};
const Ranges kVerticalSpace = {{'\n', '\r'}, {0x85, 0x85}, {0x2028, 0x2029}};

// The POSIX classes as the window reads them (ASCII); nothing for an unknown name.
std::optional<Ranges> posixRanges(const QString &name)
{
    static const QHash<QString, Ranges> sets = {
        {QStringLiteral("alpha"), {{'A', 'Z'}, {'a', 'z'}}},
        {QStringLiteral("digit"), kDigit},
        {QStringLiteral("alnum"), {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}},
        {QStringLiteral("upper"), {{'A', 'Z'}}},
        {QStringLiteral("lower"), {{'a', 'z'}}},
        {QStringLiteral("xdigit"), {{'0', '9'}, {'A', 'F'}, {'a', 'f'}}},
        {QStringLiteral("space"), kSpace},
        {QStringLiteral("blank"), {{'\t', '\t'}, {' ', ' '}}},
        {QStringLiteral("word"), kWord},
        {QStringLiteral("cntrl"), {{0, 0x1F}, {0x7F, 0x7F}}},
        {QStringLiteral("print"), {{0x20, 0x7E}}},
        {QStringLiteral("graph"), {{0x21, 0x7E}}},
        {QStringLiteral("punct"), {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}}},
        {QStringLiteral("ascii"), {{0, 0x7F}}},
    };
    const auto it = sets.constFind(name);
    if (it == sets.constEnd())
        return std::nullopt;
    return *it;
}

bool isCategory(const QString &name)
{
    static const QStringList categories =
        QStringLiteral("C Cc Cf Cn Co Cs L Ll Lm Lo Lt Lu M Mc Me Mn N Nd Nl No P Pc Pd Pe Pf Pi Po Ps S Sc "
                       "Sk Sm So Z Zl Zp Zs L&")
            .split(QLatin1Char(' '));
    return categories.contains(name);
}

// The categories that case-insensitive matching in the languages widens and the window's does not.
bool isCasedCategory(const QString &name)
{
    return name == QLatin1String("Lu") || name == QLatin1String("Ll") || name == QLatin1String("Lt");
}

// The code points that have other cases, grouped by their simple case folding.
const QHash<char32_t, QList<char32_t>> &caseGroups()
{
    static const QHash<char32_t, QList<char32_t>> groups = [] {
        QHash<char32_t, QList<char32_t>> byFold;
        for (char32_t code = 0; code <= kLastCode; ++code) {
            if (code >= 0xD800 && code <= 0xDFFF)
                continue;
            const char32_t fold = QChar::toCaseFolded(code);
            if (fold != code || QChar::toUpper(code) != code || QChar::toLower(code) != code)
                byFold[fold].append(code);
        }
        return byFold;
    }();
    return groups;
}

// Characters that the window's case-insensitive matching takes as one: a code point's simple case
// folding, its upper, lower and title case.
QList<char32_t> caseVariants(char32_t c)
{
    thread_local QHash<char32_t, QList<char32_t>> known;
    if (const auto it = known.constFind(c); it != known.constEnd())
        return *it;
    QList<char32_t> variants{c};
    const auto add = [&variants](char32_t v) {
        if (!variants.contains(v))
            variants.append(v);
    };
    add(QChar::toCaseFolded(c));
    add(QChar::toUpper(c));
    add(QChar::toLower(c));
    add(QChar::toTitleCase(c));
    for (char32_t v : caseGroups().value(QChar::toCaseFolded(c)))
        add(v);
    std::sort(variants.begin(), variants.end());
    known.insert(c, variants);
    return variants;
}

// Every code point that has another case, in order.
const std::vector<char32_t> &casedCodePoints()
{
    static const std::vector<char32_t> cased = [] {
        std::vector<char32_t> all;
        for (const QList<char32_t> &group : caseGroups()) {
            for (char32_t c : group) {
                all.push_back(c);
                all.push_back(QChar::toCaseFolded(c));
            }
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return cased;
}

// The other cases of the characters of a range that lie outside it.
std::vector<char32_t> caseVariantsOutside(char32_t lo, char32_t hi)
{
    std::vector<char32_t> extra;
    const std::vector<char32_t> &cased = casedCodePoints();
    for (auto it = std::lower_bound(cased.begin(), cased.end(), lo); it != cased.end() && *it <= hi; ++it) {
        for (char32_t v : caseVariants(*it)) {
            if ((v < lo || v > hi) && std::find(extra.begin(), extra.end(), v) == extra.end())
                extra.push_back(v);
        }
    }
    return extra;
}

// Characters whose full case folding is several ASCII letters: Ruby's case-insensitive matching
// takes "ss" for the sharp s; the window's does not.
bool foldsToSeveralLetters(char32_t c)
{
    return c == 0xDF || c == 0x1E9E || (c >= 0xFB00 && c <= 0xFB06);
}

bool hasCaseVariants(char32_t c)
{
    return QChar::toUpper(c) != c || QChar::toLower(c) != c || QChar::toCaseFolded(c) != c;
}

// The character escapes of PCRE that name a code point: \x{H..}, \xHH, \xH, \x alone (NUL),
// \o{...}, \0 with up to two octal digits, \cX, \a and \e; on a match "length" is the escape's
// length (backslash included) and "value" the code point.
bool pcreCharacterEscape(const Codes &c, qsizetype i, qsizetype &length, char32_t &value)
{
    const qsizetype k = c.size();
    if (i + 1 >= k || c[i] != '\\')
        return false;
    const char32_t n = c[i + 1];
    const auto hexRun = [&](qsizetype from, qsizetype most) {
        value = 0;
        qsizetype d = 0;
        while (from + d < k && d < most && isHex(c[from + d])) {
            const char32_t h = c[from + d];
            value = value * 16 + char32_t(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
            ++d;
        }
        return d;
    };
    if (n == 'x' && i + 2 < k && c[i + 2] == '{') {
        const qsizetype digits = hexRun(i + 3, 8);
        if (digits == 0 || i + 3 + digits >= k || c[i + 3 + digits] != '}' || value > kLastCode)
            return false;
        length = 4 + digits;
        return true;
    }
    if (n == 'x') {
        length = 2 + hexRun(i + 2, 2);
        return true;
    }
    if (n == 'o' && i + 2 < k && c[i + 2] == '{') {
        value = 0;
        qsizetype j = i + 3;
        while (j < k && c[j] >= '0' && c[j] <= '7' && value <= kLastCode)
            value = value * 8 + (c[j++] - '0');
        if (j == i + 3 || j >= k || c[j] != '}' || value > kLastCode)
            return false;
        length = j + 1 - i;
        return true;
    }
    if (n == '0') {
        value = 0;
        qsizetype j = i + 2;
        while (j < k && j < i + 4 && c[j] >= '0' && c[j] <= '7')
            value = value * 8 + (c[j++] - '0');
        length = j - i;
        return true;
    }
    if (n == 'c' && i + 2 < k && c[i + 2] < 0x80) {
        const char32_t x = c[i + 2];
        value = (x >= 'a' && x <= 'z' ? x - 32 : x) ^ 0x40;
        length = 3;
        return true;
    }
    const char32_t simple = n == 'a'   ? 0x07
                            : n == 'e' ? 0x1B
                            : n == 't' ? '\t'
                            : n == 'n' ? '\n'
                            : n == 'r' ? '\r'
                            : n == 'f' ? '\f'
                                       : 0;
    if (simple != 0) {
        value = simple;
        length = 2;
        return true;
    }
    return false;
}

// A quantifier in braces at i ({n}, {n,}, {n,m}); its length, or 0 where PCRE reads the brace as
// a character.
qsizetype braceQuantifier(const Codes &c, qsizetype i)
{
    qsizetype j = i + 1;
    const auto digits = [&] {
        const qsizetype from = j;
        while (j < c.size() && isDigit(c[j]))
            ++j;
        return j > from;
    };
    if (!digits())
        return 0;
    if (j < c.size() && c[j] == ',') {
        ++j;
        digits();
    }
    return j < c.size() && c[j] == '}' ? j + 1 - i : 0;
}

// A set of characters a class can hold: a class escape, a POSIX class or a Unicode property.
struct CharSet {
    enum Kind { Digit, Word, Space, HorizontalSpace, VerticalSpace, Posix, Property };
    Kind kind = Digit;
    bool negated = false;
    QString name; // Posix: the class's name; Property: the property as written
};

// One member of a bracket expression.
struct Member {
    enum Kind { Character, CharRange, Set };
    Kind kind = Character;
    char32_t lo = 0, hi = 0;
    CharSet set;
    // A case the translation adds: written as an escape beyond ASCII (the Kelvin sign is no K).
    bool added = false;
};

enum class GroupKind { Capture, Plain, Atomic, BranchReset, Lookaround, Condition, Define };

struct OpenGroup {
    GroupKind kind = GroupKind::Plain;
    Scope saved;
    qsizetype outStart = 0;
    int resetBase = 0, resetMax = 0;
    // Condition on an assertion, in a language without conditions: the assertion as written and
    // whether the else branch began.
    bool onAssertion = false;
    bool awaitingAssertion = false;
    QString assertion;
    bool elseSeen = false;
    int groupsBeforeAssertion = 0;
    // A lookaround that is the condition of the group below it.
    bool isCondition = false;
    // A capturing group's number.
    int number = 0;
    // What closes the group in the language.
    QString close = QStringLiteral(")");
    // Ruby: the case the group starts with, and the case spans opened in it (Ruby's (?i) takes
    // the alternatives after it into its span, PCRE's only carries the mode on to them).
    bool startCase = false;
    int caseSpans = 0;
    // Whether a part inside may be passed by: an alternative, an optional atom or a condition.
    bool mayPassBy = false;
};

class Translator
{
public:
    Translator(const QString &pattern, Language language, const Modes &modes)
        : c(pattern.toUcs4()), k(c.size()), lang(language), modes(modes)
    {
    }

    Translation run()
    {
        pass();
        decide();
        pass();
        Translation result;
        result.pattern = prefix() + out;
        result.caseInsensitiveFlag = jsFlagI;
        result.unicodeFlag = true;
        result.limits = limits;
        result.groupNames = numberToName;
        result.groups = totalGroups;
        result.reached = reachedGroup;
        return result;
    }

    int groups() const { return totalGroups; }

private:
    const Codes c;
    const qsizetype k;
    const Language lang;
    const Modes modes;

    // The pass's state.
    bool firstPass = true;
    qsizetype i = 0;
    QString out;
    qsizetype atomStart = -1;
    qsizetype backrefEnd = -1; // where the last back reference written ends
    QStringList limits;
    Scope scope;
    Newline newline = Newline::AnyCRLF;
    bool bsrAnyCrlf = false;
    bool ucp = false;
    bool newlineDirective = false;
    std::vector<OpenGroup> stack;
    int groupCount = 0;
    int topCaseSpans = 0;
    // What a class or a set escape was written as, by its text and case mode: a long pattern
    // repeats them.
    QHash<QString, QString> written;

    // What the first pass found.
    int totalGroups = 0;
    QHash<QString, int> nameToNumber;
    QHash<int, QString> numberToName;
    bool hasNamed = false, hasUnnamed = false, duplicateNames = false;
    bool caselessItems = false, sensitiveItems = false, casedPropertyCaseless = false;

    // Decided between the passes.
    bool jsFlagI = false;
    bool jsExpand = false;
    // JavaScript: a negative assertion or \B could hold between the halves of a surrogate pair.
    bool midPairRisk = false;
    // Whether the pattern can match nothing, read alternative by alternative (for each open group
    // and the top level: the alternative so far, before its last atom, and any finished one), and
    // whether a lazy quantifier that can take nothing stands in it.
    struct Emptiness {
        bool sequence = true, beforeLast = true, anyAlternative = false;
    };
    std::vector<Emptiness> emptiness;
    bool zeroWidthNext = false;
    bool lazyCanTakeNothing = false;
    // The highest group every match takes part in, read as the emptiness is: the alternative so
    // far, before its last atom, and the least of the finished ones (none yet: INT_MAX).
    struct Reach {
        int sequence = 0, beforeLast = 0, alternatives = INT_MAX;
        int least() const { return std::min(sequence, alternatives); }
    };
    std::vector<Reach> reach;
    // (*ACCEPT) ends a match before the groups after it.
    bool accepts = false;
    // The atom just closed is a group with a capture inside that one repeat of it may pass by.
    bool lastGroupMayPassCaptureBy = false;
    int reachedGroup = 0;

    bool isJS() const { return lang == Language::JavaScript; }
    bool isPerl() const { return lang == Language::Perl; }
    bool isPHP() const { return lang == Language::PHP; }
    bool isRuby() const { return lang == Language::Ruby; }
    // Ruby numbers no group of a pattern that has named ones, and its gsub reads no group above
    // 9 by number: every group is named then.
    bool rubyNamesGroups() const { return hasNamed || totalGroups > 9; }

    void pass()
    {
        i = 0;
        out.clear();
        atomStart = backrefEnd = -1;
        limits.clear();
        scope = Scope{modes.caseless, modes.dotAll, modes.multiline, false, modes.ungreedy};
        newline = Newline::AnyCRLF;
        bsrAnyCrlf = ucp = newlineDirective = midPairRisk = false;
        stack.clear();
        groupCount = 0;
        topCaseSpans = 0;
        written.clear();
        emptiness.assign(1, Emptiness{});
        reach.assign(1, Reach{});
        zeroWidthNext = lazyCanTakeNothing = accepts = false;
        directives();
        while (i < k)
            step();
        closeCaseSpans();
        // JavaScript's and Ruby's loops move on after an empty match; the window's tries the same
        // place again for a longer one, which a lazy pattern that can match nothing then finds.
        const bool canMatchNothing = emptiness.front().sequence || emptiness.front().anyAlternative;
        if ((isJS() || isRuby()) && canMatchNothing && lazyCanTakeNothing)
            cannot(
                QStringLiteral("second try at the same place after an empty match (the window's then takes "
                               "the longer match there of a lazy pattern that can match nothing)"));
        while (!stack.empty()) {
            // A group PCRE rejects as unclosed: closed as it stands.
            stack.pop_back();
        }
        if (firstPass) {
            totalGroups = groupCount;
            reachedGroup = accepts ? 0 : reach.front().least();
            firstPass = false;
        }
    }

    void decide()
    {
        if (isJS()) {
            // JavaScript's i flag widens \p{Lu} to lower case letters; without it, the
            // case-insensitive parts spell out their cases.
            jsExpand = caselessItems && (sensitiveItems || casedPropertyCaseless);
            jsFlagI =
                !jsExpand && !casedPropertyCaseless && (caselessItems || (modes.caseless && !sensitiveItems));
        }
    }

    QString prefix() const
    {
        if (isPerl())
            return ucp ? (modes.caseless ? QStringLiteral("(?i)") : QString())
                       : (modes.caseless ? QStringLiteral("(?aai)") : QStringLiteral("(?aa)"));
        if (isRuby())
            return ucp ? (modes.caseless ? QStringLiteral("(?i)") : QString())
                       : (modes.caseless ? QStringLiteral("(?ai)") : QStringLiteral("(?a)"));
        if (isPHP() && !newlineDirective)
            return QStringLiteral("(*ANYCRLF)");
        // The window's matches begin at a character: never between the halves of a pair.
        if (isJS() && midPairRisk)
            return QStringLiteral("(?=[\\s\\S]|$)");
        return QString();
    }

    // ---- Output ---------------------------------------------------------------------------------

    QString source(qsizetype from, qsizetype to) const
    {
        to = qMin(to, k);
        if (from >= to)
            return QString();
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(c.constData()) + from, to - from);
    }

    void put(const QString &text)
    {
        // The first pass only reads the pattern for the decisions.
        if (firstPass)
            return;
        // A digit after a back reference would join its number.
        if (backrefEnd == out.size() && !text.isEmpty() && text.at(0).isDigit() && (isJS() || isRuby()))
            out += QStringLiteral("(?:)");
        out += text;
    }

    void atom(const QString &text)
    {
        lastGroupMayPassCaptureBy = false;
        atomStart = out.size();
        put(text);
        followedBy(zeroWidthNext);
        zeroWidthNext = false;
    }

    // An assertion, a reference or a call: an atom that may take nothing.
    void zeroWidth(const QString &text)
    {
        zeroWidthNext = true;
        atom(text);
    }

    // An atom that can take nothing or not, and the highest group every match of it takes part in.
    void followedBy(bool canBeEmpty, int reached = 0)
    {
        Emptiness &e = emptiness.back();
        e.beforeLast = e.sequence;
        e.sequence = e.sequence && canBeEmpty;
        Reach &r = reach.back();
        r.beforeLast = r.sequence;
        r.sequence = std::max(r.sequence, reached);
    }

    void cannot(const QString &what)
    {
        const QString sentence = LanguageName(lang) + QStringLiteral(" has no ") + what + QLatin1Char('.');
        if (!limits.contains(sentence))
            limits << sentence;
    }

    // A code point as the language writes it in a regex.
    QString codeEscape(char32_t v) const
    {
        switch (v) {
        case '\t':
            return QStringLiteral("\\t");
        case '\n':
            return QStringLiteral("\\n");
        case '\r':
            return QStringLiteral("\\r");
        case '\f':
            return QStringLiteral("\\f");
        default:
            break;
        }
        switch (lang) {
        case Language::JavaScript:
            if (v < 0x100)
                return QStringLiteral("\\x") + hex(v, 2);
            if (v < 0x10000)
                return QStringLiteral("\\u") + hex(v, 4);
            return QStringLiteral("\\u{") + hex(v) + QLatin1Char('}');
        case Language::Ruby:
            // Ruby reads \xHH as a byte, which a UTF-8 literal cannot hold beyond ASCII.
            if (v < 0x80)
                return QStringLiteral("\\x") + hex(v, 2);
            return QStringLiteral("\\u{") + hex(v) + QLatin1Char('}');
        case Language::Perl:
        case Language::PHP:
            return QStringLiteral("\\x{") + hex(v) + QLatin1Char('}');
        }
        return QString();
    }

    QString outsideCharacter(char32_t v) const
    {
        if (v < 0x80 && QByteArrayView("\\^$.|?*+()[]{}/").contains(char(v)))
            return QStringLiteral("\\") + QChar(char16_t(v));
        if (isPerl() && v == '@')
            return QStringLiteral("\\@");
        if (isInvisible(v))
            return codeEscape(v);
        return Utf8::fromCodePoint(v);
    }

    QString classCharacter(char32_t v) const
    {
        if (v < 0x80 && QByteArrayView("\\]^-[").contains(char(v)))
            return QStringLiteral("\\") + QChar(char16_t(v));
        if (isPerl() && (v == '$' || v == '@'))
            return QStringLiteral("\\") + QChar(char16_t(v));
        if (isInvisible(v))
            return codeEscape(v);
        return Utf8::fromCodePoint(v);
    }

    QString rangesText(const Ranges &ranges) const
    {
        QString text;
        for (const Range &r : ranges) {
            text += classCharacter(r.lo);
            if (r.hi == r.lo + 1)
                text += classCharacter(r.hi);
            else if (r.hi > r.lo)
                text += QLatin1Char('-') + classCharacter(r.hi);
        }
        return text;
    }

    // ---- Recording for the decisions --------------------------------------------------------------

    void noteCase(bool relevant)
    {
        if (!relevant)
            return;
        (scope.i ? caselessItems : sensitiveItems) = true;
    }

    // ---- Newline forms ----------------------------------------------------------------------------

    QString newlineClassBody() const
    {
        switch (newline) {
        case Newline::CR:
            return QStringLiteral("\\r");
        case Newline::LF:
            return QStringLiteral("\\n");
        case Newline::CRLF:
        case Newline::AnyCRLF:
            return QStringLiteral("\\n\\r");
        case Newline::Any:
            return rangesText(kVerticalSpace);
        }
        return QString();
    }

    // JavaScript's lookarounds alone also hold between the two halves of a surrogate pair (V8
    // tries there and reads no character); with ^ and $, which never do, they hold at the text's
    // ends only, with or without the m flag.
    QString startOfText() const { return isJS() ? QStringLiteral("^(?<![\\s\\S])") : QStringLiteral("\\A"); }
    QString endOfText() const { return isJS() ? QStringLiteral("$(?![\\s\\S])") : QStringLiteral("\\z"); }
    QString notAtEnd() const { return isJS() ? QStringLiteral("(?=[\\s\\S])") : QStringLiteral("(?!\\z)"); }
    // A CR LF pair is one line end: nothing begins or ends between its two characters.
    QString notInsidePair() const
    {
        return newline == Newline::AnyCRLF || newline == Newline::Any ? QStringLiteral("(?!(?<=\\r)\\n)")
                                                                      : QString();
    }

    QString notNewline() const
    {
        switch (newline) {
        case Newline::CRLF:
            return QStringLiteral("(?:(?!\\r\\n)[\\s\\S])");
        default:
            return QStringLiteral("[^") + newlineClassBody() + QLatin1Char(']');
        }
    }

    QString lineStart() const
    {
        const QString after = newline == Newline::CRLF
                                  ? QStringLiteral("(?<=\\r\\n)")
                                  : QStringLiteral("(?<=[") + newlineClassBody() + QStringLiteral("])");
        return QStringLiteral("(?:") + startOfText() + QLatin1Char('|') + after + notInsidePair() +
               notAtEnd() + QLatin1Char(')');
    }

    QString lineEnd() const
    {
        const QString before = newline == Newline::CRLF
                                   ? QStringLiteral("\\r\\n")
                                   : QStringLiteral("[") + newlineClassBody() + QLatin1Char(']');
        return QStringLiteral("(?=") + before + QLatin1Char('|') + endOfText() + QLatin1Char(')') +
               notInsidePair();
    }

    QString endOrFinalNewline() const
    {
        QString before;
        switch (newline) {
        case Newline::CR:
            before = QStringLiteral("\\r?");
            break;
        case Newline::LF:
            before = QStringLiteral("\\n?");
            break;
        case Newline::CRLF:
            before = QStringLiteral("(?:\\r\\n)?");
            break;
        case Newline::AnyCRLF:
            before = QStringLiteral("\\r?\\n?");
            break;
        case Newline::Any:
            before = QStringLiteral("(?:\\r\\n|[") + newlineClassBody() + QStringLiteral("])?");
            break;
        }
        return QStringLiteral("(?=") + before + endOfText() + QLatin1Char(')') + notInsidePair();
    }

    // ---- The walk ---------------------------------------------------------------------------------

    bool startsWith(qsizetype at, const char *text) const
    {
        for (qsizetype j = 0; text[j]; ++j) {
            if (at + j >= k || c[at + j] != uint(uchar(text[j])))
                return false;
        }
        return true;
    }

    // The text up to the next ")" from "from", or nothing when there is none.
    std::optional<QString> upToParen(qsizetype from, qsizetype &close) const
    {
        for (qsizetype j = from; j < k; ++j) {
            if (c[j] == ')') {
                close = j;
                return source(from, j);
            }
        }
        return std::nullopt;
    }

    void directives()
    {
        static const QStringList known =
            QStringLiteral("CR LF CRLF ANYCRLF ANY BSR_ANYCRLF BSR_UNICODE UTF8 UTF UCP "
                           "NO_START_OPT NO_AUTO_POSSESS")
                .split(QLatin1Char(' '));
        while (startsWith(i, "(*")) {
            qsizetype close = 0;
            const std::optional<QString> name = upToParen(i + 2, close);
            if (!name || !(known.contains(*name) || name->startsWith(QLatin1String("LIMIT_"))))
                return;
            if (*name == QLatin1String("CR"))
                newline = Newline::CR;
            else if (*name == QLatin1String("LF"))
                newline = Newline::LF;
            else if (*name == QLatin1String("CRLF"))
                newline = Newline::CRLF;
            else if (*name == QLatin1String("ANYCRLF"))
                newline = Newline::AnyCRLF;
            else if (*name == QLatin1String("ANY"))
                newline = Newline::Any;
            else if (*name == QLatin1String("BSR_ANYCRLF"))
                bsrAnyCrlf = true;
            else if (*name == QLatin1String("BSR_UNICODE"))
                bsrAnyCrlf = false;
            else if (*name == QLatin1String("UCP"))
                ucp = true;
            if (QStringLiteral("CR LF CRLF ANYCRLF ANY").split(QLatin1Char(' ')).contains(*name))
                newlineDirective = true;
            // The other languages read UTF-8 already; the rest tunes the search, not its result.
            if (isPHP())
                put(source(i, close + 1));
            i = close + 1;
        }
    }

    void step()
    {
        const char32_t ch = c[i];
        if (scope.x && isPatternSpace(ch)) {
            if (isPHP())
                put(Utf8::fromCodePoint(ch));
            ++i;
            return;
        }
        if (scope.x && ch == '#') {
            const qsizetype from = i;
            while (i < k && !isNewlineCharacter(c[i]))
                ++i;
            if (isPHP())
                put(source(from, i));
            return;
        }
        switch (ch) {
        case '\\':
            escape();
            return;
        case '[':
            bracketExpression();
            return;
        case '(':
            openGroup();
            return;
        case ')':
            closeGroup();
            return;
        case '|':
            alternative();
            return;
        case '.':
            ++i;
            atom(isPHP() ? QStringLiteral(".") : scope.s ? QStringLiteral("[\\s\\S]") : notNewline());
            return;
        // PHP's own anchors are the window's but for the middle of a CR LF pair, where PCRE2
        // takes the LF for a line end of its own and PHP's loop tries after an empty match.
        case '^':
            ++i;
            if (isPHP())
                zeroWidth(QStringLiteral("^") + (scope.m ? notInsidePair() : QString()));
            else
                zeroWidth(scope.m ? lineStart() : startOfText());
            return;
        case '$':
            ++i;
            if (isPHP())
                zeroWidth(QStringLiteral("$") + notInsidePair());
            else
                zeroWidth(scope.m ? lineEnd() : endOrFinalNewline());
            return;
        case '*':
        case '+':
        case '?':
            quantifier(1);
            return;
        case '{':
            if (const qsizetype length = braceQuantifier(c, i)) {
                quantifier(length);
                return;
            }
            ++i;
            literal('{', QStringLiteral("\\{"));
            return;
        default:
            ++i;
            plainCharacter(ch);
        }
    }

    // A character as it stands in the pattern; the printable ASCII ones every language writes
    // alike go straight to the output.
    void plainCharacter(char32_t ch)
    {
        const bool ordinary =
            ch >= 0x20 && ch < 0x7F && !QByteArrayView("\\^$.|?*+()[]{}/@").contains(char(ch));
        const bool cased = ordinary && hasCaseVariants(ch);
        if (!ordinary || (cased && isJS() && jsExpand && scope.i)) {
            literal(ch, Utf8::fromCodePoint(ch));
            return;
        }
        noteCase(cased);
        atomStart = out.size();
        followedBy(false);
        if (firstPass)
            return;
        if ((isJS() || isRuby()) && backrefEnd == out.size() && ch >= '0' && ch <= '9')
            out += QStringLiteral("(?:)");
        out += QChar(char16_t(ch));
    }

    bool isNewlineCharacter(char32_t ch) const
    {
        switch (newline) {
        case Newline::CR:
            return ch == '\r';
        case Newline::LF:
        case Newline::CRLF:
            return ch == '\n';
        case Newline::AnyCRLF:
            return ch == '\r' || ch == '\n';
        case Newline::Any:
            return contains(kVerticalSpace, ch);
        }
        return false;
    }

    // A character of the pattern; "php" is how PHP gets it (as written, as a rule).
    void literal(char32_t ch, const QString &php)
    {
        noteCase(hasCaseVariants(ch));
        if (isPHP()) {
            atom(php);
            return;
        }
        const bool rubyFolds = isRuby() && scope.i && foldsToSeveralLetters(ch);
        if ((isJS() && jsExpand && scope.i) || rubyFolds) {
            const QList<char32_t> variants = caseVariants(ch);
            if (rubyFolds) {
                QString set;
                for (char32_t v : variants)
                    set += classCharacter(v);
                atom(QStringLiteral("(?-i:[") + set + QStringLiteral("])"));
                return;
            }
            if (variants.size() > 1) {
                QString set;
                for (char32_t v : variants)
                    set += classCharacter(v);
                atom(QLatin1Char('[') + set + QLatin1Char(']'));
                return;
            }
        }
        // JavaScript's string literal writes an invisible character as its own escape; the one the
        // pattern gives stays.
        if (isJS() && isInvisible(ch) && php == Utf8::fromCodePoint(ch)) {
            atom(php);
            return;
        }
        atom(outsideCharacter(ch));
    }

    void quantifier(qsizetype length)
    {
        const QString basic = source(i, i + length);
        i += length;
        bool lazy = false, possessive = false;
        if (i < k && c[i] == '?') {
            lazy = true;
            ++i;
        } else if (i < k && c[i] == '+') {
            possessive = true;
            ++i;
        }
        const bool minimumZero = basic == QLatin1String("*") || basic == QLatin1String("?") ||
                                 basic.startsWith(QLatin1String("{0")) ||
                                 basic.startsWith(QLatin1String("{,"));
        if (minimumZero) {
            emptiness.back().sequence = emptiness.back().beforeLast;
            reach.back().sequence = reach.back().beforeLast;
        }
        if (minimumZero && !possessive && lazy != scope.U)
            lazyCanTakeNothing = true;
        if (minimumZero && !stack.empty())
            stack.back().mayPassBy = true;
        // JavaScript empties a repeated group's captures at each repeat; the window keeps what an
        // earlier repeat took where a later one passes the capture by.
        if (isJS() && lastGroupMayPassCaptureBy && repeatsMoreThanOnce(basic))
            cannot(QStringLiteral("captures kept from an earlier repeat of a group (at each repeat it empties the "
                                  "groups inside that the repeat passes by)"));
        lastGroupMayPassCaptureBy = false;
        if (isPHP()) {
            put(basic + (lazy ? QStringLiteral("?") : possessive ? QStringLiteral("+") : QString()));
            return;
        }
        // The ungreedy mode swaps what a quantifier and its lazy form mean.
        if (scope.U && !possessive)
            lazy = !lazy;
        if (possessive) {
            if (isJS()) {
                cannot(QStringLiteral("possessive quantifiers (*+, ++, ?+, {n,m}+)"));
                put(basic);
            } else if (isRuby() && basic.startsWith(QLatin1Char('{')) && atomStart >= 0) {
                // Ruby reads {n,m}+ as a repeat of the repeat.
                if (!firstPass)
                    out.insert(atomStart, QStringLiteral("(?>"));
                put(basic + QLatin1Char(')'));
            } else {
                put(basic + QLatin1Char('+'));
            }
            return;
        }
        // Ruby reads {n}? as an optional {n}; a lazy {n} is {n}.
        if (isRuby() && lazy && basic.startsWith(QLatin1Char('{')) && !basic.contains(QLatin1Char(','))) {
            put(basic);
            return;
        }
        put(basic + (lazy ? QStringLiteral("?") : QString()));
    }

    // ---- Escapes ----------------------------------------------------------------------------------

    void escape()
    {
        const qsizetype from = i;
        if (i + 1 >= k) {
            ++i;
            atom(QStringLiteral("\\\\")); // PCRE rejects it; doubled, it cannot end a literal
            return;
        }
        const char32_t n = c[i + 1];
        qsizetype length = 0;
        char32_t value = 0;
        if (pcreCharacterEscape(c, i, length, value)) {
            i += length;
            literal(value, source(from, i));
            return;
        }
        if (n >= '1' && n <= '9') {
            digitEscape();
            return;
        }
        switch (n) {
        case 'g':
            gEscape();
            return;
        case 'k':
            kEscape();
            return;
        case 'd':
        case 'D':
        case 'w':
        case 'W':
        case 's':
        case 'S':
        case 'h':
        case 'H':
        case 'v':
        case 'V': {
            i += 2;
            CharSet set;
            set.kind = n == 'd' || n == 'D'   ? CharSet::Digit
                       : n == 'w' || n == 'W' ? CharSet::Word
                       : n == 's' || n == 'S' ? CharSet::Space
                       : n == 'h' || n == 'H' ? CharSet::HorizontalSpace
                                              : CharSet::VerticalSpace;
            set.negated = n < 'a';
            atom(isPHP() && !phpChangesSet(set) ? source(from, i) : setOutside(set));
            return;
        }
        case 'p':
        case 'P': {
            const std::optional<CharSet> set = property();
            if (!set) {
                i = from + 2;
                literal(n, source(from, i));
                return;
            }
            atom(setOutside(*set));
            return;
        }
        case 'R':
            i += 2;
            if (isPHP())
                atom(QStringLiteral("\\R"));
            else if (isJS())
                atom(bsrAnyCrlf ? QStringLiteral("(?:\\r\\n|(?!\\r\\n)[\\n\\r])")
                                : QStringLiteral("(?:\\r\\n|(?!\\r\\n)[") + rangesText(kVerticalSpace) +
                                      QStringLiteral("])"));
            else
                atom(bsrAnyCrlf ? QStringLiteral("(?>\\r\\n|[\\n\\r])") : QStringLiteral("\\R"));
            return;
        case 'X':
            i += 2;
            if (isJS()) {
                cannot(QStringLiteral("\\X (a grapheme cluster)"));
                atom(QStringLiteral("(?:\\r\\n|\\P{M}\\p{M}*)"));
            } else {
                atom(QStringLiteral("\\X"));
            }
            return;
        case 'C':
            i += 2;
            // PHP's PCRE2 reads \C, but its JIT refuses it and the subject then fails the UTF-8 check.
            cannot(QStringLiteral("\\C (one byte of a character)"));
            atom(isPHP() ? QStringLiteral("\\C") : QStringLiteral("[\\s\\S]"));
            return;
        case 'N':
            i += 2;
            atom(isPHP() ? QStringLiteral("\\N") : notNewline());
            return;
        case 'b':
        case 'B':
            i += 2;
            midPairRisk = midPairRisk || n == 'B';
            zeroWidth(boundary(n == 'B'));
            return;
        case 'A':
            i += 2;
            zeroWidth(isPHP() ? QStringLiteral("\\A") : startOfText());
            return;
        case 'z':
            i += 2;
            zeroWidth(isPHP() ? QStringLiteral("\\z") : endOfText());
            return;
        case 'Z':
            i += 2;
            zeroWidth(isPHP() ? QStringLiteral("\\Z") + notInsidePair() : endOrFinalNewline());
            return;
        case 'G':
            i += 2;
            if (isJS())
                cannot(QStringLiteral("\\G (the end of the previous match)"));
            else
                zeroWidth(QStringLiteral("\\G"));
            return;
        case 'K':
            i += 2;
            if (isJS())
                cannot(QStringLiteral("\\K (the match starting anew)"));
            else
                put(QStringLiteral("\\K"));
            return;
        case 'Q':
            quoted();
            return;
        case 'E':
            i += 2;
            return;
        default:
            // PCRE reads any other escaped character as the character.
            i += 2;
            literal(n, source(from, i));
        }
    }

    // \Q...\E: every character as itself.
    void quoted()
    {
        const qsizetype from = i;
        i += 2;
        if (isPHP()) {
            while (i < k && !startsWith(i, "\\E"))
                noteCase(hasCaseVariants(c[i++]));
            if (i < k)
                i += 2;
            atom(source(from, i));
            return;
        }
        while (i < k && !startsWith(i, "\\E")) {
            const char32_t ch = c[i++];
            literal(ch, QString());
        }
        if (i < k)
            i += 2;
    }

    // \1 to \9 and on: a back reference, or an octal character code as PCRE decides.
    void digitEscape()
    {
        const qsizetype from = i;
        qsizetype j = i + 1;
        int number = 0;
        while (j < k && isDigit(c[j]))
            number = qMin(number * 10 + int(c[j++] - '0'), 100000);
        if (number < 8 || number <= groupCount) {
            i = j;
            backReference(number, source(from, i));
            return;
        }
        if (c[i + 1] >= '8') {
            // \8 and \9 beyond the groups are the digits themselves.
            i += 2;
            literal(c[from + 1], QString(QChar(char16_t(c[from + 1]))));
            return;
        }
        char32_t value = 0;
        j = i + 1;
        while (j < k && j < i + 4 && c[j] >= '0' && c[j] <= '7')
            value = value * 8 + (c[j++] - '0');
        i = j;
        literal(value, codeEscapeForPHP(value));
    }

    QString codeEscapeForPHP(char32_t value) const
    {
        return QStringLiteral("\\x{") + hex(value) + QLatin1Char('}');
    }

    void gEscape()
    {
        const qsizetype from = i;
        i += 2;
        const char32_t open = i < k ? c[i] : 0;
        if (open == '{' || open == '<' || open == '\'') {
            const char32_t close = open == '{' ? '}' : open == '<' ? '>' : '\'';
            qsizetype j = i + 1;
            while (j < k && c[j] != close)
                ++j;
            const QString inside = source(i + 1, j);
            i = qMin(j + 1, k);
            if (open == '{')
                referenceTo(inside, source(from, i));
            else
                call(inside);
            return;
        }
        qsizetype j = i;
        if (j < k && (c[j] == '-' || c[j] == '+'))
            ++j;
        while (j < k && isDigit(c[j]))
            ++j;
        const QString inside = source(i, j);
        i = j;
        referenceTo(inside, source(from, i));
    }

    void kEscape()
    {
        i += 2;
        const char32_t open = i < k ? c[i] : 0;
        const char32_t close = open == '<' ? '>' : open == '\'' ? '\'' : open == '{' ? '}' : 0;
        if (!close) {
            literal('k', QStringLiteral("\\k"));
            return;
        }
        qsizetype j = i + 1;
        while (j < k && c[j] != close)
            ++j;
        const QString name = source(i + 1, j);
        i = qMin(j + 1, k);
        namedReference(name);
    }

    // The group a number of \g, (?n) or a condition stands for: absolute, or relative to the
    // groups opened so far.
    int absoluteGroup(const QString &number) const
    {
        const int value = number.toInt();
        if (number.startsWith(QLatin1Char('-')))
            return groupCount + value + 1;
        if (number.startsWith(QLatin1Char('+')))
            return groupCount + value;
        return value;
    }

    static bool isNumber(const QString &text)
    {
        if (text.isEmpty())
            return false;
        const qsizetype from = text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+') ? 1 : 0;
        if (from == text.size())
            return false;
        for (qsizetype j = from; j < text.size(); ++j) {
            if (!text.at(j).isDigit())
                return false;
        }
        return true;
    }

    void referenceTo(const QString &inside, const QString &written)
    {
        if (isNumber(inside))
            backReference(absoluteGroup(inside), written);
        else
            namedReference(inside);
    }

    // What a group number is called in Ruby, where a pattern with named groups allows no numbers.
    QString rubyGroupName(int number) const
    {
        return numberToName.value(number, QStringLiteral("_") + QString::number(number));
    }

    void backReference(int number, const QString &written)
    {
        noteCase(true);
        if (isJS() && jsExpand && scope.i)
            cannot(QStringLiteral("case-insensitive back references in a pattern with case-sensitive parts"));
        switch (lang) {
        case Language::PHP:
            zeroWidth(written.startsWith(QLatin1String("\\g"))
                          ? written
                          : QStringLiteral("\\g{") + QString::number(number) + QLatin1Char('}'));
            return;
        case Language::JavaScript:
            zeroWidth(QStringLiteral("\\") + QString::number(number));
            backrefEnd = out.size();
            return;
        case Language::Perl:
            zeroWidth(QStringLiteral("\\g{") + QString::number(number) + QLatin1Char('}'));
            return;
        case Language::Ruby:
            if (rubyNamesGroups()) {
                zeroWidth(QStringLiteral("\\k<") + rubyGroupName(number) + QLatin1Char('>'));
            } else {
                // \k<n> where a digit follows: Ruby would read \12 as group 12.
                zeroWidth(QStringLiteral("\\") + QString::number(number));
                backrefEnd = out.size();
            }
            return;
        }
    }

    void namedReference(const QString &name)
    {
        noteCase(true);
        if (isJS() && jsExpand && scope.i)
            cannot(QStringLiteral("case-insensitive back references in a pattern with case-sensitive parts"));
        zeroWidth(QStringLiteral("\\k<") + name + QLatin1Char('>'));
    }

    // A subroutine call or recursion: PCRE 8 runs it as an atomic group, so the languages get one.
    void call(const QString &target)
    {
        const bool recursion = target == QLatin1String("R") || target == QLatin1String("0");
        const bool numbered = recursion || isNumber(target);
        const int number = recursion ? 0 : numbered ? absoluteGroup(target) : -1;
        switch (lang) {
        case Language::JavaScript:
            cannot(QStringLiteral("subroutine calls or recursion"));
            return;
        case Language::PHP:
        case Language::Perl:
            zeroWidth(QStringLiteral("(?>") +
                      (recursion  ? QStringLiteral("(?R)")
                       : numbered ? QStringLiteral("(?") + QString::number(number) + QLatin1Char(')')
                                  : QStringLiteral("(?&") + target + QLatin1Char(')')) +
                      QLatin1Char(')'));
            return;
        case Language::Ruby:
            if (!recursion)
                cannot(QStringLiteral("subroutine calls that leave the called group's capture as it was"));
            zeroWidth(QStringLiteral("(?>\\g<") +
                      (recursion  ? QStringLiteral("0")
                       : numbered ? (rubyNamesGroups() ? rubyGroupName(number) : QString::number(number))
                                  : target) +
                      QStringLiteral(">)"));
            return;
        }
    }

    // \p and \P at i; i after it.
    std::optional<CharSet> property()
    {
        const bool upper = c[i + 1] == 'P';
        QString name;
        if (i + 2 < k && c[i + 2] == '{') {
            qsizetype j = i + 3;
            while (j < k && c[j] != '}')
                ++j;
            if (j >= k)
                return std::nullopt;
            name = source(i + 3, j);
            i = j + 1;
        } else if (i + 2 < k) {
            name = Utf8::fromCodePoint(c[i + 2]);
            i += 3;
        } else {
            return std::nullopt;
        }
        CharSet set;
        set.kind = CharSet::Property;
        set.negated = upper;
        if (name.startsWith(QLatin1Char('^'))) {
            set.negated = !set.negated;
            name.remove(0, 1);
        }
        set.name = name;
        if (isCasedCategory(name) && scope.i)
            casedPropertyCaseless = true;
        return set;
    }

    // ---- Sets -------------------------------------------------------------------------------------

    // PHP's u modifier makes \w, \d, \s, \b and the POSIX classes Unicode's; the window's are ASCII.
    bool phpChangesSet(const CharSet &set) const
    {
        switch (set.kind) {
        case CharSet::Digit:
        case CharSet::Word:
        case CharSet::Space:
        case CharSet::Posix:
            return !ucp;
        case CharSet::Property:
            return !isCategory(set.name) && !set.name.startsWith(QLatin1Char('X')) &&
                   set.name != QLatin1String("Any");
        default:
            return false;
        }
    }

    // The set's characters as explicit ranges, where the window's are fixed ones.
    std::optional<Ranges> asciiRanges(const CharSet &set) const
    {
        switch (set.kind) {
        case CharSet::Digit:
            return kDigit;
        case CharSet::Word:
            return kWord;
        case CharSet::Space:
            return kSpace;
        case CharSet::HorizontalSpace:
            return kHorizontalSpace;
        case CharSet::VerticalSpace:
            return kVerticalSpace;
        case CharSet::Posix: {
            QString name = set.name;
            // Case-insensitive, PCRE reads upper and lower as alpha.
            if (scope.i && (name == QLatin1String("upper") || name == QLatin1String("lower")))
                name = QStringLiteral("alpha");
            return posixRanges(name);
        }
        case CharSet::Property:
            return std::nullopt;
        }
        return std::nullopt;
    }

    // The body of a property escape in the language, without \p or \P.
    QString propertyName(const QString &name) const
    {
        const bool category = isCategory(name);
        switch (lang) {
        case Language::JavaScript:
            if (name == QLatin1String("L&"))
                return QStringLiteral("LC");
            return category || name == QLatin1String("Any") ? name : QStringLiteral("Script=") + name;
        case Language::Perl:
            return category || name == QLatin1String("Any") ? name : QStringLiteral("Script=") + name;
        case Language::Ruby:
            return name == QLatin1String("L&") ? QStringLiteral("LC") : name;
        case Language::PHP:
            // PCRE2 reads a bare script name as the script's extensions; sc: is the script.
            return category || name == QLatin1String("Any") || name.startsWith(QLatin1Char('X'))
                       ? name
                       : QStringLiteral("sc:") + name;
        }
        return name;
    }

    // PCRE's own properties as the members of a class, for the languages that have none; and
    // Common, which in PCRE 8 also holds the unassigned code points.
    std::optional<QString> specialPropertyMembers(const QString &name) const
    {
        if (name == QLatin1String("Common"))
            return QStringLiteral("\\p{") + propertyName(name) + QStringLiteral("}\\p{Cn}");
        if (isPHP())
            return std::nullopt;
        if (name == QLatin1String("Xan"))
            return QStringLiteral("\\p{L}\\p{N}");
        if (name == QLatin1String("Xsp") || name == QLatin1String("Xps"))
            return QStringLiteral("\\t-\\r\\p{Z}");
        if (name == QLatin1String("Xwd"))
            return QStringLiteral("\\p{L}\\p{N}_");
        if (name == QLatin1String("Xuc"))
            return QStringLiteral("$@`") + rangesText({{0xA0, 0xD7FF}, {0xE000, kLastCode}});
        return std::nullopt;
    }

    // The Unicode sets of (*UCP), which the languages write as properties.
    std::optional<QString> ucpMembers(const CharSet &set) const
    {
        switch (set.kind) {
        case CharSet::Digit:
            return QStringLiteral("\\p{Nd}");
        case CharSet::Word:
            return QStringLiteral("\\p{L}\\p{N}_");
        case CharSet::Space:
            return QStringLiteral("\\t-\\r\\p{Z}");
        case CharSet::Posix:
            if (set.name == QLatin1String("alpha"))
                return QStringLiteral("\\p{L}");
            if (set.name == QLatin1String("lower"))
                return scope.i ? QStringLiteral("\\p{L}") : QStringLiteral("\\p{Ll}");
            if (set.name == QLatin1String("upper"))
                return scope.i ? QStringLiteral("\\p{L}") : QStringLiteral("\\p{Lu}");
            if (set.name == QLatin1String("alnum"))
                return QStringLiteral("\\p{L}\\p{N}");
            if (set.name == QLatin1String("digit"))
                return QStringLiteral("\\p{Nd}");
            if (set.name == QLatin1String("space"))
                return QStringLiteral("\\t-\\r\\p{Z}");
            if (set.name == QLatin1String("word"))
                return QStringLiteral("\\p{L}\\p{N}_");
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

    // The language reads the class escape as the window does.
    bool nativeEscape(const CharSet &set) const
    {
        if (ucp)
            return isPHP() && set.kind != CharSet::Posix;
        switch (set.kind) {
        case CharSet::Digit:
        case CharSet::Word:
            return !isPHP();
        case CharSet::Space:
            return isPerl() || isRuby();
        case CharSet::HorizontalSpace:
        case CharSet::VerticalSpace:
            return isPHP();
        default:
            return false;
        }
    }

    QString escapeLetter(const CharSet &set) const
    {
        const char *letters = "dwshv";
        QChar letter = QLatin1Char(letters[int(set.kind)]);
        return QStringLiteral("\\") + (set.negated ? letter.toUpper() : letter);
    }

    // Case-insensitive, a class that holds the long s or the Kelvin sign also takes s or k; the
    // window's complement of a set with s or k does not.
    Ranges withoutFoldingIntoASCII(const Ranges &complementRanges, const Ranges &set) const
    {
        if (!scope.i || (isJS() && !jsFlagI) || isRuby())
            return complementRanges;
        Ranges out = complementRanges;
        if (contains(set, 's') && !contains(set, kLongS))
            out = without(out, kLongS);
        if (contains(set, 'k') && !contains(set, kKelvin))
            out = without(out, kKelvin);
        return out;
    }

    // The set as members of a bracket expression, or nothing where the language needs it outside
    // one (a case-sensitive property in a case-insensitive part, a negated union).
    std::optional<QString> setMembers(const CharSet &set) const
    {
        if (set.kind == CharSet::Property) {
            const bool cased = isCasedCategory(set.name) && scope.i && (isPerl() || isRuby());
            if (cased)
                return std::nullopt;
            if (const auto special = specialPropertyMembers(set.name))
                return set.negated ? std::nullopt : special;
            return QLatin1String(set.negated ? "\\P{" : "\\p{") + propertyName(set.name) + QLatin1Char('}');
        }
        if (nativeEscape(set))
            return escapeLetter(set);
        if (set.kind == CharSet::Posix && (isPerl() || isRuby()) && !ucp) {
            // The ASCII modifier makes the POSIX classes ASCII; case-insensitive, upper and lower
            // are alpha as in PCRE.
            QString name = set.name;
            if (scope.i && (name == QLatin1String("upper") || name == QLatin1String("lower")))
                name = QStringLiteral("alpha");
            return QLatin1String(set.negated ? "[:^" : "[:") + name + QStringLiteral(":]");
        }
        if (ucp && set.kind != CharSet::HorizontalSpace && set.kind != CharSet::VerticalSpace) {
            if (const auto members = ucpMembers(set))
                return set.negated ? std::nullopt : members;
        }
        const std::optional<Ranges> ranges = asciiRanges(set);
        if (!ranges)
            return std::nullopt;
        if (!set.negated)
            return rangesText(*ranges);
        return rangesText(withoutFoldingIntoASCII(complement(*ranges), *ranges));
    }

    // The set on its own, outside a bracket expression.
    QString setOutside(const CharSet &set)
    {
        QString key = set.name;
        key += QChar(char16_t(u'0' + int(set.kind)));
        key += QLatin1Char(set.negated ? 'n' : 'p');
        key += QLatin1Char(scope.i ? 'i' : '-');
        if (const auto known = written.constFind(key); known != written.constEnd())
            return *known;
        QString text = setOutsideText(set);
        // Ruby's case-insensitive properties also take the letters a ligature or the sharp s
        // folds to ("st" for \p{L}); the window's properties know no case.
        if (isRuby() && scope.i && text.contains(QLatin1String("\\p{")) &&
            !text.startsWith(QLatin1String("(?-i:")))
            text = QStringLiteral("(?-i:") + text + QLatin1Char(')');
        written.insert(key, text);
        return text;
    }

    QString setOutsideText(const CharSet &set) const
    {
        if (set.kind == CharSet::Property) {
            const QString escape =
                QLatin1String(set.negated ? "\\P{" : "\\p{") + propertyName(set.name) + QLatin1Char('}');
            if (const auto special = specialPropertyMembers(set.name))
                return QLatin1String(set.negated ? "[^" : "[") + *special + QLatin1Char(']');
            // The languages widen Lu, Ll and Lt case-insensitive; the window does not.
            if (isCasedCategory(set.name) && scope.i && (isPerl() || isRuby()))
                return QStringLiteral("(?-i:") + escape + QLatin1Char(')');
            return escape;
        }
        if (nativeEscape(set))
            return escapeLetter(set);
        CharSet positive = set;
        positive.negated = false;
        const std::optional<QString> members = setMembers(positive);
        if (!members)
            return QString();
        return QLatin1String(set.negated ? "[^" : "[") + *members + QLatin1Char(']');
    }

    QString boundary(bool negated) const
    {
        QString word;
        if (ucp && !isPHP())
            word = QStringLiteral("[\\p{L}\\p{N}_]");
        else if (isPHP() && !ucp)
            word = QStringLiteral("[0-9A-Za-z_]");
        else
            return negated ? QStringLiteral("\\B") : QStringLiteral("\\b");
        // Wherever exactly one side is a word character; \B wherever both or neither are.
        const QString ahead = QStringLiteral("(?=") + word + QLatin1Char(')');
        const QString notAhead = QStringLiteral("(?!") + word + QLatin1Char(')');
        const QString behind = QStringLiteral("(?<=") + word + QLatin1Char(')');
        const QString notBehind = QStringLiteral("(?<!") + word + QLatin1Char(')');
        return negated ? QStringLiteral("(?:") + behind + ahead + QLatin1Char('|') + notBehind + notAhead +
                             QLatin1Char(')')
                       : QStringLiteral("(?:") + behind + notAhead + QLatin1Char('|') + notBehind + ahead +
                             QLatin1Char(')');
    }

    // ---- Bracket expressions ------------------------------------------------------------------------

    // One member at i (a character, an escape, a POSIX class); \Q...\E adds its characters and
    // answers nothing.
    std::optional<Member> classMember(std::vector<Member> &members)
    {
        Member m;
        const char32_t ch = c[i];
        if (ch == '[' && i + 1 < k && (c[i + 1] == ':' || c[i + 1] == '.' || c[i + 1] == '=')) {
            qsizetype end = i + 2;
            while (end + 1 < k && !(c[end] == c[i + 1] && c[end + 1] == ']'))
                ++end;
            if (end + 1 < k && c[i + 1] == ':') {
                QString name = source(i + 2, end);
                m.kind = Member::Set;
                m.set.kind = CharSet::Posix;
                if (name.startsWith(QLatin1Char('^'))) {
                    m.set.negated = true;
                    name.remove(0, 1);
                }
                m.set.name = name;
                i = end + 2;
                return m;
            }
        }
        if (ch != '\\' || i + 1 >= k) {
            m.lo = m.hi = ch;
            ++i;
            return m;
        }
        const char32_t n = c[i + 1];
        qsizetype length = 0;
        char32_t value = 0;
        if (pcreCharacterEscape(c, i, length, value)) {
            i += length;
            m.lo = m.hi = value;
            return m;
        }
        if (n == 'b') {
            i += 2;
            m.lo = m.hi = 0x08;
            return m;
        }
        if (n >= '1' && n <= '7') {
            // In a class a digit escape is always octal.
            value = 0;
            qsizetype j = i + 1;
            while (j < k && j < i + 4 && c[j] >= '0' && c[j] <= '7')
                value = value * 8 + (c[j++] - '0');
            i = j;
            m.lo = m.hi = value;
            return m;
        }
        if (QByteArrayView("dDwWsShHvV").contains(char(n))) {
            i += 2;
            m.kind = Member::Set;
            m.set.kind = n == 'd' || n == 'D'   ? CharSet::Digit
                         : n == 'w' || n == 'W' ? CharSet::Word
                         : n == 's' || n == 'S' ? CharSet::Space
                         : n == 'h' || n == 'H' ? CharSet::HorizontalSpace
                                                : CharSet::VerticalSpace;
            m.set.negated = n < 'a';
            return m;
        }
        if (n == 'p' || n == 'P') {
            const qsizetype from = i;
            if (const std::optional<CharSet> set = property()) {
                m.kind = Member::Set;
                m.set = *set;
                return m;
            }
            i = from;
        }
        if (n == 'Q') {
            i += 2;
            while (i < k && !startsWith(i, "\\E")) {
                Member q;
                q.lo = q.hi = c[i++];
                members.push_back(q);
            }
            if (i < k)
                i += 2;
            return std::nullopt;
        }
        if (n == 'E') {
            i += 2;
            return std::nullopt;
        }
        i += 2;
        m.lo = m.hi = n;
        return m;
    }

    void bracketExpression()
    {
        const qsizetype from = i;
        ++i;
        bool negated = false;
        if (i < k && c[i] == '^') {
            negated = true;
            ++i;
        }
        std::vector<Member> members;
        bool first = true;
        while (i < k && !(c[i] == ']' && !first)) {
            first = false;
            std::optional<Member> m = classMember(members);
            if (!m)
                continue;
            if (m->kind == Member::Character && i + 1 < k && c[i] == '-' && c[i + 1] != ']') {
                ++i;
                std::vector<Member> quotedAfter;
                std::optional<Member> end = classMember(quotedAfter);
                if (end && end->kind == Member::Character && quotedAfter.empty()) {
                    m->kind = Member::CharRange;
                    m->hi = end->lo;
                } else {
                    // A set (or nothing) after the dash: PCRE reads the dash as itself.
                    members.push_back(*m);
                    Member d;
                    d.lo = d.hi = '-';
                    members.push_back(d);
                    members.insert(members.end(), quotedAfter.begin(), quotedAfter.end());
                    if (end)
                        members.push_back(*end);
                    continue;
                }
            }
            members.push_back(*m);
        }
        if (i >= k) {
            // No closing bracket: PCRE rejects the pattern.
            atom(source(from, i));
            return;
        }
        ++i;
        const QString text = source(from, i);
        const QString key = QLatin1Char(scope.i ? 'i' : '-') + text;
        if (const auto known = written.constFind(key); known != written.constEnd()) {
            noteBracketExpression(members);
            atom(*known);
            return;
        }
        emitBracketExpression(negated, members, text);
        if (!firstPass)
            written.insert(key, out.mid(atomStart));
    }

    // What a class tells the decisions: whether it holds cased characters.
    void noteBracketExpression(const std::vector<Member> &members)
    {
        bool relevant = false;
        for (const Member &m : members) {
            if (m.kind != Member::Set)
                for (char32_t v = m.lo; v <= m.hi && !relevant; ++v)
                    relevant = hasCaseVariants(v);
        }
        noteCase(relevant);
    }

    void emitBracketExpression(bool negated, std::vector<Member> members, const QString &written)
    {
        noteBracketExpression(members);
        if (firstPass)
            return;
        bool phpChanges = false;
        for (const Member &m : members) {
            if (m.kind == Member::Set)
                phpChanges = phpChanges || phpChangesSet(m.set);
        }
        if (isPHP() && !phpChanges) {
            atom(written);
            return;
        }
        // Any character: the same in every language.
        if (!negated && members.size() == 2 && members[0].kind == Member::Set &&
            members[1].kind == Member::Set && members[0].set.kind == members[1].set.kind &&
            members[0].set.kind != CharSet::Posix && members[0].set.kind != CharSet::Property &&
            members[0].set.negated != members[1].set.negated) {
            atom(QStringLiteral("[\\s\\S]"));
            return;
        }
        // Case-insensitive, JavaScript beside case-sensitive parts and Ruby always spell out the
        // cases of the class's characters: Ruby's classes fold more than the window's (the sharp
        // s takes "ss", a negated set's Kelvin sign takes k), so its class is case-sensitive.
        const bool spelledOut = scope.i && ((isJS() && jsExpand) || isRuby());
        if (spelledOut) {
            std::vector<Member> widened;
            for (const Member &m : members) {
                widened.push_back(m);
                if (m.kind == Member::Set)
                    continue;
                for (char32_t variant : caseVariantsOutside(m.lo, m.hi)) {
                    Member extra;
                    extra.lo = extra.hi = variant;
                    extra.added = true;
                    widened.push_back(extra);
                }
            }
            members = widened;
        }
        QString body;
        QStringList outside;
        Ranges added;
        for (const Member &m : members) {
            if (m.added) {
                added.push_back({m.lo, m.hi});
                continue;
            }
            switch (m.kind) {
            case Member::Character:
                body += classCharacter(m.lo);
                break;
            case Member::CharRange:
                body += classCharacter(m.lo) + QLatin1Char('-') + classCharacter(m.hi);
                break;
            case Member::Set:
                if (const std::optional<QString> text = setMembers(m.set))
                    body += *text;
                else
                    outside << setOutside(m.set);
                break;
            }
        }
        for (const Range &r : normalized(added)) {
            const auto written = [this](char32_t v) { return v < 0x80 ? classCharacter(v) : codeEscape(v); };
            body += written(r.lo);
            if (r.hi > r.lo)
                body += (r.hi > r.lo + 1 ? QStringLiteral("-") : QString()) + written(r.hi);
        }
        const QString caseSensitive = isRuby() && spelledOut ? QStringLiteral("(?-i:") : QString();
        const QString caseSensitiveEnd = caseSensitive.isEmpty() ? QString() : QStringLiteral(")");
        if (outside.isEmpty()) {
            atom(caseSensitive + QLatin1String(negated ? "[^" : "[") + body + QLatin1Char(']') +
                 caseSensitiveEnd);
            return;
        }
        const QString anyCharacter = QStringLiteral("[\\s\\S]");
        if (negated) {
            QString text = body.isEmpty() ? QString() : QStringLiteral("(?![") + body + QStringLiteral("])");
            for (const QString &set : outside)
                text += QStringLiteral("(?!") + set + QLatin1Char(')');
            atom(caseSensitive + QStringLiteral("(?:") + text + anyCharacter + QLatin1Char(')') +
                 caseSensitiveEnd);
            return;
        }
        QStringList alternatives;
        if (!body.isEmpty())
            alternatives << QLatin1Char('[') + body + QLatin1Char(']');
        alternatives << outside;
        atom(caseSensitive + QStringLiteral("(?:") + alternatives.join(QLatin1Char('|')) + QLatin1Char(')') +
             caseSensitiveEnd);
    }

    // ---- Groups -------------------------------------------------------------------------------------

    int &caseSpans() { return stack.empty() ? topCaseSpans : stack.back().caseSpans; }

    void closeCaseSpans()
    {
        int &spans = caseSpans();
        put(QString(spans, QLatin1Char(')')));
        spans = 0;
    }

    void push(GroupKind kind, const QString &open, const QString &close = QStringLiteral(")"))
    {
        OpenGroup g;
        g.kind = kind;
        g.saved = scope;
        g.startCase = scope.i;
        g.outStart = out.size();
        g.resetBase = g.resetMax = groupCount;
        g.close = close;
        if (!stack.empty() && stack.back().awaitingAssertion && kind == GroupKind::Lookaround) {
            g.isCondition = true;
            stack.back().groupsBeforeAssertion = groupCount;
        }
        stack.push_back(g);
        lastGroupMayPassCaptureBy = false;
        emptiness.push_back(Emptiness{});
        reach.push_back(Reach{});
        put(open);
        atomStart = -1;
    }

    void capture(const QString &name)
    {
        const int number = ++groupCount;
        if (name.isEmpty()) {
            hasUnnamed = true;
        } else {
            hasNamed = true;
            if (nameToNumber.contains(name) && nameToNumber.value(name) != number)
                duplicateNames = true;
            else
                nameToNumber.insert(name, number);
            numberToName.insert(number, name);
        }
        if (!firstPass && isJS() && duplicateNames)
            cannot(QStringLiteral("duplicate group names"));
        QString open;
        // Angle brackets for every language: a quote would end PHP's single-quoted string.
        switch (lang) {
        case Language::PHP:
        case Language::JavaScript:
        case Language::Perl:
            open = name.isEmpty() ? QStringLiteral("(") : QStringLiteral("(?<") + name + QLatin1Char('>');
            break;
        case Language::Ruby:
            open = name.isEmpty() && !rubyNamesGroups()
                       ? QStringLiteral("(")
                       : QStringLiteral("(?<") + rubyGroupName(number) + QLatin1Char('>');
            break;
        }
        push(GroupKind::Capture, open);
        stack.back().number = number;
    }

    // A name at "from" up to "end"; i after the terminator.
    QString nameUpTo(qsizetype from, char32_t end)
    {
        qsizetype j = from;
        while (j < k && c[j] != end)
            ++j;
        const QString name = source(from, j);
        i = qMin(j + 1, k);
        return name;
    }

    void openGroup()
    {
        const qsizetype from = i;
        if (startsWith(i, "(*")) {
            verb();
            return;
        }
        if (!startsWith(i, "(?")) {
            ++i;
            capture(QString());
            return;
        }
        const char32_t n = i + 2 < k ? c[i + 2] : 0;
        switch (n) {
        case '#': {
            qsizetype close = k;
            upToParen(i, close);
            i = qMin(close + 1, k);
            if (isPHP())
                put(source(from, i));
            return;
        }
        case ':':
            i += 3;
            push(GroupKind::Plain, QStringLiteral("(?:"));
            return;
        case '|':
            i += 3;
            if (isJS() || isRuby())
                cannot(QStringLiteral("groups that number their alternatives alike (?|...)"));
            push(GroupKind::BranchReset, isJS() || isRuby() ? QStringLiteral("(?:") : QStringLiteral("(?|"));
            return;
        case '>':
            i += 3;
            if (isJS())
                cannot(QStringLiteral("atomic groups (?>...)"));
            push(GroupKind::Atomic, isJS() ? QStringLiteral("(?:") : QStringLiteral("(?>"));
            return;
        case '=':
        case '!':
            i += 3;
            midPairRisk = midPairRisk || n == '!';
            push(GroupKind::Lookaround, source(from, i));
            return;
        case '<':
            if (startsWith(i + 3, "=") || startsWith(i + 3, "!")) {
                i += 4;
                midPairRisk = midPairRisk || c[i - 1] == '!';
                push(GroupKind::Lookaround, source(from, i));
                return;
            }
            capture(nameUpTo(i + 3, '>'));
            return;
        case '\'':
            capture(nameUpTo(i + 3, '\''));
            return;
        case 'P':
            if (startsWith(i + 3, "<")) {
                capture(nameUpTo(i + 4, '>'));
                return;
            }
            if (startsWith(i + 3, "=")) {
                const QString name = nameUpTo(i + 4, ')');
                namedReference(name);
                return;
            }
            if (startsWith(i + 3, ">")) {
                const QString name = nameUpTo(i + 4, ')');
                call(name);
                return;
            }
            break;
        case '&': {
            const QString name = nameUpTo(i + 3, ')');
            call(name);
            return;
        }
        case 'R': {
            if (startsWith(i + 3, ")")) {
                i += 4;
                call(QStringLiteral("R"));
                return;
            }
            break;
        }
        case '(':
            condition();
            return;
        case 'C': {
            qsizetype close = k;
            upToParen(i, close);
            i = qMin(close + 1, k);
            if (isPHP())
                put(source(from, i));
            return;
        }
        default:
            break;
        }
        if (n == '-' || n == '+' || isDigit(n)) {
            qsizetype close = k;
            const std::optional<QString> number = upToParen(i + 2, close);
            if (number && isNumber(*number)) {
                i = close + 1;
                call(*number);
                return;
            }
        }
        modeGroup();
    }

    // (?letters) and (?letters:...).
    void modeGroup()
    {
        const qsizetype from = i;
        qsizetype j = i + 2;
        Scope next = scope;
        bool on = true;
        QString phpOn, phpOff;
        while (j < k && c[j] != ')' && c[j] != ':') {
            const char32_t letter = c[j++];
            bool *flag = letter == 'i'   ? &next.i
                         : letter == 's' ? &next.s
                         : letter == 'm' ? &next.m
                         : letter == 'x' ? &next.x
                         : letter == 'U' ? &next.U
                                         : nullptr;
            if (letter == '-') {
                on = false;
                continue;
            }
            if (flag)
                *flag = on;
            // PCRE2 has no X (its escapes are always strict); J stays.
            if (letter != 'X')
                (on ? phpOn : phpOff) += QChar(char16_t(letter));
        }
        if (j >= k) {
            // Not a group PCRE reads: left as it is.
            i = k;
            put(source(from, k));
            return;
        }
        const bool span = c[j] == ':';
        i = j + 1;
        QString open;
        if (isPHP()) {
            open = phpOn.isEmpty() && phpOff.isEmpty()
                       ? QString()
                       : QStringLiteral("(?") + phpOn +
                             (phpOff.isEmpty() ? QString() : QLatin1Char('-') + phpOff);
            if (span)
                open = open.isEmpty() ? QStringLiteral("(?:") : open + QLatin1Char(':');
            else if (!open.isEmpty())
                open += QLatin1Char(')');
        } else if (isPerl() || isRuby()) {
            // Only the case letter reaches the language; the other modes are built into the pattern.
            const QString caseLetter = next.i == scope.i ? QString()
                                       : next.i          ? QStringLiteral("i")
                                                         : QStringLiteral("-i");
            if (span)
                open = QStringLiteral("(?") + caseLetter + QLatin1Char(':');
            else if (!caseLetter.isEmpty())
                open = QStringLiteral("(?") + caseLetter + QLatin1Char(')');
        } else if (span) {
            open = QStringLiteral("(?:");
        }
        if (span) {
            push(GroupKind::Plain, open);
            stack.back().startCase = next.i;
            scope = next;
        } else if (isRuby() && !open.isEmpty()) {
            put(open.chopped(1) + QLatin1Char(':'));
            ++caseSpans();
            scope = next;
        } else {
            put(open);
            scope = next;
        }
    }

    void verb()
    {
        const qsizetype from = i;
        qsizetype close = k;
        const std::optional<QString> name = upToParen(i + 2, close);
        i = qMin(close + 1, k);
        if (!name) {
            put(source(from, k));
            return;
        }
        accepts = accepts || *name == QLatin1String("ACCEPT") || name->startsWith(QLatin1String("ACCEPT:"));
        if (isPHP() || isPerl()) {
            zeroWidth(source(from, i));
            return;
        }
        if (*name == QLatin1String("F") || *name == QLatin1String("FAIL")) {
            zeroWidth(QStringLiteral("(?!)"));
            return;
        }
        // A mark alone changes no match.
        if (name->startsWith(QLatin1String("MARK:")) || name->startsWith(QLatin1Char(':')))
            return;
        cannot(QStringLiteral("backtracking control verbs (*ACCEPT), (*COMMIT), (*PRUNE), (*SKIP), (*THEN)"));
    }

    // (?(condition)yes|no)
    void condition()
    {
        const qsizetype from = i;
        // An assertion as the condition: its group follows at i + 2.
        if (startsWith(i + 3, "?=") || startsWith(i + 3, "?!") || startsWith(i + 3, "?<=") ||
            startsWith(i + 3, "?<!")) {
            i += 2;
            const bool emulated = isJS() || isRuby();
            push(GroupKind::Condition, emulated ? QStringLiteral("(?:") : QStringLiteral("(?"));
            stack.back().onAssertion = emulated;
            stack.back().awaitingAssertion = true;
            midPairRisk = midPairRisk || emulated;
            return;
        }
        qsizetype close = k;
        const std::optional<QString> inside = upToParen(i + 3, close);
        if (!inside) {
            i = k;
            put(source(from, k));
            return;
        }
        i = close + 1;
        QString cond = *inside;
        if ((cond.startsWith(QLatin1Char('<')) && cond.endsWith(QLatin1Char('>'))) ||
            (cond.startsWith(QLatin1Char('\'')) && cond.endsWith(QLatin1Char('\''))))
            cond = cond.mid(1, cond.size() - 2);
        if (cond == QLatin1String("DEFINE")) {
            // Never true: its groups are there to be called.
            if (isPHP() || isPerl())
                push(GroupKind::Define, source(from, i));
            else
                push(GroupKind::Define, QStringLiteral("(?:(?!)"), QStringLiteral(")?"));
            return;
        }
        const bool recursion = cond.startsWith(QLatin1Char('R'));
        if (isPHP() || (isPerl() && recursion)) {
            push(GroupKind::Condition, source(from, i));
            return;
        }
        if (recursion || isJS()) {
            cannot(recursion ? QStringLiteral("conditions on a recursion (?(R)...)")
                             : QStringLiteral("conditions on a group (?(1)...)"));
            push(GroupKind::Condition, QStringLiteral("(?:"));
            return;
        }
        QString target;
        if (isNumber(cond)) {
            const int number = absoluteGroup(cond);
            target = isRuby() && rubyNamesGroups()
                         ? QLatin1Char('<') + rubyGroupName(number) + QLatin1Char('>')
                         : QString::number(number);
        } else {
            target = QLatin1Char('<') + cond + QLatin1Char('>');
        }
        push(GroupKind::Condition, QStringLiteral("(?(") + target + QLatin1Char(')'));
    }

    static QString negatedAssertion(const QString &assertion)
    {
        static const std::pair<const char *, const char *> swaps[] = {
            {"(?<=", "(?<!"}, {"(?<!", "(?<="}, {"(?=", "(?!"}, {"(?!", "(?="}};
        for (const auto &[from, to] : swaps) {
            if (assertion.startsWith(QLatin1String(from)))
                return QLatin1String(to) + assertion.mid(qsizetype(strlen(from)));
        }
        return assertion;
    }

    void closeGroup()
    {
        ++i;
        if (stack.empty()) {
            put(QStringLiteral(")")); // PCRE rejects it
            return;
        }
        closeCaseSpans();
        OpenGroup g = stack.back();
        stack.pop_back();
        scope = g.saved;
        if (g.kind == GroupKind::BranchReset)
            groupCount = std::max(g.resetMax, groupCount);
        if (g.kind == GroupKind::Condition && g.onAssertion && !g.elseSeen)
            put(QLatin1Char('|') + negatedAssertion(g.assertion));
        put(g.close);
        atomStart = g.outStart;
        const Emptiness inside = emptiness.back();
        if (emptiness.size() > 1)
            emptiness.pop_back();
        const Reach reachedInside = reach.back();
        if (reach.size() > 1)
            reach.pop_back();
        // A lookaround's groups are not counted on; a condition without a second branch may take
        // the empty one.
        int reached = reachedInside.least();
        if (g.kind == GroupKind::Lookaround || g.kind == GroupKind::Define ||
            (g.kind == GroupKind::Condition && reachedInside.alternatives == INT_MAX))
            reached = 0;
        if (g.kind == GroupKind::Capture)
            reached = std::max(reached, g.number);
        followedBy(g.kind == GroupKind::Lookaround || g.kind == GroupKind::Define || inside.sequence ||
                       inside.anyAlternative,
                   reached);
        const bool passesBy = g.mayPassBy || g.kind == GroupKind::Condition;
        const int capturesFrom = g.kind == GroupKind::Capture ? g.number : g.resetBase;
        lastGroupMayPassCaptureBy = passesBy && groupCount > capturesFrom;
        if (passesBy && !stack.empty())
            stack.back().mayPassBy = true;
        if (g.isCondition && !stack.empty()) {
            OpenGroup &parent = stack.back();
            parent.awaitingAssertion = false;
            parent.assertion = out.mid(g.outStart);
            if (parent.onAssertion && groupCount != parent.groupsBeforeAssertion)
                cannot(QStringLiteral("conditions on an assertion that captures"));
        }
    }

    void alternative()
    {
        ++i;
        Emptiness &e = emptiness.back();
        e.anyAlternative = e.anyAlternative || e.sequence;
        e.sequence = e.beforeLast = true;
        Reach &r = reach.back();
        r.alternatives = r.least();
        r.sequence = r.beforeLast = 0;
        lastGroupMayPassCaptureBy = false;
        if (!stack.empty())
            stack.back().mayPassBy = true;
        const bool reopen = caseSpans() > 0;
        closeCaseSpans();
        if (reopen) {
            // The mode goes on into the next alternative, in a span of its own.
            const bool startCase = stack.empty() ? modes.caseless : stack.back().startCase;
            if (scope.i != startCase) {
                put(QStringLiteral("|") + QLatin1String(scope.i ? "(?i:" : "(?-i:"));
                caseSpans() = 1;
                atomStart = -1;
                return;
            }
        }
        if (!stack.empty()) {
            OpenGroup &g = stack.back();
            if (g.kind == GroupKind::BranchReset) {
                g.resetMax = std::max(g.resetMax, groupCount);
                groupCount = g.resetBase;
            }
            if (g.kind == GroupKind::Condition && g.onAssertion && !g.elseSeen) {
                g.elseSeen = true;
                put(QLatin1Char('|') + negatedAssertion(g.assertion));
                atomStart = -1;
                return;
            }
        }
        put(QStringLiteral("|"));
        atomStart = -1;
    }
};

} // namespace

QString LanguageName(Language language)
{
    switch (language) {
    case Language::JavaScript:
        return QStringLiteral("JavaScript");
    case Language::Perl:
        return QStringLiteral("Perl");
    case Language::PHP:
        return QStringLiteral("PHP");
    case Language::Ruby:
        return QStringLiteral("Ruby");
    }
    return QString();
}

Translation Translate(const QString &pattern, Language language, const Modes &modes)
{
    if (pattern.isEmpty())
        return {};
    return Translator(pattern, language, modes).run();
}

int CaptureCount(const QString &pattern)
{
    return Translate(pattern, Language::PHP, Modes{}).groups;
}

} // namespace M_PatternTranslation
