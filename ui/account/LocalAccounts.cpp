/*
 * Keeps each local account as a subkey of one root key, named by the account's GUID. Saving checks
 * the name, opens the subkey as an option store, writes the texts and hands the password on
 * separately. Listing walks the root's subkeys and knows an account by the length of its name
 * alone.
 */
#include "ui/account/LocalAccounts.h"

#include "core/runtime/Check.h"
#include "core/settings/LiveOption.h"
#include "core/settings/NetworkPassword.h"
#include "core/text/Guid.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cctype>

namespace {

std::string RootKey()
{
    return LoadStringResource(IDS_PRODUCT_ROOT_KEY).value_or(std::string());
}

} // namespace

bool SaveAccountRecord(const AccountRecord& record, bool* passwordKept)
{
    std::string guid = record.ClientGUID;
    // Only the key's name is upper-cased; the ClientGUID value below keeps the record's spelling.
    // The lambda takes unsigned char because toupper is undefined for negative values.
    std::ranges::transform(guid, guid.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The GUID comes from the server and names a key: anything else than
    // an account's name would write beside or above the accounts.
    if (!IsValidGuidString(guid))
        return false;
    CLiveOptionFilter letEverythingThrough;
    CLiveOption store;
    if (!store.Open(RootKey() + "\\" + guid, &letEverythingThrough))
        return false;
    // The entries refer into `record`, so nothing is copied.
    const struct {
        const char* section;
        const char* name;
        const std::string& value;
    } values[] = {{"Network", "ClientGUID", record.ClientGUID},
                  {"Profile", "Username", record.Username},
                  {"Profile", "ScreenName", record.ScreenName},
                  {"Profile", "EmailAddress", record.EmailAddress}};
    for (const auto& value : values) {
        store.Register(value.name, value.section, CLiveOption::OPTION_STRING, 0);
        store.SetString(value.name, value.value, false);
    }
    store.Flush();
    // The password goes to the keyring under the name just written.
    const bool kept = StoreNetworkPassword(store, record.Password);
    if (passwordKept)
        *passwordKept = kept;
    // True speaks for the key only; a password that was not kept shows in `passwordKept`.
    return true;
}

std::vector<std::string> ListLocalAccounts(const std::string& rootKey)
{
    std::vector<std::string> names;
    platform::HKEY key = nullptr;
    if (platform::RegOpenKeyEx(platform::HKEY_CURRENT_USER, rootKey.c_str(), 0,
                               platform::KEY_READ | platform::KEY_SET_VALUE | platform::KEY_CREATE_SUB_KEY, &key)
        != platform::ERROR_SUCCESS)
        return names;
    for (platform::DWORD index = 0;; ++index) {
        char name[260] = {};
        // Set again on each pass, since the call replaces the buffer's size with the name's
        // length.
        platform::DWORD length = sizeof(name);
        if (platform::RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
            != platform::ERROR_SUCCESS)
            break;
        // 32 is a GUID without dashes or braces; other subkeys of the root are passed over.
        if (length == 32)
            names.emplace_back(name, length);
    }
    const platform::LONG closed = platform::RegCloseKey(key);
    TULK_CHECK(closed == platform::ERROR_SUCCESS, "closing the key opened above");
    return names;
}

// Appends: names already in the caller's list stay.
void ListLocalAccounts(std::vector<std::string>& names)
{
    for (std::string& name : ListLocalAccounts(RootKey()))
        names.push_back(std::move(name));
}
