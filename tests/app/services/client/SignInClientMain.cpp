// The headless sign-in client of the demonstration tests (SignInClient);
// how it is started and driven: SignInClientProgram.h.
#include "tests/app/services/client/SignInClientProgram.h"

int main(int argc, char** argv)
{
    return tulk::test::RunSignInClientProgram(argc, argv);
}
