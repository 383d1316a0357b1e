#pragma once

#include <string>

class CBaseCollection;
class IToolTipLookups;

// What the main thumbnail view asks of the windows around it: the main
// frame, the album pane and the session's collections. Each answer defaults
// to "none", so a view without a main window shows no tips and no status.
class IThumbViewerHost {
public:
    virtual ~IThumbViewerHost() = default;

    // Puts the text into a pane of the main frame's status bar.
    virtual void SetStatusPaneText(int /*pane*/, const std::string& /*text*/) {}
    // True while the main frame is the foreground window.
    virtual bool IsMainFrameForeground() const { return false; }
    // The collection of the local album's files the album pane fills.
    virtual CBaseCollection* GetLocalAlbumFileCollection() const { return nullptr; }
    // The AlbumGUID of the album selected in the album pane; empty when none.
    virtual std::string GetSelectedAlbumGuid() const { return {}; }
    // What the tip texts look up; null shows no tips.
    virtual const IToolTipLookups* GetToolTipLookups() const { return nullptr; }
};
