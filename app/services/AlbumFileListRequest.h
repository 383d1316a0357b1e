#pragma once

#include <string>

class ArgList;
class CLiveEvent;

// Asks the album's owner for its file list ("GetAlbumFileInfoList"); the
// answer fires on the reply event. True when the network core took it.
[[nodiscard]] bool SendAlbumFileListRequest(const std::string& albumKey, const std::string& ownerGuid,
                                            CLiveEvent* replyEvent);
// A peer reply's list ([2] the message sent) answers such a request.
bool IsAlbumFileListReply(const ArgList& reply);
