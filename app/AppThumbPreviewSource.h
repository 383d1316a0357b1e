#pragma once

#include "app/services/windows/StaticThumbPreview.h"

class IItemViewerOpener;

// The program's thumbnail previews: an album's files from the database in
// file-name order, their 96 x 96 thumbnails as the session's image cache and
// thumbnail store hold them (made from the local file on a miss), found and
// decoded on the picture dispatcher and turned by the rotation stored for
// the file, and the item viewer through the opener. Another member's file
// without a thumbnail has it pulled from its owner through the session's
// remote thumbnail pulls.
// UI thread, while a profile is open; without one the previews stay empty.
class CAppThumbPreviewSource : public IThumbPreviewSource {
public:
    explicit CAppThumbPreviewSource(IItemViewerOpener& viewer);

    std::vector<std::string> AlbumFileKeys(const std::string& albumGuid) override;
    void Thumbnail(const std::string& fileKey, QObject& receiver,
                   std::function<void(std::optional<QImage>)> shown) override;
    void OpenItemViewer(QWidget& parent, const std::string& fileKey) override;
    void PullThumbnail(const std::string& fileKey, QObject& receiver,
                       std::function<void(const QImage&)> arrived) override;

private:
    IItemViewerOpener& m_viewer;
};
