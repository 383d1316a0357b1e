/*
 * Sets the core's directory properties, starts a fetch and blocks until its outcome is known.
 */
#include "tests/support/CoreDirectory.h"

#include "core/live/RefCounted.h"
#include "netcore/VadroNetCore.h"
#include "tests/support/DirectoryReplies.h"

namespace tulk::test {

bool FetchCoreDirectory(VadroNetCore* core, const std::string& caPath, const std::string& directoryUrl)
{
    if (core == nullptr)
        return false;
    core->SetProperty("Version", "2.0.0.1");
    core->SetProperty("CertificatePath", caPath);
    core->SetProperty("NetworkDirectoryURL", directoryUrl);
    const auto replies = MakeRefCounted<DirectoryReplies>();
    // The order matters: front() needs the result that WaitForCount has seen arrive, and a refused
    // fetch skips the wait.
    return core->FetchNetworkDirectory(replies.get()) == VNC_OK && replies->WaitForCount(1)
           && replies->Results().front() == VNC_OK;
}

} // namespace tulk::test
