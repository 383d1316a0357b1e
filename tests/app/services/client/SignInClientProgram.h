#pragma once

#include <functional>
#include <memory>

namespace tulk::test {

class SignInClient;

// The program around a headless sign-in client, started as
//     <program> <directory URL> <CA file> <user name> <password>
// with PROJECTTULK_HOME set to a folder of its own: it prints "READY" once
// the client's core and workers run, then answers one command line at a
// time until its input ends or says "quit". `extend`, when given, runs
// before "READY" and may add commands; what it returns is let go after the
// last command, before the client closes. `prepare`, when given, runs
// before the client starts; what it returns is let go after the client.
int RunSignInClientProgram(int argc, char** argv,
                           const std::function<std::shared_ptr<void>(SignInClient&)>& extend = {},
                           const std::function<std::shared_ptr<void>(SignInClient&)>& prepare = {});

} // namespace tulk::test
