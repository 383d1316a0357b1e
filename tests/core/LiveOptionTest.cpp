/*
 * Checks how CLiveOption keeps named values in memory on top of a registry key. A name is
 * registered under a section, its value comes from the registry or a default when it is first
 * asked for, and a flush carries values back. The tests look at the registry side through the
 * fixture's Write and Read, which go around the store. Registration has to come before a get or
 * set, and Close drops it. The getters return 1 and fill their output, or return 0 when there is
 * no value of that type.
 */
#include "core/settings/LiveOption.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

constexpr const char* kProgramKey = "Software\\Project Tulk\\Project Tulk\\2.0";

// found stays false both when the section's key is missing and when just the value is, so type and
// bytes count only when it is true.
struct Stored {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    bool found = false;
};

class LiveOptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture's members are built before SetUp runs, so m_home already exists when the
        // registry is reset and the store opens its key.
        RegistryReset();
        ASSERT_TRUE(m_store.Open(kProgramKey, nullptr));
        EXPECT_TRUE(m_store.IsOpen());
    }
    void TearDown() override
    {
        m_store.Close();
        RegistryReset();
    }

    // Writes a raw value below the program key, as another program might.
    static void Write(const char* section, const char* name, DWORD type, std::vector<BYTE> bytes)
    {
        HKEY key = nullptr;
        const std::string path = std::string(kProgramKey) + "\\" + section;
        // RegCreateKeyEx opens a key that already exists, so several writes into one section work.
        // A failed ASSERT leaves just this function; the calling test carries on.
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }

    static Stored Read(const char* section, const char* name)
    {
        Stored stored;
        HKEY key = nullptr;
        const std::string path = std::string(kProgramKey) + "\\" + section;
        // Opening instead of creating keeps the check free of side effects: asking for a missing
        // section does not make it.
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return stored;
        DWORD size = 0;
        // The first query passes no buffer and yields the type and byte count, the second fills
        // the buffer sized from it. No terminator is added or removed, so tests can compare the
        // exact stored bytes.
        if (RegQueryValueEx(key, name, nullptr, &stored.type, nullptr, &size) == ERROR_SUCCESS) {
            stored.bytes.resize(size);
            stored.found = RegQueryValueEx(key, name, nullptr, &stored.type, stored.bytes.data(), &size) ==
                           ERROR_SUCCESS;
        }
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        return stored;
    }

    // Lays the value out lowest byte first, as REG_DWORD data is stored: 4242 is 0x1092 and
    // becomes 0x92, 0x10, 0, 0.
    static std::vector<BYTE> Number(DWORD value)
    {
        return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    }

    // Must stay declared before m_store: members are built in this order and destroyed in reverse,
    // so the home outlasts the store.
    tulk::test::TempHome m_home;
    CLiveOption m_store;
};

TEST_F(LiveOptionTest, AbsentNumberReadsItsDefaultAndTheFlushWritesIt)
{
    m_store.RegisterDWORD("ListenPort", "Network", 5, true);
    m_store.RegisterDWORD("Untouched", "Network", 6, true);
    std::uint32_t value = 0;
    ASSERT_EQ(m_store.GetDWORD("ListenPort", value), 1);
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(Read("Network", "ListenPort").found); // nothing written before the flush
    // The 1 does not prove that anything was written, since a store that was never opened returns
    // it too. That is why the registry is read back below.
    EXPECT_EQ(m_store.Flush(), 1);
    const Stored stored = Read("Network", "ListenPort");
    EXPECT_TRUE(stored.found);
    EXPECT_EQ(stored.type, REG_DWORD);
    EXPECT_EQ(stored.bytes, Number(5));
    EXPECT_FALSE(Read("Network", "Untouched").found); // never read, never written
}

TEST_F(LiveOptionTest, StoredValuesWinAndAreReadOnce)
{
    // SetUp has already opened the store, so finding these values shows that Open takes no
    // snapshot of the key; the lookup happens later.
    Write("Profile", "Nick", REG_SZ, {'m', 'e', 0});
    Write("Network", "Port", REG_DWORD, Number(4242));
    Write("Images", "Block", REG_BINARY, {1, 2, 3});
    m_store.RegisterString("Nick", "Profile", "nobody", true);
    m_store.RegisterDWORD("Port", "Network", 1, true);
    // Register takes a type and flags but no default, so the size of 3 found below can only come
    // from the registry.
    m_store.Register("Block", "Images", CLiveOption::OPTION_BINARY, 0);

    std::string nick;
    std::uint32_t port = 0, size = 0;
    ASSERT_EQ(m_store.GetString("Nick", nick), 1);
    EXPECT_EQ(nick, "me");
    ASSERT_EQ(m_store.GetDWORD("Port", port), 1);
    EXPECT_EQ(port, 4242u);
    ASSERT_EQ(m_store.GetBinarySize("Block", size), 1);
    EXPECT_EQ(size, 3u);

    Write("Network", "Port", REG_DWORD, Number(7)); // later changes outside are not seen
    ASSERT_EQ(m_store.GetDWORD("Port", port), 1);
    EXPECT_EQ(port, 4242u);
}

TEST_F(LiveOptionTest, NonPersistentTextNeverTouchesTheRegistry)
{
    Write("Global", "Session", REG_SZ, {'o', 'l', 'd', 0});
    // The last argument, false, cuts the option off from the registry in both directions: the get
    // ignores the stored "old", and the flush leaves it in place instead of writing "newer".
    m_store.RegisterString("Session", "Global", "fresh", false);
    std::string text;
    ASSERT_EQ(m_store.GetStdString("Session", text), 1);
    EXPECT_EQ(text, "fresh");
    m_store.SetString("Session", "newer", false);
    m_store.Flush();
    EXPECT_EQ(Read("Global", "Session").bytes, (std::vector<BYTE>{'o', 'l', 'd', 0}));
}

TEST_F(LiveOptionTest, PlainRegistrationHasNoValueUntilSet)
{
    m_store.Register("Watermark", "Images", CLiveOption::OPTION_BINARY, 0x55);
    int flags = 0;
    ASSERT_EQ(m_store.GetFlags("Watermark", flags), 1);
    EXPECT_EQ(flags, 0x55);
    EXPECT_EQ(m_store.GetFlags("Nothing", flags), 0);

    // The 99 is a marker: a getter that returns 0 must leave the caller's variable as it was.
    std::uint32_t size = 99;
    EXPECT_EQ(m_store.GetBinarySize("Watermark", size), 0);
    EXPECT_EQ(size, 99u);
    m_store.Flush();
    EXPECT_FALSE(Read("Images", "Watermark").found);

    const std::array<BYTE, 6> block{1, 2, 3, 4, 5, 6};
    m_store.SetBinary("Watermark", block.data(), block.size(), false);
    ASSERT_EQ(m_store.GetBinarySize("Watermark", size), 1);
    EXPECT_EQ(size, 6u);
    std::array<BYTE, 5> small{};
    small.fill(0xEE);
    // The array has 5 bytes but the call is told 3. Three of the 6 stored bytes are copied and the
    // last two keep 0xEE, which would show a write past the given size. A shortened copy still
    // returns 1, so a caller who needs the whole block has to ask GetBinarySize first.
    ASSERT_EQ(m_store.GetBinary("Watermark", small.data(), 3), 1); // only what fits
    EXPECT_EQ(small, (std::array<BYTE, 5>{1, 2, 3, 0xEE, 0xEE}));
}

TEST_F(LiveOptionTest, WrongTypesAndNamesInOtherCaseChangeNothing)
{
    m_store.RegisterDWORD("MaxUploads", "Network", 3, true);
    m_store.SetString("MaxUploads", "ten", false);
    // The last argument of a setter forces the change past a filter. It does not help with an
    // unknown name: names are case-sensitive, and setting one that is not registered creates
    // nothing.
    m_store.SetDWORD("maxuploads", 10, true);
    std::uint32_t value = 0;
    ASSERT_EQ(m_store.GetDWORD("MaxUploads", value), 1);
    EXPECT_EQ(value, 3u);
    std::string text = "untouched";
    EXPECT_EQ(m_store.GetString("MaxUploads", text), 0);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(m_store.GetDWORD("MAXUPLOADS", value), 0);
    EXPECT_TRUE(m_store.IsRegistered("MaxUploads"));
    EXPECT_FALSE(m_store.IsRegistered("maxUploads"));
}

// Refuses every number change by returning 0 and records the old and new value of each question,
// so a test can tell a refused change from one the filter was not asked about.
class VetoNumbers : public CLiveOptionFilter {
public:
    int OnDWORDChange(const char*, std::uint32_t oldValue, std::uint32_t newValue) override
    {
        asked.push_back({oldValue, newValue});
        return 0;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
};

TEST_F(LiveOptionTest, FilterVetoesUnlessForced)
{
    VetoNumbers veto;
    // The store is already open from SetUp; opening it again is how the filter gets in.
    ASSERT_TRUE(m_store.Open(kProgramKey, &veto));
    Write("Network", "Retries", REG_DWORD, Number(8));
    m_store.RegisterDWORD("Retries", "Network", 2, true);
    m_store.SetDWORD("Retries", 9, false);
    // The filter saw the default: a setter does not read the registry first.
    ASSERT_EQ(veto.asked.size(), 1u);
    EXPECT_EQ(veto.asked[0], (std::pair<std::uint32_t, std::uint32_t>{2, 9}));
    std::uint32_t value = 0;
    ASSERT_EQ(m_store.GetDWORD("Retries", value), 1);
    EXPECT_EQ(value, 8u); // veto kept it unloaded, so the stored value still counts

    // Forcing skips the filter entirely instead of overruling its answer, so the count of
    // questions stays at 1.
    m_store.SetDWORD("Retries", 9, true);
    EXPECT_EQ(veto.asked.size(), 1u);
    ASSERT_EQ(m_store.GetDWORD("Retries", value), 1);
    EXPECT_EQ(value, 9u);

    CLiveOptionFilter allowAll; // the base allows every change
    // Opening again swaps the filter but keeps the registrations: Retries is set next without
    // being registered anew, which would fail after a Close.
    ASSERT_TRUE(m_store.Open(kProgramKey, &allowAll));
    m_store.SetDWORD("Retries", 11, false);
    ASSERT_EQ(m_store.GetDWORD("Retries", value), 1);
    EXPECT_EQ(value, 11u);
}

// Registry values that do not fit the option's type are ignored, whatever
// their length: the default stays, and nothing reads past the stored bytes.
TEST_F(LiveOptionTest, MalformedRegistryValuesKeepTheDefault)
{
    // One stored value that does not match its option; name serves as the value name and as the
    // label in failure messages.
    struct Case {
        const char* name;
        CLiveOption::OptionType type;
        DWORD registryType;
        std::vector<BYTE> bytes;
    };
    // The rows break either the length or the registry type. Some have the right length and still
    // must fail: NumberAsBlock holds 4 bytes that would read as 1, so checking the size alone is
    // not enough. LongNumber must be refused too, not cut down to its first 4 bytes.
    const std::vector<Case> cases = {
        {"ShortNumber", CLiveOption::OPTION_DWORD, REG_DWORD, {1, 2}},
        {"EmptyNumber", CLiveOption::OPTION_DWORD, REG_DWORD, {}},
        {"LongNumber", CLiveOption::OPTION_DWORD, REG_DWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"NumberAsText", CLiveOption::OPTION_DWORD, REG_SZ, {'1', '2', '3', 0}},
        {"NumberAsBlock", CLiveOption::OPTION_DWORD, REG_BINARY, {1, 0, 0, 0}},
        {"UnterminatedText", CLiveOption::OPTION_STRING, REG_SZ, {'a', 'b', 'c'}},
        {"EmptyText", CLiveOption::OPTION_STRING, REG_SZ, {}},
        {"TextAsBlock", CLiveOption::OPTION_STRING, REG_BINARY, {'a', 0}},
        {"BlockAsNumber", CLiveOption::OPTION_BINARY, REG_DWORD, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        Write("Global", c.name, c.registryType, c.bytes);
        // Each bad value is stored under two names. The one with a default must return that
        // default, and the bare one must return 0, which shows that the bad bytes were dropped and
        // not merely hidden by a default.
        const std::string bare = std::string("Bare") + c.name; // registered without a default
        Write("Global", bare.c_str(), c.registryType, c.bytes);
        m_store.Register(bare, "Global", c.type, 0);
        switch (c.type) {
        case CLiveOption::OPTION_DWORD: {
            m_store.RegisterDWORD(c.name, "Global", 77, true);
            std::uint32_t value = 0;
            ASSERT_EQ(m_store.GetDWORD(c.name, value), 1) << c.name;
            EXPECT_EQ(value, 77u) << c.name;
            EXPECT_EQ(m_store.GetDWORD(bare, value), 0) << c.name;
            break;
        }
        case CLiveOption::OPTION_STRING: {
            m_store.RegisterString(c.name, "Global", "default", true);
            std::string text;
            ASSERT_EQ(m_store.GetString(c.name, text), 1) << c.name;
            EXPECT_EQ(text, "default") << c.name;
            EXPECT_EQ(m_store.GetString(bare, text), 0) << c.name;
            break;
        }
        // Blocks are registered here without a default, so just the bare name is checked.
        case CLiveOption::OPTION_BINARY: {
            std::uint32_t size = 0;
            EXPECT_EQ(m_store.GetBinarySize(bare, size), 0) << c.name;
            break;
        }
        }
    }
    // A text with bytes after its zero is the text up to the zero.
    Write("Global", "Padded", REG_SZ, {'a', 'b', 0, 'c', 'd', 0});
    m_store.RegisterString("Padded", "Global", "x", true);
    std::string text;
    ASSERT_EQ(m_store.GetString("Padded", text), 1);
    EXPECT_EQ(text, "ab");
}

TEST_F(LiveOptionTest, FlushedValuesSurviveAReopen)
{
    // The defaults differ from the values set below, so a reopened store that fell back to its
    // default port would show 1 instead of 8080.
    m_store.RegisterDWORD("Port", "Network", 1, true);
    m_store.RegisterString("Folder", "Application", "", true);
    m_store.Register("Key", "Profile", CLiveOption::OPTION_BINARY, 0);
    m_store.SetDWORD("Port", 8080, false);
    m_store.SetString("Folder", "/home/me/Pictures", false);
    const std::array<BYTE, 4> key{9, 8, 7, 6};
    m_store.SetBinary("Key", key.data(), key.size(), false);
    m_store.Flush();
    m_store.Close();
    EXPECT_FALSE(m_store.IsOpen());
    EXPECT_FALSE(m_store.IsRegistered("Port"));
    // The reset between the two stores must leave flushed values readable; the getters further
    // down depend on it.
    RegistryReset();

    // A new object shares no memory with the first store, so the options are registered again and
    // what they return has to come from the registry.
    CLiveOption again;
    ASSERT_TRUE(again.Open(kProgramKey, nullptr));
    again.RegisterDWORD("Port", "Network", 1, true);
    again.RegisterString("Folder", "Application", "", true);
    again.Register("Key", "Profile", CLiveOption::OPTION_BINARY, 0);
    std::uint32_t port = 0;
    std::string folder;
    std::array<BYTE, 4> read{};
    ASSERT_EQ(again.GetDWORD("Port", port), 1);
    ASSERT_EQ(again.GetString("Folder", folder), 1);
    ASSERT_EQ(again.GetBinary("Key", read.data(), read.size()), 1);
    EXPECT_EQ(port, 8080u);
    EXPECT_EQ(folder, "/home/me/Pictures");
    EXPECT_EQ(read, key);
    // The path has 17 characters, so 18 bytes are stored.
    EXPECT_EQ(Read("Application", "Folder").bytes.size(), folder.size() + 1); // with its zero
}

TEST_F(LiveOptionTest, ClosedStoreKeepsValuesInMemoryOnly)
{
    // This store is never opened. Registering, getting and setting still work, and the flush
    // reports 1 although nothing reaches the key that Read looks under.
    CLiveOption closed;
    closed.RegisterDWORD("Port", "Network", 3, true);
    std::uint32_t value = 0;
    ASSERT_EQ(closed.GetDWORD("Port", value), 1);
    closed.SetDWORD("Port", 4, false);
    EXPECT_EQ(closed.Flush(), 1);
    EXPECT_FALSE(Read("Network", "Port").found);
}

TEST_F(LiveOptionTest, ManyThreadsShareOneStore)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    // All options are registered before the first thread starts, so the threads compete only in
    // sets, gets and flushes.
    for (int t = 0; t < kThreads; ++t)
        m_store.RegisterDWORD("Counter" + std::to_string(t), "Global", 0, true);
    m_store.RegisterString("Shared", "Global", "start", true);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while earlier threads may still be
        // reading it; the rest is captured by reference and outlives the threads, which are joined
        // below.
        threads.emplace_back([&, t] {
            const std::string mine = "Counter" + std::to_string(t);
            for (int i = 1; i <= kRounds; ++i) {
                m_store.SetDWORD(mine, static_cast<std::uint32_t>(i), false);
                std::uint32_t value = 0;
                // Just one thread writes this counter, so it must read back exactly what it set,
                // even while others flush.
                if (m_store.GetDWORD(mine, value) != 1 || value != static_cast<std::uint32_t>(i))
                    ++failures;
                m_store.SetString("Shared", "from " + std::to_string(t), false);
                std::string text;
                // Another thread may have replaced the text in between, so only the start is
                // checked. A torn text or the initial "start" would fail, as this thread has
                // already set its own.
                if (m_store.GetString("Shared", text) != 1 || text.rfind("from ", 0) != 0)
                    ++failures;
                // With 200 rounds each thread flushes 4 times, at 50, 100, 150 and 200, amid the
                // sets of the others.
                if (i % 50 == 0)
                    m_store.Flush();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    // Runs after the joins, so the last value of each counter, 200, is in the registry whichever
    // thread flushed last.
    m_store.Flush();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(Read("Global", ("Counter" + std::to_string(t)).c_str()).bytes, Number(kRounds));
}

} // namespace
