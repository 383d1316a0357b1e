#pragma once

#include "core/text/TextFormat.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The record that a long work on its own thread and its progress dialog on
// the UI thread share. The numbers are atomic words; the status text is
// handed over under a lock, so neither side ever sees half a text.
class GenericProgressState {
public:
    virtual ~GenericProgressState() = default;

    void SetStatusText(const std::string& text)
    {
        const std::lock_guard lock(m_textLock);
        m_statusText = text;
    }
    std::string GetStatusText() const
    {
        const std::lock_guard lock(m_textLock);
        return m_statusText;
    }

    // A step of the work: its position in the range, and the status text of
    // the string table's format for the two.
    void ShowStep(unsigned textId, std::int32_t at, std::int32_t range)
    {
        maximum = range;
        position = at;
        std::string text;
        if (LoadFormatString(text, textId, at, range))
            SetStatusText(text);
    }

    std::atomic<std::int32_t> position{0};
    std::atomic<std::int32_t> maximum{0};
    std::atomic<std::int32_t> cancel{0};  // the user cancelled, or the work failed
    std::atomic<std::int32_t> done{0};
    std::atomic<std::int32_t> showOk{0};  // finished; the user confirms with OK
    void* userValue = nullptr;            // set before the work starts

private:
    mutable std::mutex m_textLock;
    std::string m_statusText;
};
