#pragma once

#include "core/text/GuidKeyLess.h"

#include <map>
#include <mutex>
#include <string>

// The album-change notices of each contact ("AlbumUpdate", "PermissionUpdate")
// that no album list of the contact has answered yet. An album's stamp counts
// whole seconds, so a change made in the same second as the one before keeps
// the album's stamp: the list that follows a notice may show a changed album
// unchanged, and the album views count each of its albums as possibly
// changed. Written by the peer request threads, read by the reply handler's.
class AlbumChangeNotices {
public:
    void Note(const std::string& peerId);
    // Takes one of the peer's notices; false when none waits.
    bool Take(const std::string& peerId);

private:
    std::mutex m_mutex;
    std::map<std::string, int, GuidKeyLess> m_waiting;
};

AlbumChangeNotices& GetAlbumChangeNotices();
