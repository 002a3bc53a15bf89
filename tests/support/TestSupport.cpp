#include "support/TestSupport.h"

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
