#include "fuzz/bodies/InviteFileFuzzBody.h"
#include "fuzz/bodies/people/PeopleFuzzBodies.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/HostileBudget.h"

#include <gtest/gtest.h>

// The seeds of the people code's fuzzers pass their checks in the normal
// test run; each target in a process of its own, as the invitation check
// makes its profile once per process.
TEST(PeopleFuzzCorpus, ChatBodiesPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "chat_body", &FuzzChatBody);
}

TEST(PeopleFuzzCorpus, VCardFilesPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "vcard_file", &FuzzVCardFile);
}

TEST(PeopleFuzzCorpus, InvitationFilesPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "invite_file", &FuzzInviteFile);
}

TEST(PeopleFuzzCorpus, ChatInvitationsPassTheirCheck)
{
    tulk::test::ExpectFuzzCorpusPasses(tulk::test::BuildPath("FUZZ_CORPUS"), "chat_invite", &FuzzChatInvite);
}

// Every hostile JPEG as a contact's chat invitation picture, in a process
// of its own within the budget.
TEST(HostileFiles, StayWithinTheBudgetInChatInvitations)
{
    tulk::test::ExpectHostileFilesWithinBudget(
        {tulk::test::HostileRoad{"chat invitation", "\x11", {".jpg"}, &FuzzChatInvite}});
}
