#pragma once

#include <string>
#include <vector>

class CLiveAlbumObject;
class CLiveOption;

// What the watermark manager needs of the user's session: the settings that
// hold the default watermarks and the album manager of the user's own
// albums. The session makes its host current (CurrentInstance) while it
// runs; without one the manager keeps to its list.
class IWatermarkAlbumHost {
public:
    virtual ~IWatermarkAlbumHost() = default;
    virtual CLiveOption& Options() = 0;
    // The album's object with a reference of the caller's, or null.
    virtual CLiveAlbumObject* FindAlbum(const std::string& albumGuid) = 0;
    // Every album object, each with a reference of the caller's.
    virtual void GetAlbums(std::vector<CLiveAlbumObject*>& out) = 0;
    // Commits an edited album record: flag 1 stamps its last-update date,
    // flag 2 tells the contacts when signed in.
    virtual void UpdateAlbum(CLiveAlbumObject* album, int flags) = 0;
    // Tells the online contacts that albums changed, when signed in.
    virtual void NotifyContactsIfOnline() = 0;
    // True when one of the user's shared albums holds at least one file: the
    // watermark previews then offer the user's albums to pick a picture from.
    virtual bool HasSharedAlbumWithFiles() = 0;
};
