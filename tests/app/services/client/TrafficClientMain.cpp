// The headless client of the transfers window's demonstration: the sign-in
// client with the window over its session (TrafficClient), started and
// driven as the sign-in client is (SignInClientProgram.h).
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"
#include "tests/app/services/client/TrafficClient.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using tulk::test::SignInClient;
    return tulk::test::RunSignInClientProgram(argc, argv, [](SignInClient& client) -> std::shared_ptr<void> {
        auto traffic = std::make_shared<tulk::test::TrafficClient>(client.UserSettings());
        client.SetExtraCommands([held = traffic.get()](const std::string& line) { return held->Run(line); });
        return traffic;
    });
}
