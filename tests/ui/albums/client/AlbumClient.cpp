/*
 * Splits a command line into verb, album and remainder, runs the verb on the album code and
 * answers with one result line.
 */
#include "tests/ui/albums/client/AlbumClient.h"

#include "ui/albums/AlbumCommands.h"
#include "ui/albums/AlbumPermitSession.h"

#include <sstream>

namespace tulk::test {

std::optional<std::string> AlbumClient::Run(const std::string& line)
{
    std::istringstream words(line);
    std::string name;
    std::string album;
    words >> name >> album;
    if (name == "rename") {
        std::string text;
        // The new name is the whole rest of the line, so it may hold spaces.
        std::getline(words >> std::ws, text);
        return RenameAlbum(album, text) ? "ok" : "error rename";
    }
    if (name == "permitone") {
        std::string contact;
        words >> contact;
        CAlbumPermitSession session(album);
        if (!session.Load())
            return "error none";
        if (!session.Access().Add(contact))
            return "error candidate";
        return session.Commit() ? "ok" : "error commit";
    }
    // An unknown verb gives no answer, unlike a failed command.
    return std::nullopt;
}

} // namespace tulk::test
