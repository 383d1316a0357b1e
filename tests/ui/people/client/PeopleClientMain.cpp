// The headless client of the people demonstrations: the sign-in client with
// the find, add and permission commands of the people windows over it
// (PeopleClient), started and driven as the sign-in client is
// (SignInClientProgram.h).
#include "tests/app/services/client/SignInClient.h"
#include "tests/app/services/client/SignInClientProgram.h"
#include "tests/ui/people/client/PeopleClient.h"

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    using tulk::test::SignInClient;
    return tulk::test::RunSignInClientProgram(argc, argv, [](SignInClient& client) -> std::shared_ptr<void> {
        auto people = std::make_shared<tulk::test::PeopleClient>(client.UserSettings());
        client.SetExtraCommands([held = people.get()](const std::string& line) { return held->Run(line); });
        return people;
    });
}
