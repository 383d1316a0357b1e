#include "app/FrameContainerHost.h"

#include "app/LiveMainPane.h"
#include "app/VadroFrame.h"
#include "app/WorkspacePane.h"
#include "ui/albums/AlbumPane.h"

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

const CT_AlbumInfo* CFrameContainerHost::GetSelectedAlbumRecord() const
{
    const CLiveMainPane* const main = m_frame.LiveMainPane();
    return main != nullptr && main->GetAlbumPane() != nullptr ? main->GetAlbumPane()->GetSelectedAlbumRecord()
                                                               : nullptr;
}
