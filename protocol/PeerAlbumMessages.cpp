#include "protocol/PeerAlbumMessages.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<ccm::AlbumInfo>;
template class BoundDocument<ccm::GetAlbumInfoList>;
template class BoundDocument<ccm::GetAlbumInfoListResponse>;
template class BoundDocument<ccm::FileInfo>;
template class BoundDocument<ccm::GetAlbumFileInfoList>;
template class BoundDocument<ccm::GetAlbumFileInfoListResponse>;
template class BoundDocument<ccm::GetFileInfo>;
template class BoundDocument<ccm::GetFileInfoResponse>;
template class BoundDocument<ccm::RequestImageInfo>;
template class BoundDocument<ccm::RequestImage>;
template class BoundDocument<ccm::RequestMediaStream>;

namespace ccm {

namespace {

// Levels of album trees being read on this thread. Reading one album reads
// its sub-albums from inside its own Read, so the count is the nesting of
// the album being read now.
thread_local int t_albumDepth = 0;

class AlbumDepthGuard {
public:
    AlbumDepthGuard()
    {
        if (t_albumDepth >= AlbumInfo::kMaxDepth)
            throw XMLBindingException("Document nests AlbumInfo deeper than "
                                      + std::to_string(AlbumInfo::kMaxDepth) + " levels");
        ++t_albumDepth;
    }
    AlbumDepthGuard(const AlbumDepthGuard&) = delete;
    AlbumDepthGuard& operator=(const AlbumDepthGuard&) = delete;
    ~AlbumDepthGuard() { --t_albumDepth; }
};

} // namespace

void AlbumInfo::Read(const XmlElement& element)
{
    const AlbumDepthGuard level;
    BoundDocument::Read(element);
}

} // namespace ccm
