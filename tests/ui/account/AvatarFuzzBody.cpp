/*
 * Serves the given bytes as a JPEG reply from a local server, downloads them as an avatar and
 * judges the outcome. An empty string means the outcome is acceptable; other returns name what
 * went wrong.
 */
#include "fuzz/bodies/AvatarFuzzBody.h"

#include "core/crypto/Crypto.h"
#include "core/settings/LiveOption.h"
#include "fuzz/bodies/http/RawReplyServer.h"
#include "ui/account/Avatars.h"

std::string FuzzAvatarDownload(const std::uint8_t* data, std::size_t size)
{
    // Shared by all calls, so the reply has to be replaced before each download.
    static RawReplyServer server;
    if (!server.IsListening())
        return "the reply server does not listen";
    // The server closes each connection after its reply, and says so: a
    // client that kept it for the next request would find it gone.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nConnection: close\r\nContent-Length: "
                             + std::to_string(size) + "\r\n\r\n";
    std::string reply = head;
    // The explicit size keeps zero bytes in the body.
    reply.append(reinterpret_cast<const char*>(data), size);
    server.SetReply(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
    std::string md5;
    if (!ComputeMD5Hex(data, size, md5))
        return "no digest";
    CLiveOption settings;
    settings.RegisterString("ClientGUID", "Profile", std::string(32, 'A'), false);
    const AvatarFetch fetched = DownloadAvatar(settings, AvatarDownload{std::string(32, 'D'), server.Url("/avatar"), md5});
    switch (fetched) {
    case AvatarFetch::NotAPicture:
    case AvatarFetch::NoOwner:
        return "";
    case AvatarFetch::TooLarge:
        return size > kMaxAvatarBytes ? "" : "a picture within the size was called too large";
    // The digest comes from the very bytes served, so a mismatch is accepted only for an empty
    // body; at size 5 it is reported.
    case AvatarFetch::WrongDigest:
        return size == 0 ? "" : "the listed picture was not taken as listed";
    default:
        return "a picture of nobody was stored, or its download failed";
    }
}
