/*
 * Owns the session's live collections and their object managers in one static array of slots.
 * CreateLiveCollections fills the slots and points the global collection pointers at three of
 * them; ReleaseLiveCollections clears those pointers first, then empties and deletes slot by slot.
 * The getters read the same array, so they give null before creation and after release.
 */
#include "app/LiveCollections.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveObject.h"
#include "core/live/LiveObjectManager.h"
#include "database/albums/AlbumManager.h"
#include "database/albums/LivePrePopObject.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

// Entry i is the key of the slot with enumerator value i, so the order must follow
// LiveCollectionSlot: SearchResults is 3 and takes the fourth entry.
constexpr std::array<const char*, kLiveCollectionCount> kKeys {
    kNetworkEntriesCollectionKey, "6D6FD8A249F3483188F9B44D388BAC92", "D43A08FFF61049ACB03F93E7399DE2DE",
    "4ACB931CB8D44F9C8D27D06787FE57C6", "355CEAB157F14E2DACF22DA991FCD091", "4686C08667C242798DF72DC04EEC8B47",
    "DA20B961CB1040178ABA4DF6C5E1401D", "C61620A6762212B9801EA1C03422AA4F", "05578632567B48D89FEECFE3D9BDA1E6",
};

struct Slot {
    std::unique_ptr<CBaseCollection> collection;
    std::unique_ptr<CLiveObjectManager> manager;
};

std::array<Slot, kLiveCollectionCount>& Slots()
{
    static std::array<Slot, kLiveCollectionCount> slots;
    return slots;
}

std::size_t Index(LiveCollectionSlot slot)
{
    return static_cast<std::size_t>(slot);
}

// A second call makes a new collection but keeps the slot's manager, so pointers to that manager
// stay good.
void CreateLiveCollection(LiveCollectionSlot which)
{
    Slot& slot = Slots()[Index(which)];
    slot.collection = std::make_unique<CBaseCollection>(kKeys[Index(which)]);
    if (!slot.manager)
        slot.manager = std::make_unique<CLiveObjectManager>();
    slot.collection->SetManager(slot.manager.get(), false);
}

// Empties the collection with notifications off, then deletes it before the manager it points to.
// The ids are copied out first because the removals change the collection.
void ReleaseLiveCollection(LiveCollectionSlot which)
{
    Slot& slot = Slots()[Index(which)];
    if (slot.collection) {
        CBaseCollection& collection = *slot.collection;
        collection.SetNotify(false);
        if (collection.GetCount() > 0) {
            std::vector<int> ids;
            collection.GetIds(ids);
            for (const int id : ids) {
                CLiveObject* object = nullptr;
                if (!collection.GetObjectById(id, &object))
                    continue;
                // Copied before Release, since the key text belongs to the object and is still
                // needed for the removal.
                const std::string key = object->GetKey().c_str();
                object->Release();
                collection.RemoveByKey(key.c_str());
            }
            // One change event with every removed id.
            collection.SetNotify(true);
        }
        slot.collection.reset();
    }
    slot.manager.reset();
}

} // namespace

bool CreateLiveCollections()
{
    using enum LiveCollectionSlot;
    for (const LiveCollectionSlot slot : {PrePopulated, MyAlbums, ContactAlbums, SearchResults, Contacts, NewAlbumFiles,
                                          PickerFiles})
        CreateLiveCollection(slot);
    // Files of an album being made and files in the picker are one identity space.
    Slots()[Index(NewAlbumFiles)].collection->SetManager(Slots()[Index(PickerFiles)].manager.get(), false);
    CreateLiveCollection(ThumbnailFiles);
    CreateLiveCollection(Spare);
    ContactCollection = Slots()[Index(Contacts)].collection.get();
    // The album managers that answer peers and apply their replies.
    LocalAlbumCollection = Slots()[Index(MyAlbums)].collection.get();
    RemoteAlbumCollection = Slots()[Index(ContactAlbums)].collection.get();
    return true;
}

void ReleaseLiveCollections()
{
    using enum LiveCollectionSlot;
    RemoteAlbumCollection = nullptr;
    LocalAlbumCollection = nullptr;
    ContactCollection = nullptr;
    // NewAlbumFiles must go before PickerFiles: its collection uses the manager that PickerFiles
    // owns and deletes.
    for (const LiveCollectionSlot slot : {PrePopulated, MyAlbums, ContactAlbums, SearchResults, NewAlbumFiles, Spare,
                                          PickerFiles, ThumbnailFiles, Contacts})
        ReleaseLiveCollection(slot);
}

CBaseCollection* GetLiveCollection(LiveCollectionSlot slot)
{
    return Slots()[Index(slot)].collection.get();
}

CLiveObjectManager* GetLiveObjectManager(LiveCollectionSlot slot)
{
    return Slots()[Index(slot)].manager.get();
}
