#include "core/settings/NetworkPassword.h"

#include "core/settings/LiveOption.h"
#include "platform/CredentialStore.h"

namespace {

constexpr const char* kPasswordOption = "Password";

std::string Account(CLiveOption& user)
{
    std::string name;
    if (!user.GetStdString("Username", name))
        name.clear();
    return name;
}

// The clear value an older version kept in the settings, now erased from
// them; empty when there was none.
std::string TakeSettingsValue(CLiveOption& user)
{
    std::string value;
    if (!user.GetStdString(kPasswordOption, value) || value.empty())
        return {};
    user.SetString(kPasswordOption, "", true);
    (void)user.Flush();
    return value;
}

} // namespace

std::string LoadNetworkPassword(CLiveOption& user)
{
    const std::string account = Account(user);
    const auto store = platform::Credentials();
    if (std::string old = TakeSettingsValue(user); !old.empty()) {
        // A refused write keeps it for this process, as the file no longer does.
        (void)store->Set(account, old);
        return old;
    }
    std::string password;
    if (!store->Get(account, password))
        password.clear();
    return password;
}

bool StoreNetworkPassword(CLiveOption& user, const std::string& password)
{
    (void)TakeSettingsValue(user);
    if (password.empty()) {
        platform::Credentials()->Erase(Account(user));
        return true;
    }
    return platform::Credentials()->Set(Account(user), password);
}

void ForgetNetworkPassword(CLiveOption& user)
{
    (void)StoreNetworkPassword(user, {});
}

bool NetworkPasswordOutlastsRun()
{
    return platform::Credentials()->KeepsAcrossRuns();
}
