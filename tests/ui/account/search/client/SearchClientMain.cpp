// The headless client of the search demonstration: the sign-in client with
// the session's search over it (SearchClient), started as
//     tulk_search_client <directory URL> <CA file> <user name> <password>
// with PROJECTTULK_HOME set to a folder of its own. It prints "READY" once
// its core and workers run, then answers one command line at a time until
// its input ends or says "quit".
#include "tests/app/services/client/SignInClient.h"
#include "tests/ui/account/search/client/SearchClient.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <directory URL> <CA file> <user name> <password>\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QGuiApplication application(argc, argv);
    int status = 0;
    {
        tulk::test::SignInClient client({argv[1], argv[2], argv[3], argv[4]});
        if (!client.Start()) {
            client.Emit("FAILED");
            status = 1;
        } else {
            // Made current before the first sign-in, whose announcement it runs;
            // gone before the client closes its databases.
            std::optional<tulk::test::SearchClient> search;
            search.emplace(client.UserSettings(), [&client](const std::string& line) { client.Emit(line); });
            client.SetExtraCommands([&search](const std::string& line) { return search->Run(line); });
            client.Emit("READY");
            std::string line;
            while (std::getline(std::cin, line) && line != "quit")
                client.Emit(client.Run(line));
            client.SetExtraCommands(nullptr);
            search.reset();
        }
    }
    return status;
}
