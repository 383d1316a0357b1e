#include "app/packages/PackageHostServices.h"

#include "app/services/CollectionMessage.h"
#include "core/settings/ClientIdentity.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/dispatch/DbCall.h"
#include "database/files/LocalPathFrontEnd.h"
#include "imaging/LivePicDecoder.h"
#include "platform/ComApartment.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr int kDecodeBox = 256;

} // namespace

const char* GetClientGuidText()
{
    static char buffer[33];
    std::string guid;
    (void)GetClientGUID(guid); // empty without a session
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

void ReportNoSearchResults(const std::string& collectionKey, std::shared_ptr<const void> keep)
{
    const bool com = platform::EnterComApartment();
    // An empty command at the database queue's tail: the notice goes out from
    // the database thread once the search's own work queued before it has run,
    // and this thread goes on at once.
    auto tell = [collectionKey, keep = std::move(keep),
                 text = LoadStringResource(IDS_SEARCH_NO_RESULTS).value_or("")](int) {
        SetCollectionMessage(collectionKey, text);
    };
    const DbCallPoster inPlace = [](std::function<void()> call) {
        call();
        return true;
    };
    if (!DB_CallThen([] { return 0; }, inPlace, tell))
        tell(0); // no session: nothing queued to wait for
    if (com)
        platform::LeaveComApartment();
}
