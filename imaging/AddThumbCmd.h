#pragma once

#include "core/threads/LiveCmd.h"
#include "core/live/LiveObject.h"
#include "imaging/LiveThumbObject.h"

#include <cstddef>
#include <string>

class CLiveImageObject;

// Stores the thumbnail that the image code made for a file in the thumbnail
// database: a FileGUIDToThumbnail row with the file's date and sizes, and
// the JPEG bytes. The command holds a reference to the thumbnail object
// (which carries the file record) until it is freed; the image stays the
// caller's, who waits for the database before letting it go. Answers the
// thumbnail database's write count step (1 unless its periodic commit
// failed), 0 when nothing was written: no thumbnail object, no file record,
// no image bytes, or a failed write.
class CAddThumbCmd : public CLiveCmd {
public:
    CAddThumbCmd(CLiveThumbObject* thumb, const CLiveImageObject* image);
    [[nodiscard]] int Execute() override;

    // Stores a copy of the image's JPEG bytes as the file's thumbnail row, with the
    // image's size as the thumbnail size, the file's resolution and its Date
    // as ThumbUpdateDate; answers as Execute does. Runs on the database
    // thread.
    [[nodiscard]] static int StoreImage(const CLiveImageObject& image, const std::string& fileGuid,
                                        const std::string& fileDate, int resX, int resY);
    // The same for JPEG bytes of the given pixel size that the caller holds.
    [[nodiscard]] static int StoreBytes(const void* bytes, std::size_t size, int width, int height,
                                        const std::string& fileGuid, const std::string& fileDate, int resX, int resY);

private:
    CLiveObjectPtr<CLiveThumbObject> m_thumb;
    const CLiveImageObject* m_image;
};
