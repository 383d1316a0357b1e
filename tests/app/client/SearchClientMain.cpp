// The client of the search demonstration: the sign-in client with the
// session's search and the program's main window over it
// (SearchFrameClient), started and driven as the sign-in client is
// (SignInClientProgram.h).
#include "tests/app/client/SearchFrameClient.h"
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using tulk::test::SignInClient;
    // Made current before the first sign-in, whose announcement it runs.
    return tulk::test::RunSignInClientProgram(argc, argv, [](SignInClient& client) -> std::shared_ptr<void> {
        auto search = std::make_shared<tulk::test::SearchFrameClient>(
            client.UserSettings(), client.RemotePulls(), [&client](const std::string& line) { client.Emit(line); });
        client.SetExtraCommands([held = search.get()](const std::string& line) { return held->Run(line); });
        return search;
    });
}
