/*
 * Runs a headless sign-in client as a line-driven program: it checks the arguments, starts the
 * client, lets the caller extend it, then answers input lines until the input ends or says "quit".
 * The locals are declared in the order that their reverse destruction needs, so the decode workers
 * and the preparation are still there while the client closes.
 */
#include "tests/app/services/client/SignInClientProgram.h"

#include "platform/image/DecodeWorkerPool.h"
#include "tests/app/services/client/SignInClient.h"
#include "tests/support/BuildPaths.h"

#include <QByteArray>
#include <QApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace tulk::test {

int RunSignInClientProgram(int argc, char** argv, const std::function<std::shared_ptr<void>(SignInClient&)>& extend,
                           const std::function<std::shared_ptr<void>(SignInClient&)>& prepare)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <directory URL> <CA file> <user name> <password>\n", argv[0]);
        return 2;
    }
    // Watermark texts are drawn with the GUI's fonts; windows that clients
    // grab are drawn offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication application(argc, argv);
    // Pictures decode in decode workers, as in the program.
    DecodeWorkerPool decodeWorkers(BuildPath("DECODE_WORKER"));
    const DecodeWorkerPool::Scope decodeWorkersCurrent(decodeWorkers);
    std::shared_ptr<void> preparation; // outlives the client
    SignInClient client({argv[1], argv[2], argv[3], argv[4]});
    if (prepare)
        preparation = prepare(client);
    if (!client.Start()) {
        client.Emit("FAILED");
        return 1;
    }
    std::shared_ptr<void> extension = extend ? extend(client) : nullptr;
    client.Emit("READY");
    std::string line;
    while (std::getline(std::cin, line) && line != "quit")
        client.Emit(client.Run(line));
    // The commands may point into the extension, as TrafficClientMain's do with a raw pointer, so
    // they are dropped before it is let go.
    client.SetExtraCommands(nullptr);
    extension.reset();
    return 0;
}

} // namespace tulk::test
