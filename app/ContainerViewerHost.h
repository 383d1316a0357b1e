#pragma once

#include "ui/account/viewers/ImageViewerHost.h"

#include <string>
#include <vector>

class CMainContainerPane;
class IContainerPaneHost;

// What the main container pane's image viewer asks, answered by the pane and
// the frame's neighbours behind it. The outside editors are not listed yet:
// "Edit" opens the desktop's editor for the picture. UI thread only.
class CContainerViewerHost : public IImageViewerHost {
public:
    CContainerViewerHost(CMainContainerPane& pane, IContainerPaneHost& host) : m_pane(pane), m_host(host) {}

    void SetTitle(const std::string& title) override;
    void SetZoomStatus(const std::string& text) override;
    void ReturnToThumbnails() override;
    std::string GetShownAlbumGuid() const override;
    int ShowFileProperties(const std::string& fileGuid, bool readOnly, bool& descriptionSaved) override;
    void DownloadFile(const std::string& fileGuid) override;
    bool IsSignedIn() const override;
    void StartFindAlike(CLiveThumbObject& picture) override;
    std::string ResolveFileOwner(const CT_FileInfo& file) const override;
    bool IsKnownContact(const std::string& memberGuid) const override;
    void OpenChat(const std::string& memberGuid) override;
    void CommentOnFile(const std::string& ownerGuid, const std::string& fileGuid) override;
    void ShowMessage(unsigned stringId) override;
    void PlayMediaFile(bool isLocal, const std::string& path, const std::string& fileGuid) override;
    std::vector<std::string> GetEditorNames() const override;
    void EditWith(int editor, const std::string& path) override;
    void EditWithDefault(const std::string& path) override;

private:
    CMainContainerPane& m_pane;
    IContainerPaneHost& m_host;
};
