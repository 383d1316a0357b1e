/*
 * Gives update tests a controlled environment: a loopback server, registry values, a temporary
 * folder, a scripted xdg-open and a key to sign installers with. Server and served folder live for
 * a whole suite, while SetUp clears the server, resets the registry and redirects environment
 * variables before each test, and TearDown puts the variables back. Tests publish files, point a
 * session at them through the registry, and read back what was requested, opened or left in the
 * temporary folder.
 */
#include "tests/update/UpdateFixture.h"

#include "platform/Registry.h"

#include <cryptopp/base64.h>
#include <cryptopp/files.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tulk::test {

namespace {

// The key pair the tests sign installers with, made once per program.
struct TestKey {
    CryptoPP::RSA::PrivateKey privateKey;
    std::string publicKey; // Base64 DER
};

// The static local is built on first use and then kept, so signatures made by Sign match the
// public key that SetUp stores.
const TestKey& Key()
{
    static const TestKey key = [] {
        TestKey made;
        CryptoPP::AutoSeededRandomPool random;
        made.privateKey.GenerateRandomWithKeySize(random, 1024);
        CryptoPP::RSA::PublicKey publicKey(made.privateKey);
        CryptoPP::Base64Encoder encoder(new CryptoPP::StringSink(made.publicKey), false);
        publicKey.Save(encoder);
        // Base64 encodes three bytes at a time; MessageEnd writes the last incomplete group and
        // its padding, without which the key text could be cut short.
        encoder.MessageEnd();
        return made;
    }();
    return key;
}

// Returns an RSA signature (PKCS #1 v1.5 with SHA-1) as Base64 without line breaks. The true makes
// StringSource push all bytes through in its constructor, so signature is complete when that
// statement ends.
std::string Sign(const std::string& bytes)
{
    CryptoPP::AutoSeededRandomPool random;
    CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA1>::Signer signer(Key().privateKey);
    std::string signature;
    CryptoPP::StringSource(bytes, true,
                           new CryptoPP::SignerFilter(random, signer,
                                                      new CryptoPP::Base64Encoder(new CryptoPP::StringSink(signature), false)));
    return signature;
}

// A value below HKEY_LOCAL_MACHINE at the full path.
void StoreValue(const std::string& path, const std::string& name, platform::DWORD type, const void* data,
                platform::DWORD size)
{
    // ASSERT_EQ leaves just this function: after a failed create the write and close are skipped,
    // but the caller goes on.
    platform::HKEY handle = nullptr;
    ASSERT_EQ(platform::RegCreateKeyEx(platform::HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr,
                                       platform::REG_OPTION_NON_VOLATILE, platform::KEY_ALL_ACCESS, nullptr, &handle,
                                       nullptr),
              platform::ERROR_SUCCESS);
    EXPECT_EQ(platform::RegSetValueEx(handle, name.c_str(), 0, type, static_cast<const platform::BYTE*>(data), size),
              platform::ERROR_SUCCESS);
    EXPECT_EQ(platform::RegCloseKey(handle), platform::ERROR_SUCCESS);
}

void StoreText(const std::string& key, const std::string& name, const std::string& text)
{
    // The size counts the terminating zero, so "abc" is stored as 4 bytes.
    StoreValue("Software\\ZepaNetworks\\" + key, name, platform::REG_SZ, text.c_str(), static_cast<platform::DWORD>(text.size() + 1));
}

} // namespace

std::unique_ptr<LoopbackServer> UpdateFixture::s_server;
std::unique_ptr<TempHome> UpdateFixture::s_served;

void UpdateFixture::SetUpTestSuite()
{
    s_served = std::make_unique<TempHome>(false);
    s_server = std::make_unique<LoopbackServer>();
}

void UpdateFixture::TearDownTestSuite()
{
    // The server goes first because its routes point at files in the served folder.
    s_server.reset();
    s_served.reset();
}

void UpdateFixture::SetUp()
{
    ASSERT_TRUE(Server().IsRunning());
    ASSERT_EQ(Server().Command("clear"), "ok");
    platform::RegistryReset();
    std::filesystem::create_directories(TempFolder());
    std::filesystem::create_directories(Home() / "bin");
    // The desktop opener: records its argument and answers with the code in "opener-exit".
    const std::filesystem::path opener = Home() / "bin" / "xdg-open";
    // Without an opener-exit file the cat fails and echo supplies 0, so opening succeeds until
    // SetOpenerExit writes another code.
    WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (Home() / "opened.log").string() +
                          "'\nexit $(cat '" + (Home() / "opener-exit").string() + "' 2>/dev/null || echo 0)\n");
    // A PATH search passes over files that are not executable, so without this the desktop's own
    // xdg-open could run.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::pair<std::string, std::string> environment[] = {
        {"XDG_RUNTIME_DIR", Home().string()},
        {"TMPDIR", TempFolder().string()},
        {"PATH", (Home() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}};
    for (const auto& [name, value] : environment) {
        const char* previous = std::getenv(name.c_str());
        // A single NUL character marks a variable that was not set. An environment value cannot
        // contain one, so TearDown can tell this from an empty value and choose unsetenv.
        m_savedEnvironment.emplace_back(name, previous ? previous : std::string(1, '\0'));
        setenv(name.c_str(), value.c_str(), 1);
    }
    // Has to come after RegistryReset, which would wipe the key again.
    StoreText("AutoUpdate", "updatePublicKey", Key().publicKey);
}

void UpdateFixture::TearDown()
{
    platform::RegistryReset();
    for (const auto& [name, value] : m_savedEnvironment) {
        if (value == std::string(1, '\0'))
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

std::string UpdateFixture::Serve(const std::string& name, const std::string& bytes, std::int64_t fileTime)
{
    const std::filesystem::path file = s_served->path() / name;
    WriteFile(file, bytes);
    // A fatal assertion cannot be used in a function that returns a value, so the URL comes back
    // even when the route was refused.
    EXPECT_EQ(Server().Command("route /transfer/" + name + " 200 " + std::to_string(fileTime) + " @" + file.string()),
              "ok");
    return Server().HttpUrl("/transfer/" + name);
}

std::string UpdateFixture::Route(const std::string& name, const std::string& status, std::size_t size)
{
    EXPECT_EQ(Server().Command("route /transfer/" + name + " " + status + " 1500000000 " + std::to_string(size)),
              "ok");
    return Server().HttpUrl("/transfer/" + name);
}

std::string UpdateFixture::ServeSigned(const std::string& name, const std::string& bytes)
{
    // The signature is published as name.sig. Serving other bytes under the same name later leaves
    // it unchanged, so the two no longer match.
    Serve(name + ".sig", Sign(bytes));
    return Serve(name, bytes);
}

void UpdateFixture::ConfigureSession(const std::string& session, const std::string& versionUrl)
{
    StoreText("AutoUpdate\\" + session, "versionUrl", versionUrl);
    StoreText("AutoUpdate\\" + session, "xmlPath", FeedPath().string());
}

std::string UpdateFixture::RegistryValue(const std::string& key, const std::string& name)
{
    // The key is relative to Software\ZepaNetworks, while SetMachineDword takes the full path
    // below HKEY_LOCAL_MACHINE.
    return MachineRegistryValue("Software\\ZepaNetworks\\" + key, name);
}

void UpdateFixture::SetMachineDword(const std::string& path, const std::string& name, std::uint32_t value)
{
    StoreValue(path, name, platform::REG_DWORD, &value, sizeof value);
}

std::vector<std::string> UpdateFixture::Requests(const std::string& path)
{
    return RecordedRequests(Server(), path);
}

std::vector<std::string> UpdateFixture::Opened() const
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(Home() / "opened.log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void UpdateFixture::SetOpenerExit(int code) const
{
    WriteFile(Home() / "opener-exit", std::to_string(code) + "\n");
}

std::vector<std::string> UpdateFixture::TempFiles() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TempFolder()))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so sorting is what lets tests compare the whole
    // vector.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tulk::test
