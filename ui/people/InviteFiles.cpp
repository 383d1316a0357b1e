/*
 * Reads invitation packages from XML files and puts their invitations into the inbox, or the first
 * sender's names into the global settings. ReadPackage does the reading for both entry points and
 * answers nothing for a file it refuses, so the callers work on a complete package or not at all.
 * AddEmailInviteItem then checks one invitation at a time, and a rejected one does not stop the
 * rest.
 */
#include "ui/people/InviteFiles.h"

#include "core/settings/LiveOption.h"
#include "core/text/Guid.h"
#include "core/xml/SerializableXMLNode.h"
#include "core/xml/XmlElement.h"
#include "core/xml/XmlReader.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/Tables.h"
#include "netcore/shared/NetworkApplication.h"
#include "protocol/InvitationPackage.h"
#include "ui/people/InboxArrival.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>

namespace {

// The sign-up window shows the inviter's names; nothing longer fits there.
constexpr std::size_t kSenderCharacters = 255;

// Any letter case: the GUID columns keep 32 characters and nothing more.
bool IsGuidText(const std::string& text)
{
    // The lambda takes unsigned char because isxdigit is undefined for negative values, which a
    // plain char can hold.
    return text.size() == 32
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::optional<Misc::VadroPackage> ReadPackage(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // One byte more than allowed reveals an oversized file without reading it all: a file of
    // 1048576 bytes leaves the last byte unused and passes, a longer one gives 1048577 and is
    // refused.
    std::string text(kMaxInviteFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxInviteFileBytes)
        return std::nullopt;
    XmlReader reader;
    // Set before Parse, as a declaration would be met while parsing.
    reader.RefuseDocumentTypes();
    if (!reader.Parse(text.data(), text.size(), true) || reader.GetRoot() == nullptr
        || reader.GetRoot()->GetName() != Misc::VadroPackage::kElement)
        return std::nullopt;
    Misc::VadroPackage package;
    try {
        package.Read(*reader.GetRoot());
    } catch (const XMLBindingException&) {
        return std::nullopt;
    }
    return package;
}

std::string OwnText(const char* name)
{
    std::string value;
    if (CLiveOption* const settings = GetUserSettings())
        (void)settings->GetStdString(name, value);
    return value;
}

bool SameGuid(const std::string& a, const std::string& b)
{
    // The length test keeps begin() + 32 in range and makes an unset option, read as empty, match
    // nothing. Characters after the 32nd are ignored.
    return a.size() >= 32 && b.size() >= 32
        && std::equal(a.begin(), a.begin() + 32, b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

} // namespace

bool AddEmailInviteItem(const Misc::EmailInvite& invite, bool& ownInvite)
{
    if (!invite.Sender || !invite.InviteContentContainer)
        return false;
    const Misc::Sender& sender = *invite.Sender;
    const Misc::InviteContentContainer& content = *invite.InviteContentContainer;
    // An invitation is of kind "0000" or "0001"; any other would pose as another kind of item.
    if (invite.InviteType != "0000" && invite.InviteType != "0001")
        return false;
    // The server coupon may be absent, the other GUIDs may not. With 32 digits assured, they go
    // into the item below without SetColumnText.
    if (!IsGuidText(sender.ClientGUID) || !IsGuidText(sender.MachineGUID) || !IsGuidText(content.GUID)
        || !IsGuidText(invite.ClientCoupon) || (!invite.ServerCoupon.empty() && !IsGuidText(invite.ServerCoupon)))
        return false;
    if (DB_IsBlockedContactCached(sender.ClientGUID) != 0)
        return false;
    if (content.Rating == "9999" && IsAdultContentHidden())
        return false;
    // Tested before the machine, since this client's own invitation may match both and only the
    // client match sets ownInvite.
    if (SameGuid(sender.ClientGUID, OwnText("ClientGUID"))) {
        ownInvite = true;
        return false;
    }
    if (SameGuid(sender.MachineGUID, OwnText("MachineGUID")))
        return false;
    CT_InBox item;
    InitInboxItem(item);
    item.UniGuid.SetValue(CreateGuidString());
    item.SenderCouponGUID.SetValue(invite.ClientCoupon);
    item.TypeFlag.SetValue(invite.InviteType);
    item.SenderClientGUID.SetValue(sender.ClientGUID);
    item.SenderMachineGUID.SetValue(sender.MachineGUID);
    SetColumnText(item.SenderUserName, sender.Username);
    SetColumnText(item.SenderAlias, sender.Alias);
    item.SenderContentGUID.SetValue(content.GUID);
    SetColumnText(item.SenderContentName, content.Name);
    SetColumnText(item.SenderContentType, content.Type);
    SetColumnText(item.SenderContentRating, content.Rating);
    SetColumnText(item.WebURLLink, invite.WebPresenceURL);
    item.ServerCoupon.SetValue(invite.ServerCoupon);
    return AnnounceInboxItem(item, invite.InviteMessage, &InboxSignalInviteEnabled);
}

InviteFileOutcome OpenInviteFile(const std::string& path)
{
    InviteFileOutcome outcome;
    const std::optional<Misc::VadroPackage> package = ReadPackage(path);
    if (!package)
        return outcome;
    outcome.read = true;
    for (const auto& invite : package->EmailInvites) {
        // ownInvite is set but never cleared, so one own invitation among several stays reported.
        if (invite && AddEmailInviteItem(*invite, outcome.ownInvite))
            ++outcome.added;
    }
    return outcome;
}

bool ReadInitialInvite(const std::string& path, CLiveOption& globalSettings)
{
    const std::optional<Misc::VadroPackage> package = ReadPackage(path);
    // front() needs the test for an empty list before it, and the entry itself may be null.
    if (!package || package->EmailInvites.empty() || !package->EmailInvites.front())
        return false;
    // An invitation without a sender still answers true, with the options untouched.
    if (const Misc::Sender* const sender = package->EmailInvites.front()->Sender.get()) {
        globalSettings.SetString("InviteSenderUsername", CutToCharacters(sender->Username, kSenderCharacters), false);
        globalSettings.SetString("InviteSenderAlias", CutToCharacters(sender->Alias, kSenderCharacters), false);
    }
    return true;
}
