// The headless client of the share's demonstration: the sign-in client with
// the quick share and the download of a selection over its session
// (ShareClient), started and driven as the sign-in client is
// (SignInClientProgram.h).
#include "tests/app/client/ShareClient.h"
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using tulk::test::SignInClient;
    return tulk::test::RunSignInClientProgram(argc, argv, [](SignInClient& client) -> std::shared_ptr<void> {
        auto share = std::make_shared<tulk::test::ShareClient>(client.UserSettings());
        client.SetExtraCommands([held = share.get()](const std::string& line) { return held->Run(line); });
        return share;
    });
}
