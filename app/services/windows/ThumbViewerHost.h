#pragma once

#include <string>

class CBaseCollection;
class IToolTipLookups;

// What the main thumbnail view asks of the windows around it: the main
// frame, the album pane and the session's collections.
class IThumbViewerHost {
public:
    virtual ~IThumbViewerHost() = default;

    // Puts the text into a pane of the main frame's status bar.
    virtual void SetStatusPaneText(int pane, const std::string& text) = 0;
    // True while the main frame is the foreground window.
    virtual bool IsMainFrameForeground() const = 0;
    // The collection of the local album's files the album pane fills.
    virtual CBaseCollection* GetLocalAlbumFileCollection() const = 0;
    // The AlbumGUID of the album selected in the album pane; empty when none.
    virtual std::string GetSelectedAlbumGuid() const = 0;
    // What the tip texts look up; null shows no tips.
    virtual const IToolTipLookups* GetToolTipLookups() const = 0;
};
