/*
 * Puts the built-in album rows in order for the current member and computer, and sends claims for
 * the coupons still pending. The album part reads the identity first and then does all its reads
 * and writes inside one database call. The coupon part waits for nothing: the answers go to the
 * shared server response event.
 */
#include "netcore/signin/SignInFollowUp.h"

#include "core/settings/ClientIdentity.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"
#include "netcore/shared/NetworkApplication.h"
#include "netcore/requests/SendFunctions.h"
#include "netcore/requests/ServerResponseHandler.h"
#include "netcore/requests/PendingServerCoupons.h"
#include "protocol/CsmMessage.h"
#include "protocol/UploadCapacityMessages.h"

namespace {

struct BuiltInAlbum {
    const char* guid;
    unsigned name;
    const char* type;
    const char* offline;
};

// EnsureBuiltInAlbums walks this table, so a further entry is made and claimed without other
// changes there.
constexpr BuiltInAlbum kBuiltInAlbums[] = {
    {kPublicFilesAlbumGuid, IDS_PUBLIC_FILES_ALBUM, kAlbumTypePublicFiles, "0002"},
    {kPrivateFilesAlbumGuid, IDS_PRIVATE_FILES_ALBUM, kAlbumTypePrivateFiles, "0001"},
};

// On the database thread: the album made when missing, or given to this
// member and computer when another's.
void EnsureBuiltInAlbum(CLiveDB& database, const BuiltInAlbum& album, const std::string& machine,
                        const std::string& local)
{
    CT_AlbumInfo record;
    CGetAlbumInfoFromAlbumGuidCmd read(album.guid, &record);
    (void)read.Execute(database); // a row that cannot be read is made again
    // An empty GUID after the read stands for a missing row, whether none was found or the read
    // failed.
    if (record.AlbumGUID.GetValue().empty()) {
        record.AlbumGUID.SetValue(album.guid);
        record.AlbumIsLocal.Set(true);
        record.AlbumMachineGUID.SetValue(machine);
        record.AlbumUserGUID.SetValue(local);
        // The name is looked up only when the album is made; the update below leaves an existing
        // name alone. A missing string gives an empty name.
        record.AlbumName.SetValue(LoadStringResource(album.name).value_or(std::string()));
        record.AlbumTypeFlag.SetValue(album.type);
        record.AlbumOfflineFlag.SetValue(album.offline);
        record.AlbumRatingFlag.SetValue("9999");
        CAddAlbumInfoCmd add(&record, kAlbumRootGuid);
        (void)add.Execute(database);
    } else if (record.AlbumUserGUID.GetValue() != local || record.AlbumMachineGUID.GetValue() != machine) {
        // Only the owner and the computer change; the other fields go back as they were read. A
        // row that already matches both is not written at all.
        record.AlbumUserGUID.SetValue(local);
        record.AlbumMachineGUID.SetValue(machine);
        CUpdateAlbumInfoCmd update(&record);
        (void)update.Execute(database);
    }
}

} // namespace

int EnsureBuiltInAlbums()
{
    std::string machine;
    std::string local;
    // Without this test the rows would be given to an empty owner.
    if (!GetMachineAndLocalClientGUID(machine, local) || local.empty())
        return 0;
    // One command for all of them, waited for alone: the session's start
    // asks this on the UI thread.
    (void)DB_Call([&machine, &local](CLiveDB& database) {
        // The captured strings are locals of the caller, which is sound only because the call is
        // waited for.
        for (const BuiltInAlbum& album : kBuiltInAlbums)
            EnsureBuiltInAlbum(database, album, machine, local);
        return true;
    });
    // Tells that the identity was known; the outcome of the database commands does not enter into
    // it.
    return 1;
}

void ClaimPendingCoupons()
{
    // Each coupon travels in a message of its own, so each claim is answered apart and a failed
    // send does not stop the rest.
    for (const std::string& coupon : GetPendingServerCoupons()) {
        auto message = std::make_unique<csm::message>();
        message->request = std::make_unique<csm::request>();
        message->request->Add<csm::ClaimCoupon>().Coupon = coupon;
        (void)SendServerMessage(std::move(message), GetServerResponseEvent());
    }
}
