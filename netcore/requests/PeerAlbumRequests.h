#pragma once

#include "database/albums/PeerAccessPolicy.h"

#include <memory>
#include <string>
#include <vector>

class CT_ContactBaseInfo;
class IPeerRequestHost;
namespace ccm {
class AlbumInfo;
class message;
}

// The builders that answer what a peer may see of this member's albums and
// files, and hand out pictures and media streams, under the access policy.
// Each fills the reply's response part.
void Process_GetAlbumInfoList(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                              ccm::message& reply, PeerAccessLevel level);
void Process_GetAlbumFileInfoList(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                                  ccm::message& reply, PeerAccessLevel level);
void Process_GetFileInfo(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                         ccm::message& reply, PeerAccessLevel level);
void Process_RequestImage(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                          ccm::message& reply, PeerAccessLevel level);
void Process_RequestMediaStream(IPeerRequestHost& host, const std::string& peerId, const ccm::message& request,
                                ccm::message& reply, PeerAccessLevel level);

// The visible albums below the own top-level ones: one flat list in
// depth-first pre-order, or one node per visible top-level album with its
// visible sub-albums inside. A hidden album hides its whole subtree.
void ListAlbumsFlat(const CT_ContactBaseInfo* contact, PeerAccessLevel level,
                    std::vector<std::unique_ptr<ccm::AlbumInfo>>& out);
void ListAlbumsHierarchy(const CT_ContactBaseInfo* contact, PeerAccessLevel level,
                         std::vector<std::unique_ptr<ccm::AlbumInfo>>& out);
