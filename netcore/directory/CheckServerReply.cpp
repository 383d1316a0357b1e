/*
 * Turns one finished exchange into a yes or no, testing the cheapest sign first, so the reply is
 * not looked at when the result is already non-zero.
 */
#include "netcore/directory/CheckServerReply.h"

#include "core/runtime/Log.h"
#include "core/text/TextFormat.h"
#include "protocol/CsmMessage.h"

bool CheckServerReply(int result, const csm::message& reply)
{
    if (result != 0)
        return false;
    if (!reply.response) {
        PPL_LogPrint(3, "Missing required element: response");
        return false;
    }
    if (!reply.response->Get<csm::GeneralErrorResponse>())
        return true;
    std::string text = "GeneralErrorResponse from server: ";
    // The details come from the ACK beside the general error; without one, only the opening text
    // is logged.
    if (const csm::ACK* ack = reply.response->Get<csm::ACK>()) {
        for (const auto& error : ack->Errors) {
            text += FormatString("Code: %d", error->ErrorCode);
            if (error->ErrorDescription)
                text += FormatString(" - Err: %s", error->ErrorDescription->c_str());
        }
    }
    PPL_LogPrint(3, "%s", text.c_str());
    return false;
}
