#include "platform/CredentialStore.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/SecretServiceStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempHome.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

TEST(CredentialStoreTest, TheMemoryStoreKeepsOneSecretPerAccount)
{
    platform::MemoryCredentialStore store;
    std::string secret = "untouched";
    EXPECT_FALSE(store.Get("alice", secret));
    EXPECT_EQ(secret, "untouched");

    EXPECT_TRUE(store.Set("alice", "first"));
    EXPECT_TRUE(store.Set("alice", "second"));
    EXPECT_TRUE(store.Set("bob", ""));
    ASSERT_TRUE(store.Get("alice", secret));
    EXPECT_EQ(secret, "second");
    ASSERT_TRUE(store.Get("bob", secret));
    EXPECT_EQ(secret, "");
    EXPECT_FALSE(store.Get("Alice", secret)) << "names are kept as given";

    store.Erase("alice");
    store.Erase("carol");
    EXPECT_FALSE(store.Get("alice", secret));
    EXPECT_TRUE(store.Get("bob", secret));
}

// Sets or removes DBUS_SESSION_BUS_ADDRESS for its lifetime.
class ScopedBusAddress {
public:
    explicit ScopedBusAddress(const std::optional<std::string>& address)
    {
        if (const char* previous = std::getenv(kName))
            m_previous = previous;
        if (address)
            ::setenv(kName, address->c_str(), 1);
        else
            ::unsetenv(kName);
    }
    ~ScopedBusAddress()
    {
        if (m_previous)
            ::setenv(kName, m_previous->c_str(), 1);
        else
            ::unsetenv(kName);
    }
    ScopedBusAddress(const ScopedBusAddress&) = delete;
    ScopedBusAddress& operator=(const ScopedBusAddress&) = delete;

private:
    static constexpr const char* kName = "DBUS_SESSION_BUS_ADDRESS";
    std::optional<std::string> m_previous;
};

// Without a session bus the process keeps the password in memory, and the
// bus library is not asked to launch one.
TEST(CredentialStoreTest, WithoutASessionBusThePasswordLivesInMemory)
{
    for (const char* address : {static_cast<const char*>(nullptr), ""}) {
        const ScopedBusAddress bus(address ? std::optional<std::string>(address) : std::nullopt);
        EXPECT_FALSE(platform::SecretServiceStore::IsAvailable());
        platform::SetCredentials(nullptr);
        const auto store = platform::Credentials();
        EXPECT_NE(dynamic_cast<platform::MemoryCredentialStore*>(store.get()), nullptr);
        EXPECT_FALSE(store->KeepsAcrossRuns()) << "the next start asks for the password";
        EXPECT_EQ(platform::Credentials(), store) << "one store for the process";
    }
    platform::SetCredentials(nullptr);
}

// A session bus on which no Secret Service runs or can be started: the
// choice answers at once with the store in memory; a bus on which one runs
// is taken.
TEST(CredentialStoreTest, TheKeyringIsTakenOnlyWhereTheBusHasOne)
{
    const tulk::test::TempHome home(false);
    const auto config = home.path() / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << home.path().string()
                          << "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
                             "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
    tulk::test::ChildProcess daemon(
        {"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile", "--print-address=1"});
    std::string address;
    ASSERT_TRUE(daemon.ReadLine(address, 10'000));
    ASSERT_FALSE(address.empty());

    const ScopedBusAddress bus(address);
    EXPECT_FALSE(platform::SecretServiceStore::IsAvailable());
    platform::SetCredentials(nullptr);
    EXPECT_NE(dynamic_cast<platform::MemoryCredentialStore*>(platform::Credentials().get()), nullptr);
    platform::SetCredentials(nullptr);

    // Once a program owns the keyring's name, the bus offers a keyring.
    GError* error = nullptr;
    GDBusConnection* const keyring = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(keyring, nullptr) << error->message;
    GVariant* const owned = g_dbus_connection_call_sync(
        keyring, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 0u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &error);
    ASSERT_NE(owned, nullptr) << error->message;
    g_variant_unref(owned);
    EXPECT_TRUE(platform::SecretServiceStore::IsAvailable());
    // That program keeps no secrets: a write is refused, the secret lasts
    // in the process's copy, and the caller hears so.
    platform::SecretServiceStore store;
    EXPECT_FALSE(store.Set("alice", "wonderland"));
    std::string secret;
    ASSERT_TRUE(store.Get("alice", secret));
    EXPECT_EQ(secret, "wonderland");
    g_object_unref(keyring);
    daemon.Kill();
}

} // namespace
