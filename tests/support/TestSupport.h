#pragma once

#include <QString>
#include <ostream>

// Lets GoogleTest print QStrings in failure messages.
void PrintTo(const QString &text, std::ostream *os);
