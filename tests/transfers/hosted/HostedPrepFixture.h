#pragma once

#include "tests/support/DispatchFixture.h"
#include "transfers/hosted/HostedMediaPreparer.h"

#include <filesystem>
#include <string>

class Bitmap32;

namespace tulk::test {

// The thumbnail views' generated art, as the program's resources.
bool LoadHostedArt(int resource, Bitmap32& bitmap);

// Writes a JPEG of a smooth picture (blue by column, green by row); false
// when it could not be written.
bool WriteHostedPicture(const std::filesystem::path& path, int width, int height);

// Offers the variant with its size (or clip bitrate and running time).
void OfferVariant(UploadCapacity& capacity, int variant, int first, int second);

// A file entry of an upload with only its file GUID.
HostedUploadFileEntry HostedEntry(const std::string& fileGuid);

// A profile with one local folder (the test home), the media file cache
// below it and TMPDIR in a folder of its own, and a preparer with the art.
class HostedPrepFixture : public DispatchFixture {
protected:
    static constexpr const char* kDate = "20240102 03:04:05";

    void SetUp() override;

    // The record of a file already in the home folder; returns its GUID.
    std::string AddFileRecord(const std::string& name, const std::string& contentType, int rotation = 0);

    std::filesystem::path m_temp;
    HostedMediaPreparer m_preparer{LoadHostedArt};

private:
    int m_files = 0;
};

} // namespace tulk::test
