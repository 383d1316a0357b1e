#pragma once

#include <set>
#include <string>

class QWidget;

// The windows of other subsystems that are not in the program yet. A user
// who asks for one is told so, each time, and the answer is IDCANCEL, as a
// dialog the user cancelled; the log names each one the first time.
class CMissingWindows {
public:
    int Ask(const char* name, QWidget* parent = nullptr);
    // Work without a window of its own (nobody asked to see anything): only
    // the log line, the first time.
    void Note(const char* name);
    // What was asked for, for the tests.
    const std::set<std::string>& Asked() const { return m_asked; }

private:
    std::set<std::string> m_asked;
};
