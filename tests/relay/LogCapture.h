#pragma once

#include "core/runtime/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace tulk::test {

// Collects the lines of the process-wide log while it lives, then puts the
// previous handler back. Made as RefCountImpl<LogCapture> and installed with
// Install.
class LogCapture : public ILogOutHandler {
public:
    void Write(const char* text, PPL_LogLevel) override
    {
        std::lock_guard guard(m_mutex);
        m_lines.emplace_back(text);
    }

    bool Contains(const std::string& line)
    {
        std::lock_guard guard(m_mutex);
        for (const std::string& seen : m_lines) {
            if (seen == line)
                return true;
        }
        return false;
    }

    // How many lines start with the text.
    std::size_t CountStarting(const std::string& start)
    {
        std::lock_guard guard(m_mutex);
        std::size_t count = 0;
        for (const std::string& seen : m_lines)
            count += seen.compare(0, start.size(), start) == 0;
        return count;
    }

    // Installs this handler until the guard goes.
    class Installed {
    public:
        explicit Installed(LogCapture* capture) : m_previous(PPL_GetLog().Handler())
        {
            PPL_GetLog().SetHandler(capture);
        }
        ~Installed() { PPL_GetLog().SetHandler(m_previous.get()); }
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;

    private:
        RefPtr<ILogOutHandler> m_previous;
    };

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace tulk::test
