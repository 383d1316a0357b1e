#pragma once

#include <string>

class CT_AlbumInfo;

// The album title line's status: "Online" or "Offline", "Public" or
// "Private", "General" or "Adult" (the top-level album's rating; none for the
// download albums), the words present joined by " | "; empty for network
// content and search albums.
// Reads the tree for the rating: never on the database thread.
std::string AlbumHeaderStatus(const CT_AlbumInfo& album);
