// The headless client of the viewer demonstration: the sign-in client with
// the image viewer's retrieval over it (ViewerClient), started and driven as
// the sign-in client is (SignInClientProgram.h).
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"
#include "tests/ui/account/viewers/client/ViewerClient.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using tulk::test::SignInClient;
    return tulk::test::RunSignInClientProgram(argc, argv, [](SignInClient& client) -> std::shared_ptr<void> {
        auto viewer = std::make_shared<tulk::test::ViewerClient>();
        client.SetExtraCommands([held = viewer.get()](const std::string& line) { return held->Run(line); });
        return viewer;
    });
}
