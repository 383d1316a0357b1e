// The client of the player's demonstration: the sign-in client with the
// program's media player window over its session (PlayerClient), started
// and driven as the sign-in client is (SignInClientProgram.h).
#include "tests/app/client/PlayerClient.h"
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using tulk::test::SignInClient;
    return tulk::test::RunSignInClientProgram(argc, argv, [](SignInClient& client) -> std::shared_ptr<void> {
        auto player = std::make_shared<tulk::test::PlayerClient>(client.UserSettings());
        client.SetExtraCommands([held = player.get()](const std::string& line) { return held->Run(line); });
        return player;
    });
}
