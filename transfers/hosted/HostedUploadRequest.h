#pragma once

#include <string>
#include <vector>

// One invitee of a hosted album: kind 0 addresses a member by client GUID,
// kind 1 an e-mail address.
struct HostedUploadRecipient {
    int kind = 0;
    std::string address;
    std::string coupon;
};

// What a hosted upload is asked to do; the session keeps its own copy.
struct HostedUploadRequest {
    std::vector<HostedUploadRecipient> recipients;
    std::string personalMessage;
    // The GUID of the invitation batch, which a failed upload marks.
    std::string inviteCoupon;
    std::string inviteType;
    // "0001" from the album share; the upload does not send it.
    std::string secondInviteType;
    std::string albumGuid;
    std::string albumName;
    std::string albumDescription;
    std::string albumRating;
    int mediaCount = 0;
};
