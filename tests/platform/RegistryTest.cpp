/*
 * Tests the registry calls against real files in a temporary home. Each root key is a database
 * file of its own, and callers reach keys through handles that carry access rights. The early
 * tests fix names, values, errors, enumeration and deletion; the later ones check file permissions
 * and writes from many threads, connections and processes. RegistryReset puts the process back to
 * a fresh start, so a test calls it before it moves the home folder, forks, or wants to read what
 * the file really holds.
 */
#include "platform/AppFolders.h"
#include "platform/Registry.h"
#include "platform/RegistryFile.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

constexpr const char* kProgramKey = "Software\\Project Tulk\\Project Tulk\\2.0";

// Gives each test an empty home and a fresh registry state. The home is a member, so it is made
// before SetUp and removed after TearDown, and both resets run while its folder still exists.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { RegistryReset(); }
    void TearDown() override { RegistryReset(); }

    // Opens the key or makes it along with missing parents, and returns a handle the caller must
    // close. A failure is recorded but does not stop the test, and the handle returned is then
    // null.
    HKEY Create(const char* path, HKEY root = HKEY_CURRENT_USER, DWORD* disposition = nullptr)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, disposition),
                  ERROR_SUCCESS)
            << path;
        return key;
    }

    // Returns the raw result instead of checking it, because several tests expect the write to
    // fail.
    static LONG SetDword(HKEY key, const char* name, DWORD value)
    {
        return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    }

    // The size includes the terminating zero, so "abcdef" is stored as 7 bytes.
    static LONG SetText(HKEY key, const char* name, const std::string& text)
    {
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1));
    }

    // A read that succeeds with another type or size becomes -1, which no test expects, so a wrong
    // value cannot pass as success. Registry errors are returned unchanged.
    static LONG GetDword(HKEY key, const char* name, DWORD& value)
    {
        DWORD type = 0, size = sizeof value;
        const LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        return result == ERROR_SUCCESS && (type != REG_DWORD || size != 4) ? -1 : result;
    }

    static std::vector<std::string> Subkeys(HKEY key)
    {
        std::vector<std::string> names;
        for (DWORD index = 0;; ++index) {
            char name[256];
            // Goes in as the buffer's size and comes back as the name's length without the zero,
            // so it must be set anew for each key.
            DWORD length = sizeof name;
            if (RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        return names;
    }

    tulk::test::TempHome m_home;
};

TEST_F(RegistryTest, KeysMatchIgnoringCaseAndKeepTheirFirstCase)
{
    DWORD disposition = 0;
    HKEY program = Create(kProgramKey, HKEY_CURRENT_USER, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);

    // Differs from the first path in case and in its trailing backslash, yet has to open the same
    // key. The value written through one handle and read through the other proves it.
    HKEY again = Create("SOFTWARE\\project tulk\\PROJECT TULK\\2.0\\", HKEY_CURRENT_USER, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    ASSERT_EQ(SetDword(program, "Level", 7), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(GetDword(again, "LEVEL", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software", 0, KEY_READ, &software), ERROR_SUCCESS);
    // The spelling from the first creation survives the second call, which used other capitals.
    EXPECT_EQ(Subkeys(software), std::vector<std::string>{"Project Tulk"});

    // Non-ASCII names fold too.
    HKEY accented = Create("Software\\Ärger");
    HKEY upper = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\äRGER", 0, KEY_READ, &upper), ERROR_SUCCESS);

    for (HKEY key : {program, again, software, accented, upper})
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Closing the other handle to this key did not matter, but a handle that is itself closed is
    // no longer accepted.
    EXPECT_EQ(RegCloseKey(program), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytes)
{
    HKEY key = Create(kProgramKey);
    // Zeros at the start and the end would be lost if binary data were treated as text.
    const std::array<BYTE, 5> block{0, 1, 2, 0xFF, 0};
    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> bytes;
    };
    // The number's bytes are 0x12345678 with the lowest byte first. The empty block differs from
    // the empty text, which still holds one zero byte.
    const std::vector<Case> cases = {
        {"Number", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {"Text", REG_SZ, {'h', 'i', 0}},   // the size counts the terminating zero
        {"Empty text", REG_SZ, {0}},
        {"Block", REG_BINARY, {block.begin(), block.end()}},
        {"Nothing", REG_BINARY, {}},
        {"", REG_SZ, {'d', 0}},            // the default value
    };
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size())),
                  ERROR_SUCCESS)
            << c.name;
    RegistryReset(); // read back from the file, not from anything in memory
    key = Create(kProgramKey);
    for (const Case& c : cases) {
        DWORD type = 0, size = 0;
        // With a null buffer the call reports only type and size, which is how a caller learns how
        // much to allocate.
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.bytes.size());
        // The extra byte is a guard that must still be 0xAA after the read. It also keeps the
        // buffer pointer non-null for the empty value, so that the second call is a real read and
        // not another size query.
        std::vector<BYTE> data(size + 1, 0xAA);
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(std::vector<BYTE>(data.begin(), data.begin() + size), c.bytes) << c.name;
        EXPECT_EQ(data[size], 0xAA) << "written past the value";
    }
    DWORD type = 0, size = 0;
    // A null name means the default value, the same one that was written under the empty name; its
    // 2 bytes are the letter and the zero.
    EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, BadReadsGiveRegistryErrors)
{
    HKEY key = Create(kProgramKey);
    ASSERT_EQ(SetText(key, "Name", "abcdef"), ERROR_SUCCESS);

    std::array<BYTE, 8> buffer{};
    buffer.fill(0xAA);
    // Three bytes are offered for a value of seven. The call must report the full size and the
    // type, so the caller can try again, and must not write beyond the third byte.
    DWORD type = 0, size = 3;
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, buffer.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(buffer[3], 0xAA);

    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, buffer.data(), &size), ERROR_FILE_NOT_FOUND);
    // A buffer without a size is refused, since the call could not know how much fits.
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, &type, buffer.data(), nullptr), ERROR_INVALID_PARAMETER);
    DWORD reserved = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Name", &reserved, &type, nullptr, &size), ERROR_INVALID_PARAMETER);
    // Null data is an error only with a size above zero; the empty block in the test before is
    // stored without complaint.
    EXPECT_EQ(RegSetValueEx(key, "Name", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteValue(key, "Missing"), ERROR_FILE_NOT_FOUND);

    // This value was never handed out as a handle, so the call has to answer with an error and
    // cannot simply follow it as a pointer.
    HKEY bogus = reinterpret_cast<HKEY>(std::uintptr_t{0x4242});
    EXPECT_EQ(RegQueryValueEx(bogus, "Name", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(bogus, "Name", 1), ERROR_INVALID_HANDLE);

    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(opened, nullptr);
    // An empty name at the start or in the middle of a path is an error, although a single
    // backslash at the end is allowed.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &opened), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\\\Project Tulk", 0, KEY_READ, &opened),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, NameLengthLimits)
{
    HKEY key = Create(kProgramKey);
    const std::string longest(255, 'k');
    HKEY child = Create(longest.c_str(), key);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    // 255 two-byte letters are still 255 characters.
    std::string accented;
    // These names take 510 bytes in UTF-8, so a limit counted in bytes would refuse them.
    for (int i = 0; i < 255; ++i)
        accented += "é";
    EXPECT_EQ(RegCloseKey(Create(accented.c_str(), key)), ERROR_SUCCESS);
    HKEY tooLong = nullptr;
    EXPECT_EQ(RegCreateKeyEx(key, (longest + "k").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &tooLong, nullptr),
              ERROR_INVALID_PARAMETER);
    // The key "a" does not exist, yet the answer is not ERROR_FILE_NOT_FOUND: the length of a
    // later name is checked before the missing key is reported.
    EXPECT_EQ(RegOpenKeyEx(key, ("a\\" + longest + "k").c_str(), 0, KEY_READ, &tooLong), ERROR_INVALID_PARAMETER);

    const std::string valueName(kMaxValueNameLength, 'v');
    EXPECT_EQ(SetDword(key, valueName.c_str(), 1), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, (valueName + "v").c_str(), 1), ERROR_INVALID_PARAMETER);
    DWORD value = 0;
    // Reading applies the same limit, so a name that could never have been stored gives a
    // parameter error and not "not found".
    EXPECT_EQ(GetDword(key, (valueName + "v").c_str(), value), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, EnumerationOrderAndBuffers)
{
    HKEY key = Create(kProgramKey);
    for (const char* name : {"beta", "Alpha", "GAMMA", "0123"})
        EXPECT_EQ(RegCloseKey(Create(name, key)), ERROR_SUCCESS);
    // Subkeys come sorted without regard to case, not in the order made. Plain byte order would
    // put GAMMA before beta.
    EXPECT_EQ(Subkeys(key), (std::vector<std::string>{"0123", "Alpha", "beta", "GAMMA"}));

    char small[4];
    DWORD length = sizeof small;
    // Index 1 is Alpha, which needs 6 bytes with its zero and gets only 4.
    EXPECT_EQ(RegEnumKeyEx(key, 1, small, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    length = sizeof small;
    // Four keys have the indexes 0 to 3, so 4 is the first one past the end and ends the
    // enumeration.
    EXPECT_EQ(RegEnumKeyEx(key, 4, small, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // Values come in the order first written; rewriting keeps place and name.
    ASSERT_EQ(SetDword(key, "Zeta", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, "Alpha", "a"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "ZETA", 2), ERROR_SUCCESS);
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[64];
        // All sizes are set again in each round because the call overwrites them.
        DWORD nameLength = sizeof name, type = 0, size = 0;
        const LONG result = RegEnumValue(key, index, name, &nameLength, nullptr, &type, nullptr, &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        names.emplace_back(name, nameLength);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Alpha"}));
    BYTE data[1];
    char name[64];
    DWORD nameLength = sizeof name, type = 0, size = sizeof data;
    // The name fits but the data does not: one byte is offered for a DWORD, and the size comes
    // back as the 4 needed.
    EXPECT_EQ(RegEnumValue(key, 0, name, &nameLength, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DeletingKeysAndTrees)
{
    HKEY key = Create(kProgramKey);
    // Makes Profile on the way to Deep, which gives the next lines a key with a subkey.
    HKEY leaf = Create("Profile\\Deep", key);
    ASSERT_EQ(SetDword(leaf, "Value", 1), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKey(key, "Profile"), ERROR_ACCESS_DENIED); // it has a subkey
    // An empty path names the root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(key, "Missing"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegDeleteTree(key, "PROFILE"), ERROR_SUCCESS);
    EXPECT_TRUE(Subkeys(key).empty());

    // A handle to a deleted key stays invalid even when the name is made again.
    DWORD value = 0;
    // The handle is still a valid one whose key is gone, hence this code and not
    // ERROR_INVALID_HANDLE. It must still be closed, as the end of the test does.
    EXPECT_EQ(GetDword(leaf, "Value", value), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(leaf, "Value", 2), ERROR_KEY_DELETED);
    HKEY remade = Create("Profile\\Deep", key);
    EXPECT_EQ(SetDword(leaf, "Value", 2), ERROR_KEY_DELETED);
    // The remade key starts empty and inherits nothing from the deleted one of the same name.
    EXPECT_EQ(GetDword(remade, "Value", value), ERROR_FILE_NOT_FOUND);

    // Emptying a key keeps the key.
    ASSERT_EQ(SetDword(key, "Kept?", 1), ERROR_SUCCESS);
    // A null name clears the values and subkeys below the handle but leaves its key, so the write
    // further down works on the same handle.
    ASSERT_EQ(RegDeleteTree(key, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(Subkeys(key).empty());
    EXPECT_EQ(GetDword(key, "Kept?", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetDword(key, "Kept?", 1), ERROR_SUCCESS);

    HKEY single = Create("Single", key);
    ASSERT_EQ(RegDeleteKey(key, "single"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(single, "x", 1), ERROR_KEY_DELETED);
    for (HKEY h : {key, leaf, remade, single})
        EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
}

TEST_F(RegistryTest, AccessRightsOfAHandle)
{
    EXPECT_EQ(RegCloseKey(Create("Software\\Existing")), ERROR_SUCCESS);
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(readOnly, "x", 1), ERROR_ACCESS_DENIED);
    // There is no value "x" here, so the answer shows that rights are checked before the value is
    // looked for.
    EXPECT_EQ(RegDeleteValue(readOnly, "x"), ERROR_ACCESS_DENIED);
    HKEY child = nullptr;
    // Nothing has to be made, so read access is enough to open an existing key through the create
    // call. The next creation needs a new key and is refused.
    EXPECT_EQ(RegCreateKeyEx(readOnly, "Existing", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegCreateKeyEx(readOnly, "New", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr), ERROR_ACCESS_DENIED);

    HKEY writeOnly = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_SET_VALUE, &writeOnly), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(writeOnly, "x", 1), ERROR_SUCCESS);
    DWORD value = 0;
    // The right to write does not include reading, even for the value this handle has just
    // written.
    EXPECT_EQ(GetDword(writeOnly, "x", value), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCloseKey(readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(writeOnly), ERROR_SUCCESS);
}

TEST_F(RegistryTest, RootsAreSeparateFilesMadeWithTheirFolder)
{
    // Neither of the last two folders exists, so the first write has to make both.
    const std::filesystem::path folder = m_home.path() / "not" / "yet";
    setenv("PROJECTTULK_HOME", folder.c_str(), 1);
    // Needed after the change of folder, so that the next call opens its files there and does not
    // go on with the earlier ones.
    RegistryReset();
    HKEY user = Create(kProgramKey);
    ASSERT_EQ(SetDword(user, "Where", 1), ERROR_SUCCESS);
    HKEY machine = Create(kProgramKey, HKEY_LOCAL_MACHINE);
    DWORD value = 0;
    // The same path under the other root is a separate key without the user's value.
    EXPECT_EQ(GetDword(machine, "Where", value), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(std::filesystem::exists(folder / "HKEY_CURRENT_USER.db"));
    EXPECT_TRUE(std::filesystem::exists(folder / "HKEY_LOCAL_MACHINE.db"));
    RegistryReset();
    setenv("PROJECTTULK_HOME", m_home.path().c_str(), 1);
}

// Hives hold the member's account, so no one else may read them, whatever
// umask the program was started with.
TEST_F(RegistryTest, HivesAndTheirFoldersAreTheUsersAlone)
{
    const auto mode = [](const std::filesystem::path& path) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        // The mask drops the file type and keeps the permission bits, including setuid, setgid and
        // sticky.
        return st.st_mode & 07777;
    };
    // With 0000 nothing is withheld, so open modes would show. 0277 also takes the owner's write
    // bit: a folder asked for as 0700 would end up 0500 and a file asked for as 0600 would end up
    // 0400. The expected modes must therefore hold regardless of the mask.
    for (const mode_t mask : std::array<mode_t, 4>{0000, 0022, 0077, 0277}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        // The mask is printed in decimal, so 0022 gives the folder umask18.
        const std::filesystem::path parent = m_home.path() / ("umask" + std::to_string(mask));
        const std::filesystem::path folder = parent / "config";
        setenv("PROJECTTULK_HOME", folder.c_str(), 1);
        RegistryReset();
        const mode_t previous = umask(mask);
        HKEY key = Create(kProgramKey);
        const LONG written = SetDword(key, "Mode", 1);
        // The umask belongs to the whole process, so it is put back before the assertion below can
        // leave the test.
        umask(previous);
        ASSERT_EQ(written, ERROR_SUCCESS);
        EXPECT_EQ(mode(parent), 0700u);
        EXPECT_EQ(mode(folder), 0700u);
        // The -wal and -shm files exist while the hive is open.
        for (const char* name : {"HKEY_CURRENT_USER.db", "HKEY_CURRENT_USER.db-wal", "HKEY_CURRENT_USER.db-shm"})
            EXPECT_EQ(mode(folder / name), 0600u) << name;
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        RegistryReset();
    }
    setenv("PROJECTTULK_HOME", m_home.path().c_str(), 1);
}

TEST_F(RegistryTest, ManyThreadsCreateAndWrite)
{
    constexpr int kThreads = 8;
    constexpr int kValues = 40;
    // Every thread asks to create the same key, but only one may be told that it made it; the
    // others must find it existing.
    std::atomic<int> created{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            HKEY shared = nullptr;
            DWORD disposition = 0;
            if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Shared\\Key", 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &shared, &disposition) != ERROR_SUCCESS) {
                ++failures;
                return;
            }
            if (disposition == REG_CREATED_NEW_KEY)
                ++created;
            for (int i = 0; i < kValues; ++i) {
                const std::string name = "T" + std::to_string(t) + "V" + std::to_string(i);
                DWORD value = 0;
                // Each thread reads its value back at once, so a lost or mixed-up write is counted
                // even if a later one would hide it.
                if (SetDword(shared, name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS ||
                    GetDword(shared, name.c_str(), value) != ERROR_SUCCESS || value != static_cast<DWORD>(i))
                    ++failures;
            }
            EXPECT_EQ(RegCloseKey(shared), ERROR_SUCCESS);
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(created, 1);
    HKEY shared = Create("Software\\Shared\\Key");
    DWORD count = 0;
    char name[32];
    for (DWORD length = sizeof name; RegEnumValue(shared, count, name, &length, nullptr, nullptr, nullptr, nullptr) ==
                                     ERROR_SUCCESS;
         length = sizeof name)
        ++count;
    // Names hold both the thread and the number, so no write replaces another and 8 * 40 = 320
    // values must remain.
    EXPECT_EQ(count, static_cast<DWORD>(kThreads * kValues));
    EXPECT_EQ(RegCloseKey(shared), ERROR_SUCCESS);
}

TEST_F(RegistryTest, TwoConnectionsSeeEachOthersWrites)
{
    const auto file = m_home.path() / "shared.db";
    // Works below the handle layer: two connections to one file, as two programs would have.
    RegistryFile first, second;
    ASSERT_EQ(first.Open(file), ERROR_SUCCESS);
    ASSERT_EQ(second.Open(file), ERROR_SUCCESS);
    std::int64_t a = 0, b = 0;
    bool created = false;
    ASSERT_EQ(first.CreateKey(RegistryFile::kRootId, {"Software", "X"}, a, created), ERROR_SUCCESS);
    EXPECT_TRUE(created);
    ASSERT_EQ(second.CreateKey(RegistryFile::kRootId, {"software", "x"}, b, created), ERROR_SUCCESS);
    EXPECT_FALSE(created);
    // Key ids come from the file and not from the connection, so an id obtained through one is
    // good in the other.
    EXPECT_EQ(a, b);
    const BYTE bytes[] = {1, 2, 3};
    ASSERT_EQ(second.SetValue(b, "V", REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(first.QueryValue(a, "v", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, std::vector<BYTE>(bytes, bytes + 3));
    // Software still has the subkey X, so the last argument has to be true for the deletion to
    // take the whole tree.
    ASSERT_EQ(first.DeleteKey(RegistryFile::kRootId, {"Software"}, true), ERROR_SUCCESS);
    // The second connection did not delete anything itself; it has to notice from the file that
    // its id no longer names a key.
    EXPECT_EQ(second.QueryValue(b, "V", type, data), ERROR_KEY_DELETED);
}

// Several processes write the same key at once; nothing is lost.
TEST_F(RegistryTest, SeveralProcessesWriteAtOnce)
{
    constexpr int kChildren = 3;
    constexpr int kValues = 30;
    RegistryReset(); // no connection may cross the fork
    // Reports through its result and uses no assertions, because in a child process the parent
    // would not see a failed one. The child turns the result into its exit code.
    const auto writeAll = [&](int who) {
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr) != ERROR_SUCCESS)
            return false;
        for (int i = 0; i < kValues; ++i) {
            const std::string name = "P" + std::to_string(who) + "V" + std::to_string(i);
            if (SetDword(key, name.c_str(), static_cast<DWORD>(who * 1000 + i)) != ERROR_SUCCESS)
                return false;
        }
        return RegCloseKey(key) == ERROR_SUCCESS;
    };
    std::vector<pid_t> children;
    for (int c = 1; c <= kChildren; ++c) {
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0)
            _exit(writeAll(c) ? 0 : 1);
        children.push_back(pid);
    }
    // The parent writes as number 0 while the children run, and it opens its own connection only
    // after the last fork.
    EXPECT_TRUE(writeAll(0));
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Both parts are needed: a child killed by a signal has no exit code to trust.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegistryReset();
    HKEY key = Create("Software\\Race");
    for (int who = 0; who <= kChildren; ++who) {
        for (int i = 0; i < kValues; ++i) {
            const std::string name = "P" + std::to_string(who) + "V" + std::to_string(i);
            DWORD value = 0;
            ASSERT_EQ(GetDword(key, name.c_str(), value), ERROR_SUCCESS) << name;
            // Four writers with 30 values each leave 120 entries. The number tells who wrote it:
            // writer 2 stores 2005 under P2V5, so a value that landed under another name would be
            // noticed.
            EXPECT_EQ(value, static_cast<DWORD>(who * 1000 + i));
        }
    }
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

} // namespace
