// The headless sign-in client of the demonstration tests (SignInClient):
// started as
//     tulk_signin_client <directory URL> <CA file> <user name> <password>
// with PROJECTTULK_HOME set to a folder of its own. It prints "READY" once
// its core and workers run, then answers one command line at a time until
// its input ends or says "quit".
#include "tests/app/services/client/SignInClient.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <directory URL> <CA file> <user name> <password>\n", argv[0]);
        return 2;
    }
    // Watermark texts are drawn with the GUI's fonts; the client shows no
    // window anywhere.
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
            client.Emit("READY");
            std::string line;
            while (std::getline(std::cin, line) && line != "quit")
                client.Emit(client.Run(line));
        }
    }
    return status;
}
