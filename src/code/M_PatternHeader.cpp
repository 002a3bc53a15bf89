#include "code/M_PatternHeader.h"

#include "engine/M_RegExUtils.h"
#include "platform/GuiThread.h"
#include "platform/RegExMBS.h"
#include "platform/RuntimeException.h"

#include <memory>

namespace
{

const QString kOneDirective =
    QStringLiteral("\\(\\*(?:CR|LF|CRLF|ANYCRLF|ANY|BSR_ANYCRLF|BSR_UNICODE|UTF8|UCP|NO_START_OPT)\\)");
const QString kOneOptionGroup = QStringLiteral("\\(\\?[xismJUX]*(?:-[xismJUX]+)?\\)");
// The leading directives, the option groups right after them, and the rest, line breaks included.
const QString kHeaderPattern = QStringLiteral("(?s-Umi)^(?'directives'(?:") + kOneDirective +
                               QStringLiteral(")*)(?'modes'(?:") + kOneOptionGroup +
                               QStringLiteral(")*)(?'pattern'.*)");
// Group 1: the letters switched on; group 2: "-" and the letters switched off.
const QString kOptionGroupPattern = QStringLiteral("(?-iUms)\\(\\?([xismJUX]*)(-[xismJUX]+)?\\)");

// Compiled on first use and kept; used from the GUI thread only.
std::unique_ptr<RegExMBS> gHeaderRegex;
std::unique_ptr<RegExMBS> gOptionGroupRegex;

RegExMBS &sharedRegex(std::unique_ptr<RegExMBS> &slot, const QString &pattern)
{
    Q_ASSERT(GuiThread::IsCurrent());
    if (!slot) {
        slot = std::make_unique<RegExMBS>(0);
        slot->SetCompileOptionCaseLess(false);
        slot->SetCompileOptionUTF8(true);
        if (!slot->Compile(pattern) || !slot->Study()) {
            // Dropped, so the next call tries again.
            RegExSearchPatternException error(slot->ErrorMessage(), slot->Lasterror());
            slot.reset();
            throw error;
        }
    }
    return *slot;
}

// The items of a run of directives or option groups. The run consists of items only, so every
// piece ends with its item and the piece after the last one is empty.
QStringList items(const QString &run, const QString &itemPattern)
{
    if (run.isEmpty())
        return {};
    QStringList pieces = M_RegExUtils::SplitByRegEx(run, itemPattern, true);
    pieces.removeAll(QString());
    return pieces;
}

QStringList letters(const QString &text)
{
    QStringList result;
    for (const QChar c : text)
        result.append(QString(c));
    return result;
}

} // namespace

namespace M_PatternHeader
{

void ParsePattern(const QString &pattern, QStringList &directives, QStringList &onLetters,
                  QStringList &offLetters, QString &rest)
{
    const QString text = pattern; // rest may be the same variable
    directives.clear();
    onLetters.clear();
    offLetters.clear();
    rest.clear();

    RegExMBS &header = sharedRegex(gHeaderRegex, kHeaderPattern);
    const int n = header.Execute(text, 0);
    QString directiveRun, modeRun;
    if (n > 1)
        directiveRun = header.Substring(1);
    if (n > 2)
        modeRun = header.Substring(2);
    if (n > 3) {
        // Cut from the text itself, not the engine's UTF-8 copy, so characters that copy could
        // not carry (a lone surrogate) stay as they were. The header before it is ASCII.
        rest = text.mid(directiveRun.size() + modeRun.size());
    }

    directives = items(directiveRun, kOneDirective);

    RegExMBS &optionGroup = sharedRegex(gOptionGroupRegex, kOptionGroupPattern);
    const QStringList groups = items(modeRun, kOneOptionGroup);
    // Option letters are compared exactly: x and X are different options.
    const auto known = [&](const QString &letter) {
        return onLetters.contains(letter) || offLetters.contains(letter);
    };
    for (auto group = groups.crbegin(); group != groups.crend(); ++group) {
        const int m = optionGroup.Execute(*group, 0);
        if (m <= 0)
            continue;
        const QStringList on = m > 1 ? letters(optionGroup.Substring(1)) : QStringList();
        const QStringList off = m > 2 ? letters(optionGroup.Substring(2).mid(1)) : QStringList();
        for (const QString &letter : off) {
            if (!known(letter))
                offLetters.append(letter);
        }
        for (const QString &letter : on) {
            if (!known(letter))
                onLetters.append(letter);
        }
    }
}

} // namespace M_PatternHeader
