#pragma once

#include "tests/support/LoopbackServer.h"
#include "tests/support/ProductLineTools.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tulk::test {

// A home of its own (PROJECTTULK_HOME, XDG_RUNTIME_DIR for the session's
// named mutex, TMPDIR for the installer files), a recording "xdg-open" first
// on PATH, and the loopback server.
class UpdateFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static LoopbackServer& Server() { return *s_server; }

    std::filesystem::path Home() const { return m_home.path(); }
    std::filesystem::path TempFolder() const { return m_home.path() / "tmp"; }
    std::filesystem::path FeedPath() const { return m_home.path() / "feed.xml"; }

    // Serves `bytes` at /transfer/<name> with that file time; its address.
    std::string Serve(const std::string& name, const std::string& bytes, std::int64_t fileTime = 1500000000);
    // A route of `status` (an HTTP status or "stall") with `size` pattern bytes.
    std::string Route(const std::string& name, const std::string& status, std::size_t size = 100);
    // Serves the bytes with a signature at <address>.sig made by the test key.
    std::string ServeSigned(const std::string& name, const std::string& bytes);
    // The session's values under "AutoUpdate\<session>" as an installer sets them.
    void ConfigureSession(const std::string& session, const std::string& versionUrl);
    // The registry value as text (a DWORD in decimal), "" when missing.
    static std::string RegistryValue(const std::string& key, const std::string& name);
    // A DWORD below HKEY_LOCAL_MACHINE at the full path.
    static void SetMachineDword(const std::string& path, const std::string& name, std::uint32_t value);
    // "<method> <if-modified-since>" of the recorded requests of the path.
    std::vector<std::string> Requests(const std::string& path);
    // The files the recording opener was given, in order, and how it answers next.
    std::vector<std::string> Opened() const;
    void SetOpenerExit(int code) const;
    // The names in the temporary folder.
    std::vector<std::string> TempFiles() const;

private:
    static std::unique_ptr<LoopbackServer> s_server;
    static std::unique_ptr<TempHome> s_served;
    TempHome m_home;
    std::vector<std::pair<std::string, std::string>> m_savedEnvironment;
};

} // namespace tulk::test
