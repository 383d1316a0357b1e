/*
 * Plays the application's part in picture and media transfers: the core calls it to open, read,
 * write and close sources and sinks, while commands start transfers or act on received streams.
 * Contents grow from a seed and both ends report hashes, so a test can compare event lines instead
 * of files. Attach ties the object to the client. Each media stream, sent or received, then gets a
 * thread of its own, listed under the mutex together with the received streams. Stop joins those
 * threads and has to run while the core still exists, because they use its streams.
 */
#include "tests/support/PeerTransfers.h"

#include "core/xml/XmlDocument.h"
#include "netcore/streams/IClientSendImageEventHandler.h"
#include "netcore/streams/IncomingPeerStream.h"
#include "netcore/shared/NetCoreFields.h"
#include "netcore/streams/OutgoingPeerStream.h"
#include "netcore/streams/PeerStreamManager.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "netcore/streams/StreamWriteWaiter.h"
#include "netcore/VadroNetCore.h"
#include "protocol/CcmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/StreamDescriptor.h"
#include "tests/support/PeerClient.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// Commands (every answer starts "ok" or "error"):
//   picture <file guid> <bytes> <seed>   offers a picture of PatternBytes;
//                                        "ok <hash>"
//   switch shortread <bytes>             each upload read gives at most that (0: as asked)
//   switch refusesink <0|1>              refuse the download sink of arriving pictures
//   switch refuseretain <0|1>            refuse RetainDownloadSink when sending
//   requestimages <peer> <file guid>:<token>...
//                                        RequestImages; the peer answers with SendImage
//   sendmedia <peer> <stream id> <chunk> <bytes> <seed>
//                                        a media stream of PatternBytes written as
//                                        the window allows, closed "Complete"
//   closemedia <stream id>               closes a received media stream from here
//   upstream <stream id> <text>          a text back to a received stream's sender
// Events:
//   download <token> <1|0> <bytes> <hash>     a picture's sink closed (success)
//   mediaopen <stream id>                     a media stream arrived and was taken
//   media <stream id> <bytes> <hash> <word>   a received media stream ended ("-": no word)
//   mediasent <stream id> <code> <hash>       the writer of sendmedia finished
//   upstreamtext <stream id> <text>           a text from a stream's receiver
//   imagesent <peer> <code>                   a SendImage run finished

namespace tulk::test {

// One picture being sent. It goes out as a plain IRefCounted source and comes back with each read,
// so the open file keeps the read position between calls.
class PeerTransfers::Upload : public IRefCounted {
public:
    std::ifstream file;
};

// One arriving picture, gathered in memory; it reaches the disk only if it closes with success.
class PeerTransfers::Download : public IRefCounted {
public:
    std::string token;
    std::string bytes;
};

// The outcome of one SendImage run, as an event line.
class PeerTransfers::SendReport : public IClientSendImageEventHandler {
public:
    explicit SendReport(PeerClient& client) : m_client(client) {}
    void OnComplete(const std::string& peerId) override { m_client.Emit("imagesent " + peerId + " 0"); }
    void OnFailure(const std::string& peerId, VNCResult code) override
    {
        m_client.Emit("imagesent " + peerId + " " + std::to_string(code));
    }

private:
    PeerClient& m_client;
};

namespace {

// Wakes a reader when a stream has data or ended.
class Wakeup : public IPeerStreamSink {
public:
    void OnStreamEvent() override
    {
        {
            // The flag is set under the mutex and stays set until Wait takes it, so an event that
            // falls between a reader's empty read and its wait is not lost.
            std::lock_guard guard(m_mutex);
            m_ready = true;
        }
        m_changed.notify_one();
    }
    void OnStreamText(const std::string*) override {}
    void Wait()
    {
        std::unique_lock guard(m_mutex);
        // Gives up after 10 ms even without an event, so that the reader gets back to its loop and
        // sees a stop. Several events before one wait merge into a single wake-up, which is enough
        // because the reader waits only after a read that gave nothing.
        m_changed.wait_for(guard, std::chrono::milliseconds(10), [&] { return m_ready; });
        m_ready = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
};

// Texts from a stream's receiver, as event lines.
class UpstreamLines : public IPeerStreamSink {
public:
    UpstreamLines(PeerClient& client, std::string streamId) : m_client(client), m_streamId(std::move(streamId)) {}
    void OnStreamEvent() override {}
    void OnStreamText(const std::string* text) override
    {
        // Escaped so that a text with line breaks stays one event line; a null text gives no
        // event.
        if (text)
            m_client.Emit("upstreamtext " + m_streamId + " " + PeerClient::Escape(*text));
    }

private:
    PeerClient& m_client;
    std::string m_streamId;
};

} // namespace

PeerTransfers::PeerTransfers(PeerClient& client, std::filesystem::path home)
    : m_client(client), m_home(std::move(home))
{
    // An output stream does not create folders, so both have to exist before the first picture is
    // made or received. Folders that are already there are no error.
    std::filesystem::create_directories(m_home / "pictures");
    std::filesystem::create_directories(m_home / "downloads");
}

PeerTransfers::~PeerTransfers()
{
    Stop();
}

void PeerTransfers::Stop()
{
    // Raised before the joins, because the read and write loops look at it to end early; otherwise
    // a join could last as long as its stream.
    m_stopping = true;
    std::vector<std::thread> threads;
    {
        // The list is moved out under the lock and joined without it, so callbacks that need the
        // mutex are not held up meanwhile. A second call, such as the destructor's after an
        // explicit Stop, finds an empty list.
        std::lock_guard guard(m_mutex);
        threads = std::move(m_threads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

void PeerTransfers::Attach()
{
    // The client keeps this pointer and the lambdas below capture it, so this object has to
    // outlive the client's last use of them.
    m_client.SetTransfers(this);
    m_client.SetRequestHook([this](const std::string& peerId, const ccm::message& request) { OnRequest(peerId, request); });
    m_client.AddCommand("picture", [this](const auto& args) { return MakePicture(args); });
    m_client.AddCommand("switch", [this](const auto& args) { return SetSwitch(args); });
    m_client.AddCommand("requestimages", [this](const auto& args) { return RequestImages(args); });
    m_client.AddCommand("sendmedia", [this](const auto& args) { return SendMedia(args); });
    m_client.AddCommand("closemedia", [this](const auto& args) { return CloseMedia(args); });
    m_client.AddCommand("upstream", [this](const auto& args) { return Upstream(args); });
}

std::string PeerTransfers::MakePicture(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return "error usage";
    const std::string bytes = PatternBytes(std::stoul(args[1]), static_cast<unsigned>(std::stoul(args[2])));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // answer tells the test that it can be asked for.
    std::ofstream(m_home / "pictures" / args[0], std::ios::binary) << bytes;
    return "ok " + HashText(bytes);
}

std::string PeerTransfers::SetSwitch(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return "error usage";
    // A byte count for "shortread"; for the two refusals, zero is off and other values are on. The
    // callbacks read the switches at each call, so a change also reaches transfers already under
    // way.
    const int value = std::stoi(args[1]);
    if (args[0] == "shortread")
        m_readLimit = value;
    else if (args[0] == "refusesink")
        m_refuseSink = value != 0;
    else if (args[0] == "refuseretain")
        m_refuseRetain = value != 0;
    else
        return "error unknown switch";
    return "ok";
}

std::string PeerTransfers::RequestImages(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return "error usage";
    std::vector<ImageRequestItem> pictures;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Splits at the first colon: "A1:t:2" asks for file "A1" with token "t:2". One word
        // without a colon refuses the whole command before anything is sent.
        const std::size_t colon = args[i].find(':');
        if (colon == std::string::npos)
            return "error usage";
        ImageRequestItem item;
        item.FileGUID = args[i].substr(0, colon);
        item.Token = args[i].substr(colon + 1);
        pictures.push_back(item);
    }
    // "ok" tells only that the request was accepted here; the pictures themselves show up later as
    // download events.
    const int result = m_client.Core().RequestImages(args[0], pictures, nullptr, 0);
    return result == VNC_OK ? std::string("ok") : "error " + std::to_string(result);
}

void PeerTransfers::OnRequest(const std::string& peerId, const ccm::message& request)
{
    // The hook sees requests of other kinds too; those are left alone. A request for images is
    // turned item by item into the list that SendImage takes, and its outcome comes as an
    // "imagesent" event.
    const ccm::RequestImage* asked = request.request ? request.request->Get<ccm::RequestImage>() : nullptr;
    if (!asked)
        return;
    std::vector<ImageRequestItem> pictures;
    for (const auto& info : asked->RequestImageInfos) {
        ImageRequestItem item;
        item.FileGUID = info->FileGUID;
        item.Token = info->Token;
        item.TransformationGUID = info->TransformationGUID.value_or("");
        item.ResX = info->ResX;
        item.ResY = info->ResY;
        pictures.push_back(item);
    }
    (void)m_client.Core().SendImage(peerId, pictures, MakeRefCounted<SendReport>(m_client).get());
}

int PeerTransfers::OpenUploadSource(const std::string&, const std::string& fileGuid,
                                    const std::string& transformationGuid, int* resolution, int,
                                    UploadSourceRecord& record)
{
    const std::filesystem::path path = m_home / "pictures" / fileGuid;
    std::error_code error;
    // The overload with an error code reports a missing picture without throwing. A GUID with a
    // slash, which would point into another folder, gets the same refusal.
    const auto size = std::filesystem::file_size(path, error);
    if (error || fileGuid.find('/') != std::string::npos)
        return VNC_InvalidParameter;
    const auto upload = MakeRefCounted<Upload>();
    upload->file.open(path, std::ios::binary);
    record.source = upload.get();
    // The resolution asked for is handed back as it came: the bytes are a pattern, not an image
    // that could be scaled.
    record.width = resolution[0];
    record.height = resolution[1];
    record.size = static_cast<std::int64_t>(size);
    record.signature = "sig-" + fileGuid;
    record.transformationGuid = transformationGuid;
    return VNC_OK;
}

int PeerTransfers::ReadUploadData(IRefCounted* source, void* buffer, int& length)
{
    auto& upload = static_cast<Upload&>(*source);
    const int limit = m_readLimit.load();
    // With a limit of 1000, a read of 4096 is cut to 1000 and one of 300 stays 300; a limit of 0
    // leaves both as asked.
    const int asked = limit > 0 ? std::min(length, limit) : length;
    upload.file.read(static_cast<char*>(buffer), asked);
    // The length goes back as the bytes really read. A short last piece still counts as success;
    // only the read after it, which gets nothing, returns the error.
    length = static_cast<int>(upload.file.gcount());
    return length > 0 ? VNC_OK : VNC_Error;
}

int PeerTransfers::CloseUploadSource(IRefCounted* source)
{
    static_cast<Upload&>(*source).file.close();
    return VNC_OK;
}

int PeerTransfers::RetainDownloadSink(IRefCounted*)
{
    return m_refuseRetain ? VNC_Declined : VNC_OK;
}

int PeerTransfers::OpenDownloadSink(const DownloadRecord& record, RefPtr<IRefCounted>& sink)
{
    // The token becomes the file name under "downloads", so an empty one or one with a slash is
    // declined just as the switch would do.
    if (m_refuseSink || record.Token.empty() || record.Token.find('/') != std::string::npos)
        return VNC_Declined;
    const auto download = MakeRefCounted<Download>();
    download->token = record.Token;
    sink = download.get();
    return VNC_OK;
}

int PeerTransfers::WriteDownloadData(IRefCounted* sink, const void* bytes, int length)
{
    static_cast<Download&>(*sink).bytes.append(static_cast<const char*>(bytes), static_cast<std::size_t>(length));
    return VNC_OK;
}

void PeerTransfers::CloseDownloadSink(IRefCounted* sink, bool success)
{
    // The file is written before the event goes out, so a test that has seen the line can open it.
    // A failed download leaves no file, but the event still gives the size and hash of what had
    // arrived.
    const auto& download = static_cast<Download&>(*sink);
    if (success)
        std::ofstream(m_home / "downloads" / download.token, std::ios::binary) << download.bytes;
    m_client.Emit("download " + download.token + " " + (success ? "1 " : "0 ") +
                  std::to_string(download.bytes.size()) + " " + HashText(download.bytes));
}

int PeerTransfers::OnMediaStreamRequest(const std::string&, const std::string&, const std::string& descriptor,
                                        IncomingPeerStream* stream)
{
    ccm::StreamDescriptor parsed;
    // A descriptor that does not parse is declined here, so the exception does not reach the core.
    // One that parses but describes no media stream is declined too.
    try {
        LoadXmlFromString(descriptor, parsed);
    } catch (const XMLBindingException&) {
        return VNC_Declined;
    }
    if (!parsed.MediaStream)
        return VNC_Declined;
    const RefPtr<IncomingPeerStream> taken(stream);
    {
        std::lock_guard guard(m_mutex);
        m_media.push_back(taken);
        // The thread holds its own reference to the stream, apart from the one in the list that
        // serves the commands.
        m_threads.emplace_back([this, taken] { ReadMedia(taken); });
    }
    // Told only once commands can find the stream by its id.
    m_client.Emit("mediaopen " + stream->GetStreamId());
    return VNC_OK;
}

void PeerTransfers::ReadMedia(RefPtr<IncomingPeerStream> stream)
{
    const auto wakeup = MakeRefCounted<Wakeup>();
    // Set before the first read, so that data coming after an empty read already has a sink to
    // wake.
    stream->SetDataSink(wakeup.get());
    StreamHash hash;
    std::uint64_t total = 0;
    std::vector<char> buffer(65536);
    while (!m_stopping) {
        int count = 0;
        // Success with a count of zero means nothing is there yet, so the loop waits; a result
        // other than VNC_OK ends it, whether the stream closed or failed. The close word read
        // below tells the two apart as far as the sender gave one.
        const int result = stream->Read(buffer.data(), static_cast<int>(buffer.size()), count);
        if (result != VNC_OK)
            break;
        if (count > 0) {
            hash.Add(buffer.data(), static_cast<std::size_t>(count));
            total += static_cast<std::uint64_t>(count);
        } else {
            wakeup->Wait();
        }
    }
    stream->SetDataSink(nullptr);
    std::string word;
    // The dash keeps the last column of the event filled when there is no close word.
    if (stream->GetCloseDescriptor(word) != VNC_OK || word.empty())
        word = "-";
    m_client.Emit("media " + stream->GetStreamId() + " " + std::to_string(total) + " " + hash.Text() + " " + word);
}

RefPtr<IncomingPeerStream> PeerTransfers::FindMedia(const std::string& streamId)
{
    std::lock_guard guard(m_mutex);
    // Streams stay listed after they end, so they can still be found; with a repeated id the
    // earliest one wins.
    for (const auto& stream : m_media)
        if (stream->GetStreamId() == streamId)
            return stream;
    return nullptr;
}

std::string PeerTransfers::SendMedia(const std::vector<std::string>& args)
{
    if (args.size() != 5)
        return "error usage";
    const std::string peer = args[0];
    const std::string streamId = args[1];
    int chunk = std::stoi(args[2]);
    ccm::StreamDescriptor descriptor;
    descriptor.MediaStream = std::make_unique<ccm::MediaStream>();
    // The stream id serves as file GUID and token as well, so one name follows the stream on both
    // sides.
    descriptor.MediaStream->FileGUID = streamId;
    descriptor.MediaStream->Token = streamId;
    std::string text;
    SaveXmlToString(descriptor, text);
    RefPtr<OutgoingPeerStream> stream;
    // A refusal here is the command's answer, and no "mediasent" follows. Once the stream is open
    // the answer is "ok", and how the writing went comes only with that event.
    const int opened = m_client.Core().OpenPeerStream(peer, text, streamId, &chunk, &stream, true);
    if (opened != VNC_OK)
        return "error " + std::to_string(opened);
    stream->SetEventSink(MakeRefCounted<UpstreamLines>(m_client, streamId).get());
    const std::size_t size = std::stoul(args[3]);
    const auto seed = static_cast<unsigned>(std::stoul(args[4]));
    std::lock_guard guard(m_mutex);
    // Captured by value, since the command returns while the thread is still writing.
    m_threads.emplace_back([this, stream, streamId, size, seed] {
        const auto waiter =
            MakeRefCounted<StreamWriteWaiter>(stream.get(), m_client.Core().GetStreamManager().GetClock());
        stream->SetWritableSink(waiter.get());
        // Block by block, each a window of one pattern.
        const std::string pattern = MediaPattern(seed);
        int result = VNC_OK;
        StreamHash hash;
        for (std::size_t at = 0; result == VNC_OK && at < size && !m_stopping; at += kMediaBlock) {
            // The last block is cut to what is left: a size of two and a half blocks gives indexes
            // 0, 1 and 2, the last with half a block.
            const std::string_view block = MediaBlock(pattern, at / kMediaBlock, std::min(kMediaBlock, size - at));
            // Added before the write, so after a failed write the reported hash includes the block
            // that failed.
            hash.Add(block);
            result = waiter->Write(block.data(), static_cast<int>(block.size()), StreamWriteWaiter::kWaitMs);
        }
        stream->SetWritableSink(nullptr);
        // The event carries the write's error if there was one, otherwise the result of this
        // close.
        const int closed = stream->Close(result == VNC_OK ? &NetCoreField::Complete : &NetCoreField::Canceled);
        m_client.Emit("mediasent " + streamId + " " + std::to_string(result != VNC_OK ? result : closed) + " " +
                      hash.Text());
    });
    return "ok";
}

std::string PeerTransfers::CloseMedia(const std::vector<std::string>& args)
{
    // A wrong number of words gets the same answer as an unknown id. The reference keeps the
    // stream alive during the call, which runs without the mutex.
    const RefPtr<IncomingPeerStream> stream = args.size() == 1 ? FindMedia(args[0]) : nullptr;
    if (!stream)
        return "error no such stream";
    return "ok " + std::to_string(stream->Close());
}

std::string PeerTransfers::Upstream(const std::vector<std::string>& args)
{
    const RefPtr<IncomingPeerStream> stream = args.size() == 2 ? FindMedia(args[0]) : nullptr;
    if (!stream)
        return "error no such stream";
    // The number after "ok" is the result of the send, so a test has to check it too: "ok" alone
    // says only that the stream was found.
    return "ok " + std::to_string(stream->SendUpstream(args[1]));
}

} // namespace tulk::test
