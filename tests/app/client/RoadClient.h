#pragma once

#include "app/DefaultFrameServices.h"
#include "app/RelayConnectionStatus.h"
#include "app/TransferDownloadQueue.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompter.h"
#include "database/albums/AlbumContactNotifier.h"
#include "imaging/ImageDispatch.h"
#include "imaging/PluginPictureService.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"
#include "media/plugins/LoadedPluginTypes.h"
#include "netcore/requests/AlbumContactNotifier.h"
#include "tests/app/client/PlayerClient.h"
#include "tests/support/FakeClock.h"
#include "tests/support/windows/NullFrameHost.h"
#include "tests/ui/account/search/client/SearchClient.h"
#include "ui/controls/DialogPromptView.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiTheme.h"
#include "ui/people/HistoryRecorder.h"
#include "ui/people/IFileDownloadQueue.h"
#include "ui/people/InboxService.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CVadroFrame;

namespace tulk::test {

class SignInClient;

// The main window's host of the road client: the member's sign-in state,
// and the sign-out and sign-in the window asks for run as the client's own.
class RoadFrameHost : public NullFrameHost {
public:
    RoadFrameHost(std::function<std::string(const std::string&)> runClient, const INetworkCoreSource& cores)
        : m_runClient(std::move(runClient)), m_cores(cores)
    {
    }
    VadroNetCore* Core() const override { return m_cores.Core(); }
    bool IsOnline() override;
    int RunSignInDialog(QWidget*) override;
    void RunSignOut(QWidget*) override;

private:
    std::function<std::string(const std::string&)> m_runClient;
    const INetworkCoreSource& m_cores;
};

// What the sign-in client adds for a member's road through the program's
// windows: the main window (offscreen, 1024 x 720) over the client's own
// contacts and albums, with the program's frame services; the media player
// window (PlayerClient's commands) and the session's search (SearchClient's
// commands). The window's messages go out as event lines ("message <text>").
//     scan <folder> <public|private>   the Instant Album Builder from the
//                                       frame's menu, the folder typed in
//                                       its options: "ok <dialogs shown>..."
//     ownalbum <parent guid|root> <name>  "ok <album guid>" of the own album
//     show <album guid>                 the own album selected in the album
//                                       pane: "ok <items in the view>"
//     thumbs <count>                    waits (bounded) until the thumbnail
//                                       view shows <count> items, each with
//                                       its thumbnail: "ok <items> <with
//                                       thumbnail>"
//     contactalbum <contact name> <album name> <count>
//                                       the contact's row opened in the
//                                       contact pane and the album's row
//                                       clicked; once the thumbnail view
//                                       shows <count> items: "ok <items>
//                                       <milliseconds from the click>"
//     decodestate <file guid>           "ok <the file's DecodeState>": 2 or 3
//                                       once contacts may have the file
//     open <file guid>                  the file's item double-clicked in the
//                                       thumbnail view: "ok"
//     presence <online|offline>         the contact pane's status link
//                                       clicked and the item chosen, until
//                                       the sign-in state follows: "ok
//                                       <contact pane shown 0|1>"
//     setalias <alias>                  File > Options, the identity page's
//                                       screen name typed and OK, the upload
//                                       of the identity run: "ok <dialogs
//                                       shown>..."
//     albumnamed <name>                 "ok <album guid> <owner guid>" of an
//                                       album of that name the client knows,
//                                       its own or a contact's
//     newalbum <name> <contact guid>    Albums > Add Individual Album...,
//                                       the name typed, "Selected contacts
//                                       and groups" with the contact chosen,
//                                       OK: "ok <dialogs shown>..."
//     history <albums|files>            the frame's "Albums Viewed..." or
//                                       "Files Viewed...": "ok" and, for each
//                                       row of the upper list in its order,
//                                       " <name> <count>;": an album's "# of
//                                       Views", a file's "Views: n |
//                                       Downloads: n"
//     later <seconds>                   moves the clock of the reports of
//                                       what the member viewed
//     invitation <album guid> <sender guid> <count>
//                                       the inbox opened from the frame's
//                                       menu and the item about the album
//                                       (an invitation to it, or the notice
//                                       that it is shared) double-clicked;
//                                       once the thumbnail view shows that
//                                       album's <count> items and the wait
//                                       cursor is gone: "ok <items> <sender's
//                                       contact row open before 0|1> <open
//                                       after 0|1>"
//     container                         what the middle of the window shows:
//                                       "ok page <page id>", "ok thumbnails
//                                       <items>", or "ok mode <view mode>"
//     getfile <file guid>               the file's item right-clicked in the
//                                       thumbnail view and "Download Selected
//                                       File(s)" chosen; the notice that comes
//                                       is left open while the file is awaited
//                                       in the download folder (20 s at most),
//                                       then OK is clicked: "ok <notice shown
//                                       0|1> <file there while it was open 0|1>
//                                       <notice over the main window 0|1>"
//     key <file guid> <R|L|Delete>      the file's item clicked in the
//                                       thumbnail view and the key pressed
//                                       there: "ok"
//     viewed <file guid>                "ok <items in the view> <the file's
//                                       rotation there, -1 without its item>"
//     stamp <album guid>                "ok <the album's last update stamp>"
//     netsearch <count> <text>          the workspace's search pane opened,
//                                       the text typed, "Public albums"
//                                       chosen and Start clicked;
//                                       once the thumbnail view shows the
//                                       new network search album with
//                                       <count> hits: "ok <items>"

class RoadClient {
public:
    explicit RoadClient(SignInClient& client);
    ~RoadClient();
    RoadClient(const RoadClient&) = delete;
    RoadClient& operator=(const RoadClient&) = delete;

    std::optional<std::string> Run(const std::string& line);

    // Before the client starts: its contacts and albums go into the
    // program's collections, which the main window shows. The result keeps
    // them until it is let go, after the client.
    static std::shared_ptr<void> PrepareCollections(SignInClient& client);

private:
    std::string Scan(const std::string& folder, bool isPublic);
    std::string OwnAlbum(const std::string& parent, const std::string& name);
    std::string Show(const std::string& album);
    std::string Thumbs(int count);
    std::string ContactAlbum(const std::string& contact, const std::string& album, int count);
    std::string DecodeState(const std::string& file);
    std::string Open(const std::string& file);
    std::string Presence(bool online);
    std::string SetAlias(const std::string& alias);
    std::string AlbumNamed(const std::string& name);
    std::string Invitation(const std::string& album, const std::string& sender, int count);
    std::string NewAlbum(const std::string& name, const std::string& contact);
    std::string History(bool albums);
    std::string Container();
    std::string GetFile(const std::string& file);
    std::string Key(const std::string& file, const std::string& key);
    std::string Viewed(const std::string& file);
    std::string Stamp(const std::string& album);
    std::string NetSearch(const std::string& text, int count);
    bool ContactPaneShown() const;

    SignInClient& m_client;
    CLiveOption& m_settings;
    // The session's inbox and invitation handlers, as the program makes them
    // current: the server's invitations become inbox items.
    CInboxService m_inbox;
    CurrentInstance<IInboxService>::Scope m_inboxCurrent{m_inbox};
    // As the program's: a change of the albums goes to the online contacts
    // and the directory.
    CAlbumContactNotifier m_albumNotifier;
    CurrentInstance<IAlbumContactNotifier>::Scope m_albumNotifierCurrent{m_albumNotifier};
    // The reports of what the member viewed go out as the program's do, on
    // a clock of their own: a view a while later is a new one.
    FakeClock m_historyClock;
    CHistoryRecorder m_history{m_historyClock};
    CurrentInstance<CHistoryRecorder>::Scope m_historyCurrent{m_history};
    CLiveOption m_global;
    bool m_globalOpen = false;
    CurrentInstance<IRemoteThumbRequester>::Scope m_pulls;
    // The plug-ins as the program's session loads them: what they take and
    // the pictures they make of music and films.
    PluginPictureService m_pluginPictures;
    std::optional<CurrentInstance<IPluginPictureDecoder>::Scope> m_pluginPicturesCurrent;
    std::optional<CurrentInstance<IPluginFileTypes>::Scope> m_pluginTypesCurrent;
    // The session's picture dispatcher, which decodes the thumbnails the
    // window's views ask for.
    ImageDispatch m_images;
    std::optional<CurrentInstance<ImageDispatch>::Scope> m_imagesCurrent;
    MessageDlgRunner m_previousRunner;
    RoadFrameHost m_host;
    CRelayConnectionStatus m_connections;
    CDefaultFrameServices m_services{GetUiTheme(), m_connections};
    std::unique_ptr<CVadroFrame> m_frame;
    // As the program's session: its questions and notices in the program's
    // dialogs over the main window, and downloads of contacts' files handed
    // to the transfer manager.
    CDialogPromptView m_promptView;
    CPrompter m_prompter;
    std::unique_ptr<CTransferDownloadQueue> m_downloads;
    std::optional<CurrentInstance<IFileDownloadQueue>::Scope> m_downloadsCurrent;
    PlayerClient m_player;
    SearchClient m_search;
};

} // namespace tulk::test
