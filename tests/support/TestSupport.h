#pragma once

#include <QString>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

// QTest's checks report to a QTest run, which GoogleTest programs do not have: a failing
// QTRY_VERIFY or QTRY_COMPARE would pass unnoticed and leave QTest's failed flag set, which then
// cuts every later QTRY wait short. These make QTest's checks (and so the QTRY_* waits, which
// expand to them) GoogleTest assertions: the test stops with a failure.
#undef QVERIFY
#define QVERIFY(statement) ASSERT_TRUE(static_cast<bool>(statement)) << #statement
#undef QVERIFY2
#define QVERIFY2(statement, description) ASSERT_TRUE(static_cast<bool>(statement)) << #statement << ": " << (description)
#undef QCOMPARE
#define QCOMPARE(actual, expected) ASSERT_EQ((actual), (expected)) << #actual " == " #expected
#undef QFAIL
#define QFAIL(message) FAIL() << (message)

// Lets GoogleTest print QStrings in failure messages.
void PrintTo(const QString &text, std::ostream *os);

// Delivers the events already waiting: posted events, the window system's events and, for a few
// rounds, what their handlers post in turn. Waits on nothing, so a test can then check that
// something did not happen without sleeping.
void drainEvents();

// Waits with the event loop until done() holds, for as long as progress() keeps changing: it
// gives up only once progress() has stood still for stallMs. Work that needs a lot of the
// processor goes on slowly on a starved machine, so no bound on its whole length holds there.
template <class Done, class Progress>
[[nodiscard]] bool waitWhileMoving(Done done, Progress progress, int stallMs = 10000)
{
    auto last = progress();
    while (QTest::qWaitFor([&] { return done() || progress() != last; }, stallMs)) {
        if (done())
            return true;
        last = progress();
    }
    return done();
}

// While one lives, exceptions that reach the application object go to its real handler (the
// unexpected-error box through DialogSeams); otherwise such an exception fails the test.
class ExpectUnhandledExceptions
{
public:
    ExpectUnhandledExceptions();
    ~ExpectUnhandledExceptions();
    ExpectUnhandledExceptions(const ExpectUnhandledExceptions &) = delete;
    ExpectUnhandledExceptions &operator=(const ExpectUnhandledExceptions &) = delete;

    static bool Active();
};
