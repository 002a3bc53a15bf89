#pragma once

#include <exception>
#include <functional>

class RuntimeException;

// Where an exception that escaped a boundary (an event handler, a menu command, a timer, an
// animation tick) goes: the application object installs its handler here, so the layers below
// it can hand such an exception on without knowing the application class.
namespace UnhandledException
{

using Handler = std::function<void(const RuntimeException &error)>;
// The one handler; an empty one leaves a warning on the console instead.
void SetHandler(Handler handler);

// Hands the exception to the handler; never throws. An exception that is not a RuntimeException
// arrives as one with its what() as the message.
void Report(const std::exception &error) noexcept;
// For an exception of no known type.
void ReportUnknown() noexcept;

// Runs f at a boundary: what it throws is reported, not passed on. False when f threw.
template <class F> bool Guard(F &&f) noexcept
{
    try {
        f();
        return true;
    } catch (const std::exception &error) {
        Report(error);
    } catch (...) {
        ReportUnknown();
    }
    return false;
}

} // namespace UnhandledException
