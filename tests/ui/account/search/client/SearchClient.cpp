#include "tests/ui/account/search/client/SearchClient.h"

#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/SearchResultObject.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/signin/OnlineStatus.h"
#include "protocol/CsmMessage.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/dispatch/DBDispatch.h"
#include "imaging/ImageDispatch.h"
#include "imaging/LiveImageCache.h"
#include "database/thumbnails/ThumbnailImageCache.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbStyles.h"
#include "tests/support/WaitFor.h"
#include "ui/account/search/windows/SearchPane.h"
#include "ui/account/search/windows/SessionSearchBarHost.h"
#include "ui/account/search/windows/SimpleSearchDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

namespace tulk::test {

namespace {

// The announcement's replies need nothing of it: a fixed context word.
constexpr std::uintptr_t kShareListContext = 1;

// What follows the first word of a line, without the blank before it.
std::string Rest(std::istringstream& words)
{
    std::string rest;
    std::getline(words >> std::ws, rest);
    return rest;
}

} // namespace

SearchClient::SearchClient(CLiveOption& settings, IRemoteThumbRequester& thumbs,
                           std::function<void(const std::string&)> emitLine)
    : m_thumbs(thumbs), m_emit(std::move(emitLine)), m_albums(CSelfManagedCollection::Create("SearchAlbums")),
      m_search(*m_albums, *this, settings)
{
    m_current.emplace(m_search);
}

SearchClient::~SearchClient()
{
    m_current.reset();
    (void)m_search.StopAnnouncing(std::chrono::seconds(60));
    m_search.ClearSearchResults();
}

std::optional<std::string> SearchClient::Run(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "search") {
        std::string where;
        words >> where;
        if (where != "net" && where != "local")
            return "error usage";
        m_search.StartSearch(where == "local", Rest(words));
        return "ok";
    }
    if (name == "findalike") {
        std::string file;
        words >> file;
        return FindAlike(file);
    }
    if (name == "found")
        return Found(Rest(words));
    if (name == "paint") {
        int count = 0;
        words >> count;
        return count > 0 ? PaintFirstPage(count, Rest(words)) : "error usage";
    }
    if (name == "grab") {
        std::string path;
        words >> path;
        return Grab(path, Rest(words));
    }
    if (name == "peer") {
        std::string guid;
        words >> guid;
        return Peer(guid);
    }
    return std::nullopt;
}

bool SearchClient::IsSignedIn()
{
    return IsOnline();
}

void SearchClient::SendShareList(std::unique_ptr<csm::message> message)
{
    (void)SendServerMessage(std::move(message), GetServerResponseEvent(), kShareListContext);
}

void SearchClient::ShowStatusText(const std::string& text)
{
    m_emit(text.empty() ? std::string("status") : "status " + text);
}

std::size_t SearchClient::PickStartIndex(std::size_t)
{
    return 0;
}

std::string SearchClient::FindAlike(const std::string& file)
{
    auto record = std::make_unique<CT_FileInfo>();
    if (!DB_GetFileInfo(file, record.get()) || record->FileGUID.GetValue().empty())
        return "error none";
    CLiveObjectPtr<CLiveThumbObject> picture(std::make_unique<CLiveThumbObject>(file.c_str()).release());
    picture->SetFileRecord(record.release());
    m_search.StartVuvuRarevSearch(*picture);
    return "ok";
}

std::shared_ptr<CSelfManagedCollection> SearchClient::FilesOf(const std::string& name)
{
    std::vector<CLiveObject*> albums;
    m_albums->GetObjects(albums);
    std::string key;
    for (CLiveObject* object : albums) {
        const auto* const album = dynamic_cast<CLiveAlbumObject*>(object);
        const CT_AlbumInfo* const info = album ? album->GetTableRecord() : nullptr;
        if (info && info->AlbumName.GetValue() == name)
            key = info->AlbumGUID.GetValue(); // the newest wins
    }
    ReleaseLiveObjects(albums);
    return key.empty() ? nullptr : m_search.Albums().FindFiles(key);
}

std::string SearchClient::Found(const std::string& name)
{
    const std::shared_ptr<CSelfManagedCollection> files = FilesOf(name);
    if (!files)
        return "error none";
    std::vector<CLiveObject*> hits;
    files->GetObjects(hits);
    std::string line = "ok " + std::to_string(hits.size());
    for (CLiveObject* object : hits) {
        const auto* const hit = dynamic_cast<CSearchResultObject*>(object);
        const SearchMatchInfo* const match = hit ? hit->GetResultInfo() : nullptr;
        char relevance[32];
        std::snprintf(relevance, sizeof relevance, "%.0f", match ? match->relevance : 0.0);
        line += " " + std::string(object->GetKey().c_str()) + ":" + relevance;
    }
    ReleaseLiveObjects(hits);
    return line;
}

std::string SearchClient::Peer(const std::string& guid)
{
    CBaseCollection* const contacts = ContactCollection.load();
    if (contacts == nullptr)
        return "error none";
    std::vector<CLiveObject*> objects;
    contacts->GetObjects(objects);
    std::string line = "error none";
    for (CLiveObject* object : objects) {
        const auto* const contact = dynamic_cast<CLiveContactObject*>(object);
        const CT_ContactBaseInfo* const info = contact ? contact->GetTableRecord() : nullptr;
        if (info && info->UserGUID.GetValue() == guid)
            line = "ok " + info->Username.GetValue() + " " + info->StatusFlag.GetValue() + " " +
                   std::to_string(info->HomeProxyPort.GetValue());
    }
    ReleaseLiveObjects(objects);
    return line;
}

} // namespace tulk::test

namespace tulk::test {

namespace {

// The searching member's window, 760 x 560: the search pane opened (80
// dialog units high) over a thumbnail view.
class SearchWindow {
public:
    explicit SearchWindow(CSessionSearchBarHost& host)
    {
        GetUiTheme().Init();
        constexpr int kWidth = 760;
        constexpr int kHeight = 560;
        m_window.resize(kWidth, kHeight);
        m_pane = new CSearchPane(&m_window, &host);
        m_pane->ToggleCollapsed();
        const int paneHeight = DialogUnitsToPixels(0, 0, 0, 80).height();
        m_pane->setGeometry(0, 0, kWidth, paneHeight);
        m_view = new CThumbCtrl(1, &m_window);
        m_view->setGeometry(0, paneHeight, kWidth, kHeight - paneHeight);
        m_window.show();
    }
    ~SearchWindow()
    {
        if (m_shown)
            m_view->DetachCollection();
    }
    SearchWindow(const SearchWindow&) = delete;
    SearchWindow& operator=(const SearchWindow&) = delete;

    // Types the text into the search bar and clicks Start.
    void Start(const std::string& text)
    {
        m_pane->SearchBar().TextField().setText(QString::fromStdString(text));
        m_pane->SearchBar().StartButton().click();
    }
    // The view shows these files, as when the album pane selects their album.
    bool Show(CSelfManagedCollection& files)
    {
        m_shown = m_view->Init("SearchGrab", GetMediumRenderer(), GetImageDispatch(), &files, GetDBDispatch(),
                               dynamic_cast<CLiveImageCache*>(GetThumbnailImageCache()));
        return m_shown;
    }
    CThumbCtrl& View() { return *m_view; }
    QWidget& Window() { return m_window; }

private:
    QWidget m_window;
    CSearchPane* m_pane = nullptr;
    CThumbCtrl* m_view = nullptr;
    bool m_shown = false;
};

} // namespace

std::string SearchClient::Grab(const std::string& path, const std::string& text)
{
    const CurrentInstance<IRemoteThumbRequester>::Scope pulls(m_thumbs);
    CSessionSearchBarHost host;
    std::shared_ptr<CSelfManagedCollection> files; // outlives the view that shows it
    SearchWindow window(host);
    window.Start(text);

    const std::string name = text + " - " + LoadStringResource(IDS_SEARCH_NETWORK).value_or("");
    if (!WaitFor([&] {
            QApplication::processEvents();
            files = FilesOf(name);
            return files && files->GetCount() > 0;
        }))
        return "error none";
    if (!window.Show(*files))
        return "error view";
    // The other member's thumbnails come over the network; a grab without
    // some of them still shows the results.
    int withThumbnail = 0;
    (void)WaitFor([&] {
        QApplication::processEvents();
        std::vector<CLiveObject*> hits;
        files->GetObjects(hits);
        withThumbnail = 0;
        for (CLiveObject* object : hits)
            if (const auto* const hit = dynamic_cast<CLiveThumbObject*>(object); hit && hit->GetImage())
                ++withThumbnail;
        ReleaseLiveObjects(hits);
        return withThumbnail == files->GetCount();
    });
    window.View().viewport()->update();
    QApplication::processEvents();
    if (!window.Window().grab().save(QString::fromStdString(path)))
        return "error save";
    return "ok " + std::to_string(files->GetCount()) + " " + std::to_string(withThumbnail);
}

std::string SearchClient::PaintFirstPage(int count, const std::string& text)
{
    using Clock = std::chrono::steady_clock;
    const CurrentInstance<IRemoteThumbRequester>::Scope pulls(m_thumbs);
    CSessionSearchBarHost host;
    std::shared_ptr<CSelfManagedCollection> files;
    SearchWindow window(host);
    QApplication::processEvents();

    const auto start = Clock::now();
    window.Start(text);
    // The album is made at Start; its hits come with the server's answer.
    const std::string name = text + " - " + LoadStringResource(IDS_SEARCH_NETWORK).value_or("");
    files = FilesOf(name);
    if (!files)
        return "error none";
    if (!window.Show(*files))
        return "error view";
    const auto limit = start + std::chrono::seconds(90);
    while (window.View().GetItemCount() < count && Clock::now() < limit)
        QApplication::processEvents();
    if (window.View().GetItemCount() < count)
        return "error found " + std::to_string(window.View().GetItemCount());
    // The items' layout, which the view would run on its next pass of the
    // event loop; a grab before it paints an empty page.
    window.View().doItemsLayout();
    const QPixmap page = window.View().viewport()->grab();
    const auto painted = Clock::now();
    if (page.isNull())
        return "error paint";
    return "ok " + std::to_string(window.View().GetItemCount()) + " " +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(painted - start).count());
}

} // namespace tulk::test
