#pragma once

#include <string>
#include <vector>

class CLiveThumbObject;
class CT_FileInfo;

// What the image viewer asks of the windows and subsystems above it: the
// main container pane and the workspace, the album and contact windows,
// search, the outside editors and the media player. UI thread only.
class IImageViewerHost {
public:
    virtual ~IImageViewerHost() = default;

    // Workspace: its title strip's text; the main frame's status pane 2.
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetZoomStatus(const std::string& text) = 0;
    // Main container pane: its thumbnail mode, brought forward and focused.
    virtual void ReturnToThumbnails() = 0;
    // The album pane's selected album; empty when none.
    virtual std::string GetShownAlbumGuid() const = 0;
    // The file properties dialog for one file; IDOK after OK, with
    // `descriptionSaved` set when a description was written.
    virtual int ShowFileProperties(const std::string& fileGuid, bool readOnly, bool& descriptionSaved) = 0;
    virtual void DownloadFile(const std::string& fileGuid) = 0;
    // Find-alike search: whether the client is signed in, and the search.
    virtual bool IsSignedIn() const = 0;
    virtual void StartFindAlike(CLiveThumbObject& picture) = 0;
    // The owner's client GUID of another member's file, and whether the
    // owner is a contact of this user.
    virtual std::string ResolveFileOwner(const CT_FileInfo& file) const = 0;
    virtual bool IsKnownContact(const std::string& memberGuid) const = 0;
    virtual void OpenChat(const std::string& memberGuid) = 0;
    virtual void CommentOnFile(const std::string& ownerGuid, const std::string& fileGuid) = 0;
    // A refusal's text by string id.
    virtual void ShowMessage(unsigned stringId) = 0;
    virtual void PlayMediaFile(bool isLocal, const std::string& path, const std::string& fileGuid) = 0;
    // The outside picture editors by name, and the launch of one of them (by
    // its index in that list) or of the default one on a file.
    virtual std::vector<std::string> GetEditorNames() const = 0;
    virtual void EditWith(int editor, const std::string& path) = 0;
    virtual void EditWithDefault(const std::string& path) = 0;
};
