#pragma once

#include "platform/DecodeBudget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The sample tables of a QuickTime or MPEG-4 movie, as a demultiplexer turns
// them into its index: an entry for each sample (for sound kept in chunks, an
// entry for each piece of a chunk), made from counts the file's boxes claim.
// libavformat builds that index while it opens a file, before any sample is
// read, and believes every count; the tables are read here first, with
// bounded reads, so that a movie whose tables claim samples its data cannot
// hold, or an index larger than the decode budget, is refused at the cost of
// its boxes.
class QuickTimeSampleTables {
public:
    // Reads `length` bytes at `position`; the count read (0 at the end), or
    // -1 on failure.
    using ReadAt = std::function<long(std::int64_t position, std::uint8_t* buffer, long length)>;

    // What the demultiplexer's index and the movie layer's own table keep
    // for one sample.
    static constexpr std::uint64_t kIndexBytesPerEntry = 64;

    // Reads the tables of the file of `size` bytes and charges the index
    // they make to the current decode budget (`charge` holds it for as long
    // as the caller keeps the index). False when the tables claim more than
    // the data holds or the budget refuses; true for files of other kinds and
    // for tables the demultiplexer refuses by itself.
    [[nodiscard]] static bool Admit(const ReadAt& read, std::int64_t size, DecodeBudget::Charge& charge);
    // The same for the file at `path`; true when it cannot be read (the
    // demultiplexer then fails to open it).
    [[nodiscard]] static bool Admit(const std::string& path, DecodeBudget::Charge& charge);
};

} // namespace platform
