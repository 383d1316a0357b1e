#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tulk::test {

// Media files made at test time with FFmpeg (and LAME for MP3 sound).
struct MediaFixtureSpec {
    double seconds = 4.0;
    // Video: 0 for none. Each frame is one flat grey whose level tells its
    // number (16 + number % 220), so a test can see which frame it got.
    int width = 320;
    int height = 240;
    int fps = 25;
    // "libx264" (lossless, so the levels survive), "mpeg4", "wmv2", or "zepa"
    // (MPEG-4 Part 2 under the maker's code).
    std::string videoCodec = "libx264";
    // Benchmarks want pictures a decoder has work with: a moving texture,
    // encoded lossy, in place of the flat levels.
    bool textured = false;
    // Sound: 0 for none; a sine tone.
    int sampleRate = 44100;
    int channels = 2;
    // "aac", "libmp3lame", "wmav2" or "pcm_s16le".
    std::string audioCodec = "aac";
    int audioBitrate = 128000;
};

// Writes the file in the container its extension names (.mp4, .avi, .mp3,
// ...); false, with the reason in `error`, when FFmpeg refuses.
[[nodiscard]] bool WriteMediaFixture(const std::string& path, const MediaFixtureSpec& spec, std::string* error = nullptr);

// Puts an ID3v2.3 tag with one attached picture (a cover of the given MIME
// type) before an MP3 file's frames, in place of any tag it had; false when
// the file cannot be read or written.
[[nodiscard]] bool AttachMp3Cover(const std::string& path, const std::vector<std::uint8_t>& picture,
                                  const std::string& mimeType);

// Small QuickTime movies of one track written byte by byte, whose sample
// tables claim `claimed` samples over 64 bytes of data: a claim of a few
// samples makes a movie the demultiplexer reads, a large one a movie whose
// tables claim far more than it holds. The tables claim in one of these ways:
enum class ClaimingMovieKind {
    VideoSamples,     // video samples of one byte each
    SoundChunks,      // sound samples of two bytes in one chunk, timed one by one
    SizeTable,        // a size for each sample, of which the table holds four
    Fragments,        // a movie fragment's run of one-byte samples
    CompressedHeader, // video samples of one byte, in a movie header kept compressed
    SyncTable,        // four video samples, and a sync table of sixteen entries for each claimed sample
};
std::vector<std::uint8_t> ClaimingMovie(ClaimingMovieKind kind, std::uint32_t claimed);

// The grey level a fixture frame of this number has.
int FixtureFrameLevel(int frame);

// What ffprobe tells of each stream of a file: its kind ("video", "audio"),
// codec tag text and duration in seconds (from the stream, else the file);
// picture size, bitrate (bits per second) and channels where it tells them.
struct ProbedStream {
    std::string kind;
    std::string tag;
    double duration = 0;
    long frames = 0;
    long width = 0;
    long height = 0;
    long bitRate = 0;
    long channels = 0;
};
std::vector<ProbedStream> ProbeMedia(const std::string& path);

} // namespace tulk::test
