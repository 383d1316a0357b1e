/*
 * Answers the tool tips' questions from the user settings, the contact objects and the database,
 * turning each failed lookup into an empty answer.
 */
#include "app/ToolTipLookups.h"

#include "app/services/ServiceSettings.h"
#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/settings/LiveOption.h"
#include "database/dispatch/DBDispatch.h"
#include "database/files/FileRecordCmds.h"
#include "database/tables/LiveDBObjects.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/tables/Tables.h"
#include "netcore/requests/ContactHelpers.h"

#include <memory>

namespace {

// Gives empty text both when no user settings are set, as between sessions, and when the option
// cannot be read.
std::string UserSetting(const char* name)
{
    std::string value;
    if (CLiveOption* const settings = GetUserServiceSettings())
        (void)settings->GetStdString(name, value);
    return value;
}

} // namespace

bool CToolTipLookups::IsOwnIdentity(const std::string& memberGuid) const
{
    // The leading "::" picks the free function; without it the method would call itself without
    // end.
    return ::IsOwnIdentity(memberGuid);
}

std::string CToolTipLookups::OwnUsername() const
{
    return UserSetting("Username");
}

std::string CToolTipLookups::FileOwner(const ToolTipFile& file) const
{
    return ResolveFileOwnerClient(file.ownerClientGuid, file.ownerMachineGuid);
}

std::optional<std::string> CToolTipLookups::ContactDisplayName(const std::string& memberGuid) const
{
    CLiveObjectPtr<CLiveObject> contact;
    contact.Attach(FindContactObject(memberGuid.c_str()));
    const auto* const live = dynamic_cast<const CLiveContactObject*>(contact.get());
    // A contact object without a table record has no name to show, so it counts as not found.
    if (live == nullptr || live->GetTableRecord() == nullptr)
        return std::nullopt;
    return GetContactRecordDisplayName(live->GetTableRecord());
}

std::vector<std::string> CToolTipLookups::ContainingAlbumNames(const std::string& fileGuid) const
{
    std::vector<std::string> names;
    // Declared before the command, which works on this collection through a plain pointer.
    const std::unique_ptr<CSelfManagedCollection> albums(CSelfManagedCollection::Create());
    if (!albums)
        return names;
    // One command, waited for alone: a tip never waits behind the queue.
    CGetContainingAlbumsCmd read(fileGuid, albums.get());
    if (!RunDbCommandNow(read))
        return names;
    std::vector<CLiveObject*> objects;
    albums->GetObjects(objects);
    // Objects that are not albums or have no record are skipped here but still released below. The
    // names are copied out first, so they outlive the objects.
    for (CLiveObject* const object : objects) {
        const auto* const album = dynamic_cast<const CLiveAlbumObject*>(object);
        if (album != nullptr && album->GetTableRecord() != nullptr)
            names.push_back(album->GetTableRecord()->AlbumName.GetValue());
    }
    ReleaseLiveObjects(objects);
    return names;
}

std::string CToolTipLookups::LocalFilePath(const std::string& fileGuid) const
{
    std::string path;
    // Cleared so that a failed lookup cannot leave partial text in the answer.
    if (!DB_GetFilenameFromGuid(fileGuid, path))
        path.clear();
    return path;
}
