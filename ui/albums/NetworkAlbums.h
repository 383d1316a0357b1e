#pragma once

#include <string>

class CLivePrePopObject;
class CT_AlbumInfo;
class INetworkPackages;

// The network's content offers as albums of the member: each downloaded
// ".zrp" package becomes a top-level one-file album ("1001" for the default
// offer, else "0001") in the collection of own albums, whose added event puts
// it under the pane's network group. Reads and writes the database, so the
// adding and the click run on the user-interface thread.
class CNetworkAlbums {
public:
    // Payload type whose packages run "Click" in place of a file view.
    static constexpr int kClickPayloadType = 3;

    explicit CNetworkAlbums(INetworkPackages& packages) : m_packages(packages) {}

    struct Added {
        bool ok = false;
        // An album of that title was there already; nothing was written.
        bool existing = false;
        bool noMachine = false; // the session has no machine or client id
        std::string albumGuid;
        // The package picture's size, which the package renderer draws at;
        // 0 when it is not known.
        int pictureWidth = 0;
        int pictureHeight = 0;
    };
    // Makes (or finds by its title, ignoring case) the album of a downloaded
    // entry and gives the entry its AlbumGUID.
    Added AddNetworkAlbum(CLivePrePopObject& entry);
    // Runs "Click" of a network album whose package has payload type 3; true
    // when it ran (whatever the action answered): then no file view opens.
    bool RunPackageClickAction(const CT_AlbumInfo& album);

private:
    // The own network album of that name, or empty.
    static std::string FindByTitle(const std::string& title);

    INetworkPackages& m_packages;
};
