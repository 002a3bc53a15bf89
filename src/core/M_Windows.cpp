/*
 * Reports the desktop as composed through a constant, asking no platform call.
 */
#include "core/M_Windows.h"

namespace M_Windows
{

bool CompositionEnabled()
{
    return true;
}

} // namespace M_Windows
