/*
 * Builds the addresses of the product's web pages and hands them to the desktop's browser or to an
 * event. They all come out of BuildRedirectUrl, which joins a base address and encoded values;
 * GetWebLinkUrl first turns a numbered kind into an id. The user name check stands apart and
 * shares nothing with the links.
 */
#include "app/services/WebLinks.h"

#include "app/services/ServiceSettings.h"
#include "core/live/ArgList.h"
#include "core/settings/ClientIdentity.h"
#include "core/settings/LiveOption.h"
#include "core/text/AsciiText.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "ui/controls/UiEvents.h"
#include "ui/controls/UrlOpener.h"

#include <QString>

#include <regex>

namespace {

void OpenAddress(const std::string& url)
{
    (void)OpenUrl(QString::fromStdString(url));
}

} // namespace

std::string PercentEncode(const std::string& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Unsigned, because a plain char may be negative and the shift below would then index
        // outside `hex`. The byte 0xE9 gives 14 and 9, hence "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-'
            || byte == '.' || byte == '_' || byte == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

std::string BuildRedirectUrl(const std::string& actionId)
{
    CLiveOption* user = GetUserServiceSettings();
    std::string base;
    // The directory sets the base; anything but a web address (a file, a
    // program, another scheme) falls back to our own page.
    if (user && (!user->GetStdString("RedirectURL", base) || !IsWebAddress(base)))
        base.clear();
    // Without user settings the base was never filled, so that case ends here too.
    if (base.empty())
        base = LoadStringResource(IDS_DEFAULT_REDIRECT_URL).value_or("");
    std::string url = base + "?id=" + PercentEncode(actionId);
    std::string productCode;
    if (CLiveOption* global = GetGlobalServiceSettings();
        global && global->GetStdString("ProductCode", productCode) && !productCode.empty())
        url += "&pid=" + PercentEncode(productCode);
    std::string clientGuid;
    if (user && GetClientGUID(clientGuid) && !clientGuid.empty())
        url += "&cid=" + PercentEncode(clientGuid);
    return url;
}

std::string GetWebLinkUrl(int kind)
{
    // The position is the kind. The empty string holds place 4, so that 5 still gives
    // "lostpassword".
    static const char* const ids[] = {"home", "support", "terms", "privacy", "", "lostpassword", "update"};
    const bool known = kind >= 0 && kind < static_cast<int>(std::size(ids));
    return BuildRedirectUrl(known ? ids[kind] : "");
}

void OpenWebLink(int kind)
{
    OpenAddress(GetWebLinkUrl(kind));
}

void OpenRedirectUrl(const std::string& actionId)
{
    OpenAddress(BuildRedirectUrl(actionId));
}

void EmbedRedirectUrl(const std::string& actionId)
{
    EV_CP_NEW_URL.Fire(BuildRedirectUrl(actionId));
}

bool IsValidUserName(const std::string& name)
{
    // Static, so the pattern is compiled once, on the first call.
    static const std::regex pattern("^[a-zA-Z0-9._-]{3,}$");
    return std::regex_match(name, pattern);
}
