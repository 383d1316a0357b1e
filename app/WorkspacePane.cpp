#include "app/WorkspacePane.h"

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
#include "database/tables/AlbumFlags.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbStyles.h"
#include "netcore/signin/OnlineStatus.h"
#include "ui/account/search/windows/SearchPane.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/GradientFill.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"

#include <QPainter>

#include <utility>

namespace {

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
    return QString::fromStdString(LoadStringResource(id).value_or(""));
}

} // namespace

CWorkspacePane::CWorkspacePane(ContainerFactory containerFactory)
    : m_table(WorkspaceTable()), m_winMgr(m_table.data()), m_containerFactory(std::move(containerFactory))
{
}

bool CWorkspacePane::Create(QWidget* parent, int id)
{
    setParent(parent);
    SetDlgCtrlID(*this, id);
    SetContainerPane(m_containerFactory ? m_containerFactory(this) : new QWidget(this));

    m_title = new CSegmentedTitleWnd(this);
    (void)m_title->Create(this, IDC_WORKSPACE_TITLE);
    m_title->SetTitle(StringText(IDS_NETWORK_TITLE), QString());

    m_search = new CSearchPane(this);
    SetDlgCtrlID(*m_search, IDC_SEARCH_PANE);

    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        const ButtonSpec& spec = kButtons[i];
        auto* button = new CVadroButton(1, this);
        SetDlgCtrlID(*button, spec.id);
        button->setText(StringText(spec.caption));
        button->SetIcon(LoadIconSized(spec.icon, 16));
        connect(button, &QAbstractButton::clicked, this, [this, id = spec.id] { OnCommand(id); });
        m_buttons[i] = button;
    }
    if (IMainContainerPane* view = ContainerView())
        view->SetViewMode(ViewThumbnails);
    show();
    return true;
}

void CWorkspacePane::SetContainerPane(QWidget* pane)
{
    if (pane == m_container)
        return;
    delete m_container;
    m_container = pane;
    if (m_container == nullptr)
        return;
    m_container->setParent(this);
    SetDlgCtrlID(*m_container, IDC_MAIN_CONTAINER_PANE);
    m_container->show();
    (void)RefreshLayout(*this);
}

IMainContainerPane* CWorkspacePane::ContainerView() const
{
    return dynamic_cast<IMainContainerPane*>(m_container);
}

CVadroButton* CWorkspacePane::Button(int id) const
{
    const int index = id - kFirstButton;
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<std::size_t>(index)];
}

int CWorkspacePane::IdleUpdate(long)
{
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
    if (viewer == nullptr || viewer->GetCollection() == nullptr ||
        viewer->GetCollection() != GetLiveCollection(LiveCollectionSlot::ThumbnailFiles))
        return false;
    const auto* main = dynamic_cast<const CLiveMainPane*>(parentWidget());
    return main != nullptr && main->GetAlbumPane() != nullptr &&
           IsAlbumType0001or1001(main->GetAlbumPane()->GetSelectedAlbumRecord());
}

void CWorkspacePane::UpdateCommandButtons()
{
    if (m_buttons[0] == nullptr)
        return;
    std::vector<std::string> keys;
    GetSelectedFileGuids(keys);
    std::uint32_t publicSearch = 0;
    if (CLiveOption* settings = GetUserServiceSettings()) {
        if (settings->GetDWORD("PublicSearchEnabled", publicSearch) == 0)
            publicSearch = 0;
    }
    const IMainContainerPane* view = ContainerView();
    const std::size_t n = keys.size();
    const bool allRemote = view != nullptr && view->AreAllSelectedRemote();

    Button(IDC_FILTER_BUTTON)->setEnabled(n > 0 && view != nullptr &&
                                          view->GetViewMode() == ViewThumbnails &&
                                          view->IsShowingSearchResults() && allRemote);
    Button(IDC_DOWNLOAD_BUTTON)->setEnabled(n > 0 && allRemote);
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
        std::string album;
        const auto* main = dynamic_cast<const CLiveMainPane*>(parentWidget());
        if (main != nullptr && main->GetAlbumPane() != nullptr)
            main->GetAlbumPane()->GetShareAlbumGuid(album);
        if (m_actions.quickShare)
            m_actions.quickShare(album, this);
        break;
    }
    case IDC_SETTINGS_BUTTON:
        if (m_actions.settingsMenu)
            m_actions.settingsMenu(*Button(id));
        break;
    case IDC_TWINSPOT_BUTTON: {
        std::vector<std::string> keys;
        GetSelectedFileGuids(keys);
        const CThumbCtrl* viewer = GetThumbViewer();
        if (keys.size() != 1 || viewer == nullptr || viewer->GetCollection() == nullptr)
            break;
        const std::string key = keys.front().substr(0, 32);
        CLiveObject* object = nullptr;
        if (!viewer->GetCollection()->GetObjectByKey(key.c_str(), &object))
            break;
        CLiveObjectPtr<CLiveObject> held;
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
        if (m_actions.filterMenu)
            m_actions.filterMenu(*Button(id));
        break;
    default:
        break;
    }
}

void CWorkspacePane::ShowSearchPane()
{
    if (m_search != nullptr && m_search->IsCollapsed())
        m_search->ToggleCollapsed();
}

void CWorkspacePane::SetThumbStyle(int style)
{
    CLiveOption* settings = GetUserServiceSettings();
    if (IsMainListPreRendered() || settings == nullptr)
        return;
    ::SetThumbStyle(*settings, style);
    if (CThumbCtrl* viewer = GetThumbViewer()) {
        viewer->SetRendererAndReload(GetThumbRenderer());
        ShowThumbnailsOrBlank();
    }
}

void CWorkspacePane::SetSortBy(int key)
{
    if (CLiveOption* settings = GetUserServiceSettings()) {
        settings->SetDWORD("SortBy", static_cast<std::uint32_t>(key), false);
        ApplySortBySetting(*settings);
    }
}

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
    if (notify.code != WINMGR_SIZE_QUERY || id != GetDlgCtrlID(*this))
        return false;
    notify.sizeInfo.minWidth = 200;
    notify.sizeInfo.minHeight = 200;
    return true;
}

void CWorkspacePane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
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
    if (search == nullptr || share == nullptr)
        return;
    const QSize ideal = share->GetIdealSize();
    share->setGeometry((width() - ideal.width()) / 2, search->y(), ideal.width(), search->height());
    share->update();
}

void CWorkspacePane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const UiTheme& theme = GetUiTheme();
    QRect target = rect();
    if (const auto* host = dynamic_cast<const IMainPaneHost*>(parentWidget())) {
        const QRect background = host->GetBackgroundRect();
        target = QRect(mapFromGlobal(background.topLeft()), background.size());
    }
    CGradientFill(rect(), theme.GetColor(5), theme.GetColor(6), false).Draw(painter, target);
    if (m_title != nullptr && m_container != nullptr) {
        painter.setPen(theme.GetPen(7));
        painter.setBrush(Qt::NoBrush);
        const QRect framed = m_title->geometry().united(m_container->geometry()).adjusted(-1, -1, 1, 1);
        painter.drawRect(framed.adjusted(0, 0, -1, -1));
    }
}
