#include "app/packages/PackageHostServices.h"

#include "app/services/CollectionMessage.h"
#include "app/services/ServiceSettings.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/dispatch/DBDispatch.h"
#include "database/files/LocalPathFrontEnd.h"
#include "imaging/LivePicDecoder.h"
#include "platform/ComApartment.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kDecodeBox = 256;

} // namespace

const char* GetClientGuidText()
{
    static char buffer[33];
    std::string guid;
    CLiveOption* user = GetUserServiceSettings();
    if (!user || !user->GetStdString("ClientGUID", guid))
        guid.clear();
    const std::size_t length = std::min<std::size_t>(guid.size(), 32);
    std::memcpy(buffer, guid.data(), length);
    buffer[length] = '\0';
    return buffer;
}

void WaitForPublicAlbumPass() {}

int DecodePictureFile(const std::string& path, Bitmap32& bitmap)
{
    CLivePicDecoder decoder(kDecodeBox, kDecodeBox);
    return decoder.OpenFile(path) && decoder.GetImage(bitmap) ? 1 : 0;
}

int DecodeJpegMemory(const std::uint8_t* bytes, std::size_t length, Bitmap32& bitmap)
{
    if (!bytes)
        return 0;
    CLivePicDecoder decoder(-1, -1);
    return decoder.OpenMemory({bytes, length}) && decoder.IsJpeg() && decoder.GetImage(bitmap) ? 1 : 0;
}

int DecodeFileByGuid(const std::string& fileKey, Bitmap32& bitmap)
{
    std::string path;
    if (!DB_GetFilenameFromGuid(fileKey, path) || path.empty())
        return 0;
    return DecodePictureFile(path, bitmap);
}

void ReportNoSearchResults(const std::string& collectionKey)
{
    const bool com = platform::EnterComApartment();
    if (DBDispatch* dispatch = GetDBDispatch())
        (void)dispatch->WaitIdle();
    SetCollectionMessage(collectionKey, LoadStringResource(IDS_SEARCH_NO_RESULTS).value_or(""));
    if (com)
        platform::LeaveComApartment();
}
