// The client of the frame services' demonstration: the sign-in client with
// the program's frame services over its session (FrameServicesClient),
// started and driven as the sign-in client is (SignInClientProgram.h). The
// filters, the media plug-in and the transcoder are registered first, as
// the installer does.
#include "tests/app/client/FrameServicesClient.h"
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"
#include "tests/support/MediaModules.h"

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    std::string failure;
    if (!tulk::test::InstallMediaModules(failure)) {
        std::printf("FAILED %s\n", failure.c_str());
        std::fflush(stdout);
        return 1;
    }
    using tulk::test::SignInClient;
    const int result =
        tulk::test::RunSignInClientProgram(argc, argv, [](SignInClient& client) -> std::shared_ptr<void> {
            auto frame = std::make_shared<tulk::test::FrameServicesClient>(client.UserSettings(), client);
            client.SetExtraCommands([held = frame.get()](const std::string& line) { return held->Run(line); });
            return frame;
        });
    tulk::test::RemoveMediaModules();
    return result;
}
