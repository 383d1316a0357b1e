#pragma once

#include <set>
#include <string>

// The windows of other subsystems that are not in the program yet: each one
// asked for is logged the first time and answers IDCANCEL, as a dialog the
// user cancelled.
class CMissingWindows {
public:
    int Ask(const char* name);
    // What was asked for, for the tests.
    const std::set<std::string>& Asked() const { return m_asked; }

private:
    std::set<std::string> m_asked;
};
