#pragma once

#include "app/services/windows/ThumbViewerHost.h"

#include <string>

namespace tulk::test {

// A thumbnail view without a main window: no status, no tips, no album.
// Recording hosts derive from it and override what they record.
class NullThumbViewerHost : public IThumbViewerHost {
public:
    void SetStatusPaneText(int, const std::string&) override {}
    bool IsMainFrameForeground() const override { return false; }
    CBaseCollection* GetLocalAlbumFileCollection() const override { return nullptr; }
    std::string GetSelectedAlbumGuid() const override { return {}; }
    const IToolTipLookups* GetToolTipLookups() const override { return nullptr; }
};

} // namespace tulk::test
