/*
 * Drives the program's main window by text commands, with clicks, keys and menu choices like a
 * person's, and answers what the window or the database then holds. Run splits a line and calls
 * one method for it, or passes it to the player client and then to the search client. Commands
 * that open dialogs go through RunFrameCommand with a RoadMember, which fills in and closes them.
 * Results that arrive later are awaited with PumpUntil, which keeps the window's events moving.
 * PrepareCollections creates the shared collections and comes before the constructor, which takes
 * one of them.
 */
#include "tests/app/client/RoadClient.h"

#include "app/FrameCommandIds.h"
#include "app/LiveCollections.h"
#include "app/LiveMainPane.h"
#include "app/ContainerMenuTable.h"
#include "app/MainContainerPane.h"
#include "app/PaneContainer.h"
#include "app/VadroFrame.h"
#include "app/WorkspacePane.h"
#include "app/services/windows/ThumbViewer.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveCollectionManager.h"
#include "core/live/LiveObject.h"
#include "core/text/Guid.h"
#include "core/text/GuidKeyLess.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/albums/AlbumCmds.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/sqlite/DBQuery.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/windows/ModalRunner.h"
#include "media/plugins/ImagePlugins.h"
#include "netcore/requests/ContactNotifications.h"
#include "netcore/requests/OnlineStatus.h"
#include "tests/app/services/client/SignInClient.h"
#include "tests/support/BuildPaths.h"
#include "transfers/ITransferManager.h"
#include "transfers/TransferManager.h"
#include "ui/account/options/windows/OptionDialog_Identity.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/account/search/windows/SearchPane.h"
#include "ui/account/search/windows/SimpleSearchDlg.h"
#include "ui/account/windows/AccountEdits.h"
#include "ui/account/windows/ProfileUpdateDlg.h"
#include "ui/albums/windows/AccessTrees.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AlbumAccessDlg.h"
#include "ui/albums/windows/ScanAlbumDlg.h"
#include "ui/albums/windows/ScanAlbumOptionsDlg.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/CollapsibleSizerBar.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/HeaderInfoCtrl.h"
#include "ui/controls/OkDlg.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/controls/VadroTreeCtrl.h"
#include "ui/people/ContactPresence.h"
#include "ui/people/windows/ContactPane.h"
#include "ui/people/windows/NewInboxDlg.h"
#include "ui/people/windows/AlbumHistoryDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <vector>

namespace tulk::test {

namespace {

// Handles the window's events until the condition holds; false after 30 s,
// well within the bound the test waits for an answer.
template <class Condition>
bool PumpUntil(Condition condition)
{
    // The condition is tested before the clock, so one that already holds returns true without an
    // event being handled, and one met in the last turn still counts. It runs once a turn, and
    // callers use that to refresh captured variables such as a row number.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The member at the windows the road opens: the Instant Album Builder's
// options (the folder typed, Start) and its progress window (until the scan
// closes it), the options' identity page (the screen name typed, OK), the
// upload of the changed identity (until it closes), the inbox (the item
// about the album double-clicked once its row is there, then closed), and
// the new album's window (its name typed, "Selected contacts and groups"
// with the one contact chosen in their window, OK) and the history windows
// (each row of the upper list selected in turn and read, then closed). Any
// other window is cancelled.
class RoadMember : public IModalRunner {
public:
    int RunModal(CVadroDlg& dialog) override
    {
        // The options are handled ahead of the shared InitDialog below, so that they are
        // initialised once. The identity page must exist, as the pointer from FindPage is used
        // without a test.
        if (auto* const options = dynamic_cast<COptsDlg*>(&dialog)) {
            opened.emplace_back("options");
            options->InitDialog();
            COptionDialog& identity = *options->FindPage(COptsDlg::kPageIdentity);
            options->SelectPage(identity);
            SetEditText(identity, COptionDialog_Identity::kScreenNameId, alias);
            options->accept();
            return options->result() == IDOK ? IDOK : IDCANCEL;
        }
        dialog.InitDialog();
        if (auto* const history = dynamic_cast<CViewHistoryDlg*>(&dialog)) {
            opened.emplace_back("history");
            QTreeWidget& rows = *history->Contents();
            // The album history shows its count in one label beside the list, for the selected
            // row, which is why each row is made current before it is read. Other history windows
            // carry the count in column 3. A row "Summer" with 3 adds " Summer 3;".
            const bool albums = dynamic_cast<CAlbumHistoryDlg*>(history) != nullptr;
            for (int row = 0; row < rows.topLevelItemCount(); ++row) {
                rows.setCurrentItem(rows.topLevelItem(row));
                const QString count = albums ? qobject_cast<QLabel*>(GetDlgItem(dialog, CViewHistoryDlg::IDC_COUNT))->text()
                                             : rows.topLevelItem(row)->text(3);
                historyRows += " " + rows.topLevelItem(row)->text(1).toStdString() + " " + count.toStdString() + ";";
            }
            dialog.reject();
        } else if (auto* const inbox = dynamic_cast<CNewInboxDlg*>(&dialog)) {
            opened.emplace_back("inbox");
            QTreeWidgetItem* invitation = nullptr;
            (void)PumpUntil([&] {
                // The search stops at the first row whose record names the invited album; a row
                // without a record is passed over. The whole list is read again each turn, since
                // rows may come in while the inbox is open.
                for (int row = 0; invitation == nullptr && row < inbox->List().topLevelItemCount(); ++row) {
                    const CT_InBox* const item = inbox->RecordAt(row);
                    if (item != nullptr && item->SenderContentGUID.GetValue() == invitedAlbum)
                        invitation = inbox->List().topLevelItem(row);
                }
                return invitation != nullptr;
            });
            if (invitation != nullptr) {
                // This second entry is how Invitation tells an opened item, "ok inbox invitation",
                // from an inbox where the item did not come, "ok inbox".
                opened.emplace_back("invitation");
                emit inbox->List().itemDoubleClicked(invitation, 0);
            }
            dialog.reject();
        } else if (dynamic_cast<CAddEditAlbumDlg*>(&dialog) != nullptr) {
            opened.emplace_back("album");
            qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_ALBUM_NAME))->setText(QString::fromStdString(albumName));
            // The contacts window that these clicks bring up comes to this same RunModal as a
            // nested call and is finished before OK is clicked below. The windows are therefore
            // noted as "album", then "access".
            qobject_cast<QAbstractButton*>(GetDlgItem(dialog, IDC_VISIBLE_PRIVATE))->click();
            qobject_cast<QAbstractButton*>(GetDlgItem(dialog, IDC_SELECT_CONTACTS))->click();
            qobject_cast<QAbstractButton*>(GetDlgItem(dialog, IDOK))->click();
        } else if (dynamic_cast<CAlbumAccessDlg*>(&dialog) != nullptr) {
            opened.emplace_back("access");
            auto* const all = qobject_cast<QTreeWidget*>(GetDlgItem(dialog, IDC_ACCESS_ALL));
            // The iterator also visits nested rows, so a contact inside a group is found. The loop
            // does not stop at a match: if the contact stands under several groups, the last of
            // his rows is the one added.
            for (QTreeWidgetItemIterator row(all); *row != nullptr; ++row)
                if (CAccessTrees::MemberOf(*row) == albumContact)
                    all->setCurrentItem(*row);
            qobject_cast<QAbstractButton*>(GetDlgItem(dialog, IDC_ACCESS_ADD))->click();
            qobject_cast<QAbstractButton*>(GetDlgItem(dialog, IDOK))->click();
        } else if (dynamic_cast<CScanAlbumOptionsDlg*>(&dialog) != nullptr) {
            opened.emplace_back("scan-options");
            qobject_cast<QLineEdit*>(GetDlgItem(dialog, IDC_SCAN_FOLDER_EDIT))->setText(QString::fromStdString(folder));
            (void)dialog.OnCommand(IDOK);
        } else if (dynamic_cast<CScanAlbumDlg*>(&dialog) != nullptr ||
                   dynamic_cast<CProfileUpdateDlg*>(&dialog) != nullptr) {
            opened.emplace_back(dynamic_cast<CScanAlbumDlg*>(&dialog) != nullptr ? "scan-progress" : "upload");
            // These two windows do their work and close by themselves, so they are shown and
            // waited for instead of being clicked. One that is still visible after PumpUntil's 30
            // s counts as cancelled.
            dialog.show();
            if (!PumpUntil([&dialog] { return !dialog.isVisible(); }))
                return IDCANCEL;
        } else {
            // The word ends up in the command's answer, so a window that no branch expects is
            // noticed by whoever compares the answer.
            opened.emplace_back("unexpected");
            dialog.reject();
        }
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }

    // What the member types or looks for. A command fills only the fields its own windows read and
    // leaves the others empty.
    std::string folder;
    std::string alias;
    std::string invitedAlbum;
    std::string albumName;
    std::string albumContact;
    std::string historyRows;
    // The windows in the order they came up, repeats included; RunFrameCommand turns them into its
    // answer.
    std::vector<std::string> opened;
};

// The frame's command run with the member at the windows it opens: "ok
// <windows shown>...".
std::string RunFrameCommand(CVadroFrame& frame, RoadMember& member, int command)
{
    // The member stands in as modal runner only as long as this scope lives, that is, for this one
    // command. A scan that goes well answers "ok scan-options scan-progress".
    const CurrentInstance<IModalRunner>::Scope scope{member};
    if (!frame.OnCommand(command))
        return "error command";
    std::string answer = "ok";
    for (const std::string& dialog : member.opened)
        answer += " " + dialog;
    return answer;
}

// The member's own albums carry the identity the sign-in gave: false before
// the sign-in.
bool TakeSignedInIdentity(CLiveOption& settings)
{
    std::string own;
    // A missing and an empty ClientGUID both mean that nobody has signed in; LocalClientGUID then
    // keeps its value.
    if (!settings.GetStdString("ClientGUID", own) || own.empty())
        return false;
    settings.SetString("LocalClientGUID", own, true);
    return true;
}

std::vector<std::string> Words(const std::string& line)
{
    // Runs of white space separate the words, so no argument can hold a blank: "newalbum My Trip
    // Ann" gives four words, and Run does not take it for its command.
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The view's row of the file, -1 when it shows none.
int RowOfFile(const CThumbViewer& view, const std::string& fileGuid)
{
    // A view without a collection has no rows to compare, and the loop then ends before it begins.
    const CBaseCollection* const files = view.GetCollection();
    for (int row = 0; files != nullptr && row < view.GetItemCount(); ++row) {
        CLiveObject* object = nullptr;
        if (!files->GetObjectById(view.GetItemParam(row), &object))
            continue;
        const auto* const item = dynamic_cast<CLiveThumbObject*>(object);
        const bool match = item && item->GetFileRecord() && item->GetFileRecord()->FileGUID.GetValue() == fileGuid;
        // GetObjectById hands out a reference that has to be given back for each row, matching or
        // not. The comparison is done before this, because the item and its record belong to the
        // object.
        object->Release();
        if (match)
            return row;
    }
    return -1;
}

// The view's row of the file once it is there (the view may be filling
// again: a file's row changed meanwhile); -1 when it does not come.
int AwaitRowOfFile(CThumbViewer& view, const std::string& fileGuid)
{
    int row = -1;
    (void)PumpUntil([&] {
        // The layout is brought up to date on each turn, so that the row returned can be turned
        // into a place on the screen at once. The number holds only until the view fills again;
        // callers should not keep it.
        view.doItemsLayout();
        row = RowOfFile(view, fileGuid);
        return row >= 0;
    });
    return row;
}

// The name in the record of the view's item in that row; empty without one.
std::string NameOfItem(const CThumbViewer& view, int row)
{
    const CBaseCollection* const files = view.GetCollection();
    CLiveObject* object = nullptr;
    if (files == nullptr || !files->GetObjectById(view.GetItemParam(row), &object))
        return {};
    const auto* const item = dynamic_cast<CLiveThumbObject*>(object);
    // The name is copied out before the object is released, as the record goes with the object.
    std::string name = item && item->GetFileRecord() ? item->GetFileRecord()->Name.GetValue() : std::string();
    object->Release();
    return name;
}

// The view's items that have their thumbnail.
int ItemsWithThumbnail(const CThumbViewer& view)
{
    const CBaseCollection* const files = view.GetCollection();
    int shown = 0;
    for (int row = 0; files != nullptr && row < view.GetItemCount(); ++row) {
        CLiveObject* object = nullptr;
        if (!files->GetObjectById(view.GetItemParam(row), &object))
            continue;
        // An item counts only once its image is there. An object of another kind, or one still
        // waiting for its picture, is released and not counted.
        if (const auto* const item = dynamic_cast<CLiveThumbObject*>(object); item && item->GetImage())
            ++shown;
        object->Release();
    }
    return shown;
}

// Whether the view shows the collection of that key.
bool ShowsCollection(const CThumbViewer& view, const std::string& key)
{
    const CBaseCollection* const files = view.GetCollection();
    // A view without a collection, or a collection that gives no key, shows no album and answers
    // false.
    GuidKey shown;
    return files != nullptr && files->GetKey(&shown) && SameGuidKey(shown.text, key);
}

// The first row below `parent` (the tree's top when null), at any depth,
// with that text.
QTreeWidgetItem* FindRow(QTreeWidget& tree, QTreeWidgetItem* parent, const QString& text)
{
    for (QTreeWidgetItemIterator row(parent != nullptr ? parent : tree.invisibleRootItem()); *row != nullptr; ++row) {
        // The iterator starts at the parent itself. Without this test an album named like its
        // contact would be answered with the contact's own row.
        if (parent != nullptr && *row == parent)
            continue;
        if ((*row)->text(0) == text)
            return *row;
    }
    return nullptr;
}

} // namespace

bool RoadFrameHost::IsOnline()
{
    // The leading colons call the global function; without them the method would call itself
    // without end.
    return ::IsOnline();
}

int RoadFrameHost::RunSignInDialog(QWidget*)
{
    // The member signs in with the client's account; the window then starts
    // no attempt of its own.
    (void)m_runClient("signin");
    return 2; // IDCANCEL
}

void RoadFrameHost::RunSignOut(QWidget*)
{
    // As the program's sign-out window does, the contacts are told first.
    (void)SendOfflineStatusToContacts(nullptr);
    (void)m_runClient("signout");
}

std::shared_ptr<void> RoadClient::PrepareCollections(SignInClient& client)
{
    // As in the program's user session, every collection made meanwhile is
    // found by its key: a contact's album that the window shows is the one
    // the contact's file list fills.
    struct Session {
        // The order of the members matters. The destructor's body releases the collections while
        // the manager is still current, then the scope ends, and the manager goes last.
        CLiveCollectionManager collections;
        CurrentInstance<CLiveCollectionManager>::Scope current{collections};
        Session() = default;
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;
        ~Session() { ReleaseLiveCollections(); }
    };
    // The session comes first, so that its manager is already current when the collections are
    // created. The caller has to hold the returned pointer for as long as they are in use, since
    // dropping it releases them.
    auto session = std::make_shared<Session>();
    (void)CreateLiveCollections();
    client.UseCollections(GetLiveCollection(LiveCollectionSlot::Contacts),
                          GetLiveCollection(LiveCollectionSlot::MyAlbums),
                          GetLiveCollection(LiveCollectionSlot::ContactAlbums));
    return session;
}

// The client must outlive this object, whose members and callbacks keep references to it. If the
// window cannot be made, the object still stands with an empty m_frame, and Run answers "error
// frame" to its own commands.
RoadClient::RoadClient(SignInClient& client)
    : m_client(client),
      m_settings(client.UserSettings()),
      m_pulls(client.RemotePulls()),
      m_host([&client](const std::string& line) { return client.Run(line); }, client),
      m_connections(client),
      m_prompter(m_promptView, &client.UserSettings()),
      m_player(client.UserSettings()),
      m_search(client.UserSettings(), [&client](const std::string& line) { client.Emit(line); },
               GetLiveCollection(LiveCollectionSlot::SearchResults))
{
    // The result is only looked at when the window is created. The plug-ins and the image dispatch
    // are set up either way, so the destructor can undo them without asking.
    m_globalOpen = m_global.Open("Software\\Project Tulk\\RoadClient\\Global", nullptr);
    // The native plug-ins beside the program, not beside this client.
    (void)m_global.RegisterString("ImagePluginDir", "Global", BuildPath("APP_MODULES"), false);
    // The loader is given the two settings stores and no folder, so ImagePluginDir has to be
    // registered before this call.
    LoadImagePlugins(m_global, m_settings);
    // These three are made current one after the other and withdrawn in the reverse order by the
    // destructor. The plug-in types can only be fetched after the plug-ins are loaded.
    m_pluginPicturesCurrent.emplace(m_pluginPictures);
    m_pluginTypesCurrent.emplace(GetLoadedPluginTypes());
    m_imagesCurrent.emplace(m_images);
    (void)StartImageDispatch();
    // The options' settings the client does not use, at the program's defaults.
    (void)m_settings.RegisterDWORD("SetAutoAway", "Application", 1, false);
    (void)m_settings.RegisterDWORD("AutoAwayTime", "Application", 5, false);
    // The transcoding notice comes whenever albums change; this member has
    // ticked its "do not show again", as nothing here would answer it.
    (void)m_settings.RegisterDWORD("HideTranscodeHelper", "Application", 0, false);
    // The registration only supplies the default, 0; the value that counts is the 1 set here.
    m_settings.SetDWORD("HideTranscodeHelper", 1, false);
    // The client signs in itself; the window's automatic sign-in stays off.
    (void)m_settings.RegisterDWORD("AutoLogin", "Application", 0, false);
    m_settings.SetDWORD("AutoLogin", 0, false);
    // m_player was built before this body runs and has put its own message runner in place, which
    // this one now replaces. Messages are therefore written out as lines and not added to the
    // count of "wmodals". The destructor gives the player's runner back before m_player is
    // destroyed and restores the one before it.
    m_previousRunner = SetMessageDlgRunner([&client](CMessageDlg& message) {
        client.Emit("message " + message.MessageText().toStdString());
    });
    GetUiTheme().Init();
    m_frame = std::make_unique<CVadroFrame>(GetUiTheme(), m_settings, m_global, m_host, nullptr);
    m_frame->SetFrameServices(m_services);
    // The commands use the container pane without testing it, so a frame that has none is dropped
    // here like one that could not be created.
    if (!m_globalOpen || !m_frame->Create(false) || m_frame->ContainerPane() == nullptr) {
        m_frame.reset();
        return;
    }
    m_frame->showNormal();
    m_frame->resize(1024, 720);
    // The prompts get their main window only now, since it did not exist when m_promptView was
    // made.
    m_promptView.SetMainWindow(m_frame.get());
    QApplication::processEvents();
}

RoadClient::~RoadClient()
{
    if (m_frame) {
        // The view lets go of its collection while the frame is still whole, and the frame goes
        // before the images and plug-ins its items may be using.
        m_frame->ContainerPane()->ShowCollection(nullptr, true);
        m_frame.reset();
    }
    (void)SetMessageDlgRunner(std::move(m_previousRunner));
    // The dispatch is stopped while m_images is still current, and the plug-ins are unloaded only
    // after that.
    DispatchStop(&m_images);
    m_imagesCurrent.reset();
    m_pluginTypesCurrent.reset();
    UnloadImagePlugins();
    m_pluginPicturesCurrent.reset();
}

std::optional<std::string> RoadClient::Run(const std::string& line)
{
    const std::vector<std::string> words = Words(line);
    if (words.empty())
        return std::nullopt;
    const std::string& name = words[0];
    // Name and word count must both fit. "show" with two arguments is not an error here: it goes
    // on to the player and search clients like any other unknown line.
    const bool known = (name == "scan" && words.size() == 3) || (name == "ownalbum" && words.size() == 3) ||
                       (name == "show" && words.size() == 2) || (name == "thumbs" && words.size() == 2) ||
                       (name == "contactalbum" && words.size() == 4) || (name == "open" && words.size() == 2) ||
                       (name == "decodestate" && words.size() == 2) ||
                       (name == "presence" && words.size() == 2) || (name == "setalias" && words.size() == 2) ||
                       (name == "albumnamed" && words.size() == 2) || (name == "invitation" && words.size() == 4) ||
                       (name == "newalbum" && words.size() == 3) ||
                       (name == "history" && words.size() == 2) || (name == "later" && words.size() == 2) ||
                       (name == "container" && words.size() == 1) || (name == "getfile" && words.size() == 2) ||
                       (name == "key" && words.size() == 3) || (name == "viewed" && words.size() == 2) ||
                       (name == "stamp" && words.size() == 2) || (name == "netsearch" && words.size() == 3);
    if (!known) {
        // The player client is asked first and the search client last, whose empty answer becomes
        // the final one. Both are asked even when there is no frame, as the test for it comes
        // later.
        if (std::optional<std::string> answer = m_player.Run(line))
            return answer;
        return m_search.Run(line);
    }
    if (!m_frame)
        return "error frame";
    // What is already waiting in the event queue is handled first, so that the command meets the
    // window in its present state.
    QApplication::processEvents();
    // Only the exact word "public" makes the scanned albums public; any other word means private.
    // In the same way "presence" takes any word but "online" as offline, and "history" any word
    // but "albums" as files.
    if (name == "scan")
        return Scan(words[1], words[2] == "public");
    if (name == "ownalbum")
        return OwnAlbum(words[1], words[2]);
    if (name == "show")
        return Show(words[1]);
    // The counts here and in the commands below go through std::stoi, which throws on a word that
    // does not begin with a number.
    if (name == "thumbs")
        return Thumbs(std::stoi(words[1]));
    if (name == "contactalbum")
        return ContactAlbum(words[1], words[2], std::stoi(words[3]));
    if (name == "open")
        return Open(words[1]);
    if (name == "decodestate")
        return DecodeState(words[1]);
    if (name == "presence")
        return Presence(words[1] == "online");
    if (name == "albumnamed")
        return AlbumNamed(words[1]);
    if (name == "invitation")
        return Invitation(words[1], words[2], std::stoi(words[3]));
    if (name == "newalbum")
        return NewAlbum(words[1], words[2]);
    if (name == "history")
        return History(words[1] == "albums");
    if (name == "later") {
        // Nothing is waited for: "later 3600" moves this object's clock on by an hour and returns
        // at once.
        m_historyClock.Advance(std::chrono::seconds(std::stoi(words[1])));
        return "ok";
    }
    if (name == "container")
        return Container();
    if (name == "getfile")
        return GetFile(words[1]);
    if (name == "key")
        return Key(words[1], words[2]);
    if (name == "viewed")
        return Viewed(words[1]);
    if (name == "stamp")
        return Stamp(words[1]);
    if (name == "netsearch")
        return NetSearch(words[2], std::stoi(words[1]));
    // The only known name left is "setalias". A command added to the list above needs its own
    // branch before this line.
    return SetAlias(words[1]);
}

std::string RoadClient::Scan(const std::string& folder, bool isPublic)
{
    if (!TakeSignedInIdentity(m_settings))
        return "error not signed in";
    // The option has the opposite sense of the argument: public stores 0, private stores 1. It is
    // set before the command starts, so the scan's windows already find it.
    m_settings.SetDWORD("AlbumScanPrivate", isPublic ? 0 : 1, true);
    RoadMember member;
    member.folder = folder;
    return RunFrameCommand(*m_frame, member, ID_INSTANT_ALBUMS);
}

std::string RoadClient::NewAlbum(const std::string& name, const std::string& contact)
{
    if (!TakeSignedInIdentity(m_settings))
        return "error not signed in";
    RoadMember member;
    member.albumName = name;
    member.albumContact = contact;
    return RunFrameCommand(*m_frame, member, ID_ADD_ALBUM);
}

std::string RoadClient::History(bool albums)
{
    RoadMember member;
    const std::string shown = RunFrameCommand(*m_frame, member, albums ? ID_ALBUMS_VIEWED : ID_FILES_VIEWED);
    // Only a run that opened the history window and nothing else passes. If a second window came
    // up, the answer reads, for example, "error ok history unexpected".
    return shown == "ok history" ? "ok" + member.historyRows : "error " + shown;
}

std::string RoadClient::OwnAlbum(const std::string& parent, const std::string& name)
{
    std::string own;
    std::string machine;
    (void)m_settings.GetStdString("LocalClientGUID", own);
    (void)m_settings.GetStdString("MachineGUID", machine);
    // The word "root" stands for the top of the albums; anything else is taken as the parent's
    // GUID. A nested album is reached level by level, each answer giving the parent for the next
    // call.
    const std::string parentGuid = parent == "root" ? std::string(kAlbumRootGuid) : parent;
    const std::string guid = DB_Call([&](CLiveDB& database) {
                                 CT_AlbumInfo album;
                                 CGetOwnChildAlbumByNameCmd read(own, machine, parentGuid, name, &album);
                                 (void)read.Execute(database);
                                 // The result of the read is not used: an album left unfilled has
                                 // an empty GUID, and a call that yields no value is turned into
                                 // one too. Both end as "error none".
                                 return album.AlbumGUID.GetValue();
                             }).value_or(std::string());
    return guid.empty() ? "error none" : "ok " + guid;
}

std::string RoadClient::Show(const std::string& album)
{
    std::string own;
    (void)m_settings.GetStdString("LocalClientGUID", own);
    std::vector<std::string> files;
    // The album's files are read from the database first, as they are the yardstick for what the
    // view has to show after the browse.
    if (!DB_GetAlbumFileGuids(album, &files, false))
        return "error database";
    CThumbViewer& view = *m_frame->ContainerPane()->GetThumbViewer();
    EV_CP_BROWSE_TO_ALBUM.Fire(album, own);
    // The own albums share one collection of files: the view shows this
    // album once it holds its files and no others.
    (void)PumpUntil([&] {
        // Equal counts together with every file found leave no room for a foreign one. With files
        // a and b wanted, a view of a and c passes the count but fails at b.
        if (view.GetItemCount() != static_cast<int>(files.size()))
            return false;
        for (const std::string& file : files)
            if (RowOfFile(view, file) < 0)
                return false;
        return true;
    });
    // Running out of time is not an error here: the answer gives the number of items shown at that
    // moment, for the caller to compare.
    return "ok " + std::to_string(view.GetItemCount());
}

std::string RoadClient::Thumbs(int count)
{
    CThumbViewer& view = *m_frame->ContainerPane()->GetThumbViewer();
    // The view asks for the thumbnails of the items it paints.
    (void)PumpUntil([&] {
        // Layout and grab are repeated each turn because painting is what makes items ask for
        // their pictures. Items outside the viewport are not painted by the grab.
        view.doItemsLayout();
        (void)view.viewport()->grab();
        return view.GetItemCount() == count && ItemsWithThumbnail(view) == count;
    });
    // The two numbers tell what fell short after a timeout: "ok 6 4" means six items, of which
    // four have their thumbnail.
    return "ok " + std::to_string(view.GetItemCount()) + " " + std::to_string(ItemsWithThumbnail(view));
}

std::string RoadClient::ContactAlbum(const std::string& contact, const std::string& album, int count)
{
    CContactPane* const pane = m_frame->LiveMainPane()->GetContactPane();
    CVadroTreeCtrl& tree = pane->Tree();
    QTreeWidgetItem* contactRow = nullptr;
    // The condition itself stores the row it finds, so contactRow is set whenever the wait
    // succeeds.
    if (!PumpUntil([&] { return (contactRow = FindRow(tree, nullptr, QString::fromStdString(contact))) != nullptr; }))
        return "error no contact";
    // A click on the row's button opens it, which asks the contact for his
    // albums; their rows come with the answer.
    contactRow->setExpanded(true);
    QTreeWidgetItem* albumRow = nullptr;
    // A sub-album's row shows once the rows above it are opened too.
    if (!PumpUntil([&] {
            // The contact's row is looked up anew on each turn, since the tree may replace its
            // rows when the albums arrive and an older pointer would then lead nowhere.
            contactRow = FindRow(tree, nullptr, QString::fromStdString(contact));
            if (contactRow == nullptr)
                return false;
            albumRow = FindRow(tree, contactRow, QString::fromStdString(album));
            for (QTreeWidgetItemIterator row(contactRow); albumRow == nullptr && *row != nullptr; ++row) {
                // The iterator runs on past the contact's own rows. A row without a parent is the
                // next entry at the top, and its rows are not to be opened.
                if (*row != contactRow && (*row)->parent() == nullptr)
                    break;
                // Opening a row can bring in further ones, which the next turn of the wait sees.
                // In this way the walk reaches deeper albums level by level and stops once the
                // album is found.
                if (!(*row)->isExpanded() && (*row)->childCount() > 0)
                    (*row)->setExpanded(true);
            }
            return albumRow != nullptr;
        }))
    {
        std::string rows;
        // On failure the answer lists the whole tree, with a plus after open rows: "|Ann+|Trips"
        // is an open Ann followed by a closed Trips.
        for (QTreeWidgetItemIterator row(&tree); *row != nullptr; ++row)
            rows += "|" + (*row)->text(0).toStdString() + ((*row)->isExpanded() ? "+" : "");
        return "error no album " + rows;
    }
    CThumbViewer& view = *m_frame->ContainerPane()->GetThumbViewer();
    // The album's row chosen again after another view: the member clicks
    // the contact's row first, as a new click on the chosen row does nothing.
    if (tree.currentItem() == albumRow)
        tree.setCurrentItem(contactRow);
    // The clock starts right before the selection, so the time in the answer covers the choice and
    // the filling of the view, but not the search for the rows above.
    const auto start = std::chrono::steady_clock::now();
    tree.setCurrentItem(albumRow);
    if (!PumpUntil([&] { return view.GetCollection() != nullptr && view.GetItemCount() == count; }))
        return "error shown " + std::to_string(view.GetItemCount());
    const auto shown = std::chrono::steady_clock::now();
    return "ok " + std::to_string(view.GetItemCount()) + " " +
           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(shown - start).count());
}

std::string RoadClient::DecodeState(const std::string& file)
{
    CT_FileInfo record;
    // A read that fails and a record that comes back without a GUID both mean that the file is not
    // in the database.
    if (!DB_GetFileInfo(file, &record) || record.FileGUID.GetValue().empty())
        return "error none";
    return "ok " + std::to_string(record.DecodeState.GetValue());
}

std::string RoadClient::Open(const std::string& file)
{
    CThumbViewer& view = *m_frame->ContainerPane()->GetThumbViewer();
    const int row = AwaitRowOfFile(view, file);
    if (row < 0)
        return "error no item (" + std::to_string(view.GetItemCount()) + " shown)";
    // The item's centre is worked out right after the row is found, in the viewport's coordinates,
    // which is where the event is sent.
    const QPoint at = view.visualRect(view.model()->index(row, 0)).center();
    // The double click is sent alone, without the press and release that come before a real one.
    // sendEvent returns after it has been handled; the turn that follows takes care of what the
    // handling posted.
    QMouseEvent click(QEvent::MouseButtonDblClick, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &click);
    QApplication::processEvents();
    return "ok";
}

std::string RoadClient::Presence(bool online)
{
    CContactPane* const pane = m_frame->LiveMainPane()->GetContactPane();
    CHeaderInfoCtrl& link = pane->StatusHeader();
    (void)m_frame->grab(); // the link is where it was drawn
    const int command = online ? CContactPresence::kOnline : CContactPresence::kOffline;
    // In place of a popup waiting for a person, this runner returns the enabled entry whose data
    // is the command, or null as if the menu had been dismissed. It has to be in place before the
    // click that opens the menu, and the earlier runner is put back after it.
    const PopupMenuRunner previous = SetPopupMenuRunner([command](QMenu& popup, QPoint) -> QAction* {
        for (QAction* const item : popup.actions())
            if (item->data().toInt() == command && item->isEnabled())
                return item;
        return nullptr;
    });
    // A person's click on the link.
    const QPoint at = link.mapFromGlobal(link.GetLinkRect().center());
    // A press reports the left button as held and a release reports none, as Qt does for a real
    // click.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, link.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&link, &click);
    }
    (void)SetPopupMenuRunner(previous);
    // If the menu had no enabled entry for the command, the state does not change through it and
    // the wait ends in "error state". If the state was already the wanted one, the wait passes at
    // once.
    if (!PumpUntil([online] { return ::IsOnline() == online; }))
        return "error state";
    return "ok " + std::to_string(ContactPaneShown() ? 1 : 0);
}

bool RoadClient::ContactPaneShown() const
{
    const CLiveMainPane& main = *m_frame->LiveMainPane();
    // Being hidden and being collapsed are asked separately, as either takes the pane from sight.
    // isVisibleTo judges the pane relative to the frame, so the answer does not depend on whether
    // the frame itself is on the screen.
    return !main.ContactContainer().IsHidden() && !main.ContactBar().IsCollapsed() &&
           main.GetContactPane()->isVisibleTo(m_frame.get());
}

std::string RoadClient::SetAlias(const std::string& alias)
{
    RoadMember member;
    member.alias = alias;
    return RunFrameCommand(*m_frame, member, ID_PREFERENCES);
}

std::string RoadClient::Key(const std::string& file, const std::string& key)
{
    CThumbViewer& view = *m_frame->ContainerPane()->GetThumbViewer();
    int row = -1;
    // The row is kept from the same turn that laid the items out, so the place worked out below
    // matches the row.
    if (!PumpUntil([&] {
            view.doItemsLayout();
            row = RowOfFile(view, file);
            return row >= 0;
        }))
        return "error no item (" + std::to_string(view.GetItemCount()) + " shown)";
    // A click on the item chooses it alone; the key goes to the view.
    const QPoint at = view.visualRect(view.model()->index(row, 0)).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &click);
    }
    const int code = key == "Delete" ? Qt::Key_Delete : key == "R" ? Qt::Key_R : key == "L" ? Qt::Key_L : 0;
    // An unknown key name is noticed only after the click, so the item has been chosen even when
    // the answer is "error key".
    if (code == 0)
        return "error key";
    // The keys go to the view itself, while the clicks above go to its viewport, where Qt's item
    // views receive the mouse.
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    QApplication::processEvents();
    return "ok";
}

std::string RoadClient::Viewed(const std::string& file)
{
    CThumbViewer& view = *m_frame->ContainerPane()->GetThumbViewer();
    QApplication::processEvents();
    // The view is looked at once and not waited for, since the file may rightly be gone, for
    // instance after the Delete key. "ok 5 -1" means five items, with this file not among them or
    // without a record.
    const int row = RowOfFile(view, file);
    int rotation = -1;
    const CBaseCollection* const files = view.GetCollection();
    CLiveObject* object = nullptr;
    if (row >= 0 && files != nullptr && files->GetObjectById(view.GetItemParam(row), &object)) {
        if (const auto* const item = dynamic_cast<CLiveThumbObject*>(object); item && item->GetFileRecord())
            rotation = item->GetFileRecord()->Rotation.GetValue();
        object->Release();
    }
    return "ok " + std::to_string(view.GetItemCount()) + " " + std::to_string(rotation);
}

std::string RoadClient::Stamp(const std::string& album)
{
    CT_AlbumInfo record;
    // An album without a GUID in its record is treated as not found, as DecodeState does for a
    // file.
    if (!DB_FindAlbumByGuid(album, &record) || record.AlbumGUID.GetValue().empty())
        return "error none";
    return "ok " + record.AlbumLastUpdateDate.GetValue();
}

std::string RoadClient::AlbumNamed(const std::string& name)
{
    // Any member's album: a contact's albums are not the local ones the
    // album commands look up by name.
    const CT_AlbumInfo album;
    // Table and column names are taken from the record's fields, so the query follows the table's
    // definition. The album's name is bound to the question mark, so a quote in it stays plain
    // text.
    const std::string sql = "SELECT " + std::string(album.AlbumGUID.GetName()) + ", " +
                            album.AlbumUserGUID.GetName() + " FROM " + album.GetTableName() + " WHERE " +
                            album.AlbumName.GetName() + " = ?";
    const std::string found = DB_Call([&](CLiveDB& database) {
                                  const std::unique_ptr<CDBQuery> query = database.NewQuery();
                                  // Only the first row is read. The query sets no order, so among
                                  // several albums of that name it is open which one is answered.
                                  if (!query || !query->OpenCursorWith(sql, {name}) || !query->NextRow(nullptr))
                                      return std::string();
                                  return query->CursorText(0) + " " + query->CursorText(1);
                              }).value_or(std::string());
    return found.empty() ? "error none" : "ok " + found;
}

std::string RoadClient::Invitation(const std::string& album, const std::string& sender, int count)
{
    // Whether the sender's row in the contacts is open: the browse to the
    // invited album opens it, and must not need it opened before.
    CContactPane& contacts = *m_frame->LiveMainPane()->GetContactPane();
    const auto senderRowOpen = [&] {
        // The row is looked up on each call, since it may have been replaced between the two
        // readings. A sender without a row counts as closed.
        const QTreeWidgetItem* const row = contacts.RowOf(contacts.Model().FindContactItem(sender));
        return row != nullptr && row->isExpanded() ? 1 : 0;
    };
    const int openBefore = senderRowOpen();
    RoadMember member;
    member.invitedAlbum = album;
    // The exact text is compared: "ok inbox" means the window opened but the item did not come,
    // and anything else is passed on as an error.
    if (const std::string shown = RunFrameCommand(*m_frame, member, ID_OPEN_INBOX); shown != "ok inbox invitation")
        return shown == "ok inbox" ? "error no invitation" : "error " + shown;
    CThumbViewer& view = *m_frame->ContainerPane()->GetThumbViewer();
    if (!PumpUntil([&] {
            // The count alone could already fit the album shown before, so the collection's key is
            // compared too. The wait also lasts until no override cursor, such as a busy pointer,
            // is set any more.
            return view.GetCollection() != nullptr && view.GetItemCount() == count &&
                   ShowsCollection(view, album) && QApplication::overrideCursor() == nullptr;
        }))
        return "error shown " + std::to_string(view.GetItemCount());
    // "ok 5 0 1" means five items shown, the sender's row closed before the browse and open after
    // it.
    return "ok " + std::to_string(view.GetItemCount()) + " " + std::to_string(openBefore) + " " +
           std::to_string(senderRowOpen());
}

std::string RoadClient::Container()
{
    CMainContainerPane& pane = *m_frame->ContainerPane();
    // The view mode decides what the number means: the page shown, the items in the thumbnail
    // view, or, for other modes, the mode itself.
    switch (pane.GetViewMode()) {
    case ViewHtml:
        return "ok page " + std::to_string(pane.GetShownPage());
    case ViewThumbnails:
        return "ok thumbnails " + std::to_string(pane.GetThumbViewer()->GetItemCount());
    default:
        return "ok mode " + std::to_string(pane.GetViewMode());
    }
}

std::string RoadClient::GetFile(const std::string& file)
{
    // The download queue is made at the first call and kept for later ones. It needs the current
    // transfer manager to be a CTransferManager; with none, or one of another kind, the answer is
    // "error session".
    if (!m_downloads) {
        auto* const transfers = dynamic_cast<CTransferManager*>(CurrentInstance<ITransferManager>::Get());
        if (transfers == nullptr)
            return "error session";
        m_downloads = std::make_unique<CTransferDownloadQueue>(*transfers);
        m_downloadsCurrent.emplace(*m_downloads);
    }
    std::string folder;
    if (!m_settings.GetStdString("DownloadDirectory", folder))
        return "error none";
    CThumbViewer& view = *m_frame->ContainerPane()->GetThumbViewer();
    const int row = AwaitRowOfFile(view, file);
    if (row < 0)
        return "error no item";
    // The name the item shows: a search hit's file has no record here.
    const std::string name = NameOfItem(view, row);
    if (name.empty())
        return "error none";
    // The file is expected under the item's name in the download folder. That folder should not
    // hold such a file beforehand, as only its existence is tested.
    const std::filesystem::path filed = std::filesystem::path(folder) / name;

    // The member reads the notice slowly: it stays open while the file is
    // awaited, and is then closed with OK.
    int shown = 0;
    int filedWhileOpen = 0;
    int overFrame = 0;
    QTimer notices;
    notices.setInterval(50);
    QObject::connect(&notices, &QTimer::timeout, [&] {
        // The timer ticks inside the notice's own loop. Other modal windows are left alone, and
        // once a notice has been met later ticks do nothing.
        auto* const notice = dynamic_cast<COkDlg*>(QApplication::activeModalWidget());
        if (notice == nullptr || shown != 0)
            return;
        // This is set before the waiting below, which handles events and so lets this timer tick
        // again. Without it the handler would be entered a second time for the same notice.
        shown = 1;
        overFrame = notice->parentWidget() != nullptr && notice->parentWidget()->window() == m_frame.get() ? 1 : 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::error_code error;
        // The notice stays open for up to 20 s while the transfer goes on. The test after the loop
        // decides between a file that came and time that ran out.
        while (!std::filesystem::exists(filed, error) && std::chrono::steady_clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        filedWhileOpen = std::filesystem::exists(filed, error) ? 1 : 0;
        (void)notice->OnCommand(IDOK);
    });
    notices.start();
    // The player client's watch closes any modal window within about 20 ms, which would end the
    // notice before the file is there. It is switched off before the click and on again
    // afterwards.
    m_player.CloseModals(false);
    const CurrentInstance<CPrompter>::Scope prompts{m_prompter};
    // The menu's Download entry is chosen if it is enabled; a null return leaves the menu without
    // a choice, and then no notice is expected.
    const PopupMenuRunner previous = SetPopupMenuRunner([](QMenu& popup, QPoint) -> QAction* {
        for (QAction* const item : popup.actions())
            if (item->data().toInt() == CContainerMenuTable::kDownload && item->isEnabled())
                return item;
        return nullptr;
    });
    // A person's right click on the item.
    const QPoint at = view.visualRect(view.model()->index(row, 0)).center();
    // The menu and the notice have to come and go within these two calls, because the menu runner
    // is put back and the timer stopped right after them.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, view.viewport()->mapToGlobal(at), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &click);
    }
    (void)SetPopupMenuRunner(previous);
    notices.stop();
    m_player.CloseModals(true);
    // "ok 1 1 1" means that the notice came, that the file arrived while it was open and that it
    // stood over the main window. Without a notice all three stay 0.
    return "ok " + std::to_string(shown) + " " + std::to_string(filedWhileOpen) + " " + std::to_string(overFrame);
}

std::string RoadClient::NetSearch(const std::string& text, int count)
{
    CWorkspacePane* const workspace = m_frame->Workspace();
    if (workspace == nullptr || workspace->GetSearchPane() == nullptr)
        return "error no search pane";
    // The member opens the search pane, types the text, chooses the public
    // albums and clicks Start.
    workspace->ShowSearchPane();
    CSimpleSearchDlg& bar = workspace->GetSearchPane()->SearchBar();
    // Text and scope are set before Start is clicked, so that the search begins with both.
    bar.TextField().setText(QString::fromStdString(text));
    bar.PublicAlbums().click();
    bar.StartButton().click();
    // The album pane selects the new search album and the view shows its
    // hits.
    const std::string album = text + " - " + LoadStringResource(IDS_SEARCH_NETWORK).value_or("");
    CThumbViewer& view = *m_frame->ContainerPane()->GetThumbViewer();
    std::shared_ptr<CSelfManagedCollection> hits;
    if (!PumpUntil([&] {
            // The hits are fetched again each turn, as the album may not be there yet. Comparing
            // the view's collection with them rules out another album that happens to have as many
            // items.
            hits = m_search.FilesOf(album);
            return hits && hits->GetCount() == count && view.GetCollection() == hits.get() &&
                   view.GetItemCount() == count;
        }))
        return "error shown " + std::to_string(view.GetItemCount()) + " of " +
               std::to_string(hits ? hits->GetCount() : -1);
    // A timeout is answered above with both counts: "3 of 5" means hits the view does not show
    // yet, and -1 as the second number means that no collection was found under the album's name.
    return "ok " + std::to_string(view.GetItemCount());
}

} // namespace tulk::test
