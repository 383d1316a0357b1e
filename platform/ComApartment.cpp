/*
 * Entering succeeds unconditionally, so each caller owes the matching leave.
 */
#include "platform/ComApartment.h"

namespace platform {

bool EnterComApartment()
{
    return true;
}

void LeaveComApartment()
{
}

} // namespace platform
