/*
 * Checks RegistrySettings from both sides: the tests write through it and inspect the raw bytes in
 * the store, or put raw values in the store and read them back through it. The fixture's static
 * helpers go straight to the registry calls under HKEY_LOCAL_MACHINE, so a mistake shared by the
 * class's own reads and writes still shows. The store is reset around each test, because the tests
 * use the same key and some depend on its being absent at the start.
 */
#include "adbanner/support/RegistrySettings.h"
#include "adbanner/support/StringUtils.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Settings opened as Artwork\session land here: the class supplies the part before Artwork itself,
// while the helpers below need the full path.
constexpr const char* kKey = "Software\\ZepaNetworks\\Artwork\\session";

// The store seen from outside, as hosts and other tools see it.
class RegistrySettingsTest : public ::testing::Test {
protected:
    void SetUp() override { RegistryReset(); }
    void TearDown() override { RegistryReset(); }

    static bool KeyExists(const char* path)
    {
        // Opens and never creates, so asking does not bring the key into being.
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        return true;
    }

    // The stored bytes and type of a value; type REG_NONE when it is missing.
    static std::pair<DWORD, std::string> Stored(const char* path, const char* name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {REG_NONE, ""};
        std::vector<BYTE> data(4096);
        DWORD type = REG_NONE;
        // In and out: the buffer's capacity going in, the number of bytes stored coming out.
        auto size = static_cast<DWORD>(data.size());
        // The size is cleared too; left at the capacity, it would turn a missing value into 4096
        // bytes of buffer.
        if (RegQueryValueEx(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            type = REG_NONE, size = 0;
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        return {type, std::string(reinterpret_cast<const char*>(data.data()), size)};
    }

    // The bytes go in as given, so a text must bring its own closing zero. The key is created if
    // needed, and an existing one is opened with its values kept.
    static void Store(const char* path, const char* name, DWORD type, const std::string& bytes)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }

    tulk::test::TempHome m_home;
};

TEST_F(RegistrySettingsTest, ReadsMakeTheKeyAndFallBackToTheirDefaults)
{
    EXPECT_FALSE(KeyExists(kKey));
    RegistrySettings settings(u"Artwork\\session");
    EXPECT_TRUE(KeyExists(kKey));
    EXPECT_EQ(settings.readString(u"missing", "d\xE9"), "d\xE9");
    // Defaults are cut to the same lengths as stored texts: 254 narrow characters or 1023 wide
    // ones, each leaving room for a zero.
    EXPECT_EQ(settings.readString(u"missing", std::string(300, 'x')), std::string(254, 'x'));
    EXPECT_EQ(settings.readWideString(u"missing", std::u16string(2000, u'w')), std::u16string(1023, u'w'));
    EXPECT_EQ(settings.readDword(u"missing", 7), 7u);

    // A key that cannot be opened: defaults, and writes that go nowhere.
    RegistrySettings broken(u"\\bad");
    broken.writeDword(u"n", 1);
    EXPECT_EQ(broken.readDword(u"n", 9), 9u);
}

// Texts are kept as UTF-8 with their zero; a narrow byte survives as the
// character it was widened to.
TEST_F(RegistrySettingsTest, TextsAndNumbersRoundTrip)
{
    {
        RegistrySettings settings(u"Artwork\\session");
        settings.writeString(u"abc", "abc");
        settings.writeString(u"byte", "\xE9");
        settings.writeWideString(u"wide", u"\u00E9\U0001F600");
        settings.writeDword(u"number", 0x01020304);
    }
    // The length 4 takes in the literal's closing zero, which is stored as well.
    EXPECT_EQ(Stored(kKey, "abc"), std::make_pair(REG_SZ, std::string("abc", 4)));
    // The byte E9 is widened with its sign to U+FFE9, which is EF BF A9 in UTF-8.
    EXPECT_EQ(Stored(kKey, "byte"), std::make_pair(REG_SZ, std::string("\xEF\xBF\xA9", 4)));
    EXPECT_EQ(Stored(kKey, "wide"), std::make_pair(REG_SZ, std::string("\xC3\xA9\xF0\x9F\x98\x80", 7)));
    EXPECT_EQ(Stored(kKey, "number"), std::make_pair(REG_DWORD, std::string("\x04\x03\x02\x01", 4)));

    // A new object, so the values must come from the store and not from the one that wrote them.
    RegistrySettings settings(u"Artwork\\session");
    EXPECT_EQ(settings.readString(u"abc", ""), "abc");
    EXPECT_EQ(settings.readString(u"byte", ""), "\xE9");
    EXPECT_EQ(settings.readWideString(u"wide", u""), std::u16string(u"\u00E9\U0001F600"));
    EXPECT_EQ(settings.readDword(u"number", 0), 0x01020304u);

    // Values a host wrote through the store.
    Store(kKey, "url", REG_SZ, std::string("http://h/f\xC3\xA9") + '\0');
    EXPECT_EQ(settings.readWideString(u"url", u""), std::u16string(u"http://h/f\u00E9"));
    // U+00E9 reads as the byte E9, just as U+FFE9 did above: the two share their low byte.
    EXPECT_EQ(settings.readString(u"url", ""), "http://h/f\xE9");
}

// Longer than the buffers the values were read through gives the default;
// a number of more than four bytes too, one of fewer replaces only its bytes.
TEST_F(RegistrySettingsTest, KeepsTheBufferLimits)
{
    Store(kKey, "n254", REG_SZ, std::string(254, 'n') + '\0');
    // With its zero this takes 256 bytes, one more than the longest text that still reads back.
    Store(kKey, "n255", REG_SZ, std::string(255, 'n') + '\0');
    Store(kKey, "w1023", REG_SZ, std::string(1023, 'w') + '\0');
    Store(kKey, "w1024", REG_SZ, std::string(1024, 'w') + '\0');
    Store(kKey, "long", REG_BINARY, std::string(8, '\x01'));
    Store(kKey, "short", REG_BINARY, std::string("\x05\x00", 2));
    RegistrySettings settings(u"Artwork\\session");
    EXPECT_EQ(settings.readString(u"n254", "d"), std::string(254, 'n'));
    EXPECT_EQ(settings.readString(u"n255", "d"), "d");
    EXPECT_EQ(settings.readWideString(u"w1023", u"d"), std::u16string(1023, u'w'));
    EXPECT_EQ(settings.readWideString(u"w1024", u"d"), std::u16string(u"d"));
    EXPECT_EQ(settings.readDword(u"long", 3), 3u);
    // The two stored bytes, 05 00, replace the low half of the default, CCDD, and the high half
    // AABB stays.
    EXPECT_EQ(settings.readDword(u"short", 0xAABBCCDD), 0xAABB0005u);
}

// Every value goes, then the key; a key with subkeys keeps them and stays.
TEST_F(RegistrySettingsTest, DeletingAKeyTakesItsValuesThenTheKey)
{
    {
        RegistrySettings settings(u"Artwork\\session");
        for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"})
            settings.writeDword(name, 1);
    }
    deleteRegistryKey(u"Artwork\\session");
    EXPECT_FALSE(KeyExists(kKey));

    Store(kKey, "value", REG_DWORD, std::string(4, '\0'));
    Store("Software\\ZepaNetworks\\Artwork\\session\\child", "kept", REG_DWORD, std::string(4, '\0'));
    deleteRegistryKey(u"Artwork\\session");
    EXPECT_TRUE(KeyExists(kKey));
    // The key was just seen to exist, so REG_NONE here means the value itself is gone: values are
    // removed even when the subkey keeps the key in place.
    EXPECT_EQ(Stored(kKey, "value").first, REG_NONE);
    EXPECT_EQ(Stored("Software\\ZepaNetworks\\Artwork\\session\\child", "kept").first, REG_DWORD);
}

} // namespace
