#pragma once

#include "ui/account/search/windows/SearchBarHost.h"

// The search bar's host in the program: the user's settings, the sign-in
// state and the session's search.
class CSessionSearchBarHost : public ISearchBarHost {
public:
    bool PublicSearchEnabled() override;
    bool IsSignedIn() override;
    void StartSearch(bool local, const std::string& text) override;
};
