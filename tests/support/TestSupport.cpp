#include "support/TestSupport.h"

#include <QCoreApplication>

namespace
{
int gExpecting = 0;
}

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

ExpectUnhandledExceptions::ExpectUnhandledExceptions()
{
    ++gExpecting;
}

ExpectUnhandledExceptions::~ExpectUnhandledExceptions()
{
    --gExpecting;
}

bool ExpectUnhandledExceptions::Active()
{
    return gExpecting > 0;
}

void drainEvents()
{
    // Each round also delivers what the previous one posted (a handler that posts a follow-up,
    // a window-system event that queues a zero timer).
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QCoreApplication::sendPostedEvents();
}
