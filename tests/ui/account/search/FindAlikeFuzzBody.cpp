/*
 * Feeds arbitrary bytes as a picture to the signature lookup and checks that its answers are
 * consistent. The first byte's lowest bit chooses between a contact's stored thumbnail and a file
 * on disk, and the remaining bytes are the picture. Both routes end in a GUID, for which the
 * signature is requested twice. An empty result means no fault was found; other text names the
 * expectation that failed.
 */
#include "fuzz/bodies/FindAlikeFuzzBody.h"

#include "core/crypto/VuvuRarevSignature.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/Tables.h"
#include "database/thumbnails/ThumbnailFrontEnd.h"
#include "fuzz/bodies/modules/FuzzFiles.h"
#include "fuzz/bodies/profile/FuzzProfile.h"
#include "ui/account/search/VuvuRarevSignatures.h"

#include <cstdio>
#include <filesystem>

namespace find_alike_fuzz_body {

// Shared by the thumbnail row and the signature requests, so both speak of the same version of the
// file.
constexpr const char* kDate = "20260101 12:00:00";

// The user's own file at the path, with the rows that name it; its GUID.
std::string OwnFile(const std::string& path)
{
    const std::filesystem::path file(path);
    std::string pathGuid;
    std::string fileGuid;
    if (!DB_GetPathGuid(file.parent_path().string() + "/", pathGuid)
        || !DB_GetFileGuid(pathGuid, file.filename().string(), fileGuid, 1))
        return {};
    return fileGuid;
}

// A contact's file known by its stored thumbnail.
bool ContactFile(const std::string& guid, const std::uint8_t* data, std::size_t size)
{
    CT_FileGUIDToThumbnail record;
    record.FileGUID.SetValue(guid);
    record.ThumbUpdateDate.SetValue(kDate);
    return DB_AddDBThumbFromThumbRecord(&record, data, static_cast<int>(size));
}

} // namespace find_alike_fuzz_body

std::string FuzzFindAlike(const std::uint8_t* data, std::size_t size)
{
    static unsigned files = 0;
    // A single byte is enough: it picks the route and leaves an empty picture.
    if (size < 1)
        return "";
    if (!OpenFuzzProfile())
        return "the profile does not open";
    const bool remote = (data[0] & 1) != 0;
    char name[40];
    // The counter survives between calls, so each input gets a name and GUID of its own and no
    // earlier input's signature answers for it. The first call gives picture-00000001.jpg.
    std::snprintf(name, sizeof name, "picture-%08X.jpg", ++files);
    std::string guid;
    if (remote) {
        char contact[33];
        // The letter C and 31 hex digits make 32 characters, which with the terminator fill the
        // buffer exactly.
        std::snprintf(contact, sizeof contact, "C%031X", files);
        guid = contact;
        // A refused thumbnail ends the run without a fault, whereas a local file that gets no GUID
        // is reported.
        if (!find_alike_fuzz_body::ContactFile(guid, data + 1, size - 1))
            return "";
    } else {
        const std::string path = WriteFuzzFile(name, data + 1, size - 1);
        guid = path.empty() ? std::string() : find_alike_fuzz_body::OwnFile(path);
        if (guid.empty())
            return "the profile does not take a file";
    }
    std::string signature;
    std::string again;
    std::string fault;
    // Getting no signature is accepted, since the bytes need not form a picture; once one is
    // given, the second request must succeed and match.
    if (GetVuvuRarevSignature(guid, find_alike_fuzz_body::kDate, remote, signature)) {
        if (signature.size() != kVuvuRarevTextSize)
            fault = "a signature is not of its size";
        else if (!GetVuvuRarevSignature(guid, find_alike_fuzz_body::kDate, remote, again) || again != signature)
            fault = "a signature asked again is not the one stored";
    }
    std::error_code ignored;
    // The contact route wrote no file of this name; the error code overload keeps a failed removal
    // from throwing.
    std::filesystem::remove(FuzzFolder() + "/" + name, ignored);
    return fault;
}
