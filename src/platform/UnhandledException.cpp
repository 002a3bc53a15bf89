/*
 * Brings escaped exceptions to one installed handler. Report and ReportUnknown make sure there is
 * a RuntimeException and pass it to deliver, which calls the handler or, without one, writes a
 * console warning.
 */
#include "platform/UnhandledException.h"

#include "platform/RuntimeException.h"

#include <QtGlobal>

namespace UnhandledException
{
namespace
{

Handler &handler()
{
    static Handler h;
    return h;
}

void deliver(const RuntimeException &error) noexcept
{
    try {
        if (handler()) {
            handler()(error);
            return;
        }
        qWarning("Unhandled exception: %s", error.what());
    } catch (...) {
        // The handler itself failed; there is no one left to tell but the console.
        qWarning("Unhandled exception while handling: %s", error.what());
    }
}

} // namespace

void SetHandler(Handler h)
{
    handler() = std::move(h);
}

void Report(const std::exception &error) noexcept
{
    // Passed on as the same object, so a subclass keeps its ClassName, error number and stack.
    if (const auto *runtime = dynamic_cast<const RuntimeException *>(&error)) {
        deliver(*runtime);
        return;
    }
    // Building the message can itself throw, for example when memory runs out, and an exception
    // leaving a noexcept function ends the program.
    try {
        deliver(RuntimeException(QString::fromUtf8(error.what())));
    } catch (...) {
        qWarning("Unhandled exception: %s", error.what());
    }
}

void ReportUnknown() noexcept
{
    try {
        deliver(RuntimeException(QStringLiteral("An exception of unknown type")));
    } catch (...) {
        qWarning("Unhandled exception of unknown type");
    }
}

} // namespace UnhandledException
