/*
 * Carries out what the album pane asks for by passing it on to the frame, its container pane,
 * modal dialogs, the album transfer functions or the search service. The class holds only
 * references to the frame and the container host, and looks the panes, services and settings up at
 * each call. Where such a lookup gives null, the request does nothing or answers false. The dialog
 * methods return true only when the dialog ended with IDOK.
 */
#include "app/FrameAlbumCommands.h"

#include "app/FrameCommandIds.h"
#include "app/FrameContainerHost.h"
#include "app/FrameServices.h"
#include "app/MainContainerPane.h"
#include "app/VadroFrame.h"
#include "app/WorkspacePane.h"
#include "app/services/DocumentOpener.h"
#include "app/services/SearchService.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "database/albums/AlbumContents.h"
#include "database/tables/Tables.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/WatermarkAlbumSetDlg.h"
#include "netcore/shared/NetworkApplication.h"
#include "ui/account/viewers/windows/ImageViewer.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AlbumFileSelectDlg.h"
#include "ui/albums/windows/AlbumPermitDlg.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/ShellBrowseDlg.h"
#include "ui/people/FileDownloads.h"

#include <QString>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kDownloadDirectory = "DownloadDirectory";

} // namespace

IMainContainerPane* CFrameAlbumCommands::MainContainer()
{
    return m_frame.ContainerPane();
}

void CFrameAlbumCommands::ClearView()
{
    if (CMainContainerPane* const container = m_frame.ContainerPane())
        container->ShowBlankPage();
}

void CFrameAlbumCommands::ShowAlbumInHeader(const CT_AlbumInfo& album)
{
    m_containerHost.ShowAlbumInHeader(album);
}

bool CFrameAlbumCommands::IsMainFrameForeground() const
{
    return m_containerHost.IsMainFrameForeground();
}

const IToolTipLookups* CFrameAlbumCommands::ToolTipLookups() const
{
    return m_containerHost.GetToolTipLookups();
}

bool CFrameAlbumCommands::AddSubAlbum(const CT_AlbumInfo& parent)
{
    CAddEditAlbumDlg dialog(true, &m_frame);
    dialog.SetParentAlbumGuid(parent.AlbumGUID.GetValue());
    return RunModal(dialog) == IDOK;
}

bool CFrameAlbumCommands::EditAlbum(const CT_AlbumInfo& album, const std::string& parentGuid)
{
    CAddEditAlbumDlg dialog(true, &m_frame);
    // An empty parent GUID leaves the dialog's parent unset instead of setting it to an empty
    // text.
    if (!parentGuid.empty())
        dialog.SetParentAlbumGuid(parentGuid);
    dialog.SetEditedAlbumGuid(album.AlbumGUID.GetValue());
    return RunModal(dialog) == IDOK;
}

bool CFrameAlbumCommands::EditAlbumAccess(const CT_AlbumInfo& album)
{
    CAlbumPermitDlg dialog(&m_frame, album.AlbumGUID.GetValue());
    return RunModal(dialog) == IDOK;
}

bool CFrameAlbumCommands::SetAlbumWatermark(const std::string& albumGuid)
{
    CWatermarkAlbumSetDlg dialog(albumGuid, &m_frame);
    if (RunModal(dialog) != IDOK)
        return false;
    // A picture on show takes the album's new watermark at once.
    if (CMainContainerPane* const container = m_frame.ContainerPane(); container && container->GetViewMode() == ViewPicture)
        container->GetImageViewer()->ShowAgain();
    // True means the dialog was accepted, whether or not a picture was on show to be drawn again.
    return true;
}

void CFrameAlbumCommands::AddFilesToAlbum(const std::string& albumGuid)
{
    CLiveOption* const settings = GetUserSettings();
    // One vector serves the whole exchange: it is filled with the album's present files, changed
    // by the chooser and then handed over as the new content. If the present files cannot be read
    // nothing is replaced, since the chooser would otherwise start from a wrong list.
    std::vector<std::string> files;
    if (settings == nullptr || !DB_GetAlbumFileGuids(albumGuid, &files, true))
        return;
    if (ChooseAlbumFiles(files, *settings, &m_frame))
        (void)ReplaceAlbumFiles(files, albumGuid);
}

bool CFrameAlbumCommands::CopyFilesToAlbum(const std::vector<std::string>& fileGuids, const std::string& albumGuid)
{
    return CopyFilesToAlbumAndUpdate(fileGuids, albumGuid);
}

bool CFrameAlbumCommands::MoveFilesToAlbum(const std::vector<std::string>& fileGuids, const std::string& albumGuid,
                                           const std::string& sourceAlbumGuid)
{
    // The leading :: picks the free function; without it the name would find this method, which
    // would call itself without end. DownloadFiles below needs it for the same reason.
    return ::MoveFilesToAlbum(fileGuids, albumGuid, sourceAlbumGuid);
}

void CFrameAlbumCommands::DownloadFiles(const std::vector<std::string>& fileGuids)
{
    (void)::DownloadFiles(fileGuids);
}

void CFrameAlbumCommands::QuickShare(const std::string& albumGuid)
{
    if (IFrameServices* const services = m_frame.FrameServices())
        (void)services->QuickShare(albumGuid, &m_frame);
}

void CFrameAlbumCommands::ChooseDownloadDirectory()
{
    CLiveOption* const settings = GetUserSettings();
    if (settings == nullptr)
        return;
    // The read's result is ignored on purpose: with no stored folder the text stays empty and the
    // chooser is given an empty path.
    std::string folder;
    (void)settings->GetStdString(kDownloadDirectory, folder);
    CShellBrowseDlg chooser(QString::fromStdString(folder), &m_frame, settings);
    chooser.SetAllowNewFolder(true);
    // An accepted dialog with an empty path leaves the stored folder as it was.
    if (RunModal(chooser) == IDOK && !chooser.GetPathStd().empty())
        settings->SetString(kDownloadDirectory, chooser.GetPathStd(), false);
}

void CFrameAlbumCommands::OpenDownloadDirectory()
{
    CLiveOption* const settings = GetUserSettings();
    std::string folder;
    if (settings == nullptr || !settings->GetStdString(kDownloadDirectory, folder) || folder.empty())
        return;
    // The folder is made by the first download; before that it opens empty.
    std::error_code error;
    // The error_code overload reports a failure without throwing. The code is not looked at, so
    // the folder goes to the opener either way.
    std::filesystem::create_directories(folder, error);
    (void)OpenFolder(folder);
}

void CFrameAlbumCommands::ShowSearchPane()
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->ShowSearchPane();
}

bool CFrameAlbumCommands::RemoveSearchResult(int id)
{
    ISearchService* const search = CurrentInstance<ISearchService>::Get();
    // False also stands for a session without a search service.
    return search != nullptr && search->RemoveSearchAlbum(id);
}

// Sends the frame the command id that the menus use, so that clearing from the pane does not need
// a path of its own.
void CFrameAlbumCommands::ClearSearchResults()
{
    (void)m_frame.OnCommand(ID_CLEAR_SEARCH_RESULTS);
}
