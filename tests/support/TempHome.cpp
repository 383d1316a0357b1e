/*
 * Creates a uniquely named folder, optionally points PROJECTTULK_HOME at it, and undoes both on
 * destruction.
 */
#include "tests/support/TempHome.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace tulk::test {

TempHome::TempHome(bool setHome) : m_setHome(setHome)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tulk-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    if (m_setHome) {
        if (const char* previous = std::getenv("PROJECTTULK_HOME")) {
            m_hadPreviousHome = true;
            m_previousHome = previous;
        }
        setenv("PROJECTTULK_HOME", m_path.c_str(), 1);
    }
}

TempHome::~TempHome()
{
    if (m_setHome) {
        if (m_hadPreviousHome)
            setenv("PROJECTTULK_HOME", m_previousHome.c_str(), 1);
        else
            unsetenv("PROJECTTULK_HOME");
    }
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace tulk::test
