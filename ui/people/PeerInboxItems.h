#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace ccm {
class message;
}

// Inbox items that contacts and the network send: comments on the user's
// files ("0013"), albums shared with the user ("0014") and messages from
// the network ("0011"). Texts from outside are kept as plain text, each
// column cut to its width and a message to its first 4999 characters.
// Nothing from a blocked sender. Run on the core's workers and the
// server-response thread.

inline constexpr std::size_t kInboxMessageCharacters = 4999;
// The sender of the network's messages, written in each of its GUID columns.
inline constexpr const char* kNetworkSenderGuid = "1D2D3D4D5D6D7D8D9DADBDCDEDFD0101";

void AddCommentItem(const std::string& sender, const std::string& commentGuid, const std::string& fromUserName,
                    const std::string& fromAlias, const std::string& toFilename, const std::string& toFileGuid,
                    const std::string& message);
void AddShareItem(const std::string& sender, const std::string& uniGuid, const std::string& fromUserName,
                  const std::string& fromAlias, const std::string& albumGuid, const std::string& albumName,
                  bool isAdult);
void AddServerMessageItem(const std::string& message, const std::string& fromName, const std::string& description,
                          const std::string& linkName, const std::string& linkUrl);

// The peer request SendComment on a contact's file, under a new CommentGUID.
std::unique_ptr<ccm::message> NewCommentMessage(const std::string& fromUserName, const std::string& fromAlias,
                                                const std::string& fileName, const std::string& fileGuid,
                                                const std::string& text);
// Sends it to the file's owner (the first 32 characters of `to`), which
// answers within 60 s; true when the core took it.
bool SendComment(const std::string& to, const std::string& fromUserName, const std::string& fromAlias,
                 const std::string& fileName, const std::string& fileGuid, const std::string& text);
