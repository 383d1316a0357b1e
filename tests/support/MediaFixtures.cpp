/*
 * Makes media files for tests and reads back facts about them. WriteMediaFixture encodes a
 * synthetic clip with FFmpeg once, keeps it in a cache folder and copies it to where the test
 * wants it. ClaimingMovie puts small QuickTime files together box by box, with tables that state a
 * count chosen by the caller and only 64 bytes of media behind them. ProbeMedia parses what
 * ffprobe prints, and AttachMp3Cover rewrites a file with an ID3 tag that holds a picture.
 */
#include "tests/support/MediaFixtures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>

#include <unistd.h>

namespace tulk::test {

namespace {

// Closes the file and frees the container on whichever path the encoder returns. The I/O context
// is null until the file has been opened, so an earlier failure frees the container alone.
struct Output {
    AVFormatContext* format = nullptr;
    ~Output()
    {
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Owns the codec context only; the stream belongs to the container and is freed with it. Freeing a
// null context does nothing, so an encoder that was not set up needs no special case.
struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// Lets a caller store a message and return false in one statement; the error pointer may be null.
bool Fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
    return false;
}

// Sends one frame and writes the packets the encoder has ready. A null frame starts the flush,
// which brings out what the encoder held back; it takes no more frames after that. EAGAIN (it
// wants more input) and EOF (it is fully flushed) are the normal ends of the loop.
bool Drain(AVFormatContext* format, Encoder& encoder, AVFrame* frame)
{
    if (avcodec_send_frame(encoder.context, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    for (;;) {
        const int result = avcodec_receive_packet(encoder.context, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0) {
            ok = false;
            break;
        }
        // The muxer may choose another time base for the stream when the header is written. Frame
        // 25 at 1/25 s becomes 12800 if the stream counts in 1/12800 s.
        av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        // This call takes over the packet's data and leaves the packet blank, so the same one can
        // be filled again.
        if (av_interleaved_write_frame(format, packet) < 0) {
            ok = false;
            break;
        }
    }
    av_packet_free(&packet);
    return ok;
}


// Encoding a clip can take many seconds, and ctest starts a process for each
// test, so every process would make the same clips again. Clips are kept
// beside the test program, named by their spec and by the program's own
// size and time, so a rebuilt program (with a changed encoder) makes them anew.
std::filesystem::path CachedFixturePath(const std::string& path, const MediaFixtureSpec& spec)
{
    // Each failure below returns an empty path, which WriteMediaFixture takes to mean that there
    // is no cache and encodes straight to the target.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    const auto size = std::filesystem::file_size(exe, ec);
    if (ec)
        return {};
    const auto time = std::filesystem::last_write_time(exe, ec);
    if (ec)
        return {};
    std::ostringstream key;
    // A setting that changes the clip has to be part of this key, or two different specs would
    // share one file. The separators keep neighbouring numbers apart: 12 and 3 would otherwise
    // read the same as 1 and 23.
    key << spec.seconds << '|' << spec.width << '|' << spec.height << '|' << spec.fps << '|' << spec.videoCodec << '|'
        << spec.textured << '|' << spec.sampleRate << '|' << spec.channels << '|' << spec.audioCodec << '|'
        << spec.audioBitrate << '|' << size << '|' << time.time_since_epoch().count();
    std::ostringstream name;
    // The extension stays in the name because FFmpeg picks the container by it, and it keeps an
    // .mp4 and an .avi of the same spec apart.
    name << exe.filename().string() << '-' << std::hex << std::hash<std::string>{}(key.str())
         << std::filesystem::path(path).extension().string();
    return exe.parent_path() / "media-fixture-cache" / name.str();
}

// A rebuilt program names its clips anew, so the clips of its earlier builds
// are never read again: they go when the first clip of this build is kept,
// or the folder would grow by every clip each rebuild.
void PruneEarlierBuilds(const std::filesystem::path& cached)
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return;
    const auto built = std::filesystem::last_write_time(exe, ec);
    if (ec)
        return;
    // Limits the sweep to files whose names start with this program's name, as other test programs
    // in the folder may keep clips there too.
    const std::string prefix = exe.filename().string() + '-';
    for (std::filesystem::directory_iterator it(cached.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& entry = it->path();
        // Separate from the loop's error code, so an entry that another process has just removed
        // is skipped and does not end the sweep.
        std::error_code entryError;
        if (entry.filename().string().rfind(prefix, 0) == 0
            && std::filesystem::last_write_time(entry, entryError) < built && !entryError)
            std::filesystem::remove(entry, entryError);
    }
}

} // namespace

namespace {

using Bytes = std::vector<std::uint8_t>;

// High byte first, as QuickTime files store numbers: 0x00010203 becomes 00 01 02 03.
void Put32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Put16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

Bytes Words(std::initializer_list<std::uint32_t> values)
{
    Bytes out;
    for (const std::uint32_t value : values)
        Put32(out, value);
    return out;
}

// The size field counts its own four bytes and the four of the type, so a payload of 4 bytes gives
// a size of 12. The type must have at least four characters.
Bytes Atom(const char* type, const Bytes& payload)
{
    Bytes out;
    Put32(out, static_cast<std::uint32_t>(8 + payload.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Atoms(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A unity matrix, as the movie and track headers carry it.
Bytes Matrix()
{
    // The last number of each row has 30 fraction bits and the others have 16, so 0x40000000 and
    // 0x10000 both mean one.
    return Words({0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000});
}

// The sample description of 16 x 16 24-bit uncompressed video, or of 16-bit
// mono sound at 8 kHz.
Bytes Description(bool sound)
{
    // Six reserved bytes open a sample description, whatever its kind.
    Bytes entry(6, 0);
    Put16(entry, 1); // data reference
    if (sound) {
        entry.resize(entry.size() + 8, 0); // version, revision, vendor
        Put16(entry, 1);                   // channels
        Put16(entry, 16);                  // bits
        Put16(entry, 0);
        Put16(entry, 0);
        // The rate is fixed point with 16 fraction bits, hence the shift.
        Put32(entry, 8000u << 16);
        return Atom("twos", entry);
    }
    entry.resize(entry.size() + 16, 0);
    Put16(entry, 16);
    Put16(entry, 16);
    // Horizontal and vertical resolution, 72 pixels an inch with 16 fraction bits.
    Put32(entry, 0x480000);
    Put32(entry, 0x480000);
    Put32(entry, 0);
    Put16(entry, 1);
    // The compressor's name takes a fixed 32 bytes and stays empty; the depth follows it, then
    // 0xFFFF for no colour table.
    entry.resize(entry.size() + 32, 0);
    Put16(entry, 24);
    Put16(entry, 0xFFFF);
    return Atom("raw ", entry);
}

// The movie header of one track whose tables are `tables`, with `extra`
// boxes after the track (a fragmented movie's defaults).
Bytes MovieHeader(bool sound, const Bytes& tables, const Bytes& extra = {})
{
    // A time scale of 1000 and a duration of 1000 state one second, whatever the tables claim. The
    // closing 2 is the next free track number, since the only track is 1.
    const Bytes mvhd = Atom("mvhd", Atoms({Words({0, 0, 0, 1000, 1000, 0x10000}), {1, 0, 0, 0}, Bytes(8, 0),
                                           Matrix(), Bytes(24, 0), Words({2})}));
    const std::uint8_t volume = sound ? 1 : 0;
    // Width and height are fixed point with 16 fraction bits; a sound track has neither.
    const std::uint32_t side = sound ? 0u : 16u << 16;
    const Bytes tkhd = Atom("tkhd", Atoms({Words({3, 0, 0, 1, 0, 1000, 0, 0}), {0, 0, 0, 0, volume, 0, 0, 0}, Matrix(),
                                           Words({side, side})}));
    // The track's time unit is one sample at 8 kHz for sound and a millisecond for video.
    const Bytes mdhd = Atom("mdhd", Words({0, 0, 0, sound ? 8000u : 1000u, 0, 0x55C40000}));
    const Bytes hdlr = Atom("hdlr", Atoms({Words({0, 0}), Bytes(sound ? "soun" : "vide", (sound ? "soun" : "vide") + 4),
                                           Bytes(12, 0), {0}}));
    const Bytes media = Atom(sound ? "smhd" : "vmhd", sound ? Words({0, 0}) : Words({1, 0, 0}));
    // The flag 1 in the "url " box says that the media is in this same file, so no address
    // follows.
    const Bytes dinf = Atom("dinf", Atom("dref", Atoms({Words({0, 1}), Atom("url ", Words({1}))})));
    const Bytes stbl = Atom("stbl", Atoms({Atom("stsd", Atoms({Words({0, 1}), Description(sound)})), tables}));
    const Bytes minf = Atom("minf", Atoms({media, dinf, stbl}));
    const Bytes trak = Atom("trak", Atoms({tkhd, Atom("mdia", Atoms({mdhd, hdlr, minf}))}));
    return Atom("moov", Atoms({mvhd, trak, extra}));
}

} // namespace

// Each kind puts the claimed number in a different place, while the media data stays at 64 bytes.
// Four kinds store the data's position in the file and go through withOffset, the compressed
// header has to search for it, and the fragment counts from its own start. A value outside the
// enum gives an empty vector.
std::vector<std::uint8_t> ClaimingMovie(ClaimingMovieKind kind, std::uint32_t claimed)
{
    const Bytes ftyp = Atom("ftyp", Atoms({Bytes{'q', 't', ' ', ' '}, Words({0x200}), Bytes{'q', 't', ' ', ' '}}));
    const Bytes mdat = Atom("mdat", Bytes(64, 0x40));
    const auto file = [&](const Bytes& header) { return Atoms({ftyp, header, mdat}); };
    // One chunk of every claimed sample, each lasting one time unit.
    const auto tables = [&](const Bytes& sizes, std::uint32_t chunkOffset) {
        return Atoms({Atom("stts", Words({0, 1, claimed, 1})), Atom("stsc", Words({0, 1, 1, claimed, 1})), sizes,
                      Atom("stco", Words({0, 1, chunkOffset}))});
    };
    // The samples sit at the mdat's data, after the file type, the header and
    // the mdat's own header; the offset does not change the header's size.
    const auto withOffset = [&](const std::function<Bytes(std::uint32_t)>& header) {
        // The draft is built only to be measured. The file type box has 20 bytes, so with a header
        // of 500 the media data starts at 20 + 500 + 8 = 528.
        const Bytes draft = header(0);
        return header(static_cast<std::uint32_t>(ftyp.size() + draft.size() + 8));
    };
    switch (kind) {
    case ClaimingMovieKind::VideoSamples:
        // A size of 1 in the first field applies to all samples, so no table follows and a claim
        // of any height takes no more bytes.
        return file(withOffset([&](std::uint32_t at) {
            return MovieHeader(false, tables(Atom("stsz", Words({0, 1, claimed})), at));
        }));
    case ClaimingMovieKind::SoundChunks:
        // The common size is 2 here, one 16-bit mono sample.
        return file(withOffset([&](std::uint32_t at) {
            return MovieHeader(true, tables(Atom("stsz", Words({0, 2, claimed})), at));
        }));
    case ClaimingMovieKind::SizeTable:
        // A common size of 0 announces one size for each sample; the claimed number is stated, but
        // just four sizes follow.
        return file(withOffset([&](std::uint32_t at) {
            return MovieHeader(false, tables(Atom("stsz", Words({0, 0, claimed, 1, 1, 1, 1})), at));
        }));
    case ClaimingMovieKind::CompressedHeader: {
        // The compressed header's size depends on the offset it holds: the
        // offset is refined until it no longer changes.
        Bytes header;
        // The empty header forces the first pass. After that the loop ends when the offset worked
        // out equals the one packed in, so the last header built is the right one: 0 might give
        // 300, 300 give 302, and 302 give 302 again.
        for (std::uint32_t at = 0, guess = 0; header.empty() || at != guess;) {
            guess = at;
            const Bytes moov = MovieHeader(false, tables(Atom("stsz", Words({0, 1, claimed})), guess));
            // The bound is the most that compression can need; compress then sets packedSize to
            // the length really used, and the buffer is cut to it. The box starts with the
            // unpacked size, which a reader needs to size its own buffer.
            uLongf packedSize = compressBound(static_cast<uLong>(moov.size()));
            Bytes packed(packedSize);
            compress(packed.data(), &packedSize, moov.data(), static_cast<uLong>(moov.size()));
            packed.resize(packedSize);
            Bytes cmvd;
            Put32(cmvd, static_cast<std::uint32_t>(moov.size()));
            cmvd.insert(cmvd.end(), packed.begin(), packed.end());
            header = Atom("moov", Atom("cmov", Atoms({Atom("dcom", Bytes{'z', 'l', 'i', 'b'}), Atom("cmvd", cmvd)})));
            at = static_cast<std::uint32_t>(ftyp.size() + header.size() + 8);
        }
        return file(header);
    }
    case ClaimingMovieKind::SyncTable: {
        // The table holds its first entry only.
        const Bytes fourSamples = Atoms({Atom("stts", Words({0, 1, 4, 1})), Atom("stsc", Words({0, 1, 1, 4, 1})),
                                         Atom("stsz", Words({0, 1, 4}))});
        // Only this table carries the claim, sixteenfold: 1000 states 16000 entries. The other
        // tables describe four real samples.
        const Bytes sync = Atom("stss", Words({0, claimed * 16, 1}));
        return file(withOffset([&](std::uint32_t at) {
            return MovieHeader(false, Atoms({fourSamples, sync, Atom("stco", Words({0, 1, at}))}));
        }));
    }
    case ClaimingMovieKind::Fragments: {
        // Empty tables in the header, the defaults of one-byte samples of
        // one time unit each, and a fragment whose run claims the samples.
        const Bytes empty = Atoms({Atom("stts", Words({0, 0})), Atom("stsc", Words({0, 0})),
                                   Atom("stsz", Words({0, 0, 0})), Atom("stco", Words({0, 0}))});
        const Bytes header = MovieHeader(false, empty, Atom("mvex", Atom("trex", Words({0, 1, 1, 1, 1, 0}))));
        const auto fragment = [&](std::uint32_t dataOffset) {
            // The flag in "tfhd" makes offsets count from the fragment's start, and the one in
            // "trun" says that a data offset is present. With no flag for fields of single
            // samples, the run takes the same few bytes whatever it claims.
            const Bytes traf = Atom("traf", Atoms({Atom("tfhd", Words({0x020000, 1})),
                                                   Atom("trun", Words({0x000001, claimed, dataOffset}))}));
            return Atom("moof", Atoms({Atom("mfhd", Words({0, 1})), traf}));
        };
        // The run's data offset counts from the fragment's start to the mdat's data.
        const Bytes moof = fragment(static_cast<std::uint32_t>(fragment(0).size() + 8));
        return Atoms({ftyp, header, moof, mdat});
    }
    }
    return {};
}

// Gives 16 to 235 and then starts over: frame 0 has 16, frame 219 has 235 and frame 220 has 16
// again. Untextured pictures are filled with this level, so a decoded picture's brightness tells
// its frame number modulo 220.
int FixtureFrameLevel(int frame)
{
    return 16 + frame % 220;
}

// Adds the streams before the header is written, because the header describes them, and flushes
// both encoders before the trailer, or their last packets would be missing. A width of 0 leaves
// out the video and a sample rate of 0 the sound. A failure after the file was opened leaves an
// unfinished file behind, so the cached clip is made under a temporary name.
static bool EncodeMediaFixture(const std::string& path, const MediaFixtureSpec& spec, std::string* error)
{
    av_log_set_level(AV_LOG_ERROR);
    Output out;
    if (avformat_alloc_output_context2(&out.format, nullptr, nullptr, path.c_str()) < 0 || !out.format)
        return Fail(error, "no container for " + path);
    out.format->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    Encoder video;
    Encoder audio;
    if (spec.width > 0) {
        // There is no encoder looked up by this name: the mpeg4 encoder makes the stream, which
        // then carries the tag "zepa" in place of its usual one.
        const bool zepa = spec.videoCodec == "zepa";
        const AVCodec* codec = avcodec_find_encoder_by_name(zepa ? "mpeg4" : spec.videoCodec.c_str());
        if (!codec)
            return Fail(error, "no encoder " + spec.videoCodec);
        video.context = avcodec_alloc_context3(codec);
        video.context->width = spec.width;
        video.context->height = spec.height;
        video.context->pix_fmt = AV_PIX_FMT_YUV420P;
        video.context->time_base = AVRational{1, spec.fps};
        video.context->framerate = AVRational{spec.fps, 1};
        video.context->gop_size = spec.fps; // a key frame each second
        // Without B-frames the packets leave the encoder in display order.
        video.context->max_b_frames = 0;
        if (zepa)
            video.context->codec_tag = MKTAG('z', 'e', 'p', 'a');
        if (spec.videoCodec == "libx264") {
            av_opt_set(video.context->priv_data, "preset", spec.textured ? "veryfast" : "ultrafast", 0);
            // A qp of 0 is lossless in x264, so the flat levels of FixtureFrameLevel come back
            // exactly.
            if (!spec.textured)
                av_opt_set(video.context->priv_data, "qp", "0", 0);
        } else {
            video.context->bit_rate = 800000;
        }
        // Containers such as MP4 keep the codec's parameters in the file header and not in the
        // stream. The encoder has to know this before it is opened.
        if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
            video.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(video.context, codec, nullptr) < 0)
            return Fail(error, "video encoder refused");
        video.stream = avformat_new_stream(out.format, nullptr);
        avcodec_parameters_from_context(video.stream->codecpar, video.context);
        video.stream->time_base = video.context->time_base;
        video.stream->avg_frame_rate = video.context->framerate;
    }
    if (spec.sampleRate > 0) {
        const AVCodec* codec = avcodec_find_encoder_by_name(spec.audioCodec.c_str());
        if (!codec)
            return Fail(error, "no encoder " + spec.audioCodec);
        audio.context = avcodec_alloc_context3(codec);
        audio.context->sample_rate = spec.sampleRate;
        av_channel_layout_default(&audio.context->ch_layout, spec.channels);
        // Takes the first format the encoder lists. The sine loop below can fill four formats and
        // fails on others, so an encoder that prefers another one needs a branch there.
        audio.context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        audio.context->bit_rate = spec.audioBitrate;
        audio.context->time_base = AVRational{1, spec.sampleRate};
        if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
            audio.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(audio.context, codec, nullptr) < 0)
            return Fail(error, "audio encoder refused");
        audio.stream = avformat_new_stream(out.format, nullptr);
        avcodec_parameters_from_context(audio.stream->codecpar, audio.context);
        audio.stream->time_base = audio.context->time_base;
    }
    if (avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot write " + path);
    if (avformat_write_header(out.format, nullptr) < 0)
        return Fail(error, "header refused");

    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    // Rounded to the nearest whole frame, halves upwards: 1.5 s at 25 frames a second is 37.5 and
    // gives 38.
    const long videoFrames = spec.width > 0 ? std::lround(spec.seconds * spec.fps) : 0;
    const long audioSamples = spec.sampleRate > 0 ? std::lround(spec.seconds * spec.sampleRate) : 0;
    long videoDone = 0;
    long audioDone = 0;
    while (videoDone < videoFrames || audioDone < audioSamples) {
        // Interleave by time.
        const double videoTime = videoDone < videoFrames ? static_cast<double>(videoDone) / spec.fps : 1e18;
        // A finished stream gets a time so late that the other one is chosen until it ends too.
        const double audioTime = audioDone < audioSamples ? static_cast<double>(audioDone) / spec.sampleRate : 1e18;
        // The encoder may still hold the last picture's buffer, so the frame lets go of it and
        // gets a new one instead of writing over it.
        av_frame_unref(frame.get());
        // The earlier stream goes next, and video wins a tie. At 25 frames a second and 48 kHz in
        // blocks of 1024, picture 1 is due at 0.040 s, after the sound block at 0.021 s and before
        // the one at 0.043 s.
        if (videoTime <= audioTime) {
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = spec.width;
            frame->height = spec.height;
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return Fail(error, "no memory");
            const int level = FixtureFrameLevel(static_cast<int>(videoDone));
            for (int y = 0; y < spec.height; ++y) {
                // Rows can be padded for alignment, so the step is the line size and not the
                // width.
                uint8_t* row = frame->data[0] + y * frame->linesize[0];
                if (!spec.textured) {
                    std::fill_n(row, spec.width, static_cast<uint8_t>(level));
                    continue;
                }
                for (int x = 0; x < spec.width; ++x) {
                    // The hash depends on the position alone and its top four bits add a fixed
                    // grain of 0 to 15. The gradient under it moves: what stood at x is at x - 3
                    // in the next picture. Sums above 255 wrap round in the cast.
                    const unsigned hash = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
                    row[x] = static_cast<uint8_t>(x + y / 2 + 3 * videoDone + (hash >> 28));
                }
            }
            // The two colour planes have half the width and height, and 128 means no colour.
            for (int plane = 1; plane < 3; ++plane)
                for (int y = 0; y < spec.height / 2; ++y)
                    std::fill_n(frame->data[plane] + y * frame->linesize[plane], spec.width / 2, uint8_t{128});
            frame->pts = videoDone++;
            if (!Drain(out.format, video, frame.get()))
                return Fail(error, "video encoding failed");
        } else {
            // Some encoders, such as those for PCM, have no fixed frame size and report 0; they
            // get blocks of 1024.
            const int count = audio.context->frame_size > 0 ? audio.context->frame_size : 1024;
            frame->format = audio.context->sample_fmt;
            frame->nb_samples = count;
            frame->sample_rate = spec.sampleRate;
            av_channel_layout_copy(&frame->ch_layout, &audio.context->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return Fail(error, "no memory");
            const bool planar = av_sample_fmt_is_planar(audio.context->sample_fmt);
            for (int i = 0; i < count; ++i) {
                // The phase comes from the sample's place in the whole clip, so the tone runs on
                // across blocks without a jump.
                const double value = 0.3 * std::sin(2 * M_PI * 440.0 * static_cast<double>(audioDone + i) / spec.sampleRate);
                // Planar formats have one plane for each channel; the interleaved one puts the
                // channels side by side in plane 0.
                for (int c = 0; c < spec.channels; ++c) {
                    if (audio.context->sample_fmt == AV_SAMPLE_FMT_FLTP)
                        reinterpret_cast<float*>(frame->data[c])[i] = static_cast<float>(value);
                    else if (audio.context->sample_fmt == AV_SAMPLE_FMT_S16P)
                        reinterpret_cast<int16_t*>(frame->data[c])[i] = static_cast<int16_t>(value * 32767);
                    else if (audio.context->sample_fmt == AV_SAMPLE_FMT_S16 && !planar)
                        reinterpret_cast<int16_t*>(frame->data[0])[i * spec.channels + c] = static_cast<int16_t>(value * 32767);
                    else if (audio.context->sample_fmt == AV_SAMPLE_FMT_S32P)
                        reinterpret_cast<int32_t*>(frame->data[c])[i] = static_cast<int32_t>(value * 2147483647.0);
                    else
                        return Fail(error, "unexpected sample format");
                }
            }
            frame->pts = audioDone;
            // Blocks are not cut short at the end, so the sound may run over: 48000 samples in
            // blocks of 1024 take 47 blocks, which is 48128.
            audioDone += count;
            if (!Drain(out.format, audio, frame.get()))
                return Fail(error, "audio encoding failed");
        }
    }
    if ((video.context && !Drain(out.format, video, nullptr)) || (audio.context && !Drain(out.format, audio, nullptr)))
        return Fail(error, "draining failed");
    // MP4 and QuickTime get their sample tables here, and a plain file of either kind cannot be
    // played without them.
    if (av_write_trailer(out.format) < 0)
        return Fail(error, "trailer refused");
    return true;
}

// Makes the clip if the cache lacks it, then copies it to the path. When the clip cannot be made
// or kept in the cache, it is encoded straight to the path; only a failed copy is reported as the
// cache's own error.
bool WriteMediaFixture(const std::string& path, const MediaFixtureSpec& spec, std::string* error)
{
    const std::filesystem::path cached = CachedFixturePath(path, spec);
    std::error_code ec;
    if (cached.empty())
        return EncodeMediaFixture(path, spec, error);
    if (!std::filesystem::exists(cached, ec)) {
        // Made under a name of this process's own and renamed into place, so a
        // test running beside this one never copies half a file.
        std::filesystem::create_directories(cached.parent_path(), ec);
        // The extension is repeated at the end, as in "a.mp4.part42.mp4", because FFmpeg could not
        // tell the container from a name ending in ".part42".
        const std::filesystem::path part = cached.string() + ".part" + std::to_string(::getpid()) + cached.extension().string();
        if (!EncodeMediaFixture(part.string(), spec, error)) {
            // Also when the cache folder cannot be written: the file is then
            // made in place, and a spec FFmpeg refuses gives its own error.
            std::filesystem::remove(part, ec);
            return EncodeMediaFixture(path, spec, error);
        }
        // Two processes that both found no clip each rename their own; the later one replaces the
        // earlier with a clip of the same spec.
        std::filesystem::rename(part, cached, ec);
        if (ec) {
            std::filesystem::remove(part, ec);
            return EncodeMediaFixture(path, spec, error);
        }
        PruneEarlierBuilds(cached);
    }
    if (!std::filesystem::copy_file(cached, path, std::filesystem::copy_options::overwrite_existing, ec))
        return Fail(error, "cannot copy " + cached.string() + " to " + path + ": " + ec.message());
    return true;
}

// Reads key=value lines, where a codec_type line opens a new stream and the lines after it fill in
// the newest one. The list is empty when the pipe cannot be opened or no stream is printed.
std::vector<ProbedStream> ProbeMedia(const std::string& path)
{
    std::vector<ProbedStream> streams;
    const std::string command = "ffprobe -v error -show_entries stream=codec_type,codec_tag_string,duration,nb_frames,"
                                "width,height,bit_rate,channels"
                                ":format=duration -of default=noprint_wrappers=1 '"
        + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return streams;
    double fileDuration = 0;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        const auto equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = text.substr(0, equals);
        const std::string value = text.substr(equals + 1);
        if (key == "codec_type") {
            streams.emplace_back();
            streams.back().kind = value;
        } else if (!streams.empty() && key == "codec_tag_string") {
            streams.back().tag = value;
        } else if (!streams.empty() && value != "N/A"
                   && (key == "width" || key == "height" || key == "bit_rate" || key == "channels")) {
            // Values of "N/A" were turned away above, so an unknown field keeps its default.
            const long number = std::atol(value.c_str());
            (key == "width" ? streams.back().width
                 : key == "height" ? streams.back().height
                 : key == "bit_rate" ? streams.back().bitRate
                                     : streams.back().channels) = number;
        } else if (!streams.empty() && key == "nb_frames" && value != "N/A") {
            streams.back().frames = std::atol(value.c_str());
        } else if (key == "duration" && value != "N/A") {
            // The format's duration comes after every stream's.
            if (!streams.empty() && streams.back().duration == 0 && !streams.back().kind.empty())
                streams.back().duration = std::atof(value.c_str());
            // Overwritten by each duration line, so the last one, the file's, remains.
            fileDuration = std::atof(value.c_str());
        }
    }
    pclose(pipe);
    // Earlier streams that gave no duration of their own take the file's.
    for (ProbedStream& stream : streams)
        if (stream.duration == 0)
            stream.duration = fileDuration;
    return streams;
}

// Reads the whole file, drops an ID3 tag at its start and writes the file anew behind a tag with
// the picture as its only frame, so other texts of the old tag are lost. False when the file
// cannot be read, the old tag claims to reach past its end, or the write fails.
bool AttachMp3Cover(const std::string& path, const std::vector<std::uint8_t>& picture, const std::string& mimeType)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> audio{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof())
        return false;
    in.close();
    if (audio.size() > 10 && std::memcmp(audio.data(), "ID3", 3) == 0) {
        // Tag sizes use seven bits of each byte: 00 00 02 01 is 2 * 128 + 1 = 257. The tag's own
        // ten header bytes are not counted, hence the 10 added below.
        const std::size_t size = (std::size_t{audio[6]} << 21) | (std::size_t{audio[7]} << 14)
            | (std::size_t{audio[8]} << 7) | audio[9];
        if (10 + size > audio.size())
            return false;
        audio.erase(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(10 + size));
    }
    // APIC: Latin-1 texts, the MIME type, front cover (3), a description, the bytes.
    std::vector<std::uint8_t> body = {0};
    body.insert(body.end(), mimeType.begin(), mimeType.end());
    // The first zero ends the MIME type and the last one ends the description; the picture's bytes
    // run to the end of the frame.
    body.insert(body.end(), {0, 3, 'c', 'o', 'v', 'e', 'r', 0});
    body.insert(body.end(), picture.begin(), picture.end());
    std::vector<std::uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
    // Ten bytes of frame header (name, size, flags) and the body. With a body of 247 bytes this is
    // 257, written as 00 00 02 01.
    const std::size_t frameSize = 10 + body.size();
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<std::uint8_t>((frameSize >> shift) & 0x7F));
    tag.insert(tag.end(), {'A', 'P', 'I', 'C'});
    // In version 2.3 a frame's size uses all eight bits of each byte, unlike the tag's size above,
    // so the two loops must stay different.
    for (int shift = 24; shift >= 0; shift -= 8)
        tag.push_back(static_cast<std::uint8_t>(body.size() >> shift));
    tag.insert(tag.end(), {0, 0});
    tag.insert(tag.end(), body.begin(), body.end());
    tag.insert(tag.end(), audio.begin(), audio.end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(tag.data()), static_cast<std::streamsize>(tag.size()));
    return out.good();
}

} // namespace tulk::test
