// The headless client of the comment and invitation demonstrations: the
// sign-in client with the session's inbox handlers current, the comment
// commands (CommentClient) and the invitation commands (InvitationClient),
// started and driven as the sign-in client is (SignInClientProgram.h).
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"
#include "tests/ui/people/client/CommentClient.h"
#include "tests/ui/people/client/InvitationClient.h"

#include <memory>
#include <optional>
#include <string>

namespace {

struct InboxCommands {
    explicit InboxCommands(CLiveOption& settings) : invitations(settings) {}

    std::optional<std::string> Run(const std::string& line)
    {
        if (std::optional<std::string> answer = comments.Run(line))
            return answer;
        return invitations.Run(line);
    }

    tulk::test::CommentClient comments;
    tulk::test::InvitationClient invitations;
};

} // namespace

int main(int argc, char** argv)
{
    using tulk::test::SignInClient;
    return tulk::test::RunSignInClientProgram(argc, argv, [](SignInClient& client) -> std::shared_ptr<void> {
        auto commands = std::make_shared<InboxCommands>(client.UserSettings());
        client.SetExtraCommands([held = commands.get()](const std::string& line) { return held->Run(line); });
        return commands;
    });
}
