#pragma once

#include "platform/DecodeBudget.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The bytes of one picture, read whole from a file or taken from memory, so
// that every decoder can sniff and re-read them. Reading stops with a
// failure past maxBytes; inside a decode, the bytes read are taken from its
// budget, and a file the budget cannot hold is not read.
class ImageSource {
public:
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 30;

    ImageSource() = default;
    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    // Paths are UTF-8, as everywhere in the program. A file longer than
    // maxBytes fails, or with headOnly gives its first maxBytes.
    [[nodiscard]] bool ReadFile(const std::string& path, std::size_t maxBytes = kMaxBytes, bool headOnly = false);
    // Refers to bytes the caller keeps alive while the source is used.
    void UseMemory(std::span<const std::uint8_t> bytes);

    std::span<const std::uint8_t> Bytes() const { return m_bytes; }
    // The file the bytes were read from, kept open (its start is the
    // bytes), so that a decode worker can read it rather than a copy; -1 for
    // bytes from memory.
    int File() const { return m_file; }

private:
    std::unique_ptr<std::uint8_t[]> m_owned;
    int m_file = -1;
    platform::DecodeBudget::Charge m_charge;
    std::span<const std::uint8_t> m_bytes;
};
