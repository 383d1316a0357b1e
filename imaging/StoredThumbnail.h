#pragma once

#include <memory>
#include <string>

class CLiveImageDescriptor;
class CLiveImageObject;
class CLiveThumbDB;

enum class StoredThumbnail {
    kNotStored,  // the thumbnail database has no row for the file
    kEmpty,      // a row without bytes
    kUnreadable, // bytes that are no JPEG
    kFound,      // the image holds the bytes
};

// Reads a file's stored thumbnail from the thumbnail database into an image
// object without decoding its pixels (only the JPEG header is read). A found
// image carries the file's GUID as its key text, and the descriptor learns
// its size, ready for the image cache.
[[nodiscard]] StoredThumbnail ReadStoredThumbnail(CLiveThumbDB& thumbs, const std::string& fileGuid,
                                                  CLiveImageDescriptor& descriptor,
                                                  std::unique_ptr<CLiveImageObject>& image);
