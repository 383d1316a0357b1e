#pragma once

#include <string>
#include <vector>

class CLiveThumbObject;
class CT_FileInfo;

// What the image viewer asks of the windows and subsystems above it: the
// main container pane and the workspace, the album and contact windows,
// search, the outside editors and the media player. Each answer defaults to
// doing nothing. UI thread only.
class IImageViewerHost {
public:
    virtual ~IImageViewerHost() = default;

    // Workspace: its title strip's text; the main frame's status pane 2.
    virtual void SetTitle(const std::string& /*title*/) {}
    virtual void SetZoomStatus(const std::string& /*text*/) {}
    // Main container pane: its thumbnail mode, brought forward and focused.
    virtual void ReturnToThumbnails() {}
    // The album pane's selected album; empty when none.
    virtual std::string GetShownAlbumGuid() const { return {}; }
    // The file properties dialog for one file; IDOK after OK, with
    // `descriptionSaved` set when a description was written.
    virtual int ShowFileProperties(const std::string& /*fileGuid*/, bool /*readOnly*/, bool& /*descriptionSaved*/)
    {
        return 0;
    }
    virtual void DownloadFile(const std::string& /*fileGuid*/) {}
    // Find-alike search: whether the client is signed in, and the search.
    virtual bool IsSignedIn() const { return false; }
    virtual void StartFindAlike(CLiveThumbObject& /*picture*/) {}
    // The owner's client GUID of another member's file, and whether the
    // owner is a contact of this user.
    virtual std::string ResolveFileOwner(const CT_FileInfo& /*file*/) const { return {}; }
    virtual bool IsKnownContact(const std::string& /*memberGuid*/) const { return false; }
    virtual void OpenChat(const std::string& /*memberGuid*/) {}
    virtual void CommentOnFile(const std::string& /*ownerGuid*/, const std::string& /*fileGuid*/) {}
    // A refusal's text by string id.
    virtual void ShowMessage(unsigned /*stringId*/) {}
    virtual void PlayMediaFile(bool /*isLocal*/, const std::string& /*path*/, const std::string& /*fileGuid*/) {}
    // The outside picture editors by name, and the launch of one of them (by
    // its index in that list) or of the default one on a file.
    virtual std::vector<std::string> GetEditorNames() const { return {}; }
    virtual void EditWith(int /*editor*/, const std::string& /*path*/) {}
    virtual void EditWithDefault(const std::string& /*path*/) {}
};
