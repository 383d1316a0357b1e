// The client of a member's road through the windows: the sign-in client
// with the program's main window, media player and search over its session
// (RoadClient), started and driven as the sign-in client is
// (SignInClientProgram.h). The filters, the media plug-in and the
// transcoder are registered first, as the installer does; the heap's freed
// memory goes back to the system as in the program.
#include "core/runtime/HeapReturner.h"
#include "tests/app/client/RoadClient.h"
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"
#include "tests/support/MediaModules.h"

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    const CHeapReturner heap;
    std::string failure;
    if (!tulk::test::InstallMediaModules(failure)) {
        std::printf("FAILED %s\n", failure.c_str());
        std::fflush(stdout);
        return 1;
    }
    using tulk::test::RoadClient;
    using tulk::test::SignInClient;
    const int result = tulk::test::RunSignInClientProgram(
        argc, argv,
        [](SignInClient& client) -> std::shared_ptr<void> {
            auto road = std::make_shared<RoadClient>(client);
            client.SetExtraCommands([held = road.get()](const std::string& line) { return held->Run(line); });
            return road;
        },
        RoadClient::PrepareCollections);
    tulk::test::RemoveMediaModules();
    return result;
}
