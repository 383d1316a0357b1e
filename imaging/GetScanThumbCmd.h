#pragma once

#include "core/threads/LiveCmd.h"
#include "core/live/LiveImageDescriptor.h"

#include <string>

class CLiveImageCache;
class CLiveImageObject;
class Dispatcher;
class ImageDispatch;

// The thumbnail of one file for a window's preview (CFileThumbnailCmd) and
// the single-file look-up (GetFileThumbnailImage), both run on the local image
// dispatcher, so that no file is decoded on the database thread: the
// cached variant the descriptor names, else the file's stored JPEG (wrapped
// without a pixel decode and cached), else, unless the image dispatcher has
// that variant queued already, the picture file decoded here at quality 85
// and cached, and with a database dispatcher given also stored as the file's
// thumbnail (its Date as ThumbUpdateDate, ResX and ResY as the file size):
// in place on the database thread, else queued to it. The caller's pointer
// receives the image, or stays null when there is none (or the queued
// request brings it). A cached image is the cache's; without a cache the
// caller owns a decoded one and deletes it. 1 when the image is there, the
// stored row holds no bytes or the variant is queued; 0 for stored bytes
// that are no JPEG, an unknown folder, a failed decode and a null pointer.
// A failed store changes nothing of that.
class CGetScanThumbCmd : public CLiveCmd {
public:
    CGetScanThumbCmd(std::string fileGuid, std::string pathGuid, std::string fileName, std::string fileDate,
                     int resX, int resY, Dispatcher* database, CLiveImageCache* cache, ImageDispatch* images,
                     const CLiveImageDescriptor& descriptor, CLiveImageObject** result);
    [[nodiscard]] int Execute() override;

    // The JPEG quality of a thumbnail decoded here.
    static constexpr int kQuality = 85;

private:
    [[nodiscard]] int Decode();
    void Store(const CLiveImageObject& image) const;

    std::string m_fileGuid;
    std::string m_pathGuid;
    std::string m_fileName;
    std::string m_fileDate;
    int m_resX;
    int m_resY;
    Dispatcher* m_database;
    CLiveImageCache* m_cache;
    ImageDispatch* m_images;
    CLiveImageDescriptor m_descriptor;
    CLiveImageObject** m_result;
};
