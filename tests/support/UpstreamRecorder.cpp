/*
 * Collects texts under a mutex and hands out a copy, so reading can overlap with arriving
 * messages.
 */
#include "tests/support/UpstreamRecorder.h"

namespace tulk::test {

void UpstreamRecorder::OnUpstreamMessage(const std::string& text)
{
    const std::lock_guard lock(m_mutex);
    m_texts.push_back(text);
}

std::vector<std::string> UpstreamRecorder::Texts()
{
    const std::lock_guard lock(m_mutex);
    return m_texts;
}

} // namespace tulk::test
