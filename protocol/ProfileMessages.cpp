/*
 * Holds the compiled reading and writing code of the profile, avatar and advertisement documents,
 * to which other sources link instead of generating their own. ProfileValue takes its fields from
 * FieldValueDocument, yet is instantiated through BoundDocument like the rest. A document added to
 * the header needs a line in both lists.
 */
#include "protocol/ProfileMessages.h"

// Reading and writing of the header's documents, declared extern there.
template class BoundDocument<csm::FieldList>;
template class BoundDocument<csm::GetPeerProfile>;
template class BoundDocument<csm::ProfileValue>;
template class BoundDocument<csm::GetPeerProfileResponse>;
template class BoundDocument<csm::SetProfileValue>;
template class BoundDocument<csm::SetProfile>;
template class BoundDocument<csm::SetProfileResponse>;
template class BoundDocument<csm::GetPeerAvatarList>;
template class BoundDocument<csm::PeerAvatar>;
template class BoundDocument<csm::GetPeerAvatarListResponse>;
template class BoundDocument<csm::AvatarUploadInfo>;
template class BoundDocument<csm::SetAvatar>;
template class BoundDocument<csm::SetAvatarResponse>;
template class BoundDocument<csm::GetAdPackage>;
template class BoundDocument<csm::NoAd>;
template class BoundDocument<csm::AdMediaPreferredSize>;
template class BoundDocument<csm::AdPackage>;
template class BoundDocument<csm::GetAdPackageResponse>;
