// The headless client of the album demonstration: the sign-in client with
// the album pane's commands over it (AlbumClient), started and driven as the
// sign-in client is (SignInClientProgram.h).
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"
#include "tests/ui/albums/client/AlbumClient.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using tulk::test::SignInClient;
    return tulk::test::RunSignInClientProgram(argc, argv, [](SignInClient& client) -> std::shared_ptr<void> {
        auto albums = std::make_shared<tulk::test::AlbumClient>();
        client.SetExtraCommands([held = albums.get()](const std::string& line) { return held->Run(line); });
        return albums;
    });
}
