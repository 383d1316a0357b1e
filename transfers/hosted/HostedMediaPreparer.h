#pragma once

#include "imaging/thumbnails/AlbumThumbnails.h"
#include "transfers/hosted/HostedUploadTypes.h"

#include <string>

class CT_FileInfo;

// Derives the files a hosted upload sends for each media file (thumbnails,
// previews, short clips) into the media file cache, where a second upload of
// the same file, date and variant finds them again. Runs on the upload's
// worker thread: it waits for the database and for the transcoder.
class HostedMediaPreparer {
public:
    // The overlay of a video thumbnail's film-strip edges (12 x 192) and the
    // note badge of an audio thumbnail (18 x 18).
    static constexpr int kFilmStripResource = 16035;
    static constexpr int kMusicBadgeResource = 16036;
    // Transformation ids of the overlaid thumbnails; the last part of their
    // cache keys.
    static constexpr const char* kFilmStripId = "V0I0D0E0O0F0R0A0M0E0O0V0E0R0L0A0";
    static constexpr const char* kMusicBadgeId = "A0U0D0I0O0F0R0A0M0E0O0V0E0R0L0A0";

    // `art` loads the two overlays.
    explicit HostedMediaPreparer(BitmapResourceLoader art);

    // Prepares every variant the capacity offers for the entry's file and
    // fills its content type, paths and preview descriptors. 0 when every
    // required variant was made (an optional one that cannot be made is left
    // out), also for a file that is no picture, video or sound; 3 when the
    // file has no record or a required variant cannot be made.
    [[nodiscard]] int PrepareFile(HostedUploadFileEntry& entry, const UploadCapacity& capacity) const;

    // Decodes the file into a width x height JPEG (quality 70) turned by the
    // rotation and stores it in the cache; false when nothing was stored.
    [[nodiscard]] bool EncodePictureToCache(const std::string& fileGuid, const std::string& date,
                                            const std::string& transformation, int width, int height,
                                            int rotation) const;
    // The picture of the file with film-strip edges, 12 pixels on the left
    // and 11 on the right, stored under the film-strip id.
    [[nodiscard]] bool MakeFilmStripThumb(const std::string& fileGuid, const std::string& date, int width,
                                          int height) const;
    // The picture of the file with the note badge in a 20 x 20 square at its
    // bottom right corner, stored under the music-badge id.
    [[nodiscard]] bool MakeMusicBadgeThumb(const std::string& fileGuid, const std::string& date, int width,
                                           int height) const;

private:
    int PrepareVariant(HostedUploadFileEntry& entry, const CT_FileInfo& record, const UploadCapacity& capacity,
                       int variant) const;
    int PreparePicture(const CT_FileInfo& record, int variant, int width, int height, std::string& key,
                       std::string& path) const;
    int PrepareClip(const CT_FileInfo& record, int variant, int bitrate, int maxRunningTimeMs, std::string& key,
                    std::string& path) const;
    bool StoreOverlaidThumb(const std::string& fileGuid, const std::string& date, int width, int height,
                            const std::string& transformation, int resource) const;

    BitmapResourceLoader m_art;
};

// The largest encoder profile whose video and audio bitrates together fit
// the bitrate; profile 0, the smallest, when none fits.
int ChooseVideoProfile(int bitrate);
// The largest encoder profile whose audio bitrate fits; 0 when none fits.
int ChooseAudioProfile(int bitrate);
// The Metadata text of a file in an invitation: Info="..." with the size of
// a picture, the size, bitrate and length of a video, the bitrate and length
// of a sound; Info="" for other files and empty without a record.
std::string MakeMetadataText(const CT_FileInfo* record);
