#pragma once

#include "app/services/InboxService.h"
#include "core/runtime/CurrentInstance.h"
#include "ui/people/InboxService.h"

#include <optional>
#include <string>

namespace tulk::test {

// Comments between members over a headless sign-in client, whose peer
// requests reach the session's inbox handlers. Answers the comment commands
// of the client program:
//   comment <peer> <file guid> <characters>
//                          sends the member a comment of that many
//                          characters on the file: "ok" or "error send"
//   comment?               the first comment of the inbox: "ok <sender>
//                          <file guid> <file name> <bytes of text>", or
//                          "error none"
class CommentClient {
public:
    std::optional<std::string> Run(const std::string& line);

private:
    CInboxService m_inbox;
    CurrentInstance<IInboxService>::Scope m_inboxCurrent {m_inbox};
};

} // namespace tulk::test
