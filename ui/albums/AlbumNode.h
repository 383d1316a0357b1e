#pragma once

#include <string>
#include <vector>

// One album of a tree and, by value, the albums below it in the order the
// database gives them; a forest is one node per top-level album.
struct AlbumNode {
    std::string guid;
    std::vector<AlbumNode> children;
};

using AlbumForest = std::vector<AlbumNode>;
