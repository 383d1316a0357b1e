#pragma once

#include "app/services/NetworkApplication.h"
#include "app/services/NetworkCoreSource.h"
#include "app/services/TransferHost.h"
#include "core/live/ArgListQueue.h"
#include "core/live/BaseCollection.h"
#include "core/settings/LiveOption.h"
#include "core/live/RefCounted.h"
#include "database/watched/CacheWatched.h"
#include "database/tables/ProfileDatabases.h"
#include "database/watched/WatchedFolderHost.h"
#include "imaging/AlbumFileObjectMaker.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveThumbObject.h"
#include "tests/support/HeadlessStreamPlayer.h"
#include "netcore/signin/NetworkStatusWorker.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeWatermarkHost.h"
#include "transfers/RemotePullPools.h"
#include "transfers/ITransferManager.h"
#include "tests/support/RecordingNetworkApplication.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LoginController;
class VadroNetCore;

namespace tulk::test {

// A member's client without windows that signs in the way the program does:
// the application's network core bridge, settings stores, profile
// databases, contacts and album collections, server and peer reply
// handlers and status worker, with a small frame that reports sign-in states
// and starts a retry run when asked to reconnect. Its pictures go to peers
// as the program's transfer manager serves them; pictures it asked for land
// in the downloads folder of its data folder, named by their token. A view
// of a contact's album gets its thumbnails as the program's views do, from
// the image cache, the thumbnail database or pulls from the owner; the
// pulls' and the transfers' time-outs run on a fake clock the "advance"
// command moves, and the transfers' log lines come as "log" events. Its
// albums' watermarks are texts set by command; a picture asked at a
// size is decoded from the picture pipe as it arrives, and a whole file is
// filed as the program files it.
// Driven by one command a line (listed in SignInClient.cpp);
// what happens by itself comes as event lines ("state 3", "event
// START_AUTO_RECONNECT", ...).
class SignInClient : private IWatchedFolderHost, public INetworkCoreSource {
public:
    struct Account {
        std::string directoryUrl;
        std::string caPath;
        std::string username;
        std::string password;
    };

    explicit SignInClient(Account account);
    ~SignInClient();
    SignInClient(const SignInClient&) = delete;
    SignInClient& operator=(const SignInClient&) = delete;

    // Before Start: the contacts and the albums go into these collections,
    // which outlive the client (a program's windows show them), instead of
    // collections of the client's own.
    void UseCollections(CBaseCollection* contacts, CBaseCollection* ownAlbums, CBaseCollection* contactAlbums);
    // Opens the stores and the profile and starts the core and the workers.
    bool Start();
    std::string Run(const std::string& line);
    void Emit(const std::string& line);
    // A program built over this client answers the lines it knows before
    // this one does; nothing for a line it leaves to this one.
    void SetExtraCommands(std::function<std::optional<std::string>(const std::string&)> commands)
    {
        m_extraCommands = std::move(commands);
    }
    CLiveOption& UserSettings() { return m_user; }
    // The client's core from Start to its end; the windows built over the
    // client reach it through this.
    VadroNetCore* Core() const override { return m_core; }
    // Other members' thumbnails, pulled for views the client's extensions show.
    CRemotePullPools& RemotePulls() { return *m_pulls; }

private:
    class Frame;
    class DownloadFile;
    class TransferLog;
    class Transfers;
    class PipeDecode;

    // The session's host: the own albums and identity options.
    CCacheWatched& WatchedFolders() override { return m_watched; }
    CBaseCollection* LocalAlbums() override { return m_ownAlbums; }
    CLiveOption& Options() override { return m_user; }

    std::string SignIn();
    std::string SignOut();
    std::string Setting(const std::string& name);
    std::string Contact(const std::string& guid);
    std::string Processed();
    // "alias <text>": the member's new alias, sent and kept; "aliasof
    // <guid>": the alias a contact's record holds.
    std::string SetAlias(const std::string& alias);
    std::string AliasOf(const std::string& guid);
    std::string Calls();
    std::string Album(const std::string& guid);
    std::string AddContact(const std::string& guid);
    std::string MakeAlbum(const std::vector<std::string>& words);
    std::string ListAlbums(const std::string& peer, bool nested);
    std::string OpenAlbum(const std::string& peer, const std::string& album);
    std::string AddFile(std::vector<std::string> words);
    std::string Link(const std::string& album, const std::string& file);
    std::string Watermark(const std::string& album, const std::string& text);
    std::string Render(const std::vector<std::string>& words);
    std::string Picture(const std::vector<std::string>& words);
    std::string Decoded(const std::string& id);
    std::string Fetch(const std::string& peer, const std::string& file);
    std::string Fetched(const std::string& id);
    std::string Files(const std::string& album);
    std::string FilePath(const std::string& file);
    std::string Pull(const std::string& peer, const std::vector<std::string>& files);
    std::string Download(const std::string& token);
    std::string Downloads();
    std::string View(const std::string& album);
    std::string Shown();
    std::string WaitShown();
    std::string Forget(const std::string& album, bool thumbnails);
    std::string ThumbRows(const std::string& album);
    std::string AddVideo(const std::string& album, const std::string& file, const std::string& kind);
    std::string PlayVideo(const std::string& peer, const std::string& file);
    std::string Player();
    std::string Press(const std::string& button);
    std::string Streams();
    std::string Writer();

    Account m_account;
    std::mutex m_outputMutex;
    CLiveOption m_global;
    CLiveOption m_user;
    std::optional<CProfileDatabases> m_databases;
    // The collections of the client's own, when no others were given.
    std::vector<std::unique_ptr<CSelfManagedCollection>> m_ownCollections;
    CBaseCollection* m_contacts = nullptr;
    CBaseCollection* m_ownAlbums = nullptr;
    CBaseCollection* m_contactAlbums = nullptr;
    CCacheWatched m_watched;
    std::optional<CurrentInstance<IWatchedFolderHost>::Scope> m_hostScope;
    CAlbumFileObjectMaker m_fileMaker;
    std::optional<CurrentInstance<IFileObjectMaker>::Scope> m_fileMakerScope;
    FakeClock m_clock;
    FakeWatermarkHost m_watermarks;
    std::optional<CurrentInstance<IWatermarkAlbumHost>::Scope> m_watermarksScope;
    CLiveImageCache m_cache;
    std::optional<CurrentInstance<IThumbnailImageCache>::Scope> m_cacheScope;
    std::unique_ptr<TransferLog> m_transferLog;
    std::unique_ptr<Transfers> m_transfers;
    std::unique_ptr<CRemotePullPools> m_pulls;
    std::map<std::string, std::unique_ptr<PipeDecode>> m_decodes;
    std::set<std::string> m_fetches;
    std::unique_ptr<CSelfManagedCollection> m_view;
    std::vector<CLiveObjectPtr<CLiveThumbObject>> m_viewItems;
    std::chrono::steady_clock::time_point m_viewAsked;
    std::optional<CurrentInstance<ITransferManager>::Scope> m_transfersScope;
    std::unique_ptr<CNetworkApplication> m_app;
    // What reached the application, the "calls" command's lines.
    std::unique_ptr<RecordingNetworkApplication> m_recorder;
    std::optional<CurrentInstance<INetworkApplication>::Scope> m_appScope;
    // Made with the application, whose relayed peer requests it answers.
    std::unique_ptr<CServerResponseHandler> m_handler;
    // From the start of the core to its stop.
    VadroNetCore* m_core = nullptr;
    NetworkStatusWorker m_worker;
    std::unique_ptr<Frame> m_frame;
    std::unique_ptr<HeadlessStreamPlayer> m_player;
    bool m_started = false;
    std::function<std::optional<std::string>(const std::string&)> m_extraCommands;
};

} // namespace tulk::test
