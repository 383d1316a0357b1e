#pragma once

#include "tests/support/HoldCmd.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CProfileDatabases;

namespace tulk::test {

class PeerClient;

// A member's albums for the peer tests between processes: a profile of the
// client's own in <home>/profile, one public album of made-up files, and the
// profile's database thread held at will. A peer's "GetAlbumFileInfoList"
// is answered by the program's own peer request dispatcher from that
// profile. Commands (added to the client):
//   album <count>          makes the album with that many files: "ok <album>"
//   dbhold                 parks the database thread in a command: "ok" once
//                          it is parked
//   dbrelease              lets it go on
//   askalbum <peer> <album>  asks the peer for the album's files; the answer
//                          comes as the event "albumreply <peer> <files>"
//                          (or "failure <peer> <code>")
class PeerAlbums {
public:
    static inline const std::string kAlbum = "A1B00000000000000000000000000001";

    PeerAlbums(PeerClient& client, std::filesystem::path home);
    // Lets a held database go and closes the profile.
    ~PeerAlbums();
    PeerAlbums(const PeerAlbums&) = delete;
    PeerAlbums& operator=(const PeerAlbums&) = delete;

    void Attach();

private:
    std::string MakeAlbum(const std::vector<std::string>& args);
    std::string Hold();
    std::string Release();
    std::string AskAlbum(const std::vector<std::string>& args);

    PeerClient& m_client;
    std::filesystem::path m_home;
    // Before the profile, so that the profile's dispatcher is gone before it.
    HoldCmd m_hold;
    bool m_held = false;
    std::unique_ptr<CProfileDatabases> m_databases;
};

} // namespace tulk::test
