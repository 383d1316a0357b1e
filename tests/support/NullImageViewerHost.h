#pragma once

#include "ui/account/viewers/ImageViewerHost.h"

#include <string>
#include <vector>

namespace tulk::test {

// An image viewer alone: no title, no album, not signed in, no editors and
// every dialog cancelled. Recording hosts derive from it and override what
// they record.
class NullImageViewerHost : public IImageViewerHost {
public:
    void SetTitle(const std::string&) override {}
    void SetZoomStatus(const std::string&) override {}
    void ReturnToThumbnails() override {}
    std::string GetShownAlbumGuid() const override { return {}; }
    int ShowFileProperties(const std::string&, bool, bool&) override { return 0; }
    void DownloadFile(const std::string&) override {}
    bool IsSignedIn() const override { return false; }
    void StartFindAlike(CLiveThumbObject&) override {}
    std::string ResolveFileOwner(const CT_FileInfo&) const override { return {}; }
    bool IsKnownContact(const std::string&) const override { return false; }
    void OpenChat(const std::string&) override {}
    void CommentOnFile(const std::string&, const std::string&) override {}
    void ShowMessage(unsigned) override {}
    void PlayMediaFile(bool, const std::string&, const std::string&) override {}
    std::vector<std::string> GetEditorNames() const override { return {}; }
    void EditWith(int, const std::string&) override {}
    void EditWithDefault(const std::string&) override {}
};

} // namespace tulk::test
