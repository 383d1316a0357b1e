/*
 * Changes one environment variable and undoes it on destruction, so nested objects for the same
 * name have to end in reverse order.
 */
#include "tests/support/ScopedEnv.h"

#include <cstdlib>

namespace tulk::test {

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name)
{
    // Copied at once, because the setenv below may invalidate the pointer. A variable that was
    // unset leaves m_previous empty, unlike one set to an empty text.
    if (const char* previous = std::getenv(name))
        m_previous = previous;
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_previous)
        ::setenv(m_name.c_str(), m_previous->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

} // namespace tulk::test
