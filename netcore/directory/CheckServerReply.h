#pragma once

namespace csm {
class message;
}

// The common judgement of a blocking server exchange: false when the result
// is not 0, when the reply has no response, or when the response carries a
// general error (whose entries are logged); else true.
[[nodiscard]] bool CheckServerReply(int result, const csm::message& reply);
