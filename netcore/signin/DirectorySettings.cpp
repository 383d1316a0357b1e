/*
 * Copies the directory's answer into the per-user settings, then compares this client's version
 * with the two published ones to choose the update kind. Without open settings the storing is
 * skipped, but the kind and the update URL are still delivered.
 */
#include "netcore/signin/DirectorySettings.h"

#include "core/settings/ClientIdentity.h"
#include "core/settings/LiveOption.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/directory/DirectoryResult.h"
#include "netcore/shared/NetworkApplication.h"

#include <cstdlib>

namespace {

// The next dotted part from `pos` on, 0 when there is none or it is no number.
unsigned long NextPart(const std::string& text, std::size_t& pos)
{
    if (pos >= text.size())
        return 0;
    // With no further dot this is the text's size, so `pos` ends beyond it and later calls return
    // 0.
    const std::size_t dot = std::min(text.find('.', pos), text.size());
    const std::string part = text.substr(pos, dot - pos);
    pos = dot + 1;
    char* end = nullptr;
    const unsigned long value = std::strtoul(part.c_str(), &end, 10);
    // The whole part must be digits to count: "10b" stops at the b and gives 0.
    return end != nullptr && *end == '\0' && !part.empty() ? value : 0;
}

} // namespace

int CompareVersions(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        const unsigned long x = NextPart(a, i);
        const unsigned long y = NextPart(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

int ApplyDirectorySettings(const DirectoryResult& directory, std::string& updateUrl)
{
    if (CLiveOption* const settings = GetUserSettings()) {
        settings->SetDWORD("PingUpdateFrequency", static_cast<std::uint32_t>(directory.Ping), false);
        settings->SetString("RequiredTwinspotSignatureType", directory.RequiredTwinspotSignatureType, false);
        settings->SetDWORD("MaxPublicUpload", static_cast<std::uint32_t>(directory.MaxPublicUpload), false);
        settings->SetDWORD("PublicSearchEnabled", directory.PublicSearchEnabled ? 1 : 0, false);
        // Starts at 1, so the contact is added only when the read yields 0.
        std::uint32_t added = 1;
        (void)settings->GetDWORD("InitialContactAdded", added);
        std::string own;
        (void)GetClientGUID(own);
        // A client that is itself the initial contact does not add itself.
        if (added == 0 && !directory.ClientGUID.empty() && directory.ClientGUID != own) {
            (void)AddInvitationContact(directory.ClientGUID, directory.Username, directory.Alias);
            settings->SetDWORD("InitialContactAdded", 1, false);
        }
        settings->SetString("RedirectURL", directory.RedirectURL, false);
    }
    int kind = 0;
    if (CompareVersions(kClientVersion, directory.Current) < 0)
        kind = 1;
    // Tested last so that it overrides kind 1. An empty required version reads as zeros and never
    // gives 2.
    if (CompareVersions(kClientVersion, directory.Required) < 0)
        kind = 2;
    updateUrl = directory.UpdateURL;
    return kind;
}
