/*
 * Drives the RAW plug-in through PluginManager with coded notifications, in the order a decode
 * needs: create a session, open, read the header, start at a requested size, step for pixels, free
 * them, close. The plug-in asks ServePicture for the file's bytes, so a test chooses the picture
 * by replacing g_picture and puts the old one back afterwards. The worker fixture repeats this
 * with a pool of one decode process in force. Failure tests lean on one rule: a failed step ends
 * the session, and later codes for it answer PS_BadSession.
 */
#include "core/settings/LiveOption.h"
#include "media/plugins/ImagePlugins.h"
#include "media/plugins/PluginManager.h"
#include "platform/Registry.h"
#include "platform/image/DecodeWire.h"
#include "platform/image/DecodeWorkerPool.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DngWriter.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

namespace {

// The picture every session reads: a synthetic RAW of 256 x 170 named ".cr2".
std::vector<std::uint8_t> g_picture;

// Plays the program's side of the conversation: the plug-in calls back here for the file's size
// and bytes. The file name passed to PC_OpenDecode is not looked at, so no such file needs to
// exist.
std::int32_t ServePicture(PluginNotification* record)
{
    switch (record->code) {
    case PC_IsSupported:
        record->param2 = 1;
        return PS_Ok;
    case PC_GetDataSize:
        record->param1 = g_picture.size();
        return PS_Ok;
    case PC_ReadData: {
        // param2 is the room the plug-in offers and param3 returns what was copied. Asking for
        // more than the picture holds yields the whole picture, and a read starts at its first
        // byte.
        const std::size_t count = std::min<std::size_t>(record->param2, g_picture.size());
        std::memcpy(reinterpret_cast<void*>(record->param1), g_picture.data(), count);
        record->param3 = count;
        return PS_Ok;
    }
    default:
        return PS_UnknownCode;
    }
}

// Keeps the size as reported by three separate steps (header, start and block) so that a test can
// compare them. The pixels are a copy, because the plug-in's own block is freed before Decode
// returns.
struct Decoded {
    PluginImageHeader header{};
    std::uintptr_t startWidth = 0, startHeight = 0;
    PluginImageBlock block{};
    std::vector<std::uint8_t> pixels;
};

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A synthetic RAW of width x height, as a camera writes it.
std::vector<std::uint8_t> SyntheticRaw(std::uint32_t width, std::uint32_t height)
{
    tulk::test::TempHome folder(false);
    const auto path = folder.path() / "synthetic.cr2";
    EXPECT_TRUE(tulk::test::WriteSyntheticDng(path, width, height));
    // The bytes are read while the temporary folder still exists; it is released when this
    // function returns.
    return ReadBytes(path);
}

class Darkroom : public ::testing::Test {
protected:
    // Made once for the suite and shared by its tests, which is why a test that swaps the picture
    // has to restore it.
    static void SetUpTestSuite() { g_picture = SyntheticRaw(256, 170); }

    // Also called from within a test that replaces the manager, because a new manager has neither
    // the plug-in nor the callback.
    void SetUp() override
    {
        ASSERT_EQ(manager->Load(tulk::test::BuildPath("DARKROOM")), 1);
        ASSERT_EQ(manager->GetCount(), 1u);
        ASSERT_TRUE(manager->SetAppCallback(&ServePicture));
    }

    // Sends one code to plug-in 4097, the id the single loaded plug-in gets. The whole answered
    // record is copied to `out` whatever the status. Only param1 and param2 can be set, so a code
    // that needs param3 has to be sent by hand.
    std::int32_t Send(std::uint32_t code, std::uint32_t session, std::uintptr_t param1 = 0,
                      PluginNotification* out = nullptr, std::uintptr_t param2 = 0)
    {
        PluginNotification record;
        record.code = code;
        record.param1 = param1;
        record.param2 = param2;
        const std::int32_t status = manager->SendPluginNotification(&record, 4097, session);
        if (out)
            *out = record;
        return status;
    }

    // One whole decode as the picture decoder runs it; asserts every step.
    Decoded Decode(std::uint32_t requestedWidth, std::uint32_t requestedHeight)
    {
        Decoded result;
        PluginNotification record;
        EXPECT_EQ(Send(PC_CreateSession, 0, 0, &record), PS_Ok);
        // Copied out at once, since later steps overwrite the record.
        const std::uint32_t session = record.sessionId;
        EXPECT_EQ(Send(PC_OpenDecode, session, reinterpret_cast<std::uintptr_t>(u"synthetic.cr2")), PS_Ok);
        result.header = MakeDefaultImageHeader();
        EXPECT_EQ(Send(PC_GetHeaderData, session, reinterpret_cast<std::uintptr_t>(&result.header)), PS_Ok);
        PluginImageBlock requested = MakeDefaultImageBlock(requestedWidth, requestedHeight);
        EXPECT_EQ(Send(PC_StartDecode, session, reinterpret_cast<std::uintptr_t>(&requested), &record), PS_Ok);
        // The start step answers with the size it chose, which may differ from the one requested.
        result.startWidth = record.param2;
        result.startHeight = record.param3;
        result.block = MakeDefaultImageBlock();
        EXPECT_EQ(Send(PC_StepDecode, session, reinterpret_cast<std::uintptr_t>(&result.block), &record), PS_Ok);
        const auto* pixels = reinterpret_cast<const std::uint8_t*>(record.param2);
        EXPECT_NE(pixels, nullptr);
        if (pixels)
            result.pixels.assign(pixels, pixels + std::size_t{result.block.stride} * result.block.height);
        // The free goes out without an `out` record, so param2 still holds the address the step
        // returned.
        EXPECT_EQ(Send(PC_FreeDecodeMemory, session, record.param2), PS_Ok);
        // A picture comes as a single block: a further step succeeds but returns a null address,
        // which is how a caller learns that it is done.
        PluginImageBlock again = MakeDefaultImageBlock();
        EXPECT_EQ(Send(PC_StepDecode, session, reinterpret_cast<std::uintptr_t>(&again), &record), PS_Ok);
        EXPECT_EQ(record.param2, 0u); // no second block
        EXPECT_EQ(Send(PC_CloseSession, session), PS_Ok);
        return result;
    }

    // Held by pointer so that a test can drop the manager and build another, as a restart would.
    std::unique_ptr<PluginManager> manager = std::make_unique<PluginManager>();
};

TEST_F(Darkroom, AnswersItsSessionlessCodes)
{
    PluginNotification record;
    // Extensions are passed without a dot, and upper case is accepted here just as lower case is
    // in the lookup at the end of the test.
    ASSERT_EQ(Send(PC_IsExtensionSupported, 0, reinterpret_cast<std::uintptr_t>(u"NEF"), &record), PS_Ok);
    EXPECT_EQ(record.param2, 1u);
    ASSERT_EQ(Send(PC_IsExtensionSupported, 0, reinterpret_cast<std::uintptr_t>(u"jpg"), &record), PS_Ok);
    EXPECT_EQ(record.param2, 0u);
    ASSERT_EQ(Send(PC_GetExtensions, 0, 0, &record), PS_Ok);
    EXPECT_EQ(record.param2, 21u);
    ASSERT_EQ(Send(PC_GetTitle, 0, 0, &record), PS_Ok);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record.param1)), u"RAW Decoder v1.0");
    const std::uint8_t setting = 0;
    // The size in param2 is checked: the same pointer with a size of 1 is accepted by the option
    // store test further down.
    EXPECT_EQ(Send(PC_SetProperties, 0, reinterpret_cast<std::uintptr_t>(&setting), nullptr, 2), PS_BadParameter);
    // Send leaves param3 unset, and that is where the length of the data belongs. The record built
    // by hand below supplies it and is accepted.
    ASSERT_EQ(Send(PC_DetectFormat, 0, reinterpret_cast<std::uintptr_t>(g_picture.data()), &record, 1), PS_BadParameter);
    PluginNotification detect;
    detect.code = PC_DetectFormat;
    detect.param1 = reinterpret_cast<std::uintptr_t>(g_picture.data());
    detect.param2 = 1;
    detect.param3 = g_picture.size();
    ASSERT_EQ(manager->SendPluginNotification(&detect, 4097, 0), PS_Ok);
    EXPECT_EQ(detect.param4, 1u);
    EXPECT_EQ(manager->FindPluginByExtension(std::string("cr2")), 4097u);
}

TEST_F(Darkroom, SessionFailuresResetTheSession)
{
    PluginNotification record;
    ASSERT_EQ(Send(PC_CreateSession, 0, 0, &record), PS_Ok);
    const std::uint32_t session = record.sessionId;
    // Ids count up from 65536 (the plug-in stays loaded once loaded, so an
    // earlier test of this process may have used the first ones).
    EXPECT_GE(session, 65536u);
    PluginImageBlock block = MakeDefaultImageBlock();
    // Stepping before opening is a failure in itself, and it ends the session: even the close that
    // follows is refused.
    EXPECT_EQ(Send(PC_StepDecode, session, reinterpret_cast<std::uintptr_t>(&block)), PS_DecodeFailed);
    EXPECT_EQ(Send(PC_OpenDecode, session), PS_BadSession);
    EXPECT_EQ(Send(PC_CloseSession, session), PS_BadSession);
    EXPECT_EQ(Send(PC_OpenDecode, session), PS_BadSession); // gone from the map too

    ASSERT_EQ(Send(PC_CreateSession, 0, 0, &record), PS_Ok);
    ASSERT_EQ(Send(PC_OpenDecode, record.sessionId), PS_Ok);
    // A null header address is reported as a bad parameter but costs the session just the same.
    EXPECT_EQ(Send(PC_GetHeaderData, record.sessionId, 0), PS_BadParameter);
    EXPECT_EQ(Send(PC_CloseSession, record.sessionId), PS_BadSession);
}

TEST_F(Darkroom, FreeingForeignPixelsFailsTheSession)
{
    PluginNotification record;
    ASSERT_EQ(Send(PC_CreateSession, 0, 0, &record), PS_Ok);
    const std::uint32_t session = record.sessionId;
    ASSERT_EQ(Send(PC_OpenDecode, session), PS_Ok);
    PluginImageBlock requested = MakeDefaultImageBlock(100, 80);
    ASSERT_EQ(Send(PC_StartDecode, session, reinterpret_cast<std::uintptr_t>(&requested)), PS_Ok);
    PluginImageBlock block = MakeDefaultImageBlock();
    ASSERT_EQ(Send(PC_StepDecode, session, reinterpret_cast<std::uintptr_t>(&block), &record), PS_Ok);
    ASSERT_NE(record.param2, 0u);
    int foreign = 0;
    // An address that is not the block handed out is refused and ends the session, so even the
    // right address comes too late on the next line.
    EXPECT_EQ(Send(PC_FreeDecodeMemory, session, reinterpret_cast<std::uintptr_t>(&foreign)), PS_BadParameter);
    EXPECT_EQ(Send(PC_FreeDecodeMemory, session, record.param2), PS_BadSession);
}

TEST_F(Darkroom, PicturesItCannotDecodeFailTheirSession)
{
    // Kept aside because ServePicture reads g_picture, which the loop overwrites.
    const std::vector<std::uint8_t> good = g_picture;
    const std::vector<std::vector<std::uint8_t>> broken = {
        std::vector<std::uint8_t>(4096, 0x5A),                                         // not a RAW file
        std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 3)), // cut short
    };
    for (const auto& picture : broken) {
        g_picture = picture;
        PluginNotification record;
        ASSERT_EQ(Send(PC_CreateSession, 0, 0, &record), PS_Ok);
        const std::uint32_t session = record.sessionId;
        ASSERT_EQ(Send(PC_OpenDecode, session), PS_Ok);
        PluginImageBlock requested = MakeDefaultImageBlock(3000, 2000);
        PluginImageBlock block = MakeDefaultImageBlock();
        // A broken picture may be refused at the start or at the step, and either is accepted.
        // What must hold in both cases is that the session is gone afterwards.
        const bool started = Send(PC_StartDecode, session, reinterpret_cast<std::uintptr_t>(&requested)) == PS_Ok;
        if (started) {
            EXPECT_EQ(Send(PC_StepDecode, session, reinterpret_cast<std::uintptr_t>(&block)), PS_DecodeFailed);
        }
        EXPECT_EQ(Send(PC_OpenDecode, session), PS_BadSession);
    }
    g_picture = good;
}

TEST_F(Darkroom, DecodesAtHalfOrFullSizeWithOneGeometryThroughout)
{
    // The full picture loses a border pixel on each side: 256 - 2 = 254 and 170 - 2 = 168. The
    // half picture is the whole sensor halved: 128 x 85. A request of 2000 x 60 still gets the
    // half size, because a picture fitted into that box is 60 high and about 91 wide, which 128 x
    // 85 covers.
    struct Case {
        std::uint32_t requestedWidth, requestedHeight, width, height;
    };
    // 256 x 170 sensor, border 1: full 254 x 168, half 128 x 85.
    const Case cases[] = {{100, 80, 128, 85}, {3000, 2000, 254, 168}, {2000, 60, 128, 85}, {254, 168, 254, 168}};
    for (const Case& c : cases) {
        const Decoded decoded = Decode(c.requestedWidth, c.requestedHeight);
        // The header gives the full size whatever was requested; the size really decoded is known
        // from the start step on.
        EXPECT_EQ(decoded.header.width, 254u);
        EXPECT_EQ(decoded.header.height, 168u);
        EXPECT_EQ(decoded.header.pixelFormat, PPF_Rgb32);
        EXPECT_EQ(decoded.header.stride, 254u * 4);
        EXPECT_EQ(decoded.startWidth, c.width);
        EXPECT_EQ(decoded.startHeight, c.height);
        EXPECT_EQ(decoded.block.width, c.width);
        EXPECT_EQ(decoded.block.height, c.height);
        // Rows are packed at four bytes a pixel with no padding, so the byte count below is exact.
        EXPECT_EQ(decoded.block.stride, c.width * 4);
        EXPECT_EQ(decoded.block.pixelFormat, PPF_Rgb32);
        ASSERT_EQ(decoded.pixels.size(), std::size_t{c.width} * c.height * 4);
        // A smooth gradient: the picture is not one flat colour.
        EXPECT_NE(decoded.pixels[2], decoded.pixels[decoded.pixels.size() - 2]);
    }
}

TEST_F(Darkroom, FastDecodeSurvivesARestartThroughTheOptionStore)
{
    tulk::test::TempHome home;
    platform::RegistryReset();
    const std::uint8_t on = 1, off = 0;
    ASSERT_EQ(Send(PC_SetProperties, 0, reinterpret_cast<std::uintptr_t>(&on), nullptr, 1), PS_Ok);
    const Decoded fast = Decode(3000, 2000);
    ASSERT_EQ(Send(PC_SetProperties, 0, reinterpret_cast<std::uintptr_t>(&off), nullptr, 1), PS_Ok);
    const Decoded slow = Decode(3000, 2000);
    // The two settings must give different pixels, since the rest of the test tells from the
    // pixels which setting is in force.
    EXPECT_NE(fast.pixels, slow.pixels);
    {
        // The block closes this option store before the restart, so the second store has to read
        // the byte back from what was flushed.
        CLiveOption options;
        ASSERT_TRUE(options.Open("Software\\Project Tulk\\Test", nullptr));
        // The option is named after the plug-in's title, the same text PC_GetTitle returns.
        options.Register("RAW Decoder v1.0", "Plugin", CLiveOption::OPTION_BINARY, 0);
        options.SetBinary("RAW Decoder v1.0", &off, 1, true);
        ASSERT_EQ(options.Flush(), 1);
    }
    // Back on, then a restart that hands the plug-in the stored byte.
    ASSERT_EQ(Send(PC_SetProperties, 0, reinterpret_cast<std::uintptr_t>(&on), nullptr, 1), PS_Ok);
    EXPECT_EQ(Decode(3000, 2000).pixels, fast.pixels);
    manager = std::make_unique<PluginManager>();
    SetUp();
    {
        CLiveOption options;
        ASSERT_TRUE(options.Open("Software\\Project Tulk\\Test", nullptr));
        ASSERT_TRUE(SendStoredPluginSettings(*manager, 4097, options));
    }
    EXPECT_EQ(Decode(3000, 2000).pixels, slow.pixels);
    manager.reset();
    platform::RegistryReset();
}

TEST_F(Darkroom, TwoDecodesAtOnce)
{
    // Both threads read g_picture and send through the same manager, with a session each. The
    // picture must not be replaced while they run.
    auto other = std::async(std::launch::async, [this] { return Decode(100, 80).pixels.size(); });
    EXPECT_EQ(Decode(100, 80).pixels.size(), std::size_t{128} * 85 * 4);
    ASSERT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(other.get(), std::size_t{128} * 85 * 4);
}

} // namespace

namespace {

// Resident bytes of a process, from /proc; 0 once it is gone.
std::uint64_t ResidentBytes(pid_t pid)
{
    // The first two numbers in statm are the total and the resident size, both in pages, hence the
    // page size factor. If the file cannot be opened, the read fails and gives 0.
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t size = 0, resident = 0;
    return statm >> size >> resident ? resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The most resident memory a process has had, from /proc; 0 once it is gone.
std::uint64_t PeakResidentBytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) << 10;
    return 0;
}

// Darkroom as the program runs it: its RAW files identified and decoded in
// the program's decode workers (one here, so that a test sees it).
class DarkroomInWorkers : public Darkroom {
protected:
    // Asks for the picture's pixels at the requested size in a new session;
    // the step's answer, the block's size in `width` and `height`.
    std::int32_t StepThrough(std::uint32_t requestedWidth, std::uint32_t requestedHeight, std::uint32_t& width,
                             std::uint32_t& height)
    {
        PluginNotification record;
        EXPECT_EQ(Send(PC_CreateSession, 0, 0, &record), PS_Ok);
        const std::uint32_t session = record.sessionId;
        EXPECT_EQ(Send(PC_OpenDecode, session), PS_Ok);
        PluginImageBlock requested = MakeDefaultImageBlock(requestedWidth, requestedHeight);
        std::int32_t status = Send(PC_StartDecode, session, reinterpret_cast<std::uintptr_t>(&requested));
        PluginImageBlock block = MakeDefaultImageBlock();
        // Nothing is stepped after a failed start, and the start's status is what the caller gets.
        // Width and height are then those of a default block.
        if (status == PS_Ok)
            status = Send(PC_StepDecode, session, reinterpret_cast<std::uintptr_t>(&block), &record);
        width = block.width;
        height = block.height;
        // The answer is ignored on purpose: after a failure the session is already gone and
        // closing it is refused.
        Send(PC_CloseSession, session);
        return status;
    }

    DecodeWorkerPool workers{tulk::test::BuildPath("DECODE_WORKER"), 1};
    // Declared after the pool, so it is set up later and taken down earlier: the pool exists for
    // as long as it is the current one.
    DecodeWorkerPool::Scope current{workers};
};

TEST_F(DarkroomInWorkers, AWorkerKilledMidDecodeFailsThatPictureAndTheNextDecodes)
{
    const std::vector<std::uint8_t> small = g_picture;
    // A large sensor keeps the worker busy long enough to be caught in the middle of its decode.
    g_picture = SyntheticRaw(6000, 4000);
    PluginNotification record;
    ASSERT_EQ(Send(PC_CreateSession, 0, 0, &record), PS_Ok);
    const std::uint32_t session = record.sessionId;
    ASSERT_EQ(Send(PC_OpenDecode, session), PS_Ok);
    PluginImageBlock requested = MakeDefaultImageBlock(6000, 4000);
    ASSERT_EQ(Send(PC_StartDecode, session, reinterpret_cast<std::uintptr_t>(&requested)), PS_Ok);
    // The header was read in the worker; the decode runs there too.
    ASSERT_EQ(workers.Workers().size(), 1u);
    const pid_t worker = workers.Workers().front();
    // Measured before the step, so that the growth seen below comes from the decode.
    const std::uint64_t idle = ResidentBytes(worker);
    // The step blocks until the decode ends, so it runs on another thread while this one watches
    // the worker and kills it.
    auto step = std::async(std::launch::async, [&] {
        PluginImageBlock block = MakeDefaultImageBlock();
        PluginNotification answer;
        return Send(PC_StepDecode, session, reinterpret_cast<std::uintptr_t>(&block), &answer);
    });
    // Past the picture's bytes, the worker holds the decoder's sensor data:
    // it is decoding.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ResidentBytes(worker) < idle + g_picture.size() + (std::uint64_t{40} << 20)
           && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(kill(worker, SIGKILL), 0);
    // The killed process must show up as an ordinary decode failure, not as a step that never
    // returns.
    EXPECT_EQ(step.get(), PS_DecodeFailed);
    EXPECT_EQ(Send(PC_OpenDecode, session), PS_BadSession); // the session failed
    Send(PC_CloseSession, session);

    g_picture = small;
    const Decoded next = Decode(3000, 2000);
    EXPECT_EQ(next.block.width, 254u);
    EXPECT_EQ(next.pixels.size(), std::size_t{254} * 168 * 4);
    ASSERT_EQ(workers.Workers().size(), 1u);
    // Still one worker but with another process id: the pool has replaced the one that was killed.
    EXPECT_NE(workers.Workers().front(), worker);
}

// Every hostile RAW file, small files whose headers claim a large sensor
// that their few kilobytes cannot fill (among them a Sony file of the first
// Sony coding and a lossy DNG of tiles that all point at one JPEG tile, named
// as a Canon file): each is refused within what its bytes allow, the program
// barely grows, and the next RAW file decodes.
TEST_F(DarkroomInWorkers, HostileSmallRawFilesAreRefusedWithinTheirLimits)
{
    // A worker started and used, so that the times below are the files' own.
    std::uint32_t width = 0, height = 0;
    ASSERT_EQ(StepThrough(100, 80, width, height), PS_Ok);
    const std::vector<std::uint8_t> good = g_picture;
    tulk::test::TempHome folder(false);
    const std::string command = "python3 '" + std::string(tulk::test::BuildPath("HOSTILE_WRITER")) + "' --raw-files '"
                                + folder.path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int tried = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++tried;
        g_picture = ReadBytes(entry.path());
        // Confirms the premise of the test, that the file is under 64 KiB however large the
        // picture it claims.
        ASSERT_LT(g_picture.size(), 64u << 10) << entry.path();
        std::int32_t status = PS_Ok;
        const auto start = std::chrono::steady_clock::now();
        // Measures how far this process grows during the decode; the workers' own peak is checked
        // separately below.
        const std::uint64_t growth =
            tulk::test::PeakMemoryGrowth([&] { status = StepThrough(6000, 4000, width, height); });
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(status, PS_DecodeFailed) << entry.path() << " decoded at " << width << " x " << height;
        // Sanitized builds run slower and get ten seconds instead of one.
        EXPECT_LT(took, std::chrono::seconds(decodewire::kSanitized ? 10 : 1)) << entry.path();
        EXPECT_LT(growth, std::uint64_t{24} << 20) << entry.path();
        for (const pid_t worker : workers.Workers())
            EXPECT_LT(PeakResidentBytes(worker), std::uint64_t{300} << 20) << entry.path();
    }
    // Without this count an empty folder would skip the loop and the test would pass having tried
    // nothing.
    EXPECT_EQ(tried, 5);
    g_picture = good;
    // The good picture is decoded last, in the same pool, to show that the refusals left it
    // usable.
    EXPECT_EQ(StepThrough(3000, 2000, width, height), PS_Ok);
    EXPECT_EQ(width, 254u);
    EXPECT_EQ(height, 168u);
}

TEST_F(DarkroomInWorkers, AWellFormed50MegapixelRawDecodesAtFullSize)
{
    if (decodewire::kSanitized)
        GTEST_SKIP() << "a sanitized worker is held to the resident memory of a small decode";
    const std::vector<std::uint8_t> small = g_picture;
    g_picture = SyntheticRaw(8192, 6144);
    // Border 1: 8190 x 6142; half size would be 4096 x 3072.
    const Decoded decoded = Decode(8190, 6142);
    EXPECT_EQ(decoded.header.width, 8190u);
    EXPECT_EQ(decoded.header.height, 6142u);
    EXPECT_EQ(decoded.startWidth, 8190u);
    EXPECT_EQ(decoded.startHeight, 6142u);
    EXPECT_EQ(decoded.block.width, 8190u);
    EXPECT_EQ(decoded.block.height, 6142u);
    // At four bytes a pixel this comes to 201211920 bytes.
    ASSERT_EQ(decoded.pixels.size(), std::size_t{8190} * 6142 * 4);
    // The gradient runs across the whole picture, opaque to its last pixel.
    EXPECT_NE(decoded.pixels[2], decoded.pixels[decoded.pixels.size() - 2]);
    // The last byte of a four-byte pixel is its alpha, here that of the bottom right corner.
    EXPECT_EQ(decoded.pixels.back(), 0xFF);
    EXPECT_EQ(workers.Workers().size(), 1u); // decoded there, not here
    g_picture = small;
}

} // namespace
