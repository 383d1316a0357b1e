#pragma once

#include <string>

// One address offered by the e-mail dialogs.
struct EmailListEntry {
    std::string name;
    // The stored Email row's Guid; empty for an address-book or typed address.
    std::string guid;
    std::string address;
    std::string nickname;
};
