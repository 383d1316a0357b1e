#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CLiveOption;

// Which history: the member's albums that contacts viewed, or the member's
// files that contacts viewed or downloaded.
enum class ViewHistoryKind { Albums, Files };

// One viewed album or file: the columns of its last Activity row read and
// what was counted of its rows.
struct ViewHistoryEntry {
    std::string contentGuid;
    std::string name;
    std::string description;
    std::string latestDate; // stored UTC text
    std::string contentType;
    bool wasPrivate = false;
    bool wasAdult = false;
    int views = 0;
    int downloads = 0;
    int viewers = -1; // counted when first needed
    std::int64_t fileSize = 0;
    std::int64_t runningTime = 0;
    std::int64_t bitrate = 0;
    int resX = 0;
    int resY = 0;
};

// One contact that acted on the selected album or file.
struct ViewHistoryViewer {
    std::string clientGuid;
    std::string name; // the alias, else the client name
    std::string latestDate;
    int views = 0;
    int others = 0;
    bool online = false;
};

// The album or file history without its window: the Activity rows grouped
// into entries (one command per read), the sort chosen and kept in the
// member's settings, the viewers of one entry, clearing, and the counts a
// received notice changes. Runs on the UI thread.
class CViewHistorySession {
public:
    // The sort choices, as the window's combo box lists them.
    enum Sort { kByName = 0, kMostPopular = 1, kLatest = 2 };

    CViewHistorySession(ViewHistoryKind kind, CLiveOption* settings);

    ViewHistoryKind Kind() const { return m_kind; }
    // Reads the entries and sorts them by the stored choice; false when the
    // read failed (no entries then).
    bool Load();
    const std::vector<ViewHistoryEntry>& Entries() const { return m_entries; }
    int SortIndex() const { return m_sort; }
    // Sorts by the choice and keeps it in the settings.
    void SetSort(int index);
    // The entry's viewers, sorted as the entries are (names for the first two
    // choices, latest first for the last).
    std::vector<ViewHistoryViewer> Viewers(const std::string& contentGuid) const;
    // The number of different contacts that acted on entry `index`.
    int CountViewers(std::size_t index);
    // The date of entry `index`'s file itself (stored UTC text), not of an
    // action on it; empty when the file is no longer known.
    std::string FileDate(std::size_t index) const;
    // Asks (unless "HistoryDeleteConfirm" is 0), then deletes this kind's
    // rows and empties the entries; false when nothing was deleted.
    bool Clear();
    // A notice about the content arrived: its entry's counts and columns are
    // read again (the entry is added when it is new). The entry's index, or
    // nothing when the content has no history of this kind.
    std::optional<std::size_t> Refresh(const std::string& contentGuid);

    // The texts of the lists and the details.
    std::string CountsText(int views, int downloads) const;
    std::string DetailsRating(const ViewHistoryEntry& entry) const;
    std::string DetailsFileInfo(const ViewHistoryEntry& entry) const;

private:
    std::vector<ViewHistoryEntry> Fetch(bool& read) const;
    void SortEntries();
    bool NameBefore(const std::string& a, const std::string& b) const;

    ViewHistoryKind m_kind;
    CLiveOption* m_settings;
    std::vector<ViewHistoryEntry> m_entries;
    int m_sort = kLatest;
};
