/*
 * Hands each blocking exchange straight to the core's send function and returns its result
 * unchanged.
 */
#include "netcore/requests/SyncServerExchange.h"

#include "netcore/requests/SendFunctions.h"

VNCResult SyncServerExchange::Exchange(const csm::message& request, csm::message& reply)
{
    return Sync_SendServerMessage(request, reply);
}
