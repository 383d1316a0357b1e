#include "app/FrameContainerHost.h"

#include "app/FrameAlbumCommands.h"
#include "app/FrameCommandIds.h"
#include "app/FrameCommands.h"
#include "app/MediaPlayerInstance.h"
#include "app/LiveMainPane.h"
#include "app/SegmentedTitleWnd.h"
#include "app/VadroFrame.h"
#include "app/WorkspacePane.h"
#include "app/services/MainWindowIds.h"
#include "database/tables/Tables.h"
#include "platform/MessageTarget.h"
#include "ui/albums/AlbumHeaderText.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/albums/windows/AlbumPane.h"

void CFrameContainerHost::SetStatusPaneText(int pane, const std::string& text)
{
    m_frame.SetStatusPaneText(pane, text);
}

bool CFrameContainerHost::IsMainFrameForeground() const
{
    return m_frame.isActiveWindow();
}

void CFrameContainerHost::OpenMainWindow()
{
    (void)m_frame.OnCommand(CVadroFrame::kOpenCommand);
}

void CFrameContainerHost::BringFrameToFront()
{
    m_frame.BringToFront();
}

void CFrameContainerHost::FocusMainPane()
{
    if (QWidget* const main = m_frame.MainPane())
        main->setFocus();
}

void CFrameContainerHost::InvalidateWorkspace()
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->update();
}

void CFrameContainerHost::SetHeaderTitle(const std::string& title)
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->SetTitle(title, {});
}

void CFrameContainerHost::ShowAlbumInHeader(const CT_AlbumInfo& album)
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->SetTitle(album.AlbumName.GetValue(), AlbumHeaderStatus(album));
}

void CFrameContainerHost::ClearAlbumHeader()
{
    // The title goes; the status line stays.
    if (CWorkspacePane* const workspace = m_frame.Workspace(); workspace && workspace->GetTitleStrip())
        workspace->SetTitle({}, workspace->GetTitleStrip()->Subtitle().toStdString());
}

const CT_AlbumInfo* CFrameContainerHost::GetSelectedAlbumRecord() const
{
    const CLiveMainPane* const main = m_frame.LiveMainPane();
    return main != nullptr && main->GetAlbumPane() != nullptr ? main->GetAlbumPane()->GetSelectedAlbumRecord()
                                                               : nullptr;
}

void CFrameContainerHost::StartTwinspotSearch()
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->OnCommand(IDC_TWINSPOT_BUTTON);
}

void CFrameContainerHost::DownloadSelectedFiles()
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->OnCommand(IDC_DOWNLOAD_BUTTON);
}

void CFrameContainerHost::SetSortBy(int key)
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->SetSortBy(key);
}

void CFrameContainerHost::SetThumbStyle(int style)
{
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->SetThumbStyle(style);
}

void CFrameContainerHost::OpenChat(const std::string& memberKey)
{
    if (CFrameCommands* const commands = m_frame.Commands())
        (void)commands->OpenChat(memberKey, true);
}

void CFrameContainerHost::CommentOnFile(const std::string& ownerKey, const std::string& fileGuid)
{
    CFrameCommands* const commands = m_frame.Commands();
    if (commands == nullptr)
        return;
    // The frame's message, sent: the texts live for the call.
    std::uintptr_t result = 0;
    (void)commands->OnMessage({UI_SEND_COMMENT, reinterpret_cast<std::uintptr_t>(&ownerKey),
                               reinterpret_cast<std::uintptr_t>(&fileGuid), nullptr},
                              result);
}

void CFrameContainerHost::AddFilesToAlbum(const std::string& albumGuid)
{
    if (CFrameAlbumCommands* const commands = m_frame.AlbumCommands())
        commands->AddFilesToAlbum(albumGuid);
}

void CFrameContainerHost::PlayMediaFile(bool isLocal, const std::string& path, const std::string& fileGuid)
{
    if (CMediaPlayerWnd* player = FindMediaPlayerWnd())
        player->PlayMediaItem(isLocal, path, fileGuid);
}
