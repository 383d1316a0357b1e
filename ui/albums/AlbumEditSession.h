#pragma once

#include "ui/albums/PrivateAccessSelection.h"

#include <string>
#include <vector>

class CBaseCollection;
class CLiveOption;
class CT_AlbumInfo;

// Who may see an album: exactly one of the three.
enum class AlbumVisibility { Offline, Public, Private };

// An album record's visibility: offline, else private, else public.
AlbumVisibility VisibilityOf(const CT_AlbumInfo& album);

// The values the album dialog edits.
struct AlbumEditValues {
    std::string name;
    std::string description;
    bool adult = false;
    AlbumVisibility visibility = AlbumVisibility::Private;
    bool allowDownloads = true;
};

// What the add and edit album dialog does, without a window: a new album
// (top-level or below a parent) or an edit of an existing one, its values,
// its private access list and its files, and the commit that stores them.
// Each step waits for the database: user-interface thread only.
class CAlbumEditSession {
public:
    // The settings hold the defaults ("LastAlbumCounter", "DefaultImageRating",
    // "PreferenceAccess", "PreferenceOffline") and outlive the session.
    explicit CAlbumEditSession(CLiveOption& settings);

    // Before Load: a sub-album below the parent, and/or an edit of the album.
    void SetParentAlbumGuid(const std::string& parentGuid) { m_parentGuid = parentGuid; }
    void SetEditedAlbumGuid(const std::string& albumGuid) { m_editedGuid = albumGuid; }
    bool HasParent() const { return !m_parentGuid.empty(); }
    bool IsEdit() const { return !m_editedGuid.empty(); }
    // The title's string id: "Add Album", "Add Sub-Album", "Edit Album" or
    // "Edit Sub-Album".
    unsigned TitleId() const;

    // The defaults, then the edited album's name, description, download flag
    // and files, then the sharing of the album that decides it: the edited
    // album, or for a sub-album the top-level album of its tree.
    void Load();

    AlbumEditValues& Values() { return m_values; }
    const AlbumEditValues& Values() const { return m_values; }
    // The names from the top-level album down to the parent; empty without one.
    std::string ParentPath() const;

    const CPrivateAccessSelection& Selection() const { return m_selection; }
    void ReplaceSelection(const CPrivateAccessSelection& selection);
    // The two summary lines of the private access list.
    std::string ContactsSummary() const;
    std::string GroupsSummary() const;

    // The album's FileGUIDs as they will be linked (a repeat is linked once).
    const std::vector<std::string>& Files() const { return m_files; }
    void SetFiles(std::vector<std::string> fileGuids) { m_files = std::move(fileGuids); }
    // The collection emptied and filled with a thumbnail object per file that
    // has a record, each file once, in the list's order; answers their count.
    int RefreshFileThumbnails(CBaseCollection& collection) const;

    // Stores the adult flag and the visibility as the next album's defaults.
    void SaveDefaults();
    // Stores the album: its row, parent link and file links in one command
    // that writes all or nothing, then its access list, and tells the
    // contacts. False when the album could not be stored: then nothing was
    // written, nobody told, the counter is as it was and the member was told.
    bool Commit();
    // Commit without storing the values as the next album's defaults: an
    // album that the program makes for the member.
    bool Store();
    // After a successful Commit of a new album its GUID; else empty.
    const std::string& NewAlbumGuid() const { return m_newGuid; }

private:
    void LoadDefaults();
    void LoadEditedAlbum();
    void LoadReferenceAlbumSharing();
    bool CreateNewAlbum();
    bool UpdateExistingAlbum();
    void SaveAlbumAccess(const std::string& albumGuid);

    CLiveOption& m_settings;
    std::string m_parentGuid;
    std::string m_editedGuid;
    std::string m_newGuid;
    AlbumEditValues m_values;
    CPrivateAccessSelection m_selection;
    std::vector<std::string> m_files;
};
