#pragma once

// Error numbers of a peer's "ACK": the whole request refused (ACKCode 1) or
// one item of an answered request ("Error" entries beside ACKCode 0).
inline constexpr int kPeerErrorNoRequest = 1000;    // no request part, or a request this client never answers
inline constexpr int kPeerErrorNotAContact = 1001;  // the sender is no known contact
inline constexpr int kPeerErrorRefused = 1005;      // refused by the access rules
inline constexpr int kPeerErrorUnknownAlbum = 1006; // no such album
inline constexpr int kPeerErrorNoMediaSlot = 1009;  // every media slot is taken

// "Type" of an "AlbumInfo" this client writes.
inline constexpr const char* kPeerAlbumTypePrivate = "0009";
inline constexpr const char* kPeerAlbumTypeOther = "0010";
