#include "protocol/UploadSessionMessages.h"

namespace csm {

std::string_view InviteContentList::MediaTypeOfContentType(std::string_view contentTypeFlag)
{
    if (contentTypeFlag == "0001")
        return kMediaPicture;
    if (contentTypeFlag == "0002")
        return kMediaAudio;
    if (contentTypeFlag == "0003")
        return kMediaVideo;
    return kMediaOther;
}

} // namespace csm
