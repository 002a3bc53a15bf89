/*
 * Checks that a BusyCursor sets the application's override cursor while it lives and gives back
 * the previous one at its end, also when scopes nest.
 */
#include "platform/BusyCursor.h"
#include "support/TestSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

// The shape the application shows over its windows; ArrowCursor where nothing overrides it.
Qt::CursorShape shown()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

} // namespace

TEST(BusyCursor, ShowsForItsScopeNestedAndAlsoWhenAnExceptionLeavesIt)
{
    // A cursor left over from another test would spoil the later null checks, so stop here.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        const BusyCursor outer;
        EXPECT_EQ(shown(), Qt::WaitCursor);
        {
            const BusyCursor inner(Qt::BusyCursor);
            EXPECT_EQ(shown(), Qt::BusyCursor);
        }
        EXPECT_EQ(shown(), Qt::WaitCursor) << "the outer scope's again";
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    try {
        const BusyCursor busy;
        // Unwinding destroys busy before the handler body runs.
        throw std::runtime_error("the write failed");
    } catch (const std::runtime_error &) {
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "gone before the failure is reported";
    }
}
