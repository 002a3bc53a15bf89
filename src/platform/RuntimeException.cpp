/*
 * Records the call stack when an exception is constructed and turns it into text on request. Both
 * constructors store raw addresses through captureStack; Stack later resolves them and has
 * frameText demangle each line.
 */
#include "platform/RuntimeException.h"

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>

namespace
{

constexpr int kMaxFrames = 64;

// "binary(mangled+0x12) [0x...]" with the name demangled where it is a C++ one.
QString frameText(const char *symbol)
{
    QString text = QString::fromLocal8Bit(symbol);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    // A missing plus gives -1 and "app(+0x12)" gives open 3, plus 4: either way there is no name
    // to demangle.
    const qsizetype plus = text.indexOf(QLatin1Char('+'), open);
    if (open < 0 || plus <= open + 1)
        return text;
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), std::free);
    // A plain C name such as main fails to demangle, so its line stays unchanged.
    if (status != 0 || !demangled)
        return text;
    return text.left(open + 1) + QString::fromLocal8Bit(demangled.get()) + text.mid(plus);
}

} // namespace

RuntimeException::RuntimeException()
{
    captureStack();
}

RuntimeException::RuntimeException(const QString &message, int errorNumber) : mErrorNumber(errorNumber)
{
    SetMessage(message);
    captureStack();
}

void RuntimeException::captureStack()
{
    // Only the addresses now (a few microseconds); naming them is left to whoever shows them.
    void *frames[kMaxFrames];
    // A deeper stack is cut to its innermost 64 frames, leaving 63 stored.
    const int count = backtrace(frames, kMaxFrames);
    // The first frame is this function.
    if (count > 1)
        mFrames.assign(frames + 1, frames + count);
}

void RuntimeException::SetMessage(const QString &message)
{
    mMessage = message;
    mUtf8 = message.toStdString();
}

QStringList RuntimeException::Stack() const
{
    QStringList lines;
    if (mFrames.empty())
        return lines;
    // One malloc block holds both the pointers and their strings, so the strings must not be freed
    // singly.
    std::unique_ptr<char *, void (*)(void *)> symbols(backtrace_symbols(mFrames.data(), int(mFrames.size())),
                                                      std::free);
    if (!symbols)
        return lines;
    for (size_t i = 0; i < mFrames.size(); ++i)
        lines << frameText(symbols.get()[i]);
    return lines;
}
