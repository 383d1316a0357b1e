#pragma once

#include <optional>
#include <string>

namespace tulk::test {

// Sets (or, with null, unsets) an environment variable for its lifetime; the
// value it had comes back at the end.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace tulk::test
