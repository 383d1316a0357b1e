#include "tests/app/services/client/SignInClient.h"

#include "app/services/NetworkCoreStartup.h"
#include "app/services/ServiceSettings.h"
#include "core/crypto/Crypto.h"
#include "core/settings/NetworkPassword.h"
#include "core/threads/Dispatcher.h"
#include "core/text/Guid.h"
#include "core/live/LiveEvent.h"
#include "core/runtime/PPL_Socket.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/AlbumTree.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/media/MediaFileCache.h"
#include "database/media/MediaTranscodeMgr.h"
#include "database/tables/LiveDBObjects.h"
#include "database/people/ContactFrontEnd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/LiveDB.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/search/SignatureFrontEnd.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageEncoder.h"
#include "imaging/LiveImageObject.h"
#include "imaging/thumbnails/SizePresets.h"
#include "imaging/watermarks/WatermarkCache.h"
#include "imaging/watermarks/WatermarkManager.h"
#include "media/MediaStreamMgr.h"
#include "media/graphs/StreamProfile.h"
#include "netcore/requests/ClientResponseHandler.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/ContactNotifications.h"
#include "netcore/signin/ILoginControllerProgressCallback.h"
#include "netcore/signin/LoginController.h"
#include "netcore/requests/OnlineStatus.h"
#include "netcore/signin/SignInFollowUp.h"
#include "netcore/requests/PeerIdentityRequests.h"
#include "netcore/streams/PeerTransferRecords.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/VadroNetCore.h"
#include "platform/AppFolders.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/image/Bitmap32.h"
#include "platform/image/LiveJpegStreamDecoder.h"
#include "protocol/CcmMessage.h"
#include "protocol/CsmMessage.h"
#include "protocol/PeerAlbumMessages.h"
#include "protocol/PeerLookupMessages.h"
#include "tests/support/MediaFixtures.h"
#include "transfers/GetPeerImageData.h"
#include "transfers/PLDataSinkSrc.h"
#include "transfers/TransferManager.h"
#include "tests/support/TextWatermark.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/MessageDlg.h"
#include "tests/database/AlbumRows.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>

// Commands (every answer starts "ok" or "error"):
//   signin | signout | poll | processed | calls | notify
//   signout contacts                 the contacts told first, as the program's sign-out window does
//   setting <name>                   a per-user setting as the registry holds it
//   set <name> <number>              a per-user number setting
//   contact <guid>                   "ok <name> <them-to-me type> <status>"
//   addcontact <guid>                a confirmed contact, offline
//   identify <guid>                  asks the server for the contact's identity
//   album <guid>                     "ok <owner> <type> <name>" of the stored album
//   permit <album> <contact> | revoke <album>
//   mkalbum <guid> <public|private>[+downloads][+adult] <parent guid|root> <name>
//                                    "+downloads": contacts may download its files whole
//   addfile <album> <file guid> [<width> <height> | from <path>] [local]
//                                    a picture of made-up bytes in the pictures
//                                    folder, 320 x 240 unless given, or the
//                                    picture file at the path
//   link <album> <file guid>         a file of another album in this one too
//   watermark <album> <text>         the album's pictures for contacts carry
//                                    a watermark of the text at every size
//   render <file> <album|none> <width> <height>
//                                    the file decoded into the box with the
//                                    album's watermark for that size, as
//                                    contacts are sent it: "ok <width> <height>
//                                    <MD5 of the JPEG> <MD5 of its pixels>"
//   path <file guid>                 "ok <full path>" of a local file
//   files <album>                    "ok <file guid>..." stored for the album
//   listalbums <peer> <flat|nested> | openalbum <peer> <album>
//   pull <peer> <file guid>...       asks the peer for the pictures in one
//                                    request; "ok <token>..." in the same order
//   download <token>                 "ok <path>" once the picture is stored;
//                                    "error waiting" while none arrived, "error
//                                    receiving", "error failed", "error unknown"
//   picture <peer> <album|none> <width> <height> <file guid>
//                                    asks the picture at that size, signed as
//                                    the album shows it, into a picture pipe
//                                    that a decoder reads as it fills; "ok <id>"
//   decoded <id>                     "ok <width> <height> <MD5 of the bytes
//                                    read> <MD5 of the pixels>" once decoded
//                                    and complete; "error waiting", "error
//                                    failed"
//   fetch <peer> <file guid>         downloads the file whole; "ok <id>"
//   fetched <id>                     "ok complete" once stored, "error failed",
//                                    "error cancelled", "error waiting <state>"
//   downloads                        "ok <name>..." of the downloads folder, which
//                                    is also the "DownloadDirectory"
//   view <album>                     thumbnails of 96 x 96 for every file of
//                                    the album, as a view asks; "ok <items>"
//   shown                            "ok <items showing a picture> <items>"
//   waitshown                        waits (30 s at most) until every item of
//                                    the view shows a picture: "ok <milliseconds
//                                    since the view was asked>", or "error waiting"
//   forget <album> <cache|thumbnails>
//                                    drops the album's pictures from the image
//                                    cache, and with "thumbnails" also the
//                                    stored thumbnails
//   thumbrows <album>                "ok <files with a stored thumbnail> <files>"
//   uploads                          "ok <thumbnail> <other> <active> <finished>"
//                                    uploads since the start
//   transfers                        "ok <active> <finished>" downloads
//   hold | release                   every upload source waits (bounded) until
//                                    released; "held <file>" as one waits
//   maxdownloads <count>             whole files that may ask their members at once
//   advance <seconds>                moves the transfers' and pulls' clock
//   addvideo <album> <file guid> <asis|cached|waiting>
//                                    a video of 30 s in the pictures folder,
//                                    streamed as it is (DecodeState 3) or as
//                                    its copy of 6 s in the media file cache
//                                    (DecodeState 2); or one of 2 s of this
//                                    member's, waiting for the transcoder to
//                                    make its copy (DecodeState 1)
//   play <peer> <file guid>          asks the peer to stream the file, which
//                                    then plays in the player
//   player                           "ok <file playing|none> <last message>"
//   press <play|pause|stop|close>    a button of the player
//   seek <seconds>                   the player's graph moves there
//   streams                          "ok <active readers> <active writers>
//                                    <finished readers> <finished writers>"
//   writer                           "ok <state> <position> <duration>" of
//                                    the only writer's graph, in seconds
//   expire                           timer 2's tick: idle writers time out
//   writertimeout <seconds>          how long a writer may send nothing

namespace tulk::test {

namespace {

// The made-up pictures: 320 x 240, of noise, so that their JPEGs are a few
// reads and stream chunks long.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

// The videos: long enough for a seek back and forth while they stream, their
// copies in the media file cache shorter, to tell which was served.
constexpr double kVideoSeconds = 30;
constexpr double kCachedVideoSeconds = 6;
// A video that waits for its copy: short, so that the transcoder is quick.
constexpr double kWaitingVideoSeconds = 2;
// Every test video's date, which its file is given too: a file whose time
// differs from its row's is taken as edited, and its copies are dropped.
constexpr const char* kVideoDate = "20260101 00:00:00";
constexpr std::time_t kVideoTime = 1767225600; // kVideoDate

constexpr const char* kUserKey = "Software\\Project Tulk\\SignInClient\\User";
constexpr const char* kGlobalKey = "Software\\Project Tulk\\SignInClient\\Global";
const std::string kRootAlbum(32, '0');

// The rows of a file of the profile's pictures folder in the album: the
// folder, the file's record (kind, size or state already in `info`), its
// album link and its name in the folder; false when one cannot be added.
bool AddPicturesFolderFile(const std::string& album, const std::string& file, const std::string& name,
                           CT_FileInfo& info)
{
    const std::string folder(32, '7');
    CT_LocalPaths path;
    path.PathGUID.SetValue(folder);
    path.PathName.SetValue((platform::DataFolder() / "pictures").string() + "/");
    info.FileGUID.SetValue(file);
    info.Name.SetValue(name);
    info.PathGUID.SetValue(folder);
    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(album);
    link.FileGUID.SetValue(file);
    CT_LocalFiles local;
    local.PathGUID.SetValue(folder);
    local.Filename.SetValue(name);
    local.FileGUID.SetValue(file);
    (void)DB_AddRecord(&path); // one row for every file
    return DB_AddRecord(&info) == 1 && DB_AddRecord(&link) == 1 && DB_AddRecord(&local) == 1 && WaitForDatabaseIdle();
}

// Sends one peer request whose answer the peer reply handler applies.
template <class T>
std::string SendPeerRequest(const std::string& peer, const std::function<void(T&)>& fill)
{
    auto message = std::make_unique<ccm::message>();
    message->request = std::make_unique<ccm::request>();
    fill(message->request->Add<T>());
    return SendClientMessage(std::move(message), peer, GetClientResponseEvent(), false, 30) ? "ok" : "error send";
}

// Reports the states of one sign-in run as lines and lets a command wait
// for its end.
class StateLines : public ILoginControllerProgressCallback {
public:
    explicit StateLines(SignInClient& client) : m_client(client) {}
    void OnLoginStateChanged(int state) override
    {
        m_client.Emit("state " + std::to_string(state));
        m_last = state;
    }
    bool OnUpdateOffered(const std::string&, int kind) override
    {
        m_client.Emit("update " + std::to_string(kind));
        return false;
    }
    void OnLoginRejected(int code, bool) override { m_client.Emit("rejected " + std::to_string(code)); }
    void OnLoginError(const std::string& text, bool) override { m_client.Emit("loginerror " + text); }
    void OnLoginFinished() override
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    void OnFatalError(const std::string& text, bool) override { m_client.Emit("fatal " + text); }
    // The last state once the run has finished; -1 when it did not in time.
    int WaitFinished()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_finished; }) ? m_last.load() : -1;
    }

private:
    SignInClient& m_client;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_finished = false;
    std::atomic<int> m_last {-1};
};

// Bytes held in memory, as a stream.
class MemorySource : public JpegStreamSource {
public:
    explicit MemorySource(const std::string& bytes) : m_bytes(bytes) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, m_bytes.size() - m_position);
        std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
        return count;
    }
    std::uint64_t Length() const override { return m_bytes.size(); }

private:
    const std::string& m_bytes;
    std::size_t m_position = 0;
};

// Keeps a copy of every byte read from the source.
class RecordingSource : public JpegStreamSource {
public:
    explicit RecordingSource(JpegStreamSource& source) : m_source(source) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t size) override
    {
        const std::size_t count = m_source.Read(buffer, size);
        m_bytes.append(reinterpret_cast<const char*>(buffer), count);
        return count;
    }
    std::uint64_t Length() const override { return m_source.Length(); }
    const std::string& Bytes() const { return m_bytes; }

private:
    JpegStreamSource& m_source;
    std::string m_bytes;
};

// "<width> <height> <MD5 of the bytes> <MD5 of the pixels>" of the JPEG the
// source gives, decoded as it comes and then read to its end; empty when it
// does not decode. Both members describe their pictures this way, so that
// what one renders and what the other received compare as text.
std::string DecodedDigest(JpegStreamSource& source)
{
    RecordingSource recorded(source);
    CLiveJpegStreamDecoder decoder;
    ImageInfo info;
    Bitmap32 pixels;
    if (!decoder.Open(recorded, info) || decoder.GetImage(pixels) != CLiveJpegStreamDecoder::Result::Ok)
        return {};
    decoder.Close();
    // Bytes after the picture's end were sent too.
    std::uint8_t rest[4096];
    while (recorded.Read(rest, sizeof rest) > 0) {
    }
    std::string bytesHex;
    std::string pixelsHex;
    if (!ComputeMD5Hex(recorded.Bytes().data(), recorded.Bytes().size(), bytesHex) ||
        !ComputeMD5Hex(pixels.Bits().data(), pixels.Bits().size(), pixelsHex))
        return {};
    return std::to_string(pixels.Width()) + " " + std::to_string(pixels.Height()) + " " + bytesHex + " " +
           pixelsHex;
}

} // namespace

// A picture being received, kept in memory until its sink is complete.
class SignInClient::DownloadFile : public CLiveDataSink {
public:
    [[nodiscard]] int WriteData(const std::uint8_t* bytes, int n) override
    {
        const std::lock_guard lock(m_mutex);
        m_bytes.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
        return n;
    }
    std::string Bytes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_bytes;
    }

protected:
    ~DownloadFile() override = default;

private:
    mutable std::mutex m_mutex;
    std::string m_bytes;
};

// The transfers' log window, as "log" event lines.
class SignInClient::TransferLog : public CTransferHost {
public:
    explicit TransferLog(SignInClient& client) : m_client(client) {}
    void LogWindow(const std::string& line) override
    {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        m_client.Emit("log " + text);
    }

private:
    SignInClient& m_client;
};

// The program's transfer manager. The pictures the "pull" command asks for
// the client keeps itself: a picture is taken only for a token this client
// asked for, with the file it asked, once; a complete one is written into
// the downloads folder under its token, and one its member refused fails.
// Every other download (the views' pulls) is the manager's own. What it
// uploads is counted by kind, and a switch holds every upload source until
// released: an owner that stops answering in the middle of a pull.
class SignInClient::Transfers : public CTransferManager {
public:
    Transfers(std::filesystem::path folder, SignInClient& client, ITransferHost& host, Clock& clock)
        : CTransferManager(host, clock), m_client(client), m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder);
    }

    void Await(const std::string& token, const std::string& fileGuid, const std::string& peerGuid)
    {
        const std::lock_guard lock(m_mutex);
        m_awaited[token].fileGuid = fileGuid;
        m_awaited[token].peerGuid = peerGuid;
    }

    // The member refused a picture this client still waits for.
    bool FailDownloadFromPeer(const std::string& id, const std::string& peerGuid) override
    {
        {
            const std::lock_guard lock(m_mutex);
            const auto found = m_awaited.find(id);
            if (found != m_awaited.end()) {
                if (found->second.sink || found->second.state != Awaited::Open || found->second.peerGuid != peerGuid)
                    return false;
                found->second.state = Awaited::Failed;
                return true;
            }
        }
        return CTransferManager::FailDownloadFromPeer(id, peerGuid);
    }

    RefPtr<CLiveDataSource> OpenUploadSource(const UploadRequest& request, int actual[2]) override
    {
        {
            std::unique_lock lock(m_mutex);
            if (m_hold) {
                m_client.Emit("held " + request.fileGuid);
                // Bounded: a test that never releases it ends the program.
                (void)m_released.wait_for(lock, std::chrono::seconds(60), [&] { return !m_hold; });
            }
        }
        RefPtr<CLiveDataSource> source = CTransferManager::OpenUploadSource(request, actual);
        if (source) {
            // The new upload is active until its source is read to the end.
            std::set<std::string> thumbnails;
            std::set<std::string> others;
            CollectUploadIds(thumbnails, TransferThumbnail);
            CollectUploadIds(others, TransferWholeFile | TransferPicture);
            const std::lock_guard lock(m_mutex);
            m_thumbnailUploads.insert(thumbnails.begin(), thumbnails.end());
            m_otherUploads.insert(others.begin(), others.end());
        }
        return source;
    }

    void Hold(bool hold)
    {
        const std::lock_guard lock(m_mutex);
        m_hold = hold;
        m_released.notify_all();
    }

    // "ok <thumbnail uploads> <other uploads> <active uploads> <finished uploads>"
    std::string Uploads() const
    {
        std::set<std::string> active;
        CollectUploadIds(active, TransferWholeFile | TransferPicture | TransferThumbnail);
        std::set<std::string> thumbnails;
        std::set<std::string> others;
        {
            const std::lock_guard lock(m_mutex);
            thumbnails = m_thumbnailUploads;
            others = m_otherUploads;
        }
        std::size_t finished = 0;
        for (const auto* ids : {&thumbnails, &others})
            for (const std::string& id : *ids) {
                DownloadInfo info;
                finished += GetFinishedUploadInfo(id, info) ? 1U : 0U;
            }
        return "ok " + std::to_string(thumbnails.size()) + " " + std::to_string(others.size()) + " " +
               std::to_string(active.size()) + " " + std::to_string(finished);
    }

    // "ok <active downloads> <finished downloads>"
    std::string Downloads() const
    {
        std::set<std::string> active;
        std::set<std::string> finished;
        CollectDownloadIds(active, TransferWholeFile | TransferPicture | TransferThumbnail);
        CollectFinishedDownloadIds(finished);
        return "ok " + std::to_string(active.size()) + " " + std::to_string(finished.size());
    }

    RefPtr<CLiveDataSink> OpenDownloadSink(const DownloadRecord& record) override
    {
        {
            const std::lock_guard lock(m_mutex);
            const auto found = m_awaited.find(record.Token);
            if (found != m_awaited.end()) {
                if (found->second.sink || found->second.fileGuid != record.FileGUID)
                    return nullptr;
                found->second.sink = RefPtr<DownloadFile>::Adopt(new DownloadFile);
                return RefPtr<CLiveDataSink>(found->second.sink.get());
            }
        }
        return CTransferManager::OpenDownloadSink(record);
    }

    std::string State(const std::string& token)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_awaited.find(token);
        if (found == m_awaited.end())
            return "error unknown";
        Awaited& picture = found->second;
        if (picture.state == Awaited::Open && picture.sink) {
            const int status = picture.sink->GetStatus();
            if (status == StreamCompleted) {
                const std::string bytes = picture.sink->Bytes();
                std::ofstream(m_folder / token, std::ios::binary).write(bytes.data(),
                                                                       static_cast<std::streamsize>(bytes.size()));
                picture.state = Awaited::Stored;
            } else if (status != StreamStarted) {
                picture.state = Awaited::Failed;
            }
        }
        switch (picture.state) {
        case Awaited::Stored:
            return "ok " + (m_folder / token).string();
        case Awaited::Failed:
            return "error failed";
        case Awaited::Open:
            break;
        }
        return picture.sink ? "error receiving" : "error waiting";
    }

    std::string Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string line = "ok";
        for (const std::string& name : names)
            line += " " + name;
        return line;
    }

private:
    struct Awaited {
        enum State { Open, Stored, Failed };
        std::string fileGuid;
        std::string peerGuid;
        RefPtr<DownloadFile> sink;
        State state = Open;
    };

    SignInClient& m_client;
    std::filesystem::path m_folder;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_hold = false;
    std::map<std::string, Awaited> m_awaited;
    std::set<std::string> m_thumbnailUploads;
    std::set<std::string> m_otherUploads;
};

// A picture asked into a picture pipe: a thread of its own takes the pipe
// when the answer starts, decodes it as it fills, then waits for the
// download's end. The download's events are subscribed before it is asked
// for, so none fires unseen.
class SignInClient::PipeDecode {
public:
    PipeDecode(CTransferManager& transfers, const std::string& id)
        : m_start(transfers.GetDownloadStartEvent(id)),
          m_complete(transfers.GetDownloadCompleteEvent(id)),
          m_error(transfers.GetDownloadErrorEvent(id))
    {
        if (!m_start || !m_complete || !m_error) {
            m_result = "error failed";
            return;
        }
        m_cookies[0] = m_start->SubscribeQueue(&m_queue, kStarted);
        m_cookies[1] = m_complete->SubscribeQueue(&m_queue, kCompleted);
        m_cookies[2] = m_error->SubscribeQueue(&m_queue, kFailed);
        m_thread = std::thread([this] { Main(); });
    }
    ~PipeDecode()
    {
        if (!m_thread.joinable())
            return;
        // A decode under way ends once the transfers are cancelled.
        m_queue.PostEmpty(kStop);
        m_thread.join();
        (void)m_start->Unsubscribe(m_cookies[0]);
        (void)m_complete->Unsubscribe(m_cookies[1]);
        (void)m_error->Unsubscribe(m_cookies[2]);
    }
    PipeDecode(const PipeDecode&) = delete;
    PipeDecode& operator=(const PipeDecode&) = delete;

    std::string Result() const
    {
        const std::lock_guard lock(m_mutex);
        return m_result;
    }

private:
    static constexpr std::uint32_t kStarted = 1;
    static constexpr std::uint32_t kCompleted = 2;
    static constexpr std::uint32_t kFailed = 3;
    static constexpr std::uint32_t kStop = 4;
    // Bounded: an answer that never comes ends the wait.
    static constexpr int kWaitMilliseconds = 90000;

    void Main()
    {
        std::string digest;
        for (;;) {
            std::uint32_t message = 0;
            ArgList delivery;
            if (m_queue.Wait(&message, &delivery, kWaitMilliseconds) == 0) {
                SetResult("error timed out");
                return;
            }
            if (message == kStop) {
                delivery.Release();
                return;
            }
            const auto cookie = delivery.Get<std::uint32_t>(1);
            CLiveEvent* const event = message == kStarted     ? m_start.get()
                                      : message == kCompleted ? m_complete.get()
                                                              : m_error.get();
            RefPtr<CLiveDataSink> sink;
            if (ArgList* const args = event->PopArgs(cookie)) {
                if (message == kStarted)
                    sink = args->Get<CLiveDataSink*>(0);
                args->Release();
            }
            delivery.Release();
            if (message == kStarted) {
                if (auto* const pipe = dynamic_cast<PLDataSinkSrc*>(sink.get()))
                    digest = DecodedDigest(*pipe);
                continue;
            }
            SetResult(message == kCompleted && !digest.empty() ? "ok " + digest : "error failed");
            return;
        }
    }
    void SetResult(const std::string& result)
    {
        const std::lock_guard lock(m_mutex);
        m_result = result;
    }

    RefPtr<CLiveEvent> m_start;
    RefPtr<CLiveEvent> m_complete;
    RefPtr<CLiveEvent> m_error;
    std::uint32_t m_cookies[3] = {};
    ArgListQueue m_queue;
    mutable std::mutex m_mutex;
    std::string m_result = "error waiting";
    std::thread m_thread;
};

// What the main frame does with the network events: reports them, and
// answers START_AUTO_RECONNECT with a new controller in retry mode.
class SignInClient::Frame {
public:
    explicit Frame(SignInClient& client) : m_client(client), m_states(MakeRefCounted<StateLines>(client))
    {
        const NamedUiEvent* const events[] = {&EV_NS_STATUS_CHANGE, &EV_CO_ROUTING_SERVER_FAIL,
                                              &EV_START_AUTO_RECONNECT, &EV_CO_SERVER_MESSAGE_FAIL,
                                              &EV_REMOTE_DOWNLOAD_DISALLOW};
        for (const NamedUiEvent* event : events)
            m_cookies.emplace_back(event, event->Event()->SubscribeQueue(&m_queue, event->Message()));
        m_thread = std::thread([this] { Main(); });
    }
    ~Frame()
    {
        for (const auto& [event, cookie] : m_cookies)
            (void)event->Event()->Unsubscribe(cookie);
        m_queue.PostEmpty(0);
        m_thread.join();
        if (m_controller)
            m_controller->CancelAndJoin();
    }

private:
    void Main()
    {
        for (;;) {
            std::uint32_t message = 0;
            ArgList delivery;
            if (m_queue.Wait(&message, &delivery, PPL_INFINITE) != 1)
                continue;
            if (message == 0) {
                delivery.Release();
                return;
            }
            auto* const event = delivery.Get<CLiveEvent*>(0);
            if (ArgList* const args = event->PopArgs(delivery.Get<std::uint32_t>(1))) {
                std::string line = "event " + event->GetName();
                if (message == EV_NS_STATUS_CHANGE.Message())
                    if (const auto status = EV_NS_STATUS_CHANGE.Read(*args))
                        line += std::get<0>(*status) ? " 1" : " 0";
                if (message == EV_CO_SERVER_MESSAGE_FAIL.Message())
                    if (const auto failure = EV_CO_SERVER_MESSAGE_FAIL.Read(*args))
                        line += " " + std::to_string(std::get<0>(*failure)) + " " + std::get<1>(*failure);
                m_client.Emit(line);
                args->Release();
            }
            delivery.Release();
            if (message == EV_START_AUTO_RECONNECT.Message())
                Reconnect();
        }
    }
    void Reconnect()
    {
        if (m_controller) {
            m_controller->SetProgressCallback(nullptr);
            m_controller->Cancel();
        }
        m_controller = MakeRefCounted<LoginController>(m_client.m_core);
        m_controller->SetPortMapper({});
        m_controller->SetProgressCallback(m_states.get());
        (void)m_controller->Start(false, true);
    }

    SignInClient& m_client;
    RefPtr<StateLines> m_states;
    ArgListQueue m_queue;
    std::vector<std::pair<const NamedUiEvent*, std::uint32_t>> m_cookies;
    RefPtr<LoginController> m_controller;
    std::thread m_thread;
};

SignInClient::SignInClient(Account account) : m_account(std::move(account)) {}

SignInClient::~SignInClient()
{
    m_frame.reset();
    if (!m_started)
        return;
    // The streams end before the player and the core they run on.
    GetMediaStreamMgr()->StopAllStreams();
    GetMediaStreamMgr()->SetPlayerWindow({});
    m_player.reset();
    // As the program's session stop does: a job under way is cancelled while
    // the database it writes to is open, not by the worker's end at exit.
    (void)MediaTranscodeMgr::GetInstance()->StopTranscoding();
    m_app->StopPeerReplies();
    m_worker.Stop();
    if (m_handler)
        m_handler->Stop();
    m_pulls->Stop();
    // The pipes' readers wake once their transfers end.
    m_transfers->CancelAllTransfers();
    m_decodes.clear();
    m_app->SetNetworkCore(nullptr);
    StopNetworkCore(std::exchange(m_core, nullptr), &m_user);
    (void)m_user.Flush();
    m_transfersScope.reset();
    m_watermarksScope.reset();
    m_fileMakerScope.reset();
    m_hostScope.reset();
    RemoteAlbumCollection = nullptr;
    LocalAlbumCollection = nullptr;
    ContactCollection = nullptr;
    m_ownCollections.clear();
    m_appScope.reset();
    SetServiceSettings(nullptr, nullptr);
    DispatchStop(GetDBDispatch());
    CloseDatabases();
}

void SignInClient::UseCollections(CBaseCollection* contacts, CBaseCollection* ownAlbums,
                                  CBaseCollection* contactAlbums)
{
    m_contacts = contacts;
    m_ownAlbums = ownAlbums;
    m_contactAlbums = contactAlbums;
}

bool SignInClient::Start()
{
    if (!m_global.Open(kGlobalKey, nullptr) || !m_user.Open(kUserKey, nullptr))
        return false;
    for (const char* name : {"NetworkDirectoryURL", "ServerURL", "ProductCode"})
        m_global.RegisterString(name, "Global", "", true);
    m_global.SetString("NetworkDirectoryURL", m_account.directoryUrl, true);
    m_global.SetString("ProductCode", "PT-DEMO-0001", true);
    for (const char* name : {"ClientGUID", "LocalClientGUID", "MachineGUID", "PublicKey", "PrivateKey", "ISOCountry",
                             "ISOLanguage", "Username", "Password", "Version", "RequiredTwinspotSignatureType",
                             "RedirectURL", "ScreenName", "HomeProxyHostname", "HomeProxyNodeID", "IPAddress",
                             "PendingServerCoupons", "EmailAddress", "ServerURL", "NetworkDirectoryURL"})
        m_user.RegisterString(name, "Network", "", true);
    m_user.RegisterString("OnlineStatus", "Network", "0000", true);
    m_user.RegisterString("StickyOnlineStatus", "Network", "0001", true);
    for (const char* name : {"PingUpdateFrequency", "MaxPublicUpload", "PublicSearchEnabled", "IsFirewalled",
                             "HomeProxyPort", "AdRunningTime", "ListenPort", "UseUPNPPortForwarding", "ActiveSlots",
                             "InitialContactAdded", "DisableAttemptLocalNetwork"})
        m_user.RegisterDWORD(name, "Network", 0, true);
    m_user.RegisterDWORD("TrafficMaxDownloads", "Network", 1, true);
    m_user.RegisterDWORD("ConnectionType", "Network", 1, true);
    m_user.RegisterDWORD("StreamWriterTimeout", "Network", 60, true);
    m_user.RegisterDWORD("TotalSlots", "Network", 1, true);
    m_user.RegisterDWORD("SearchLocalNetwork", "Network", 1, true);
    m_user.RegisterDWORD("RoutingServerPingFrequency", "Network", 60, true);
    m_user.SetString("Username", m_account.username, true);
    // The password lives in this process's memory, as on a desktop without a
    // keyring, whatever keyring the machine running the tests has.
    platform::SetCredentials(std::make_shared<platform::MemoryCredentialStore>());
    (void)StoreNetworkPassword(m_user, m_account.password);
    m_user.SetString("Version", "2.0.0.1", true);
    m_user.SetString("ISOLanguage", "en", true);
    m_user.SetString("MachineGUID", "DE300000000000000000000000000001", true);
    m_user.SetString("OnlineStatus", "0000", true);
    // Whole files land beside the pictures asked for.
    const std::filesystem::path downloads = platform::DataFolder() / "downloads";
    m_user.RegisterString("DownloadDirectory", "Paths", "", true);
    m_user.SetString("DownloadDirectory", downloads.string(), true);
    // Peers prove its requests with this pair, as the program's profile does.
    std::string publicKey;
    if (!m_user.GetStdString("PublicKey", publicKey) || publicKey.empty()) {
        std::string privateKey;
        RsaGenerateKeyPair(1024, privateKey, publicKey);
        m_user.SetString("PrivateKey", privateKey, true);
        m_user.SetString("PublicKey", publicKey, true);
    }

    m_databases.emplace();
    const std::string profile = (platform::DataFolder() / "profile").string();
    std::filesystem::create_directories(profile);
    if (!OpenDatabases(profile) || !StartDatabaseDispatch())
        return false;
    if (m_contacts == nullptr) {
        for (const char* key : {"ContactCollection", "MyAlbums", "ContactAlbums"})
            m_ownCollections.emplace_back(CSelfManagedCollection::Create(key));
        m_contacts = m_ownCollections[0].get();
        m_ownAlbums = m_ownCollections[1].get();
        m_contactAlbums = m_ownCollections[2].get();
    }
    ContactCollection = m_contacts;
    // As the program's session start does: the contacts of the profile,
    // each offline until a sign-in learns better.
    if (!DB_FetchContactsNow(m_contacts))
        return false;
    std::vector<CLiveObject*> contacts;
    m_contacts->GetObjects(contacts);
    for (CLiveObject* const object : contacts) {
        if (CT_ContactBaseInfo* const record = ContactRecord(object); record != nullptr) {
            record->StatusFlag.SetValue("0000");
            (void)DB_UpdateContactInfoNow(record);
        }
    }
    ReleaseLiveObjects(contacts);
    LocalAlbumCollection = m_ownAlbums;
    RemoteAlbumCollection = m_contactAlbums;
    m_hostScope.emplace(static_cast<IWatchedFolderHost&>(*this));
    m_fileMakerScope.emplace(m_fileMaker);
    m_cacheScope.emplace(m_cache);
    m_transferLog = std::make_unique<TransferLog>(*this);
    // Watermark renderings are kept in the data folder, as the program's are.
    const std::filesystem::path renderings = platform::DataFolder() / "wmCache";
    std::filesystem::create_directories(renderings);
    WatermarkCache::Instance().SetFolder(renderings.string());
    m_watermarksScope.emplace(m_watermarks);
    m_transfers = std::make_unique<Transfers>(downloads, *this, *m_transferLog, m_clock);
    m_transfers->StartThread();
    m_transfersScope.emplace(*m_transfers);
    m_pulls = std::make_unique<CRemotePullPools>(*m_transfers, *m_transferLog, m_clock);
    m_pulls->Start();
    m_view.reset(CSelfManagedCollection::Create("ContactAlbumView"));
    MediaFileCache_SetRoot((platform::DataFolder() / "PCache" / "").string());
    if (!MediaFileCache_CreateFolders())
        return false;
    m_player = std::make_unique<HeadlessStreamPlayer>();
    GetMediaStreamMgr()->SetPlayerWindow(m_player->Window());
    SetServiceSettings(&m_global, &m_user);
    // Nobody reads a message dialog here: each one is closed at once.
    (void)SetMessageDlgRunner([](CMessageDlg&) {});
    m_app = std::make_unique<CNetworkApplication>();
    m_recorder = std::make_unique<RecordingNetworkApplication>(*m_app, m_app->PeerRequests());
    m_handler = std::make_unique<CServerResponseHandler>(*m_recorder);
    m_appScope.emplace(*m_recorder);

    m_core = StartNetworkCore(m_global, *m_recorder);
    VadroNetCore* const core = m_core;
    if (core == nullptr)
        return false;
    // As the program's services do: the peers' stream requests open on this core.
    m_app->SetNetworkCore(core);
    core->SetProperty("CertificatePath", m_account.caPath);
    ApplyUserIdentityToNetworkCore(*core, m_user);
    core->SetProperty("NetworkDirectoryURL", m_account.directoryUrl);
    // Discovery stays on the loopback network, on a port of its own.
    PPL_Socket probe;
    PPL_SockAddr any;
    any.SetAnyAddress();
    PPL_SockAddr bound;
    std::uint16_t port = 0;
    if (probe.OpenDatagram() != PPL_OK || probe.Bind(any) != PPL_OK || probe.GetLocalAddress(bound) != PPL_OK ||
        bound.GetPort(port) != PPL_OK)
        return false;
    probe.Close();
    PPL_SockAddr broadcast;
    broadcast.SetAddress(0x7FFFFFFF);
    broadcast.SetPort(port);
    core->SetDiscoverySettings({port, broadcast, 0x7F000002});
    core->SetListenAddress(INADDR_LOOPBACK);
    m_started = true;
    if (m_handler->Start(core) != 1 || m_worker.Start(core) != 1 || !m_app->StartPeerReplies())
        return false;
    m_frame = std::make_unique<Frame>(*this);
    return true;
}

void SignInClient::Emit(const std::string& line)
{
    // One write per line: the log's lines come from other threads on the
    // same output, and would otherwise land between a line and its end.
    const std::lock_guard lock(m_outputMutex);
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string SignInClient::Run(const std::string& line)
{
    if (m_extraCommands) {
        if (std::optional<std::string> answer = m_extraCommands(line))
            return *answer;
    }
    std::istringstream words(line);
    std::string name;
    std::string argument;
    words >> name >> argument;
    if (name == "signin")
        return SignIn();
    if (name == "signout") {
        // "signout contacts": as the program's sign-out window does, the
        // contacts are told first.
        if (argument == "contacts")
            (void)SendOfflineStatusToContacts(nullptr);
        return SignOut();
    }
    if (name == "poll") {
        PollPendingActions();
        return "ok";
    }
    if (name == "setting")
        return Setting(argument);
    if (name == "set") {
        std::uint32_t number = 0;
        if (!(words >> number))
            return "error number";
        m_user.SetDWORD(argument, number, true);
        return "ok";
    }
    if (name == "contact")
        return Contact(argument);
    if (name == "processed")
        return Processed();
    if (name == "alias")
        return SetAlias(argument);
    if (name == "aliasof")
        return AliasOf(argument);
    if (name == "calls")
        return Calls();
    if (name == "album")
        return Album(argument);
    if (name == "addcontact")
        return AddContact(argument);
    std::vector<std::string> rest{argument};
    for (std::string word; words >> word;)
        rest.push_back(word);
    if (name == "mkalbum")
        return MakeAlbum(rest);
    if (name == "addfile")
        return AddFile(rest);
    if (name == "render")
        return Render(rest);
    if (name == "picture")
        return Picture(rest);
    const std::string second = rest.size() > 1 ? rest[1] : std::string();
    if (name == "listalbums")
        return ListAlbums(argument, second == "nested");
    if (name == "openalbum")
        return OpenAlbum(argument, second);
    if (name == "link")
        return Link(argument, second);
    if (name == "watermark")
        return Watermark(argument, second);
    if (name == "decoded")
        return Decoded(argument);
    if (name == "fetch")
        return Fetch(argument, second);
    if (name == "fetched")
        return Fetched(argument);
    if (name == "files")
        return Files(argument);
    if (name == "path")
        return FilePath(argument);
    if (name == "download")
        return m_transfers->State(argument);
    if (name == "downloads")
        return m_transfers->Listing();
    if (name == "pull")
        return Pull(argument, std::vector<std::string>(rest.begin() + 1, rest.end()));
    if (name == "view")
        return View(argument);
    if (name == "shown")
        return Shown();
    if (name == "waitshown")
        return WaitShown();
    if (name == "forget")
        return Forget(argument, second == "thumbnails");
    if (name == "thumbrows")
        return ThumbRows(argument);
    if (name == "uploads")
        return m_transfers->Uploads();
    if (name == "transfers")
        return m_transfers->Downloads();
    if (name == "hold" || name == "release") {
        m_transfers->Hold(name == "hold");
        return "ok";
    }
    if (name == "maxdownloads") {
        m_user.SetDWORD("TrafficMaxDownloads", static_cast<std::uint32_t>(std::stoul(argument)), true);
        return "ok";
    }
    if (name == "advance") {
        m_clock.Advance(std::chrono::seconds(std::stoi(argument)));
        return "ok";
    }
    if (name == "addvideo")
        return AddVideo(argument, second, rest.size() > 2 ? rest[2] : std::string());
    if (name == "play")
        return PlayVideo(argument, second);
    if (name == "player")
        return Player();
    if (name == "press")
        return Press(argument);
    if (name == "seek") {
        m_player->Seek(static_cast<std::int64_t>(std::stod(argument) * 1e7));
        return "ok";
    }
    if (name == "streams")
        return Streams();
    if (name == "writer")
        return Writer();
    if (name == "writertimeout") {
        m_user.SetDWORD("StreamWriterTimeout", static_cast<std::uint32_t>(std::stoul(argument)), false);
        return "ok";
    }
    if (name == "expire") {
        GetMediaStreamMgr()->CheckWriterTimeouts();
        return "ok";
    }
    if (name == "revoke")
        return DB_DeleteAlbumPermissions(argument) == 1 ? "ok" : "error database";
    if (name == "permit")
        return DB_AddAlbumPermit(0, argument, second) == 1 ? "ok" : "error database";
    if (name == "identify") {
        RequestPeerNetworkIdentity(argument);
        return "ok";
    }
    if (name == "notify") {
        NotifyContactsAlbumUpdate();
        return "ok";
    }
    return "error unknown command";
}

std::string SignInClient::SignIn()
{
    const auto states = MakeRefCounted<StateLines>(*this);
    const auto controller = MakeRefCounted<LoginController>(m_core);
    controller->SetPortMapper({});
    controller->SetProgressCallback(states.get());
    if (!controller->Start(true, false))
        return "error busy";
    const int last = states->WaitFinished();
    controller->CancelAndJoin();
    if (last != 3)
        return "error " + std::to_string(last);
    // The profile is the member's own, as its albums are (mkalbum): with it
    // known the built-in albums that downloads are filed in are made.
    std::string own;
    std::string local;
    if (m_user.GetStdString("ClientGUID", own) && !own.empty() &&
        (!m_user.GetStdString("LocalClientGUID", local) || local.empty())) {
        m_user.SetString("LocalClientGUID", own, true);
        (void)EnsureBuiltInAlbums();
    }
    return "ok 3";
}

std::string SignInClient::SignOut()
{
    csm::message logoff;
    logoff.request = std::make_unique<csm::request>();
    logoff.request->Add<csm::ClientLogoff>();
    csm::message reply;
    const VNCResult result = Sync_SendServerMessage(logoff, reply);
    SetOnlineStatus("0000", false);
    // The session's pulls end with it: the running ones cancel their
    // downloads, the queued ones go.
    m_pulls->Stop();
    (void)m_user.Flush();
    return result == VNC_OK ? "ok" : "error " + std::to_string(result);
}

std::string SignInClient::Setting(const std::string& name)
{
    (void)m_user.Flush(); // what the registry holds now
    std::string text;
    if (m_user.GetStdString(name, text))
        return "ok " + text;
    std::uint32_t number = 0;
    if (m_user.GetDWORD(name, number))
        return "ok " + std::to_string(number);
    return "error none";
}

std::string SignInClient::Contact(const std::string& guid)
{
    CT_ContactBaseInfo record;
    if (!DB_GetContactInfo(guid, &record) || record.UserGUID.GetValue().empty())
        return "error none";
    return "ok " + record.Username.GetValue() + " " + record.ThemToMeTypeFlag.GetValue() + " " +
           record.StatusFlag.GetValue();
}

std::string SignInClient::SetAlias(const std::string& alias)
{
    // As the options dialog's OK does: the identity with the new alias goes
    // to the server, and the setting keeps it.
    csm::message update;
    update.request = std::make_unique<csm::request>();
    auto& identity = update.request->Add<csm::UpdateNetworkIdentity>();
    identity.Alias = alias;
    identity.Password = m_account.password;
    csm::message reply;
    const VNCResult result = Sync_SendServerMessage(update, reply);
    if (result != VNC_OK)
        return "error " + std::to_string(result);
    m_user.SetString("ScreenName", alias, true);
    return "ok";
}

std::string SignInClient::AliasOf(const std::string& guid)
{
    CT_ContactBaseInfo record;
    if (!DB_GetContactInfo(guid, &record) || record.UserGUID.GetValue().empty())
        return "error none";
    return "ok " + record.Alias.GetValue();
}

std::string SignInClient::Processed()
{
    std::vector<std::string> ids;
    if (!DB_GetProcessedActions(&ids))
        return "error database";
    std::sort(ids.begin(), ids.end());
    std::string line = "ok";
    for (const std::string& id : ids)
        line += " " + id;
    return line;
}

std::string SignInClient::Calls()
{
    std::string line = "ok";
    for (const std::string& call : m_recorder->Calls())
        line += " | " + call;
    return line;
}

std::string SignInClient::Album(const std::string& guid)
{
    CT_AlbumInfo record;
    if (!tulk::test::ReadAlbumRow(guid, &record) || !WaitForDatabaseIdle() || record.AlbumGUID.GetValue().empty())
        return "error none";
    return "ok " + record.AlbumUserGUID.GetValue() + " " + record.AlbumTypeFlag.GetValue() + " " +
           record.AlbumName.GetValue();
}

// A confirmed contact, offline until "identify" learns where it is, in the
// database and the contact collection.
std::string SignInClient::AddContact(const std::string& guid)
{
    auto* const object = new CLiveContactObject(guid.c_str());
    auto* const record = new CT_ContactBaseInfo;
    record->UserGUID.SetValue(guid);
    record->ThemToMeTypeFlag.SetValue("0002");
    record->MeToThemTypeFlag.SetValue("0002");
    record->StatusFlag.SetValue("0000");
    record->Username.SetValue("member");
    object->AttachRecord(record);
    m_contacts->AddObject(object);
    return DB_AddRecord(record) == 1 ? "ok" : "error database";
}

// mkalbum <guid> <public|private>[+downloads][+adult] <parent guid|root> <name>: an
// album of the signed-in member, whose GUID becomes the profile's own.
std::string SignInClient::MakeAlbum(const std::vector<std::string>& words)
{
    if (words.size() != 4)
        return "error usage";
    std::string own;
    std::string machine;
    if (!m_user.GetStdString("ClientGUID", own) || own.empty() || !m_user.GetStdString("MachineGUID", machine))
        return "error not signed in";
    m_user.SetString("LocalClientGUID", own, true);
    CT_AlbumInfo album;
    album.AlbumGUID.SetValue(words[0]);
    album.AlbumUserGUID.SetValue(own);
    album.AlbumMachineGUID.SetValue(machine);
    album.AlbumName.SetValue(words[3]);
    album.AlbumTypeFlag.SetValue(words[1].starts_with("private") ? "0003" : "0002");
    album.AllowDownloads.Set(words[1].find("+downloads") != std::string::npos);
    album.AlbumRatingFlag.SetValue(words[1].find("+adult") != std::string::npos ? "9999" : "0001");
    album.AlbumIsLocal.Set(true);
    if (!tulk::test::AddAlbumRow(&album, words[2] == "root" ? kRootAlbum : words[2]) || !WaitForDatabaseIdle())
        return "error database";
    ClearCollection(m_ownAlbums, false);
    const bool fetched = tulk::test::FetchAlbumRows(own, machine, m_ownAlbums) && WaitForDatabaseIdle();
    m_ownAlbums->SetNotify(true);
    return fetched ? "ok" : "error database";
}

namespace {

// A picture of noise made up from the seed, as a JPEG file; its length.
std::optional<std::size_t> WriteNoisePicture(const std::filesystem::path& path, const std::string& seed, int width,
                                             int height)
{
    std::minstd_rand random(static_cast<std::minstd_rand::result_type>(std::hash<std::string>{}(seed)));
    Bitmap32 pixels;
    if (!pixels.Create(width, height))
        return std::nullopt;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* const p = pixels.Pixel(x, y);
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<std::uint8_t>(random());
            p[3] = 255;
        }
    std::size_t length = 0;
    const MallocBytes jpeg = CLiveImageEncoder().EncodeJpeg(pixels, length, 90);
    if (!jpeg || !std::ofstream(path, std::ios::binary)
                      .write(reinterpret_cast<const char*>(jpeg.get()), static_cast<std::streamsize>(length)))
        return std::nullopt;
    return length;
}

// A link to (or else a copy of) a picture file, and its width and height.
bool LinkPicture(const std::filesystem::path& from, const std::filesystem::path& to, int& width, int& height)
{
    std::error_code error;
    std::filesystem::create_hard_link(from, to, error);
    if (error && !std::filesystem::copy_file(from, to, error))
        return false;
    return CLiveImageDecoder().ProbeImageFile(to.string(), width, height);
}

} // namespace

// addfile <album> <file guid> [<width> <height> | from <path>] [local]: a
// picture of the profile's own folder in the album, named after its GUID,
// its bytes made up from the GUID or those of the picture file given;
// "local" marks it a file of this computer, as the program's own imports are.
std::string SignInClient::AddFile(std::vector<std::string> words)
{
    const bool local = !words.empty() && words.back() == "local";
    if (local)
        words.pop_back();
    const bool given = words.size() == 4 && words[2] == "from";
    if (words.size() != 2 && words.size() != 4)
        return "error usage";
    const std::string& album = words[0];
    const std::string& file = words[1];
    int width = words.size() == 4 && !given ? std::stoi(words[2]) : kPictureWidth;
    int height = words.size() == 4 && !given ? std::stoi(words[3]) : kPictureHeight;
    const std::filesystem::path pictures = platform::DataFolder() / "pictures";
    const std::string name = file.substr(24) + ".jpg";
    std::filesystem::create_directories(pictures);
    std::optional<std::size_t> length;
    if (!given)
        length = WriteNoisePicture(pictures / name, file, width, height);
    else if (LinkPicture(words[3], pictures / name, width, height))
        length = static_cast<std::size_t>(std::filesystem::file_size(pictures / name));
    if (!length)
        return "error write";
    CT_FileInfo info;
    info.ContentTypeFlag.SetValue("0001");
    info.IsLocalFile.Set(local);
    info.ResX.SetValue(width);
    info.ResY.SetValue(height);
    // A contact's download is stored only at this size.
    info.Size.SetValue(static_cast<std::int64_t>(*length));
    return AddPicturesFolderFile(album, file, name, info) ? "ok" : "error database";
}

std::string SignInClient::Link(const std::string& album, const std::string& file)
{
    CT_AlbumToFiles link;
    link.AlbumGUID.SetValue(album);
    link.FileGUID.SetValue(file);
    return DB_AddRecord(&link) == 1 ? "ok" : "error database";
}

// A text watermark of its own for every text, at every size of the album.
// Set before contacts list or ask the album: the watermark host is read by
// the network's threads.
std::string SignInClient::Watermark(const std::string& album, const std::string& text)
{
    std::string guid;
    if (text.empty() || !ComputeMD5Hex(text.data(), text.size(), guid))
        return "error usage";
    std::transform(guid.begin(), guid.end(), guid.begin(), [](unsigned char c) { return std::toupper(c); });
    (void)GetWatermarkManager().Add(TextWatermark(guid, text)); // 0 when the text has one already
    m_watermarks.AddAlbum(album, guid, guid, guid);
    return "ok";
}

// render <file> <album|none> <width> <height>: what GetPeerImageData
// renders for a contact shown the file in the album at that size.
std::string SignInClient::Render(const std::vector<std::string>& words)
{
    if (words.size() != 4)
        return "error usage";
    const int width = std::stoi(words[2]);
    const int height = std::stoi(words[3]);
    std::string watermark = CLiveImageDecoder::kNoTransformation;
    if (words[1] != "none")
        GetWatermarkManager().GetAlbumWatermarkGuid(words[1], GetSizePresetOf(width, height), &watermark);
    std::string path;
    if (!DB_GetFilenameFromGuid(words[0], path))
        return "error none";
    const std::unique_ptr<CLiveImageObject> image =
        CLiveImageDecoder().DecodeToJpeg(path, watermark, width, height, 24, kPeerJpegQuality, 0, 0);
    if (!image || !image->HasData())
        return "error decode";
    const std::string bytes(static_cast<const char*>(image->GetData()), image->GetSize());
    MemorySource source(bytes);
    const std::string digest = DecodedDigest(source);
    return digest.empty() ? "error decode" : "ok " + digest;
}

// picture <peer> <album|none> <width> <height> <file>: signed with the
// transformation the album's listing gave the file, as a view of that album
// asks, or with none.
std::string SignInClient::Picture(const std::vector<std::string>& words)
{
    if (words.size() != 5)
        return "error usage";
    const std::string& peer = words[0];
    const std::string& file = words[4];
    std::string transformation = CLiveImageDecoder::kNoTransformation;
    if (words[1] != "none" && (!DB_GetTransGuid(file, words[1], transformation) || transformation.empty()))
        return "error no transformation";
    std::string id;
    m_transfers->AddDownload(file, peer, file, TransferPicture, SinkPicturePipe, id);
    m_decodes[id] = std::make_unique<PipeDecode>(*m_transfers, id);
    if (!RequestImagesFromPeer({{file, id, transformation, std::stoi(words[2]), std::stoi(words[3])}}, peer)) {
        m_transfers->FailDownload(id);
        return "error send";
    }
    return "ok " + id;
}

std::string SignInClient::Decoded(const std::string& id)
{
    const auto found = m_decodes.find(id);
    return found == m_decodes.end() ? "error unknown" : found->second->Result();
}

std::string SignInClient::Fetch(const std::string& peer, const std::string& file)
{
    CT_FileInfo record;
    if (!DB_GetFileInfo(file, &record) || record.FileGUID.GetValue().empty())
        return "error none";
    std::string id;
    m_transfers->QueueFileDownload(file, peer, record.Name.GetValue(), id);
    m_fetches.insert(id);
    return "ok " + id;
}

std::string SignInClient::Fetched(const std::string& id)
{
    if (!m_fetches.contains(id))
        return "error unknown";
    DownloadInfo info;
    if (m_transfers->GetDownloadInfo(id, info))
        return "error waiting " + std::to_string(info.state);
    if (!m_transfers->GetFinishedDownloadInfo(id, info))
        return "error unknown";
    switch (info.state) {
    case TransferActive: // received whole, being stored
        return "error waiting storing";
    case TransferComplete:
        return "ok complete";
    case TransferCancelled:
        return "error cancelled";
    default:
        return "error failed";
    }
}

// The album's file GUIDs in the database, in a stable order.
std::string SignInClient::Files(const std::string& album)
{
    std::vector<std::string> files;
    if (!DB_GetAlbumFileGuids(album, &files, false) || !WaitForDatabaseIdle())
        return "error database";
    std::string line = "ok";
    for (const std::string& file : files)
        line += " " + file;
    return line;
}

std::string SignInClient::FilePath(const std::string& file)
{
    std::string path;
    return DB_GetFilenameFromGuid(file, path) ? "ok " + path : "error none";
}

// One request for all the pictures, each under a token of its own that the
// download sink expects.
std::string SignInClient::Pull(const std::string& peer, const std::vector<std::string>& files)
{
    std::vector<ImageRequestItem> pictures;
    std::string line = "ok";
    for (const std::string& file : files) {
        pictures.push_back({file, CreateGuidString(), {}, 160, 120});
        m_transfers->Await(pictures.back().Token, file, peer);
        line += " " + pictures.back().Token;
    }
    return RequestImagesFromPeer(pictures, peer) ? line : "error send";
}

// A view of the contact's album as the album window shows it: a thumbnail
// item of 96 x 96 for each file the database holds, in one batch to the
// remote thumbnail side. The items of the view before go.
std::string SignInClient::View(const std::string& album)
{
    std::vector<std::string> files;
    if (!DB_GetAlbumFileGuids(album, &files, false) || !WaitForDatabaseIdle())
        return "error database";
    ClearCollection(m_view.get(), false);
    m_viewItems.clear();
    IRemoteThumbRequester::Batch batch;
    for (const std::string& file : files) {
        auto record = std::make_unique<CT_FileInfo>();
        if (!DB_GetFileInfo(file, record.get()) || record->OwnerClientGUID.GetValue().empty())
            return "error no record of " + file;
        auto* const item = new CLiveThumbObject(file.c_str());
        item->SetFileRecord(record.release());
        m_view->AddObject(item);
        m_viewItems.emplace_back(item);
        CLiveImageDescriptor descriptor;
        descriptor.SetFileGuidText(file);
        descriptor.SetRequestedSize(96, 96);
        batch.objects.push_back(m_viewItems.back());
        batch.descriptors.push_back(descriptor);
    }
    batch.collection = m_view.get();
    batch.lookup = GetDBDispatch();
    batch.cache = &m_cache;
    m_viewAsked = std::chrono::steady_clock::now();
    m_pulls->RequestRemoteThumbs(std::move(batch));
    return "ok " + std::to_string(files.size());
}

// "ok <items of the view showing a picture> <items>"
std::string SignInClient::Shown()
{
    std::size_t shown = 0;
    for (const auto& item : m_viewItems)
        shown += item->GetImage() ? 1U : 0U;
    return "ok " + std::to_string(shown) + " " + std::to_string(m_viewItems.size());
}

// Polls: the items tell nobody when they change.
std::string SignInClient::WaitShown()
{
    // Well within the bound of a command's answer: a slow view is asked again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto all = [this] {
        return std::all_of(m_viewItems.begin(), m_viewItems.end(), [](const auto& item) { return item->GetImage(); });
    };
    while (!all()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return "error waiting";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto elapsed = std::chrono::steady_clock::now() - m_viewAsked;
    return "ok " + std::to_string(std::chrono::duration<double, std::milli>(elapsed).count());
}

std::string SignInClient::Forget(const std::string& album, bool thumbnails)
{
    std::vector<std::string> files;
    if (!DB_GetAlbumFileGuids(album, &files, false) || !WaitForDatabaseIdle())
        return "error database";
    for (const std::string& file : files) {
        (void)m_cache.RemoveFile(file);
        if (thumbnails && !DB_DeleteDBThumb(file))
            return "error database";
    }
    return "ok";
}

// "ok <files of the album with a thumbnail row> <files>"
std::string SignInClient::ThumbRows(const std::string& album)
{
    std::vector<std::string> files;
    if (!DB_GetAlbumFileGuids(album, &files, false) || !WaitForDatabaseIdle())
        return "error database";
    std::size_t stored = 0;
    for (const std::string& file : files) {
        std::vector<std::uint8_t> bytes;
        stored += DB_GetDBThumbFromFileGuid(file, bytes) ? 1U : 0U;
    }
    return "ok " + std::to_string(stored) + " " + std::to_string(files.size());
}

// addvideo <album> <file guid> <asis|cached>: a video of the profile's own
// folder in the album, served as it is or as its copy in the media file cache
// for the profile a stream to a peer chooses.
std::string SignInClient::AddVideo(const std::string& album, const std::string& file, const std::string& kind)
{
    if (kind != "asis" && kind != "cached" && kind != "waiting")
        return "error usage";
    const bool waiting = kind == "waiting";
    const std::filesystem::path pictures = platform::DataFolder() / "pictures";
    const std::string name = file.substr(24) + ".mp4";
    std::filesystem::create_directories(pictures);
    MediaFixtureSpec spec;
    spec.seconds = waiting ? kWaitingVideoSeconds : kVideoSeconds;
    std::string error;
    if (!WriteMediaFixture((pictures / name).string(), spec, &error))
        return "error fixture " + error;
    const struct timespec times[2] = {{kVideoTime, 0}, {kVideoTime, 0}};
    if (::utimensat(AT_FDCWD, (pictures / name).c_str(), times, 0) != 0)
        return "error fixture date";
    if (kind == "cached") {
        int index = 0;
        if (ChooseStreamProfile(m_user, index) == nullptr)
            index = 0; // the writer streams with profile 0's then
        const std::filesystem::path made = platform::DataFolder() / ("copy-" + name);
        spec.seconds = kCachedVideoSeconds;
        if (!WriteMediaFixture(made.string(), spec, &error))
            return "error fixture " + error;
        if (MediaFileCache_AddVideo(file, kVideoDate, made.string(), std::to_string(index), -1, false) != 1)
            return "error cache";
    }
    CT_FileInfo info;
    info.ContentTypeFlag.SetValue("0002");
    info.Date.SetValue(kVideoDate);
    info.DecodeState.SetValue(kind == "asis" ? 3 : 2);
    if (waiting) {
        // The transcoder takes this member's videos whose copy is not made yet.
        info.ContentTypeFlag.SetValue("0003");
        info.DecodeState.SetValue(1);
        std::string owner;
        std::string machine;
        (void)m_user.GetStdString("LocalClientGUID", owner);
        (void)m_user.GetStdString("MachineGUID", machine);
        info.OwnerClientGUID.SetValue(owner);
        info.OwnerMachineGUID.SetValue(machine);
    }
    return AddPicturesFolderFile(album, file, name, info) ? "ok" : "error database";
}

std::string SignInClient::PlayVideo(const std::string& peer, const std::string& file)
{
    return SendPeerRequest<ccm::RequestMediaStream>(peer, [&file](ccm::RequestMediaStream& request) {
        request.FileGUID = file;
        request.Token = CreateGuidString();
    });
}

std::string SignInClient::Player()
{
    const std::string playing = m_player->PlayingFile();
    return "ok " + (playing.empty() ? std::string("none") : playing) + " " + m_player->LastMessage();
}

std::string SignInClient::Press(const std::string& button)
{
    static const std::map<std::string, HeadlessStreamPlayer::Button> kButtons = {
        {"play", HeadlessStreamPlayer::Button::Play},
        {"pause", HeadlessStreamPlayer::Button::Pause},
        {"stop", HeadlessStreamPlayer::Button::Stop},
        {"close", HeadlessStreamPlayer::Button::Close}};
    const auto found = kButtons.find(button);
    if (found == kButtons.end())
        return "error usage";
    m_player->Press(found->second);
    return "ok";
}

std::string SignInClient::Streams()
{
    const CMediaStreamMgr& manager = *GetMediaStreamMgr();
    std::string line = "ok";
    for (const bool finished : {false, true})
        for (const int kind : {CMediaStreamMgr::kReaderStream, CMediaStreamMgr::kWriterStream}) {
            std::vector<std::string> keys;
            if (finished)
                manager.ListFinishedStreams(keys, kind);
            else
                manager.ListActiveStreams(keys, kind);
            line += " " + std::to_string(keys.size());
        }
    return line;
}

// The state (0 stopped, 1 paused, 2 running), position and duration of the
// graph of the only writer, in seconds to a tenth.
std::string SignInClient::Writer()
{
    const CMediaStreamMgr& manager = *GetMediaStreamMgr();
    std::vector<std::string> keys;
    manager.ListActiveStreams(keys, CMediaStreamMgr::kWriterStream);
    platform::ComPtr<platform::IGraphBuilder> graph;
    if (keys.size() != 1 || !manager.GetWriterGraph(keys.front(), graph))
        return "error none";
    platform::ComPtr<platform::IMediaControl> control;
    platform::ComPtr<platform::IMediaSeeking> seeking;
    platform::OAFilterState state = platform::State_Stopped;
    platform::LONGLONG position = 0;
    platform::LONGLONG duration = 0;
    if (graph.As(platform::IID_IMediaControl, control) != platform::S_OK
        || graph.As(platform::IID_IMediaSeeking, seeking) != platform::S_OK
        || platform::FAILED(control->GetState(0, &state)) || platform::FAILED(seeking->GetCurrentPosition(&position))
        || platform::FAILED(seeking->GetDuration(&duration)))
        return "error graph";
    char line[64];
    std::snprintf(line, sizeof line, "ok %d %.1f %.1f", static_cast<int>(state),
                  static_cast<double>(position) / 1e7, static_cast<double>(duration) / 1e7);
    return line;
}

std::string SignInClient::ListAlbums(const std::string& peer, bool nested)
{
    return SendPeerRequest<ccm::GetAlbumInfoList>(peer, [nested](ccm::GetAlbumInfoList& list) {
        list.GetHierarchy = nested;
    });
}

std::string SignInClient::OpenAlbum(const std::string& peer, const std::string& album)
{
    return SendPeerRequest<ccm::GetAlbumFileInfoList>(peer, [&album](ccm::GetAlbumFileInfoList& list) {
        list.AlbumGUID = album;
    });
}

} // namespace tulk::test
