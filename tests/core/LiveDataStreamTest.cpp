/*
 * Tests the streams that carry data: sinks that store what is written, in memory or in a file, and
 * sources that hand it out. A recorder subscribes a window to a stream's event and later lists
 * which stream each firing named, so a test can count notifications as well as bytes. Streams are
 * reference counted and are held through a pointer that calls Release. The last test shares one
 * sink among threads to check its counters and its deletion.
 */
#include "core/live/ArgList.h"
#include "core/live/EventDelivery.h"
#include "core/live/LiveDataSink.h"
#include "core/live/LiveDataSource.h"
#include "platform/QueueMessageTarget.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A window on a stream's notify event: what every firing so far named.
template <class Stream>
class NotifyRecorder {
public:
    // GetEvent hands out a reference, kept until the destructor so that the subscription can be
    // cancelled first.
    explicit NotifyRecorder(Stream* stream)
    {
        stream->GetEvent(&m_event);
        m_cookie = m_event->SubscribeWindow(m_window, 1);
    }
    ~NotifyRecorder()
    {
        m_event->Unsubscribe(m_cookie);
        m_event->Release();
    }
    // The stream each firing named.
    auto Take()
    {
        // The call inside decltype is not run; it merely supplies the element type, a sink or a
        // source pointer.
        std::vector<decltype(Stream::NotifiedStream(ArgList()))> streams;
        // A wait of zero takes what is already queued and stops, so Take covers the firings since
        // the last call. Each argument list must be released once read.
        while (auto message = m_window->Wait(std::chrono::milliseconds(0))) {
            if (ArgList* args = EventDelivery(*message).PopArgs()) {
                EXPECT_EQ(args->size(), 1u);
                streams.push_back(Stream::NotifiedStream(*args));
                args->Release();
            }
        }
        return streams;
    }

private:
    std::shared_ptr<platform::QueueMessageTarget> m_window =
        std::make_shared<platform::QueueMessageTarget>();
    CLiveEvent* m_event = nullptr;
    std::uint32_t m_cookie = 0;
};

// Streams are deleted by their last Release and not by delete, so a unique_ptr needs this deleter.
template <class T>
struct Releaser {
    void operator()(T* p) const { p->Release(); }
};
template <class T>
using Held = std::unique_ptr<T, Releaser<T>>;

// Makes a pattern in which neighbouring bytes differ, so misplaced data shows up. Values wrap at
// 256: byte 37 is 259 - 256 = 3.
std::vector<std::uint8_t> Bytes(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

std::string WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

} // namespace

TEST(LiveDataSinkTest, MemorySinkGrowsToTwiceWhatIsNeeded)
{
    Held<CLiveMemSink> sink(new CLiveMemSink);
    NotifyRecorder recorder(sink.get());
    ASSERT_EQ(sink->Reserve(1000), 1);
    const auto data = Bytes(1000);
    EXPECT_EQ(sink->Write(data.data(), 1000), 1000);
    EXPECT_EQ(sink->GetCapacity(), 4000u);
    EXPECT_EQ(sink->GetLength(), 1000u);
    // 1010 bytes fit into the 4000 already there, so the buffer does not grow.
    EXPECT_EQ(sink->Write(data.data(), 10), 10);
    EXPECT_EQ(sink->GetCapacity(), 4000u);
    EXPECT_EQ(sink->GetTotal(), 1010);

    std::vector<std::uint8_t> out(sink->GetLength());
    EXPECT_EQ(sink->CopyOut(out.data()), 1010u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_EQ(out[1000], data[0]);

    CLiveDataSink* const self = sink.get();
    // Two writes gave two firings; Reserve gave none.
    EXPECT_EQ(recorder.Take(), (std::vector<CLiveDataSink*>{self, self}));

    // With nothing reserved, 3 bytes are needed and 6 are allocated.
    Held<CLiveMemSink> fresh(new CLiveMemSink);  // a first write without Reserve
    EXPECT_EQ(fresh->Write(data.data(), 3), 3);
    EXPECT_EQ(fresh->GetCapacity(), 6u);
}

TEST(LiveDataSinkTest, EveryWriteAndStatusChangeFiresAndTheTotalCountsWhatWasStored)
{
    Held<CLiveFileSink> sink(new CLiveFileSink);  // not opened: stores nothing
    NotifyRecorder recorder(sink.get());
    const auto data = Bytes(16);
    // A write that stores nothing still fires, but adds nothing to the total. The status change
    // below makes the second firing.
    EXPECT_EQ(sink->Write(data.data(), 16), 0);
    EXPECT_EQ(sink->GetTotal(), 0);
    sink->SetStatus(StreamFailed);
    EXPECT_EQ(sink->GetStatus(), StreamFailed);
    EXPECT_EQ(recorder.Take().size(), 2u);

    sink->SetKey("0123456789ABCDEF0123456789ABCDEFEXTRA123");
    char key[33];
    // Filled with x so that a missing terminator would show. The key given has 40 characters; 32
    // are kept, plus the null.
    std::memset(key, 'x', sizeof key);
    sink->GetKey(key);
    EXPECT_STREQ(key, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_GE(sink->GetRate(), 0.0);
}

TEST(LiveDataSinkTest, FileSinkWritesAndCloses)
{
    tulk::test::TempHome home(false);
    const std::string path = (home.path() / "download.bin").string();
    Held<CLiveFileSink> sink(new CLiveFileSink);
    EXPECT_EQ(sink->Close(), 0);
    // Open does not create missing folders, so this fails and the sink can be opened again with a
    // good path.
    EXPECT_EQ(sink->Open((home.path() / "missing" / "x.bin").string()), 0);
    ASSERT_EQ(sink->Open(path), 1);
    EXPECT_EQ(sink->GetPath(), path);
    const auto data = Bytes(300);
    EXPECT_EQ(sink->Write(data.data(), 300), 300);
    EXPECT_EQ(sink->Close(), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 300u);

    // A sink released while open closes its file.
    Held<CLiveFileSink> second(new CLiveFileSink);
    // Opening the same path again starts an empty file: its size ends at 5, not 300 or 305.
    ASSERT_EQ(second->Open(path), 1);
    EXPECT_EQ(second->Write(data.data(), 5), 5);
    second.reset();
    EXPECT_EQ(std::filesystem::file_size(path), 5u);
}

TEST(LiveDataSourceTest, FileSourceSeeksInsideTheFileOnly)
{
    tulk::test::TempHome home(false);
    const auto data = Bytes(10);
    const std::string path = WriteFile(home.path() / "ten.bin", data);
    Held<CLiveFileSource> source(new CLiveFileSource);
    EXPECT_EQ(source->Seek(0), 0) << "not open";
    std::uint8_t buffer[16];
    EXPECT_EQ(source->ReadData(buffer, 16), 0);
    EXPECT_EQ(source->Open((home.path() / "none.bin").string()), 0);
    EXPECT_EQ(source->Open(home.path().string()), 0) << "a folder is no file";
    ASSERT_EQ(source->Open(path), 1);
    EXPECT_EQ(source->GetSize(), 10);
    EXPECT_EQ(source->IsReady(), 1);

    NotifyRecorder recorder(source.get());
    EXPECT_EQ(source->Read(buffer, 4), 4);
    EXPECT_EQ(source->GetTotal(), 4);
    // Position 9 is the last byte of ten and is accepted; 10 would be the end and is refused. The
    // refused seek leaves the position alone, so the next read returns one byte, data[9].
    EXPECT_EQ(source->Seek(9), 1);
    EXPECT_EQ(source->GetTotal(), 9);
    EXPECT_EQ(source->Seek(10), 0);
    EXPECT_EQ(source->Read(buffer, 16), 1);
    EXPECT_EQ(buffer[0], data[9]);
    EXPECT_EQ(source->Read(buffer, 16), 0);
    EXPECT_EQ(source->GetTotal(), 10);
    // The third firing comes from the read that returned 0 at the end.
    EXPECT_EQ(recorder.Take().size(), 3u) << "reads fire, seeks do not";
}

TEST(LiveDataSourceTest, MemorySourceReadsItsOwnCopy)
{
    Held<CLiveMemSource> source(new CLiveMemSource);
    auto data = Bytes(5);
    ASSERT_EQ(source->SetData(data.data(), 5), 1);
    // Overwrites the caller's bytes. The read below must still return the old ones, so SetData has
    // to copy.
    data.assign(5, 0);
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(source->Read(buffer, 8), 5);
    EXPECT_EQ(buffer[4], Bytes(5)[4]);
    EXPECT_EQ(source->Read(buffer, 8), 0);
    EXPECT_EQ(source->GetTotal(), 5);
    EXPECT_EQ(source->Seek(5), 0);
    EXPECT_EQ(source->Seek(3), 1);
    // Seeking moves the total as well: it is the position in the data, not the sum of bytes read.
    EXPECT_EQ(source->GetTotal(), 3);
    EXPECT_EQ(source->Read(buffer, 8), 2);
    EXPECT_EQ(source->SetData(nullptr, 4), 0);
}

// The transfer thread writes while other threads take and give back
// references and read the rate: the last release alone deletes the sink.
TEST(LiveDataSinkTest, ReferencesAndCountersAreSafeAcrossThreads)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static std::atomic<int> deleted{0};
    class CountedSink : public CLiveMemSink {
    protected:
        ~CountedSink() override { ++deleted; }
    };
    deleted = 0;
    // A new stream starts with one reference, held by this thread, so the pairs taken by the other
    // threads cannot bring the count to zero.
    auto* sink = new CountedSink;
    std::vector<std::thread> holders;
    for (int t = 0; t < 3; ++t) {
        holders.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                sink->AddRef();
                (void)sink->GetTotal();
                if (i % 100 == 0)
                    (void)sink->GetRate();
                sink->Release();
            }
        });
    }
    const auto data = Bytes(64);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(sink->Write(data.data(), 64), 64);
    for (auto& holder : holders)
        holder.join();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(sink->GetTotal(), 500 * 64);
    // Release returns the references left; 0 means that this call deleted the sink.
    EXPECT_EQ(sink->Release(), 0);
    EXPECT_EQ(deleted, 1);
}
