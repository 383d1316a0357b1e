/*
 * Answers the album pane's requests. Blanking the view and showing an album's title go to the
 * frame's own panes, which are looked up on each call and may be absent. The other requests go to
 * m_missing under a fixed name and leave their arguments unused: Ask is given the frame and, where
 * a result is wanted, only IDOK counts as done, while Note takes no answer.
 */
#include "app/AlbumPaneStandIns.h"

#include "app/MainContainerPane.h"
#include "app/VadroFrame.h"
#include "app/WorkspacePane.h"
#include "database/tables/Tables.h"
#include "ui/controls/DialogTemplate.h"

IMainContainerPane* CAlbumPaneStandIns::MainContainer()
{
    // Can be null, as ClearView's check of the same pane shows, so callers must test it.
    return m_frame.ContainerPane();
}

void CAlbumPaneStandIns::ClearView()
{
    if (CMainContainerPane* const container = m_frame.ContainerPane())
        container->ShowBlankPage();
}

// Until the album title line is in the program: the name and description.
void CAlbumPaneStandIns::ShowAlbumInHeader(const CT_AlbumInfo& album)
{
    // Without a workspace the title is dropped; it is not kept for a later one.
    if (CWorkspacePane* const workspace = m_frame.Workspace())
        workspace->SetTitle(album.AlbumName.GetValue(), album.AlbumDescription.GetValue());
}

bool CAlbumPaneStandIns::AddSubAlbum(const CT_AlbumInfo& /*parent*/)
{
    // Any answer but IDOK is reported as not added.
    return m_missing.Ask("Add Sub-album", &m_frame) == IDOK;
}

bool CAlbumPaneStandIns::EditAlbum(const CT_AlbumInfo& /*album*/, const std::string& /*parentGuid*/)
{
    return m_missing.Ask("Album Properties", &m_frame) == IDOK;
}

bool CAlbumPaneStandIns::EditAlbumAccess(const CT_AlbumInfo& /*album*/)
{
    return m_missing.Ask("Set Privacy", &m_frame) == IDOK;
}

bool CAlbumPaneStandIns::SetAlbumWatermark(const std::string& /*albumGuid*/)
{
    return m_missing.Ask("Set Album Watermark", &m_frame) == IDOK;
}

void CAlbumPaneStandIns::AddFilesToAlbum(const std::string& /*albumGuid*/)
{
    (void)m_missing.Ask("Add Files", &m_frame);
}

bool CAlbumPaneStandIns::CopyFilesToAlbum(const std::vector<std::string>& /*fileGuids*/,
                                          const std::string& /*albumGuid*/)
{
    // False tells the caller that no file was copied, so it must not show the album as changed.
    m_missing.Note("Copy files to an album");
    return false;
}

bool CAlbumPaneStandIns::MoveFilesToAlbum(const std::vector<std::string>& /*fileGuids*/,
                                          const std::string& /*albumGuid*/, const std::string& /*sourceAlbumGuid*/)
{
    // Nothing is taken out of the source album either, so false leaves both albums as they were.
    m_missing.Note("Move files to an album");
    return false;
}

void CAlbumPaneStandIns::DownloadFiles(const std::vector<std::string>& /*fileGuids*/)
{
    // There is no result here, so the caller cannot tell that nothing was downloaded.
    m_missing.Note("Download dropped files");
}

void CAlbumPaneStandIns::QuickShare(const std::string& /*albumGuid*/)
{
    (void)m_missing.Ask("Share Album", &m_frame);
}

void CAlbumPaneStandIns::ChooseDownloadDirectory()
{
    (void)m_missing.Ask("Set Download Directory", &m_frame);
}

void CAlbumPaneStandIns::OpenDownloadDirectory()
{
    (void)m_missing.Ask("Open Download Directory", &m_frame);
}
