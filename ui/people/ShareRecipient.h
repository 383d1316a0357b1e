#pragma once

#include <string>

// One row of the quick share's recipient list.
enum class ShareRecipientKind { Contact = 0, Group = 1, Email = 3 };

struct ShareRecipient {
    ShareRecipientKind kind = ShareRecipientKind::Contact;
    // The contact's UserGUID or the group's GroupGUID; empty for an address.
    std::string guid;
    std::string email;
    std::string name;
    // A contact row: whether the contact was online when the row was listed.
    bool online = false;
};
