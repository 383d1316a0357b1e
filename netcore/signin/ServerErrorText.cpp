/*
 * Turns the outcome of a finished server exchange into an error code or a text to show. Both ways
 * go through one walk from the reply to its first Error, which yields null at the first missing
 * part, so a null reply is allowed throughout.
 */
#include "netcore/signin/ServerErrorText.h"

#include "core/runtime/Log.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "protocol/CsmMessage.h"

namespace {

// The Error stays owned by the reply, so the pointer is good only while the reply lives.
const csm::Error* FirstError(const csm::message* reply)
{
    if (reply == nullptr || !reply->response)
        return nullptr;
    const csm::ACK* const ack = reply->response->Get<csm::ACK>();
    return ack != nullptr && !ack->Errors.empty() ? ack->Errors.front().get() : nullptr;
}

std::string Text(unsigned id)
{
    return LoadStringResource(id).value_or(std::string());
}

} // namespace

bool GetFirstServerErrorCode(const csm::message* reply, int& code)
{
    const csm::Error* const error = FirstError(reply);
    // On false the caller's code keeps the value it had.
    if (error == nullptr)
        return false;
    code = error->ErrorCode;
    return true;
}

std::string GetServerErrorText(int result, const csm::message* reply)
{
    // The reply is read only for result 0; other results get their text from the number alone.
    switch (result) {
    case 0: {
        const csm::Error* const error = FirstError(reply);
        if (error == nullptr)
            return {};
        PPL_LogPrint(3, "Error (%d) in server response", error->ErrorCode);
        if (error->ErrorDescription)
            PPL_LogPrint(3, "%s", error->ErrorDescription->c_str());
        if (error->ErrorCode == 4002)
            return Text(IDS_INVALID_LOGIN);
        // Logged above, but the user gets no text for it.
        if (error->ErrorCode == 9999)
            return {};
        return Text(IDS_SERVER_CONNECT_ERROR);
    }
    case -1:
    case 3:
    case 4:
    case 7:
        return Text(IDS_CONNECTION_FAILED);
    case 5:
    case 6:
        return Text(IDS_SERVER_UNAVAILABLE);
    case 8:
        return Text(IDS_SERVER_SECURITY_ERROR);
    default:
        return {};
    }
}

bool IsLoginRefusalCode(int code)
{
    return code == 4002 || code == 4003;
}
