/*
 * Runs the invitation commands of the headless client: Run splits a line into a name and its words
 * and passes them to one handler each. The handlers write or read database rows, or call the
 * program's own OpenInviteFile and AcceptInvitation, and answer with a single line starting with
 * "ok" or "error". No state is kept between commands apart from the database and the settings
 * registered by the constructor, so a script checks a step by asking for the row afterwards.
 */
#include "tests/ui/people/client/InvitationClient.h"

#include "core/settings/LiveOption.h"
#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/GenericCmds.h"
#include "database/inbox/InboxFrontEnd.h"
#include "database/tables/Tables.h"
#include "platform/AppFolders.h"
#include "ui/people/InvitationClaims.h"
#include "ui/people/InviteFiles.h"

#include <cstdlib>
#include <sstream>

namespace tulk::test {

namespace {

// "-" for an empty text, so that every answer has its words.
std::string Word(const std::string& text)
{
    return text.empty() ? "-" : text;
}

// The first row whose key column holds the value; false when none.
bool ReadRow(CDBTable& row, CTextField& key, const std::string& value)
{
    // The key is compared again after the command, so a row counts as found only when it really
    // holds the wanted value.
    CSimpleSelectCmd read(&row, &key, value);
    return RunDbCommandNow(read) && key.GetValue() == value;
}

} // namespace

// Registers the settings with starting values before any command runs: an online relay under the
// data folder, no albums used, ten of each kind remaining and no pending coupons.
InvitationClient::InvitationClient(CLiveOption& settings)
{
    settings.RegisterString("RelayDirectory", "Application", (platform::DataFolder() / "Relay").string(), false);
    settings.RegisterDWORD("RelayOnline", "Application", 1, false);
    for (const char* name : {"PrivateAlbumsUsed", "PublicAlbumsUsed"})
        settings.RegisterDWORD(name, "Application", 0, false);
    for (const char* name : {"PrivateAlbumsRemaining", "PublicAlbumsRemaining"})
        settings.RegisterDWORD(name, "Application", 10, false);
    settings.RegisterString("PendingServerCoupons", "Application", "", false);
}

std::optional<std::string> InvitationClient::Run(const std::string& line)
{
    std::istringstream stream(line);
    std::string name;
    stream >> name;
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    // Handled before the word count is checked, because it is the one command with a variable
    // number of words.
    if (name == "batch")
        return AddBatch(words);
    // Each remaining command takes exactly one word, so an album name with a space in it is not
    // answered. No value, rather than an error, tells the caller that the line was not handled
    // here.
    if (words.size() != 1)
        return std::nullopt;
    const std::string& argument = words[0];
    if (name == "batch?")
        return Batch(argument);
    if (name == "invite?")
        return Invite(argument);
    if (name == "invitation?")
        return Invitation(argument);
    if (name == "openinvite")
        return OpenInvite(argument);
    if (name == "accept")
        return Accept(argument);
    if (name == "albumnamed")
        return AlbumNamed(argument);
    return std::nullopt;
}

std::string InvitationClient::AddBatch(const std::vector<std::string>& words)
{
    // Four words describe the batch and at least one invitation must follow, which makes five.
    if (words.size() < 5)
        return "error usage";
    CT_InviteBatch batch;
    batch.BatchGUID.SetValue(words[0]);
    batch.AlbumGUID.SetValue(words[1]);
    batch.InviteType.SetValue(words[2]);
    batch.BatchStatus.SetValue(words[3]);
    if (DB_AddRecord(&batch) != 1)
        return "error database";
    for (auto word = words.begin() + 4; word != words.end(); ++word) {
        // Splits at the first colon: "inv1:bob" has it at position 4 and gives the invitation
        // "inv1" and the member "bob". The record repeats the batch's GUID, which ties it to the
        // row added above.
        const auto colon = word->find(':');
        if (colon == std::string::npos)
            return "error usage";
        CT_InviteRecord record;
        record.BatchGUID.SetValue(words[0]);
        record.InviteGUID.SetValue(word->substr(0, colon));
        record.UserGUID.SetValue(word->substr(colon + 1));
        record.Type.SetValue("0002");
        if (DB_AddRecord(&record) != 1)
            return "error database";
    }
    return "ok";
}

std::string InvitationClient::Batch(const std::string& guid)
{
    CT_InviteBatch batch;
    if (!ReadRow(batch, batch.BatchGUID, guid))
        return "error none";
    // The address is replaced by "-" while it is empty, so the answer keeps three words and can be
    // split at spaces.
    return "ok " + batch.BatchStatus.GetValue() + " " + Word(batch.WebURL.GetValue());
}

std::string InvitationClient::Invite(const std::string& guid)
{
    CT_InviteRecord record;
    if (!ReadRow(record, record.InviteGUID, guid))
        return "error none";
    // The order is fixed for the scripts that read it: sent, web views, client views, then the
    // client that claimed the invitation, or "-".
    return "ok " + std::to_string(record.InviteStatus_Sent.GetValue()) + " "
           + std::to_string(record.InviteStatus_WebViews.GetValue()) + " "
           + std::to_string(record.InviteStatus_VadroViews.GetValue()) + " "
           + Word(record.InviteStatus_ClientGuidCreated.GetValue());
}

std::string InvitationClient::Invitation(const std::string& coupon)
{
    CT_InBox item;
    if (!ReadRow(item, item.SenderCouponGUID, coupon))
        return "error none";
    // The text is fetched only to report its size in bytes. The buffer belongs to this function
    // afterwards and is released with free, which also accepts null.
    char* data = nullptr;
    int length = 0;
    (void)DB_GetInboxText(&item, &data, &length);
    std::free(data);
    return "ok " + item.TypeFlag.GetValue() + " " + item.SenderClientGUID.GetValue() + " "
           + item.SenderContentGUID.GetValue() + " " + item.SenderContentName.GetValue() + " "
           + Word(item.ServerCoupon.GetValue()) + " " + std::to_string(length);
}

std::string InvitationClient::OpenInvite(const std::string& path)
{
    const InviteFileOutcome outcome = OpenInviteFile(path);
    // An error means the file could not be taken as an invitation. A file that was read but added
    // nothing is still "ok 0", with the last digit telling whether the invitation was the user's
    // own.
    if (!outcome.read)
        return "error refused";
    return "ok " + std::to_string(outcome.added) + " " + (outcome.ownInvite ? "1" : "0");
}

std::string InvitationClient::Accept(const std::string& coupon)
{
    CT_InBox item;
    if (!ReadRow(item, item.SenderCouponGUID, coupon))
        return "error none";
    // Both answers start with "ok", since the item was found either way; the second word carries
    // the result of AcceptInvitation.
    return AcceptInvitation(item) ? "ok sent" : "ok kept";
}

std::string InvitationClient::AlbumNamed(const std::string& name)
{
    CT_AlbumInfo album;
    CGetNamedAlbumInfoCmd read(name, &album);
    // An empty GUID counts as no album, so a command that succeeds without filling the row still
    // answers "error none".
    if (!RunDbCommandNow(read) || album.AlbumGUID.GetValue().empty())
        return "error none";
    return "ok " + album.AlbumGUID.GetValue() + " " + album.AlbumTypeFlag.GetValue();
}

} // namespace tulk::test
