#pragma once

class CBaseCollection;
class CLiveObjectManager;

// The nine process-wide live collections of the signed-in user, each with
// its fixed key; null outside a session.
enum class LiveCollectionSlot {
    PrePopulated,   // roster entries the server suggests
    MyAlbums,       // the user's own albums
    ContactAlbums,  // the contacts' albums
    SearchResults,
    Contacts,
    NewAlbumFiles,  // files of an album being made (shares the picker's objects)
    PickerFiles,    // files shown by the album file picker
    ThumbnailFiles, // files of the album in the thumbnail view
    Spare,          // nothing refers to it
};

inline constexpr int kLiveCollectionCount = 9;

// Makes the nine collections and their object managers; always true.
bool CreateLiveCollections();
// Empties (one removal event per collection) and deletes them.
void ReleaseLiveCollections();

CBaseCollection* GetLiveCollection(LiveCollectionSlot slot);
CLiveObjectManager* GetLiveObjectManager(LiveCollectionSlot slot);
