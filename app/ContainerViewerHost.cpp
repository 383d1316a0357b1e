/*
 * Passes the image viewer's requests on to whoever can answer them: most go to the pane host, and
 * the rest to the pane itself, the search service, the contact helpers or the list of outside
 * editors. The object keeps only references to the pane and the host, so both must outlive it.
 * Services and editors are looked up anew at each call, so what is absent at that moment gives a
 * no-op or an empty answer.
 */
#include "app/ContainerViewerHost.h"

#include "app/ContainerPaneHost.h"
#include "app/MainContainerPane.h"
#include "app/services/SearchService.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/runtime/CurrentInstance.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/requests/OnlineStatus.h"
#include "ui/account/options/ExternalEditors.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"
#include "ui/people/FileDownloads.h"

#include <cstddef>

namespace {

// The zoom goes to the main frame's status pane 2.
constexpr int kZoomPane = 2;

} // namespace

void CContainerViewerHost::SetTitle(const std::string& title)
{
    m_host.SetHeaderTitle(title);
}

void CContainerViewerHost::SetZoomStatus(const std::string& text)
{
    m_host.SetStatusPaneText(kZoomPane, text);
}

void CContainerViewerHost::ReturnToThumbnails()
{
    // The pane is switched to thumbnails and the frame brought forward before the focus is set, so
    // the focus request comes last and goes to the view now shown.
    m_pane.SetViewMode(ViewThumbnails);
    m_host.BringFrameToFront();
    m_pane.GetThumbViewer()->setFocus(Qt::OtherFocusReason);
}

std::string CContainerViewerHost::GetShownAlbumGuid() const
{
    return m_host.GetSelectedAlbumGuid();
}

int CContainerViewerHost::ShowFileProperties(const std::string& fileGuid, bool readOnly, bool& descriptionSaved)
{
    const int result = m_host.ShowFileProperties({fileGuid}, readOnly);
    // The host answers IDOK only when a description was written, so the result doubles as the
    // saved flag. A read-only view reports false whatever the result.
    descriptionSaved = result == IDOK && !readOnly;
    return result;
}

void CContainerViewerHost::DownloadFile(const std::string& fileGuid)
{
    (void)DownloadFiles({fileGuid});
}

bool CContainerViewerHost::IsSignedIn() const
{
    return IsOnline();
}

void CContainerViewerHost::StartFindAlike(CLiveThumbObject& picture)
{
    // With no search service at hand the request is dropped silently.
    if (ISearchService* const search = CurrentInstance<ISearchService>::Get())
        search->StartVuvuRarevSearch(picture);
}

std::string CContainerViewerHost::ResolveFileOwner(const CT_FileInfo& file) const
{
    return ResolveFileOwnerClient(file);
}

bool CContainerViewerHost::IsKnownContact(const std::string& memberGuid) const
{
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(memberGuid.c_str()));
    return static_cast<bool>(contact);
}

void CContainerViewerHost::OpenChat(const std::string& memberGuid)
{
    m_host.OpenChat(memberGuid);
}

void CContainerViewerHost::CommentOnFile(const std::string& ownerGuid, const std::string& fileGuid)
{
    m_host.CommentOnFile(ownerGuid, fileGuid);
}

void CContainerViewerHost::ShowMessage(unsigned stringId)
{
    (void)ShowMessageDlg(stringId, IDB_MESSAGE_BANNER, &m_pane);
}

void CContainerViewerHost::PlayMediaFile(bool isLocal, const std::string& path, const std::string& fileGuid)
{
    m_host.PlayMediaFile(isLocal, path, fileGuid);
}

std::vector<std::string> CContainerViewerHost::GetEditorNames() const
{
    std::vector<std::string> names;
    // No editor list gives an empty vector. Names are not filtered or sorted, because EditWith
    // takes a position in this list as its index.
    if (const std::unique_ptr<CSelfManagedCollection> editors = FetchEditors())
        for (const CT_Editor* editor : EditorRecords(*editors))
            names.push_back(editor->Name.GetValue());
    return names;
}

void CContainerViewerHost::EditWith(int editor, const std::string& path)
{
    // The index is into GetEditorNames' list, which is the rows' order.
    const std::unique_ptr<CSelfManagedCollection> editors = FetchEditors();
    // The records are bare pointers, so the fetched collection stays in scope until the launch. A
    // null collection becomes an empty list, which the range check below then turns away.
    const std::vector<CT_Editor*> records = editors ? EditorRecords(*editors) : std::vector<CT_Editor*>();
    // With two editors, 0 and 1 start a program, while -1 and 2 do nothing.
    if (editor >= 0 && static_cast<std::size_t>(editor) < records.size())
        (void)LaunchEditor(records[static_cast<std::size_t>(editor)]->Path.GetValue(), path); // a failed start is not reported
}

void CContainerViewerHost::EditWithDefault(const std::string& path)
{
    m_host.EditPicture(path);
}
