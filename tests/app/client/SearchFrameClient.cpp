#include "tests/app/client/SearchFrameClient.h"

#include "app/FrameHost.h"
#include "app/LiveCollections.h"
#include "app/MainContainerPane.h"
#include "app/VadroFrame.h"
#include "app/WorkspacePane.h"
#include "app/services/windows/ThumbViewer.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/albums/AlbumManager.h"
#include "database/tables/Tables.h"
#include "imaging/LiveThumbObject.h"
#include "imaging/thumbnails/RemoteThumbRequester.h"
#include "netcore/requests/OnlineStatus.h"
#include "tests/support/WaitFor.h"
#include "ui/account/viewers/ViewerCommandIds.h"
#include "ui/account/viewers/windows/ImageViewer.h"
#include "ui/account/search/windows/SearchPane.h"
#include "ui/account/search/windows/SimpleSearchDlg.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/ViewerCtrl.h"
#include "tests/support/windows/NullFrameHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>

#include <chrono>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

namespace tulk::test {

namespace {

// The main window's host: the sign-in state of the client; every dialog
// answers as cancelled.
class SignedInFrameHost : public tulk::test::NullFrameHost {
public:
    bool IsOnline() override { return ::IsOnline(); }
};

// The member's main window, 1024 x 720, with the workspace's search pane
// open.
class SearchFrame {
public:
    explicit SearchFrame(CLiveOption& user) : m_frame(GetUiTheme(), user, m_global, m_host, nullptr)
    {
        GetUiTheme().Init();
        m_made = m_globalOpen && m_frame.Create(false) && m_frame.Workspace() != nullptr &&
                 m_frame.ContainerPane() != nullptr;
        if (!m_made)
            return;
        m_frame.showNormal();
        m_frame.resize(1024, 720);
        m_frame.Workspace()->ShowSearchPane();
        QApplication::processEvents();
        // The client's sign-in, not the window's, brought the member online.
        m_frame.OnLoginStateChanged(::IsOnline() ? 3 : 0);
    }
    ~SearchFrame()
    {
        if (m_made)
            m_frame.ContainerPane()->ShowCollection(nullptr, true);
    }
    SearchFrame(const SearchFrame&) = delete;
    SearchFrame& operator=(const SearchFrame&) = delete;

    bool IsMade() const { return m_made; }
    // Types the text into the search bar and clicks Start: the album pane
    // selects the new search album, and the thumbnail view shows its files.
    void Start(const std::string& text)
    {
        CSimpleSearchDlg& bar = m_frame.Workspace()->GetSearchPane()->SearchBar();
        bar.TextField().setText(QString::fromStdString(text));
        bar.StartButton().click();
    }
    CThumbViewer& View() { return *m_frame.ContainerPane()->GetThumbViewer(); }
    CVadroFrame& Window() { return m_frame; }

private:
    CLiveOption m_global;
    // Before the window, which reads it.
    bool m_globalOpen = m_global.Open("Software\\Project Tulk\\SearchClient\\Global", nullptr);
    SignedInFrameHost m_host;
    CVadroFrame m_frame;
    bool m_made = false;
};

std::string PublicAlbumName(const std::string& text)
{
    return text + " - " + LoadStringResource(IDS_SEARCH_NETWORK).value_or("");
}

// The sign-in client's own contacts and albums stay those of the network
// side while the program's collections are made or let go.
template <class Change>
void KeepingClientCollections(Change change)
{
    CBaseCollection* const contacts = ContactCollection.load();
    CBaseCollection* const ownAlbums = LocalAlbumCollection.load();
    CBaseCollection* const contactAlbums = RemoteAlbumCollection.load();
    change();
    ContactCollection = contacts;
    LocalAlbumCollection = ownAlbums;
    RemoteAlbumCollection = contactAlbums;
}

// Waits (bounded) until the thumbnail view shows the files of the newest
// search album of that name; null when none came.
std::shared_ptr<CSelfManagedCollection> WaitForShownAlbum(SearchFrame& frame, SearchClient& search,
                                                          const std::string& name)
{
    std::shared_ptr<CSelfManagedCollection> files;
    if (!WaitFor([&] {
            QApplication::processEvents();
            files = search.FilesOf(name);
            return files && files->GetCount() > 0 && frame.View().GetCollection() == files.get() &&
                   frame.View().GetItemCount() == files->GetCount();
        }))
        return nullptr;
    return files;
}

// Starts the search in the window's search bar; its album's files once the
// thumbnail view shows them.
std::shared_ptr<CSelfManagedCollection> StartAndList(SearchFrame& frame, SearchClient& search,
                                                     const std::string& text)
{
    frame.Start(text);
    return WaitForShownAlbum(frame, search, PublicAlbumName(text));
}

// The view's row of the file's hit, with the hit's name; -1 when it shows
// none.
int RowOfFile(const CThumbViewer& view, const CBaseCollection& files, const std::string& fileGuid, std::string& name)
{
    for (int row = 0; row < view.GetItemCount(); ++row) {
        CLiveObject* object = nullptr;
        if (!files.GetObjectById(view.GetItemParam(row), &object))
            continue;
        const auto* const hit = dynamic_cast<CLiveThumbObject*>(object);
        const bool match = hit && hit->GetFileRecord() && hit->GetFileRecord()->FileGUID.GetValue() == fileGuid;
        if (match)
            name = hit->GetFileRecord()->Name.GetValue();
        object->Release();
        if (match)
            return row;
    }
    return -1;
}

} // namespace

SearchFrameClient::SearchFrameClient(CLiveOption& settings, IRemoteThumbRequester& thumbs,
                                     std::function<void(const std::string&)> emitLine)
    : m_settings(settings), m_thumbs(thumbs)
{
    KeepingClientCollections([] { (void)CreateLiveCollections(); });
    // The client signs in itself; the window's automatic sign-in stays off.
    (void)settings.RegisterDWORD("AutoLogin", "Application", 0, false);
    // Nobody answers the window's messages: each goes out as an event line.
    m_previousRunner = SetMessageDlgRunner([sendLine = emitLine](CMessageDlg& message) {
        sendLine("message " + message.MessageText().toStdString());
    });
    m_search = std::make_unique<SearchClient>(settings, std::move(emitLine),
                                              GetLiveCollection(LiveCollectionSlot::SearchResults));
}

SearchFrameClient::~SearchFrameClient()
{
    m_search.reset();
    (void)SetMessageDlgRunner(std::move(m_previousRunner));
    KeepingClientCollections([] { ReleaseLiveCollections(); });
}

std::optional<std::string> SearchFrameClient::Run(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    words >> name;
    if (name == "grab") {
        std::string path;
        std::string text;
        words >> path;
        std::getline(words >> std::ws, text);
        return Grab(path, text);
    }
    if (name == "paint") {
        int count = 0;
        std::string text;
        words >> count;
        std::getline(words >> std::ws, text);
        return count > 0 ? PaintFirstPage(count, text) : "error usage";
    }
    if (name == "open") {
        std::string path;
        std::string file;
        std::string text;
        words >> path >> file;
        std::getline(words >> std::ws, text);
        return OpenInViewer(path, file, text);
    }
    return m_search->Run(line);
}

std::string SearchFrameClient::Grab(const std::string& path, const std::string& text)
{
    const CurrentInstance<IRemoteThumbRequester>::Scope pulls(m_thumbs);
    std::shared_ptr<CSelfManagedCollection> files; // outlives the view that shows it
    SearchFrame frame(m_settings);
    if (!frame.IsMade())
        return "error frame";
    files = StartAndList(frame, *m_search, text);
    if (!files)
        return "error none";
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
    frame.View().viewport()->update();
    QApplication::processEvents();
    if (!frame.Window().grab().save(QString::fromStdString(path)))
        return "error save";
    return "ok " + std::to_string(files->GetCount()) + " " + std::to_string(withThumbnail);
}

std::string SearchFrameClient::OpenInViewer(const std::string& path, const std::string& fileGuid,
                                            const std::string& text)
{
    const CurrentInstance<IRemoteThumbRequester>::Scope pulls(m_thumbs);
    std::shared_ptr<CSelfManagedCollection> files; // outlives the view that shows it
    SearchFrame frame(m_settings);
    if (!frame.IsMade())
        return "error frame";
    files = StartAndList(frame, *m_search, text);
    if (!files)
        return "error none";
    CThumbViewer& view = frame.View();
    view.doItemsLayout();
    std::string hitName;
    const int row = RowOfFile(view, *files, fileGuid, hitName);
    if (row < 0)
        return "error no hit";
    // A person's double click on the hit.
    const QPoint at = view.visualRect(view.model()->index(row, 0)).center();
    QMouseEvent click(QEvent::MouseButtonDblClick, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &click);
    CImageViewer& viewer = *frame.Window().ContainerPane()->GetImageViewer();
    const CViewerCtrl& shown = viewer.GetNormalView();
    if (!WaitFor([&] {
            QApplication::processEvents();
            return shown.GetBitmap() != nullptr && shown.IsFinal();
        }))
        return "error picture " + viewer.GetStatusText();
    if (!frame.Window().grab().save(QString::fromStdString(path)))
        return "error save";
    const std::string size = std::to_string(shown.GetBitmap()->Width()) + " " +
                             std::to_string(shown.GetBitmap()->Height());
    viewer.RunCommand(ViewerCmd::kFindAlike, false);
    // The window shows the find-alike album's hits before it closes.
    const std::string alike = hitName + " - " + LoadStringResource(IDS_SEARCH_TWINSPOT).value_or("");
    if (!WaitForShownAlbum(frame, *m_search, alike))
        return "error find-alike";
    return "ok " + size + " " + std::to_string(view.GetItemCount());
}

std::string SearchFrameClient::PaintFirstPage(int count, const std::string& text)
{
    using Clock = std::chrono::steady_clock;
    const CurrentInstance<IRemoteThumbRequester>::Scope pulls(m_thumbs);
    SearchFrame frame(m_settings);
    if (!frame.IsMade())
        return "error frame";
    CThumbViewer& view = frame.View();
    const auto start = Clock::now();
    frame.Start(text);
    const auto limit = start + std::chrono::seconds(90);
    while (view.GetItemCount() < count && Clock::now() < limit)
        QApplication::processEvents();
    if (view.GetItemCount() < count)
        return "error found " + std::to_string(view.GetItemCount());
    // The items' layout, which the view would run on its next pass of the
    // event loop; a grab before it paints an empty page.
    view.doItemsLayout();
    const QPixmap page = view.viewport()->grab();
    const auto painted = Clock::now();
    if (page.isNull())
        return "error paint";
    return "ok " + std::to_string(view.GetItemCount()) + " " +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(painted - start).count());
}

} // namespace tulk::test
