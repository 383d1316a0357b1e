#pragma once

#include "filters/spindle/FileReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace spindle {

// The first attached-picture frame of the ID3v2 tag at the start of a file,
// found with bounded reads and handed back as a tag that id3lib can read
// safely: id3lib believes every size a tag claims (a compressed frame's
// claimed size is allocated as it stands, and its inflating crashes), so no
// tag from a file reaches it as it came.
//
// The walk undoes unsynchronisation, skips an extended header and keeps to
// the frames that lie inside the tag; a compressed frame is inflated here
// into exactly its claimed size, which must not pass the limit, with memory
// that grows with what the frame's data yields (never the claim up front) and
// counts against the decode budget. Encrypted frames, frames larger than the
// limit and frames whose data does not inflate to their claimed size are
// skipped, and the next picture frame is taken; the whole walk inflates no
// more than a few pictures' worth, however many frames the tag holds. The result holds that one frame, uncompressed and without flags, in
// a tag without unsynchronisation or extended header: "PIC" in an ID3v2.2
// tag for a v2.2 file, else "APIC" in an ID3v2.3 tag (id3lib reads v2.4
// frame sizes as v2.3 ones; the picture frame's fields are the same).
class Id3PictureTag {
public:
    // The largest frame body kept, after inflating: a cover at the picture
    // cap and room for the frame's text fields (under 256 MiB, the most a
    // tag can hold).
    explicit Id3PictureTag(std::size_t maxFrameBody) : m_maxBody(maxFrameBody) {}

    // Empty when the file does not start with a tag this reader knows
    // (versions 2.2 to 2.4), the tag holds no picture frame it can take, or
    // the file now ends before the frame does.
    std::vector<std::uint8_t> Extract(const FileReader& file) const;

private:
    // The frame's data without the bytes its flags add, inflated and
    // resynchronised; false when the frame is to be skipped. `inflateLeft`
    // is what the walk may still inflate, less what this frame did.
    bool FrameBody(int major, std::uint8_t tagFlags, std::uint8_t format, std::vector<std::uint8_t> stored,
                   std::vector<std::uint8_t>& body, std::size_t& inflateLeft) const;

    std::size_t m_maxBody;
};

} // namespace spindle
