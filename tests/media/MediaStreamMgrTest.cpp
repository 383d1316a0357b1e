#include "core/settings/LiveOption.h"
#include "core/threads/PPL_Event.h"
#include "core/live/RefCounted.h"
#include "media/MediaStreamMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kWaitMs = 10000;

class Stream : public IRefCounted {
public:
    long AddRef() override { return ++refs; }
    long Release() override { return --refs; }
    std::atomic<long> refs = 1;
};

TEST(MediaStreamMgrTest, SlotsComeFromTheSettings)
{
    CMediaStreamMgr manager;
    EXPECT_FALSE(manager.HasFreeSlot()) << "no settings: no slots";
    CLiveOption settings;
    settings.RegisterDWORD("ActiveSlots", "Network", 1, false);
    settings.RegisterDWORD("TotalSlots", "Network", 2, false);
    manager.SetSettings(&settings);
    EXPECT_TRUE(manager.HasFreeSlot());
    EXPECT_EQ(manager.GetTotalSlots(), 2u);
    settings.SetDWORD("ActiveSlots", 2, true);
    EXPECT_FALSE(manager.HasFreeSlot());
}

TEST(MediaStreamMgrTest, AWriterStreamIsRecordedWhileItsWriterRuns)
{
    // Declared before the manager, which joins its writers when it ends.
    Stream stream;
    const std::unique_ptr<PPL_Event> started{PPL_CreateEvent(true, false)};
    const std::unique_ptr<PPL_Event> finish{PPL_CreateEvent(true, false)};
    std::string written;
    CMediaStreamMgr manager;
    manager.SetWriter([&](const std::string& fileGuid, IRefCounted*) {
        written = fileGuid;
        started->Set();
        (void)finish->Wait(kWaitMs);
    });
    const std::string peer(32, 'B');
    EXPECT_TRUE(manager.StartMediaWriter("FILE", peer, RefPtr<IRefCounted>(&stream)));
    ASSERT_EQ(started->Wait(kWaitMs), PPL_OK);
    EXPECT_TRUE(manager.HasStreamToPeer(peer));
    EXPECT_FALSE(manager.HasStreamToPeer(std::string(32, 'C')));
    EXPECT_GT(stream.refs, 1) << "the manager holds the stream";
    finish->Set();
    for (int i = 0; i < 1000 && manager.HasStreamToPeer(peer); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(manager.HasStreamToPeer(peer));
    EXPECT_EQ(written, "FILE");
}

} // namespace
