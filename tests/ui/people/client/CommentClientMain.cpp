// The headless client of the comment demonstration: the sign-in client with
// the session's inbox handlers current and the comment commands
// (CommentClient), started and driven as the sign-in client is
// (SignInClientProgram.h).
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"
#include "tests/ui/people/client/CommentClient.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using tulk::test::SignInClient;
    return tulk::test::RunSignInClientProgram(argc, argv, [](SignInClient& client) -> std::shared_ptr<void> {
        auto comments = std::make_shared<tulk::test::CommentClient>();
        client.SetExtraCommands([held = comments.get()](const std::string& line) { return held->Run(line); });
        return comments;
    });
}
