#pragma once

#include <memory>
#include <string>

class Bitmap32;

// Small operations that live beside the host functions and that the panes
// and the search use around packages and pictures.

// The profile's client GUID (its first 32 characters) in one static buffer
// that every call overwrites; empty while no profile is open.
const char* GetClientGuidText();
// Waits for the public-album pass of the network directory to end; there is
// no such pass yet, so it returns at once.
void WaitForPublicAlbumPass();
// A picture file or JPEG bytes decoded into 32 bits per pixel for a 256 by
// 256 box (JPEG at a reduced scale); 1, or 0 when it cannot be decoded.
int DecodePictureFile(const std::string& path, Bitmap32& bitmap);
int DecodeJpegMemory(const std::uint8_t* bytes, std::size_t length, Bitmap32& bitmap);
// The local file of the file key, decoded as above; 0 when the key has no local file.
int DecodeFileByGuid(const std::string& fileKey, Bitmap32& bitmap);
// The end of a local search: tells the collection's view "Search complete.
// No results were found." once the database has run what was queued before
// (the notice is queued behind it; nothing waits). `keep` (the collection the
// search fills) is held until then.
void ReportNoSearchResults(const std::string& collectionKey, std::shared_ptr<const void> keep = {});
