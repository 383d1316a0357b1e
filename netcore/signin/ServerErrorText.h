#pragma once

#include <string>

namespace csm {
class message;
}

// True with the ErrorCode of the first Error of the reply's ACK; false
// without a response, an ACK or an Error.
[[nodiscard]] bool GetFirstServerErrorCode(const csm::message* reply, int& code);
// The user's text for a finished server exchange; empty when there is
// nothing to show.
std::string GetServerErrorText(int result, const csm::message* reply);
// The server refused the account: 4002 (name or password) or 4003 (signed
// in elsewhere).
bool IsLoginRefusalCode(int code);
