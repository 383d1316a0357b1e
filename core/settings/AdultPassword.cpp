/*
 * Keeps one password in the options store. Checking reads the stored text and compares it by
 * digest or, for a clear value, directly; storing writes a digest, or empty text for no password.
 */
#include "core/settings/AdultPassword.h"

#include "core/crypto/Crypto.h"
#include "core/settings/LiveOption.h"

namespace {

constexpr const char* kAdultPasswordOption = "ShowAdultPassword";

std::string StoredValue(CLiveOption& settings)
{
    std::string stored;
    if (!settings.GetStdString(kAdultPasswordOption, stored))
        stored.clear();
    return stored;
}

} // namespace

bool CheckAdultPassword(CLiveOption& settings, const std::string& typed)
{
    const std::string stored = StoredValue(settings);
    if (stored.empty())
        return typed.empty();
    if (IsPasswordHash(stored))
        return CheckPasswordHash(stored, typed);
    if (stored != typed)
        return false;
    // From here on the check takes the digest branch; if no digest can be made, the stored value
    // stays and the match still counts.
    StoreAdultPassword(settings, typed);
    return true;
}

void StoreAdultPassword(CLiveOption& settings, const std::string& password)
{
    // A digest that cannot be made stores nothing rather than the clear text.
    const std::string digest = password.empty() ? std::string() : MakePasswordHash(password);
    // An empty password is written as empty text, which clears it; an empty digest for a real
    // password leaves the stored value as it was.
    if (password.empty() || !digest.empty())
        settings.SetString(kAdultPasswordOption, digest, false);
}

bool HasAdultPassword(CLiveOption& settings)
{
    return !StoredValue(settings).empty();
}
