#pragma once

#include <string>

class Bitmap32;

// The find-alike signature of a file, reused from the signature table while
// the file's date is unchanged, else computed from the picture and stored.
// True when `signature` holds a current signature. False otherwise, with
// `signature` holding what the table had (a stale signature or nothing):
// the caller may still send a stale one. Waits for the database; never call
// it on the database thread.
[[nodiscard]] bool GetVuvuRarevSignature(const std::string& fileGuid, const std::string& fileDate, bool remote,
                                         std::string& signature);

// The picture of another member's file: the widest media-cache copy taken
// for this date of the file, else the stored thumbnail.
[[nodiscard]] bool LoadRemotePictureForSignature(const std::string& fileGuid, const std::string& fileDate,
                                                 Bitmap32& picture);
// The picture of one of this member's files from its local path.
[[nodiscard]] bool LoadLocalPictureForSignature(const std::string& fileGuid, Bitmap32& picture);
