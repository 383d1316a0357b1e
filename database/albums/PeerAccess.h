#pragma once

// How far a peer request's sender is proven: 0 by a signature that verifies
// (or by the server relaying it), 2 not at all, 3 by a signature that fails.
using PeerAccessLevel = int;

// What the albums holding a file (or an album itself) grant one sender, as
// one query reads it: whether one of them is public, whether one is private
// and its permissions (its own, or for a sub-album its private top-level
// album's) name the sender or a group holding the sender, and whether such an
// album allows downloads. The rule applied to these facts is the whole
// access policy for files: public wins at every level, a private grant counts
// only at level 0.
struct PeerAccess {
    bool inPublic = false;
    bool inGrantedPrivate = false;
    // A public album holding the file allows downloads.
    bool publicDownloads = false;
    // A private album of its own kind, granting the sender, allows downloads.
    bool privateDownloads = false;

    [[nodiscard]] bool CanAccess(PeerAccessLevel level) const;
    [[nodiscard]] bool CanDownload(PeerAccessLevel level) const;
};
