/*
 * Compiles the invitation and upload session documents once, and translates local content-type
 * flags into upload media codes.
 */
#include "protocol/UploadSessionMessages.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<csm::InviteReceiverList>;
template class BoundDocument<csm::InviteContentContainer>;
template class BoundDocument<csm::MediaDetails>;
template class BoundDocument<csm::InviteContentList>;
template class BoundDocument<csm::InviteUpload>;
template class BoundDocument<csm::InviteUploadResponse>;
template class BoundDocument<csm::UploadSessionStart>;
template class BoundDocument<csm::UploadSessionStartResponse>;
template class BoundDocument<csm::UploadSessionEnd>;
template class BoundDocument<csm::UploadSessionEndResponse>;

namespace csm {

std::string_view InviteContentList::MediaTypeOfContentType(std::string_view contentTypeFlag)
{
    // Whole strings are compared, so "1" matches nothing. Audio and video swap codes: "0002"
    // returns "0003" and "0003" returns "0002". The views returned refer to static constants and
    // outlive the argument.
    if (contentTypeFlag == "0001")
        return kMediaPicture;
    if (contentTypeFlag == "0002")
        return kMediaAudio;
    if (contentTypeFlag == "0003")
        return kMediaVideo;
    return kMediaOther;
}

} // namespace csm
