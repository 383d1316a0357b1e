#pragma once

#include "platform/QueueMessageTarget.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLiveCollection;
class CLiveEvent;

namespace tulk::test {

// The argument lists a collection fired, each as its raw values.
using ChangeLists = std::vector<std::vector<std::uintptr_t>>;

// A window subscribed to a collection's change event; Take answers the
// argument lists fired since the last call.
class ChangeRecorder {
public:
    explicit ChangeRecorder(CLiveCollection& collection);
    ~ChangeRecorder();
    ChangeRecorder(const ChangeRecorder&) = delete;
    ChangeRecorder& operator=(const ChangeRecorder&) = delete;

    ChangeLists Take();
    std::uint32_t Cookie() const { return m_cookie; }

private:
    std::shared_ptr<platform::QueueMessageTarget> m_window = std::make_shared<platform::QueueMessageTarget>();
    CLiveEvent* m_event = nullptr;
    std::uint32_t m_cookie = 0;
};

} // namespace tulk::test
