#pragma once

#include "app/services/ToolTipTexts.h"

#include <optional>
#include <string>
#include <vector>

// What the tool-tip texts look up in the running session: the user's own
// identities and name from the user's settings, contacts from the contact
// collection, a file's albums and path from the database. Each answer is
// empty when the session has none of it.
class CToolTipLookups : public IToolTipLookups {
public:
    [[nodiscard]] bool IsOwnIdentity(const std::string& memberGuid) const override;
    [[nodiscard]] std::string OwnUsername() const override;
    [[nodiscard]] std::string FileOwner(const ToolTipFile& file) const override;
    [[nodiscard]] std::optional<std::string> ContactDisplayName(const std::string& memberGuid) const override;
    // Waits for the database.
    [[nodiscard]] std::vector<std::string> ContainingAlbumNames(const std::string& fileGuid) const override;
    [[nodiscard]] std::string LocalFilePath(const std::string& fileGuid) const override;
};
