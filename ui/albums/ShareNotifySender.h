#pragma once

#include <string>

class CT_AlbumInfo;

// Where the album code's "ShareNotify" notices go when one is made current
// (CurrentInstance<IShareNotifySender>) in place of the network core: a
// program without a network, or a test that records who was told.
class IShareNotifySender {
public:
    virtual ~IShareNotifySender() = default;
    virtual bool SendShareNotify(const std::string& contactGuid, const CT_AlbumInfo& album) = 0;
};
