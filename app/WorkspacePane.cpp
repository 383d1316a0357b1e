/*
 * Builds a pane with a search box, a title, an exchangeable container and six command buttons,
 * lays them out from a table, and turns clicks into menus, stored settings and callbacks. Create
 * has to run first; it makes the children and ties each button to OnCommand by its control id.
 * Commands read the selection from the container and find its objects in the thumbnail viewer's
 * collection, while work outside the pane goes through m_actions. The view and size choices live
 * in the user's settings, which the settings menu reads for its check marks and writes back.
 */
#include "app/WorkspacePane.h"

#include "app/ContainerMenuTable.h"
#include "app/LiveCollections.h"
#include "app/LiveMainPane.h"
#include "app/services/windows/MainContainer.h"
#include "app/SegmentedTitleWnd.h"
#include "app/services/MainWindowIds.h"
#include "app/services/ServiceSettings.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "ui/controls/DrawingHelpers.h"
#include "database/people/BlockedContacts.h"
#include "database/people/ContactFrontEnd.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/SearchResultObject.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbStyles.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/OnlineStatus.h"
#include "ui/account/search/windows/SearchPane.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/MenuResource.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/GradientFill.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/menus/MenuXP.h"

#include <QPainter>

#include <utility>

namespace {

// Button() subtracts this id to get an index into m_buttons, so the six button ids must be
// consecutive and kButtons must list them in that order.
constexpr int kFirstButton = IDC_SEARCH_BUTTON;

struct ButtonSpec {
    int id;
    unsigned caption;
    int icon;
};

// In the order of their ids.
constexpr std::array<ButtonSpec, 6> kButtons = {{
    {IDC_SEARCH_BUTTON, IDS_SEARCH_BUTTON, 6137},
    {IDC_SHARE_BUTTON, IDS_SHARE_BUTTON, 100},
    {IDC_SETTINGS_BUTTON, IDS_SETTINGS_BUTTON, 6142},
    {IDC_TWINSPOT_BUTTON, IDS_TWINSPOT_BUTTON, 6117},
    {IDC_DOWNLOAD_BUTTON, IDS_DOWNLOAD_BUTTON, 6113},
    {IDC_FILTER_BUTTON, IDS_FILTER_BUTTON, 6136},
}};

std::vector<LayoutEntry> WorkspaceTable()
{
    // From top to bottom: Search at the left and Settings at the right, the search pane, the
    // title, the container with all the height left over, and the lower button row. An entry with
    // id -1 is empty space, and each group needs its own LAYOUT_END_GROUP. The Share button is
    // missing on purpose, since PlaceShareButton positions it.
    return {
        {LAYOUT_ROWS | LAYOUT_REST, 0, LayoutMargins(4, 4)},
        {LAYOUT_COLUMNS | LAYOUT_FIXED, 0, 0},
        {LAYOUT_FIT, IDC_SEARCH_BUTTON, 0},
        {LAYOUT_REST, -1, 0},
        {LAYOUT_FIT, IDC_SETTINGS_BUTTON, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_FIXED, -1, 4},
        {LAYOUT_FIT, IDC_SEARCH_PANE, 0},
        {LAYOUT_FIT, IDC_WORKSPACE_TITLE, 0},
        {LAYOUT_REST, IDC_MAIN_CONTAINER_PANE, 0},
        {LAYOUT_FIXED, -1, 4},
        {LAYOUT_COLUMNS | LAYOUT_FIXED, 0, 0},
        {LAYOUT_FIT, IDC_TWINSPOT_BUTTON, 0},
        {LAYOUT_FIXED, -1, 4},
        {LAYOUT_REST, -1, 0},
        {LAYOUT_FIT, IDC_DOWNLOAD_BUTTON, 0},
        {LAYOUT_FIXED, -1, 4},
        {LAYOUT_FIT, IDC_FILTER_BUTTON, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_GROUP, -1, 0},
        {LAYOUT_END_TABLE, -1, 0},
    };
}

QString StringText(unsigned id)
{
    // A missing string resource becomes empty text, so a caption can be blank but never fails.
    return QString::fromStdString(LoadStringResource(id).value_or(""));
}

using W = CWorkspacePane;
using M = CContainerMenuTable;

void RegisterWorkspaceMenus()
{
    // The initialiser of a static local runs once, so both menu handlers can call this each time
    // they open a menu.
    static const bool registered = [] {
        // Each item takes its command by array index, and RunSettingsCommand turns the command
        // back into that index. The order of the items therefore fixes what is stored: "File Size"
        // is kSortCommands[2] and is saved as sort key 3.
        RegisterMenuResource(
            {W::kSettingsMenu,
             {MenuPopup("Settings",
                        {MenuItem("&Small\tAlt-1", M::kStyleCommands[0]),
                         MenuItem("&Medium\tAlt-2", M::kStyleCommands[1]),
                         MenuItem("&Large\tAlt-3", M::kStyleCommands[2]),
                         MenuItem("&Largest\tAlt-4", M::kStyleCommands[3]),
                         MenuItem("&Detail View\tAlt-0", M::kStyleCommands[4]), MenuSeparator(),
                         MenuPopup("&Arrange Files",
                                   {MenuItem("File &Name", M::kSortCommands[0]),
                                    MenuItem("File &Date", M::kSortCommands[1]),
                                    MenuItem("File &Size", M::kSortCommands[2]),
                                    MenuItem("Media File Type", M::kSortCommands[3]),
                                    MenuItem("D&escription", M::kSortCommands[4])}),
                         MenuSeparator(),
                         MenuPopup("&Remote Picture Size", {MenuItem("&Small", W::kRemoteSizeCommands[0]),
                                                            MenuItem("&Medium", W::kRemoteSizeCommands[1]),
                                                            MenuItem("&Large", W::kRemoteSizeCommands[2])}),
                         MenuPopup("&Local Picture Size", {MenuItem("&Small", W::kLocalSizeCommands[0]),
                                                           MenuItem("&Medium", W::kLocalSizeCommands[1]),
                                                           MenuItem("&Large", W::kLocalSizeCommands[2]),
                                                           MenuItem("&Original Size", W::kLocalSizeCommands[3])}),
                         MenuSeparator(),
                         MenuPopup("Download &Folder", {MenuItem("Set Directory...", W::kSetDirectoryCommand),
                                                        MenuItem("&Open Directory...", W::kOpenDirectoryCommand)})})}});
        RegisterMenuResource({W::kFilterMenu,
                              {MenuPopup("Filter", {MenuItem("&Ignore File Owner(s)", W::kIgnoreOwnersCommand),
                                                    MenuItem("Discard &File(s)", W::kDiscardFilesCommand)})}});
        return true;
    }();
    (void)registered;
}

std::uint32_t ReadDWORD(const char* name, std::uint32_t fallback)
{
    std::uint32_t value = fallback;
    CLiveOption* const settings = GetUserServiceSettings();
    // A result of 0 means that no value was read; the fallback is then returned whatever `value`
    // holds.
    if (settings == nullptr || settings->GetDWORD(name, value) == 0)
        return fallback;
    return value;
}

void StoreDWORD(const char* name, std::uint32_t value)
{
    if (CLiveOption* const settings = GetUserServiceSettings())
        settings->SetDWORD(name, value, false);
}

// The index of the command in the list, or -1.
template <std::size_t N>
int IndexOf(const int (&commands)[N], int command)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (commands[i] == command)
            return static_cast<int>(i);
    }
    return -1;
}

CBaseCollection* ViewCollection()
{
    // Null stands both for no viewer and for a viewer without a collection, so callers need just
    // one test.
    const CThumbCtrl* const viewer = GetThumbViewer();
    return viewer != nullptr ? viewer->GetCollection() : nullptr;
}

// The collection's object of a selected key (its first 32 characters), held.
CLiveObjectPtr<CLiveObject> FindByKey(CBaseCollection& collection, const std::string& key)
{
    CLiveObjectPtr<CLiveObject> held;
    CLiveObject* object = nullptr;
    // Attach takes over the reference that GetObjectByKey gave, so the object is released when the
    // returned pointer goes. A key that is not found gives an empty pointer.
    if (collection.GetObjectByKey(key.substr(0, 32).c_str(), &object))
        held.Attach(object);
    return held;
}

// The file record of a search result, or null for any other object.
const CT_FileInfo* SearchResultRecord(const CLiveObjectPtr<CLiveObject>& object)
{
    const auto* const result = dynamic_cast<const CSearchResultObject*>(object.get());
    return result != nullptr ? result->GetFileRecord() : nullptr;
}

// The owner's contact row; false when the owner is no contact.
bool ReadContact(const std::string& owner, CT_ContactBaseInfo& contact)
{
    // The GUID is tested too, so a read that succeeds but leaves the row empty counts as no
    // contact.
    return DB_GetContactInfo(owner, &contact) && !contact.UserGUID.GetValue().empty();
}

} // namespace

// The layout manager is given a pointer to the table's entries, so m_table has to be filled before
// m_winMgr is constructed.
CWorkspacePane::CWorkspacePane(const UiTheme& theme, ContainerFactory containerFactory)
    : m_theme(theme), m_table(WorkspaceTable()), m_winMgr(m_table.data()),
      m_containerFactory(std::move(containerFactory))
{
}

bool CWorkspacePane::Create(QWidget* parent, int id)
{
    setParent(parent);
    SetDlgCtrlID(*this, id);
    CMenuXP::SetXPStyle(*this, true);
    // Without a factory a plain widget takes the place. ContainerView then returns null, which is
    // why its callers test for that.
    SetContainerPane(m_containerFactory ? m_containerFactory(this) : new QWidget(this));

    m_title = new CSegmentedTitleWnd(m_theme, this);
    (void)m_title->Create(this, IDC_WORKSPACE_TITLE);
    m_title->SetTitle(StringText(IDS_NETWORK_TITLE), QString());

    m_search = new CSearchPane(m_theme, this);
    SetDlgCtrlID(*m_search, IDC_SEARCH_PANE);

    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        const ButtonSpec& spec = kButtons[i];
        // Skin 0 is the workspace pane's own (drawn like the standard one).
        auto* button = new CVadroButton(m_theme, 0, this);
        SetDlgCtrlID(*button, spec.id);
        button->setText(StringText(spec.caption));
        button->SetIcon(LoadIconSized(spec.icon, 16));
        // The id is captured by value, and `this` as the context object ends the connection when
        // the pane is destroyed.
        connect(button, &QAbstractButton::clicked, this, [this, id = spec.id] { OnCommand(id); });
        m_buttons[i] = button;
    }
    // The container starts in thumbnail mode; one that does not implement the interface is left as
    // it is.
    if (IMainContainerPane* view = ContainerView())
        view->SetViewMode(ViewThumbnails);
    show();
    return true;
}

// The pane becomes the owner of the container passed in and deletes the one before it. Null just
// removes the old one.
void CWorkspacePane::SetContainerPane(QWidget* pane)
{
    // Without this test, setting the same pane again would delete it and then go on using it.
    if (pane == m_container)
        return;
    delete m_container;
    m_container = pane;
    if (m_container == nullptr)
        return;
    m_container->setParent(this);
    SetDlgCtrlID(*m_container, IDC_MAIN_CONTAINER_PANE);
    // Changing a widget's parent hides it in Qt, so it has to be shown again. The layout then
    // gives the newcomer its place at once, without waiting for a resize.
    m_container->show();
    (void)RefreshLayout(*this);
}

IMainContainerPane* CWorkspacePane::ContainerView() const
{
    // The cast gives null both for no container and for a widget that is not an
    // IMainContainerPane.
    return dynamic_cast<IMainContainerPane*>(m_container);
}

CVadroButton* CWorkspacePane::Button(int id) const
{
    // An id outside the six gives null, and so does a valid id until Create has made its button.
    // IDC_FILTER_BUTTON, the last one, has index 5.
    const int index = id - kFirstButton;
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<std::size_t>(index)];
}

int CWorkspacePane::IdleUpdate(long)
{
    // Button states are computed again on each idle call, so a changed selection or online state
    // shows up without a notification of its own.
    UpdateCommandButtons();
    return 0;
}

void CWorkspacePane::GetSelectedFileGuids(std::vector<std::string>& keys) const
{
    keys.clear();
    if (const IMainContainerPane* view = ContainerView())
        view->GetSelectedFileGuids(keys);
}

// Find-alike searches are not offered for the user's own network albums.
bool CWorkspacePane::ShowsNetworkAlbumFiles() const
{
    const CThumbCtrl* viewer = GetThumbViewer();
    // The album pane's selection describes the listed files only while the viewer shows the
    // ThumbnailFiles collection; for another collection the answer is false without looking at the
    // album.
    if (viewer == nullptr || viewer->GetCollection() == nullptr ||
        viewer->GetCollection() != GetLiveCollection(LiveCollectionSlot::ThumbnailFiles))
        return false;
    // The album pane is reached through the parent, so under a parent that is not a CLiveMainPane
    // the answer is false as well.
    const auto* main = dynamic_cast<const CLiveMainPane*>(parentWidget());
    return main != nullptr && main->GetAlbumPane() != nullptr &&
           IsAlbumType0001or1001(main->GetAlbumPane()->GetSelectedAlbumRecord());
}

void CWorkspacePane::UpdateCommandButtons()
{
    // The first button stands for all six: Create makes them in one loop, and the calls below use
    // Button() without testing for null.
    if (m_buttons[0] == nullptr)
        return;
    std::vector<std::string> keys;
    GetSelectedFileGuids(keys);
    // Public search counts as off when there is no settings store or the value cannot be read.
    std::uint32_t publicSearch = 0;
    if (CLiveOption* settings = GetUserServiceSettings()) {
        if (settings->GetDWORD("PublicSearchEnabled", publicSearch) == 0)
            publicSearch = 0;
    }
    const IMainContainerPane* view = ContainerView();
    const std::size_t n = keys.size();
    const bool allRemote = view != nullptr && view->AreAllSelectedRemote();

    // The count is tested by itself, so an empty selection disables the button whatever
    // AreAllSelectedRemote says about it. The null test on `view` has to stand before the calls
    // through it.
    Button(IDC_FILTER_BUTTON)->setEnabled(n > 0 && view != nullptr &&
                                          view->GetViewMode() == ViewThumbnails &&
                                          view->IsShowingSearchResults() && allRemote);
    Button(IDC_DOWNLOAD_BUTTON)->setEnabled(n > 0 && allRemote);
    // A find-alike search starts from one picture, so exactly one file must be selected: with two
    // selected, Download can be enabled while this button is not.
    Button(IDC_TWINSPOT_BUTTON)->setEnabled(n == 1 && publicSearch != 0 && IsOnline() && !ShowsNetworkAlbumFiles());
    for (const int id : {IDC_SEARCH_BUTTON, IDC_SHARE_BUTTON, IDC_SETTINGS_BUTTON})
        Button(id)->setEnabled(true);
}

void CWorkspacePane::OnCommand(int id)
{
    switch (id) {
    case IDC_SEARCH_BUTTON:
        if (m_search != nullptr)
            m_search->ToggleCollapsed();
        break;
    case IDC_SHARE_BUTTON: {
        // Stays empty when there is no album pane to ask; quickShare is called all the same, with
        // an empty GUID.
        std::string album;
        const auto* main = dynamic_cast<const CLiveMainPane*>(parentWidget());
        if (main != nullptr && main->GetAlbumPane() != nullptr)
            main->GetAlbumPane()->GetShareAlbumGuid(album);
        if (m_actions.quickShare)
            m_actions.quickShare(album, this);
        break;
    }
    case IDC_SETTINGS_BUTTON:
        OnSettingsMenu();
        break;
    case IDC_TWINSPOT_BUTTON: {
        std::vector<std::string> keys;
        GetSelectedFileGuids(keys);
        const CThumbCtrl* viewer = GetThumbViewer();
        // The conditions are tested again here because the button's state dates from the last idle
        // update, and the selection or the collection may have changed since.
        if (keys.size() != 1 || viewer == nullptr || viewer->GetCollection() == nullptr)
            break;
        const std::string key = keys.front().substr(0, 32);
        CLiveObject* object = nullptr;
        if (!viewer->GetCollection()->GetObjectByKey(key.c_str(), &object))
            break;
        CLiveObjectPtr<CLiveObject> held;
        // Holds the reference from GetObjectByKey until the case is left, so the picture stays
        // alive during the callback, and is released even when the object is no CLiveThumbObject.
        held.Attach(object);
        if (auto* const picture = dynamic_cast<CLiveThumbObject*>(object); picture && m_actions.startTwinspotSearch)
            m_actions.startTwinspotSearch(*picture);
        break;
    }
    case IDC_DOWNLOAD_BUTTON: {
        std::vector<std::string> keys;
        GetSelectedFileGuids(keys);
        if (m_actions.downloadFiles)
            m_actions.downloadFiles(keys);
        break;
    }
    case IDC_FILTER_BUTTON:
        OnFilterMenu();
        break;
    default:
        break;
    }
}

void CWorkspacePane::OnSettingsMenu()
{
    RegisterWorkspaceMenus();
    // The second arguments apply when nothing is stored: style 2, remote size index 0 ("Small")
    // and local size index 2 ("Large") then get the check marks.
    const auto style = static_cast<int>(ReadDWORD("ThumbStyle", 2));
    const std::uint32_t remoteSize = ReadDWORD("DefaultDownloadSize", 0);
    const std::uint32_t localSize = ReadDWORD("DefaultLocalPreview", 2);
    int command = 0;
    {
        CContextMenu menu(this, kSettingsMenu, Button(IDC_SETTINGS_BUTTON), true);
        // Styles are compared by their value in M::kStyles, the two size lists by index. A stored
        // number that matches none leaves its group without a check mark.
        for (std::size_t i = 0; i < std::size(M::kStyles); ++i)
            menu.CheckItem(M::kStyleCommands[i], M::kStyles[i] == style);
        for (std::size_t i = 0; i < std::size(kRemoteSizeCommands); ++i)
            menu.CheckItem(kRemoteSizeCommands[i], i == remoteSize);
        for (std::size_t i = 0; i < std::size(kLocalSizeCommands); ++i)
            menu.CheckItem(kLocalSizeCommands[i], i == localSize);
        // A web page has no thumbnails to size.
        const IMainContainerPane* const view = ContainerView();
        if (view != nullptr && view->GetViewMode() == ViewHtml) {
            for (const int item : M::kStyleCommands)
                menu.GrayItem(item);
        }
        command = menu.Track();
    }
    // The menu's block has ended by now, so the menu object is gone before a command reloads the
    // viewer or calls out of the pane.
    RunSettingsCommand(command);
    if (QWidget* const parent = parentWidget())
        parent->setFocus();
}

// Looks the command up in one list after another; a command found in none of them changes nothing.
// The picture sizes are stored as the plain index, so remote "Large" is saved as 2.
void CWorkspacePane::RunSettingsCommand(int command)
{
    if (const int style = IndexOf(M::kStyleCommands, command); style >= 0)
        SetThumbStyle(M::kStyles[style]);
    else if (const int sort = IndexOf(M::kSortCommands, command); sort >= 0)
        SetSortBy(sort + 1);
    else if (const int remote = IndexOf(kRemoteSizeCommands, command); remote >= 0)
        StoreDWORD("DefaultDownloadSize", static_cast<std::uint32_t>(remote));
    else if (const int local = IndexOf(kLocalSizeCommands, command); local >= 0)
        StoreDWORD("DefaultLocalPreview", static_cast<std::uint32_t>(local));
    else if (command == kSetDirectoryCommand && m_actions.chooseDownloadDirectory)
        m_actions.chooseDownloadDirectory();
    else if (command == kOpenDirectoryCommand && m_actions.openDownloadDirectory)
        m_actions.openDownloadDirectory();
}

void CWorkspacePane::OnFilterMenu()
{
    RegisterWorkspaceMenus();
    int command = 0;
    {
        CContextMenu menu(this, kFilterMenu, Button(IDC_FILTER_BUTTON), true);
        command = menu.Track();
    }
    // The selection is read after the menu has closed, so the check and the action work on the
    // same list of keys.
    std::vector<std::string> keys;
    GetSelectedFileGuids(keys);
    if (command == kIgnoreOwnersCommand && CanIgnoreOwners(keys))
        IgnoreOwners(keys);
    else if (command == kDiscardFilesCommand && CanDiscardFiles(keys))
        DiscardFiles(keys);
}

// Goes through the selected files before a filter command is carried out and shows a message where
// one applies; false keeps the command from running. Only search results are looked at, and other
// objects or keys no longer listed are passed over.
bool CWorkspacePane::CheckFilterSelection(const std::vector<std::string>& keys, bool contactHint)
{
    CBaseCollection* const collection = ViewCollection();
    // Passing is harmless without a collection, since IgnoreOwners and DiscardFiles then return at
    // once.
    if (collection == nullptr)
        return true;
    for (const std::string& key : keys) {
        const CLiveObjectPtr<CLiveObject> object = FindByKey(*collection, key);
        const CT_FileInfo* const record = SearchResultRecord(object);
        if (record == nullptr)
            continue;
        const std::string owner = ResolveFileOwnerClient(*record);
        if (IsOwnIdentity(owner)) {
            (void)ShowMessageDlg(IDS_FILTER_OWN_FILES, IDB_MESSAGE_BANNER, this);
            return false;
        }
        CT_ContactBaseInfo contact;
        // The flag is tested first, so discarding files reads no contact row.
        if (contactHint && ReadContact(owner, contact) && IsConfirmedContact(contact, false)) {
            (void)ShowMessageDlg(IDS_FILTER_CONTACTS_FILES, IDB_MESSAGE_BANNER, this);
            return true;
        }
    }
    return true;
}

bool CWorkspacePane::CanIgnoreOwners(const std::vector<std::string>& keys)
{
    return CheckFilterSelection(keys, true);
}

bool CWorkspacePane::CanDiscardFiles(const std::vector<std::string>& keys)
{
    return CheckFilterSelection(keys, false);
}

// Works in two passes: first the owners of the selected search results are added to the blocked
// contacts, then the whole collection is searched for files whose owner is blocked. The order
// matters, because the second pass finds the new owners only by asking for blocked contacts.
void CWorkspacePane::IgnoreOwners(const std::vector<std::string>& keys)
{
    CBaseCollection* const collection = ViewCollection();
    if (collection == nullptr)
        return;
    for (const std::string& key : keys) {
        const CLiveObjectPtr<CLiveObject> object = FindByKey(*collection, key);
        const CT_FileInfo* const record = SearchResultRecord(object);
        if (record == nullptr)
            continue;
        const std::string owner = ResolveFileOwnerClient(*record);
        CT_ContactBaseInfo contact;
        const bool known = ReadContact(owner, contact);
        // Several selected files can share an owner; asking first keeps an owner who is already
        // blocked from being added again. An owner without a contact row gets the display name
        // made from null.
        if (DB_IsBlockedContact(owner) == 0)
            (void)DB_AddBlockedContact(owner, GetContactRecordDisplayName(known ? &contact : nullptr));
    }
    // Every listed file of a blocked owner goes, those blocked before too.
    std::vector<std::string> blockedKeys;
    std::vector<CLiveObject*> objects;
    collection->GetObjects(objects);
    for (CLiveObject* const object : objects) {
        const auto* const file = dynamic_cast<const CLiveThumbObject*>(object);
        const CT_FileInfo* const record = file != nullptr ? file->GetFileRecord() : nullptr;
        // Just the key is kept, so the references from GetObjects can be given back before the
        // removals begin.
        if (record != nullptr && DB_IsBlockedContactCached(ResolveFileOwnerClient(*record)) != 0)
            blockedKeys.emplace_back(object->GetKey().c_str());
    }
    ReleaseLiveObjects(objects);
    for (const std::string& key : blockedKeys)
        (void)collection->RemoveByKey(key.c_str());
}

void CWorkspacePane::DiscardFiles(const std::vector<std::string>& keys)
{
    CBaseCollection* const collection = ViewCollection();
    if (collection == nullptr)
        return;
    // The key is cut to 32 characters as in FindByKey, because the collection is searched by that
    // part of a selected key.
    for (const std::string& key : keys)
        (void)collection->RemoveByKey(key.substr(0, 32).c_str());
}

void CWorkspacePane::ShowSearchPane()
{
    // The search pane offers only a toggle, so it is used just when the pane is collapsed; calling
    // this twice leaves the pane open.
    if (m_search != nullptr && m_search->IsCollapsed())
        m_search->ToggleCollapsed();
}

void CWorkspacePane::SetThumbStyle(int style)
{
    CLiveOption* settings = GetUserServiceSettings();
    // A pre-rendered main list keeps its style, and without a settings store there is nowhere to
    // put the new one. The `::` on the call below is needed, since the plain name would find this
    // method.
    if (IsMainListPreRendered() || settings == nullptr)
        return;
    ::SetThumbStyle(*settings, style);
    if (CThumbCtrl* viewer = GetThumbViewer()) {
        // The new style is already stored when the renderer is fetched. ShowThumbnailsOrBlank then
        // brings the container back to thumbnails if it was in another mode.
        viewer->SetRendererAndReload(GetThumbRenderer());
        ShowThumbnailsOrBlank();
    }
}

void CWorkspacePane::SetSortBy(int key)
{
    if (CLiveOption* settings = GetUserServiceSettings()) {
        // The key is stored first because ApplySortBySetting is given the settings and not the
        // key.
        settings->SetDWORD("SortBy", static_cast<std::uint32_t>(key), false);
        ApplySortBySetting(*settings);
    }
}

// Matches the container to the viewer: with a collection it goes to thumbnail mode, without one it
// shows the blank page. Without a container only the title is repainted.
void CWorkspacePane::ShowThumbnailsOrBlank()
{
    IMainContainerPane* view = ContainerView();
    const CThumbCtrl* viewer = GetThumbViewer();
    const bool hasCollection = viewer != nullptr && viewer->GetCollection() != nullptr;
    if (hasCollection && view != nullptr && view->GetViewMode() != ViewThumbnails)
        view->SetViewMode(ViewThumbnails);
    if (m_title != nullptr)
        m_title->update();
    if (!hasCollection && view != nullptr)
        view->ShowBlankPage();
}

void CWorkspacePane::SetTitle(const std::string& title, const std::string& subtitle)
{
    if (m_title != nullptr)
        m_title->SetTitle(QString::fromStdString(title), QString::fromStdString(subtitle));
}

bool CWorkspacePane::OnWinMgr(int id, LayoutNotify& notify)
{
    // Answers only the size query for the pane itself, with a least size of 200 by 200; false
    // tells the caller that nothing was filled in.
    if (notify.code != WINMGR_SIZE_QUERY || id != GetDlgCtrlID(*this))
        return false;
    notify.sizeInfo.minWidth = 200;
    notify.sizeInfo.minHeight = 200;
    return true;
}

std::optional<QBrush> CWorkspacePane::OnCtlColorButton(QWidget& button)
{
    if (dynamic_cast<CVadroButton*>(&button) == nullptr)
        return std::nullopt;
    const int id = GetDlgCtrlID(button);
    // The range tests rely on the order of the ids: Search, Share and Settings come before
    // Twinspot, Download and Filter. The upper row gets theme index 5 and the lower row 6, the
    // same two indexes that paintEvent uses for its gradient.
    if (id >= IDC_TWINSPOT_BUTTON && id <= IDC_FILTER_BUTTON)
        return m_theme.GetBrush(6);
    if (id >= IDC_SEARCH_BUTTON && id < IDC_TWINSPOT_BUTTON)
        return m_theme.GetBrush(5);
    return std::nullopt;
}

void CWorkspacePane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout is computed before the children are moved, and the Share button comes last
    // because it copies the Search button's new row and height.
    m_winMgr.ComputeLayout(*this);
    m_winMgr.MoveChildWindows(*this);
    PlaceShareButton();
}

// The Share button stays centred over the whole pane, on the Search
// button's row.
void CWorkspacePane::PlaceShareButton()
{
    CVadroButton* search = Button(IDC_SEARCH_BUTTON);
    CVadroButton* share = Button(IDC_SHARE_BUTTON);
    // SetContainerPane refreshes the layout before Create has made the buttons, so both can still
    // be null here.
    if (search == nullptr || share == nullptr)
        return;
    const QSize ideal = share->GetIdealSize();
    // In a pane 600 wide, a button with an ideal width of 80 starts at (600 - 80) / 2 = 260. It
    // may overlap its neighbours in a narrow pane, as the layout table reserves no room for it.
    share->setGeometry((width() - ideal.width()) / 2, search->y(), ideal.width(), search->height());
    share->update();
}

void CWorkspacePane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect target = rect();
    // With a host, the gradient is stretched over the host's background, so this pane paints its
    // own part of one continuous picture. Without one it spans just the pane.
    if (const auto* host = dynamic_cast<const IMainPaneHost*>(parentWidget())) {
        const QRect background = host->GetBackgroundRect();
        // The host's rectangle is in screen coordinates: a background starting at x 100 behind a
        // pane at x 300 gives a target that starts at -200.
        target = QRect(mapFromGlobal(background.topLeft()), background.size());
    }
    CGradientFill(rect(), m_theme.GetColor(5), m_theme.GetColor(6), false).Draw(painter, target);
    if (m_title != nullptr && m_container != nullptr) {
        painter.setPen(m_theme.GetPen(7));
        painter.setBrush(Qt::NoBrush);
        // The frame goes one pixel outside the title and the container, where the children do not
        // cover it.
        const QRect framed = m_title->geometry().united(m_container->geometry()).adjusted(-1, -1, 1, 1);
        // A one-pixel pen draws a rectangle one pixel wider and taller than its size, hence the
        // reduction: a frame of 302 by 202 is passed as 301 by 201.
        painter.drawRect(framed.adjusted(0, 0, -1, -1));
    }
}
