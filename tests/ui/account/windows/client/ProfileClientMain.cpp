// The headless client of the profile demonstration: the sign-in client with
// the session's profile service and the profile commands (ProfileClient),
// started and driven as the sign-in client is (SignInClientProgram.h).
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"
#include "tests/ui/account/windows/client/ProfileClient.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using tulk::test::SignInClient;
    return tulk::test::RunSignInClientProgram(argc, argv, [](SignInClient& client) -> std::shared_ptr<void> {
        auto profiles = std::make_shared<tulk::test::ProfileClient>(client.UserSettings(), client);
        client.SetExtraCommands([held = profiles.get()](const std::string& line) { return held->Run(line); });
        return profiles;
    });
}
