/*
 * Keeps a list of coupons as one string in a per-user option, with ";" between them. Adding and
 * dropping each read the whole string, change it and write it back under a shared lock, while
 * reading the list out only splits a copy. A drop leaves the string without a closing ";" and an
 * add leaves it with one, so both forms must stay readable.
 */
#include "netcore/requests/PendingServerCoupons.h"

#include "core/settings/LiveOption.h"
#include "netcore/shared/NetworkApplication.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace {

constexpr const char* kPendingOption = "PendingServerCoupons";

// Held for each read-modify-write of the option; only the store's own lock
// is taken inside.
std::mutex& ListLock()
{
    // Local to the function, so it is built at first use and in a thread-safe way, whatever the
    // order of static initialisation.
    static std::mutex lock;
    return lock;
}

} // namespace

bool AddPendingServerCoupon(const std::string& coupon)
{
    const bool unsafe = std::any_of(coupon.begin(), coupon.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would compare as negative and be refused as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        return c == ';' || byte < 0x20 || byte == 0x7F;
    });
    CLiveOption* const settings = GetUserSettings();
    if (coupon.empty() || unsafe || settings == nullptr)
        return false;
    const std::lock_guard lock(ListLock());
    std::string list;
    (void)settings->GetStdString(kPendingOption, list);
    if (!list.empty() && list.back() != ';')
        list += ';'; // a drop writes the list back without the last ";"
    settings->SetString(kPendingOption, list + coupon + ";", true);
    return true;
}

void DropPendingServerCoupon(const std::string& coupon)
{
    CLiveOption* const settings = GetUserSettings();
    if (settings == nullptr)
        return;
    const std::lock_guard lock(ListLock());
    std::string list;
    if (!settings->GetStdString(kPendingOption, list))
        return;
    std::string kept;
    std::size_t start = 0;
    // For "A;B;" the last piece is empty and skipped, so dropping "A" leaves "B". Each copy of the
    // coupon goes, not just the first.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        const std::string piece = list.substr(start, end - start);
        if (!piece.empty() && piece != coupon)
            kept += (kept.empty() ? "" : ";") + piece;
        start = end + 1;
    }
    settings->SetString(kPendingOption, kept, false);
}

std::vector<std::string> GetPendingServerCoupons()
{
    std::vector<std::string> coupons;
    std::string list;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetStdString(kPendingOption, list);
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (end == start)
            break; // an empty piece ends the list
        coupons.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return coupons;
}
