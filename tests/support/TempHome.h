#pragma once

#include <filesystem>
#include <string>

namespace tulk::test {

// A fresh temporary folder, removed again on destruction. With setHome it is
// also PROJECTTULK_HOME for its lifetime, so settings and profiles land in it.
class TempHome {
public:
    explicit TempHome(bool setHome = true);
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    bool m_setHome;
    std::string m_previousHome;
    bool m_hadPreviousHome = false;
};

} // namespace tulk::test
