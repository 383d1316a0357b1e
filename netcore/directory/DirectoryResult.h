#pragma once

#include <cstdint>
#include <string>

// What a network directory fetch hands its requester; missing elements leave
// texts empty and numbers 0.
struct DirectoryResult {
    std::string Current;
    std::string Required;
    std::string UpdateURL;
    std::string RedirectURL;
    std::string ClientGUID; // the initial contact
    std::string Username;
    std::string Alias;
    std::int32_t Ping = 0; // seconds between polls for pending actions
    std::string RequiredTwinspotSignatureType;
    std::int32_t MaxPublicUpload = 0;
    bool PublicSearchEnabled = false;
    std::string ServerMessageText;
    bool ContinueAfterMessage = false;
};
