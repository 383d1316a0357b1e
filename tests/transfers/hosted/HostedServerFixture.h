#pragma once

#include "database/thumbnails/ThumbnailImageCache.h"
#include "core/runtime/CurrentInstance.h"
#include "imaging/LiveImageCache.h"
#include "tests/support/LoopbackServer.h"
#include "tests/transfers/hosted/HostedPrepFixture.h"
#include "transfers/hosted/HostedUploadRequest.h"
#include "transfers/hosted/HostedUploadTypes.h"
#include "transfers/hosted/IHostedUploadHost.h"
#include "transfers/hosted/IHostedUploadSessionProgressCallback.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tulk::test {

inline constexpr char kBatch[] = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
inline constexpr char kBatchDate[] = "20240301 10:11:12";

std::string ReadFile(const std::string& path);

// The states in the order reported, each step once however often repeated.
class RecordingCallback : public IHostedUploadSessionProgressCallback {
public:
    void OnProgress(int state, int index, int count, double rate) override;
    void OnMessage(const std::string& text) override { messages.push_back(text); }
    bool IsCancelled() override { return cancelled; }

    std::vector<int> states;
    std::vector<std::string> messages;
    // The member presses Cancel once this state is reported.
    int cancelAt = 0;
    bool cancelled = false;
};

class RecordingHost : public IHostedUploadHost {
public:
    std::string DisplayFileName(const std::string& fileName) override;
    void InviteUploadFailed(const std::string& batchGuid, const std::string& status) override
    {
        failures.emplace_back(batchGuid, status);
    }
    std::vector<std::pair<std::string, std::string>> failures;
    // The nice value of the thread that ran the invitation.
    int nice = 0;
};

// A profile with an invitation batch of two invitees, the loopback server's
// hosted answers and a core that reaches it.
class HostedServerFixture : public HostedPrepFixture {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A batch with two invitees whose GUIDs end in the digit.
    static void AddBatch(const std::string& batchGuid, const std::string& digit);
    static std::string BatchStatus(const std::string& batchGuid);
    static HostedUploadRequest Request(const std::string& batchGuid = kBatch);

    // A flat JPEG picture file and its record; returns the GUID.
    std::string AddPicture(const std::string& name, int width, int height, int rotation = 0);
    // One whole upload of the files with this fixture's callback and host.
    int Run(const std::vector<std::string>& files, std::vector<HostedUploadFileEntry>* entries = nullptr);

    // The recorded requests of one element (POST) or method (PUT), in order.
    static std::vector<int> Requests(const std::string& field, const std::string& value);
    // Each PUT is one of the wanted items (id -> cache file), sent with both
    // headers and the file's length and MD5, and every wanted item is put.
    static void ExpectPuts(const std::map<std::string, std::string>& wanted);
    // The batch and both invitees are marked failed and the host was told.
    void ExpectBatchFailed(const std::string& status);

    static std::unique_ptr<LoopbackServer> s_server;
    CLiveImageCache m_imageCache;
    CurrentInstance<IThumbnailImageCache>::Scope m_imageCacheCurrent{m_imageCache};
    RecordingCallback m_callback;
    RecordingHost m_host;
};

} // namespace tulk::test
