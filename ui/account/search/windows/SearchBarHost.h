#pragma once

#include <string>

// What the search bar asks of the session it searches in.
class ISearchBarHost {
public:
    virtual ~ISearchBarHost() = default;
    // "PublicSearchEnabled": the network's directory may be searched at all.
    virtual bool PublicSearchEnabled() = 0;
    virtual bool IsSignedIn() = 0;
    // One search: of the own albums (local) or of the network's directory.
    virtual void StartSearch(bool local, const std::string& text) = 0;
};
