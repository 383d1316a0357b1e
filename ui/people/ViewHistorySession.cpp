/*
 * Turns the stored activity rows about the member's albums or files into a sorted list of entries,
 * and answers questions about single entries. The kind fixed at construction picks the settings
 * key, the database reads and the name comparison. Load fills m_entries through Fetch and then
 * sorts them; SetSort reorders the same list without reading again. Indices given to or returned
 * by the methods are positions in m_entries, so they hold only until the next Load, SetSort or
 * Clear. Refresh replaces one entry where it stands or appends it, and leaves the sorting to a
 * later call.
 */
#include "ui/people/ViewHistorySession.h"

#include "core/live/Object.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/settings/Prompter.h"
#include "core/text/AsciiText.h"
#include "core/text/HistoryStringIds.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/text/TextFormat.h"
#include "database/albums/FileAlbumFrontEnd.h"
#include "database/inbox/ActivityAggregates.h"
#include "database/inbox/ActivityFrontEnd.h"
#include "database/tables/RecordDisplayNames.h"
#include "database/tables/Tables.h"
#include "imaging/thumbnails/MediaInfoLine.h"
#include "netcore/requests/OnlineStatus.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

// Each kind keeps its own choice. The constructor reads and SetSort writes through this one
// function, so both use the same key.
const char* SortSetting(ViewHistoryKind kind)
{
    return kind == ViewHistoryKind::Albums ? "AlbumHistorySort" : "ImageHistorySort";
}

// Copies the columns that all the row types share. The counts keep their defaults (views and
// downloads 0, viewers -1), because each caller works them out differently.
ViewHistoryEntry EntryOf(const CActivityAggregate& row)
{
    ViewHistoryEntry entry;
    entry.contentGuid = row.ContentGuid.GetValue();
    entry.name = row.ContentName.GetValue();
    entry.description = row.ContentDesc.GetValue();
    entry.latestDate = row.GetLastDate();
    entry.contentType = row.ContentType.GetValue();
    entry.wasPrivate = row.WasPrivate.GetValue();
    entry.wasAdult = row.WasAdult.GetValue();
    entry.fileSize = row.FileSize.GetValue();
    entry.runningTime = row.RunningTime.GetValue();
    entry.bitrate = row.Bitrate.GetValue();
    entry.resX = row.ResX.GetValue();
    entry.resY = row.ResY.GetValue();
    return entry;
}

// Clamps instead of casting outright, which would wrap: -5 becomes 0, and 5,000,000,000 becomes
// 4,294,967,295 rather than 705,032,704.
std::uint32_t Unsigned(std::int64_t value)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, UINT32_MAX));
}

} // namespace

CViewHistorySession::CViewHistorySession(ViewHistoryKind kind, CLiveOption* settings)
    : m_kind(kind), m_settings(settings)
{
    std::uint32_t stored = kLatest;
    // GetDWORD must come before the range test, as it fills the value tested. A stored 7 is beyond
    // kLatest (2), so m_sort keeps its default.
    if (m_settings != nullptr && m_settings->GetDWORD(SortSetting(m_kind), stored) != 0 && stored <= kLatest)
        m_sort = static_cast<int>(stored);
}

// Replaces the whole list, so viewer counts cached by CountViewers are dropped and counted anew
// when asked for.
bool CViewHistorySession::Load()
{
    bool read = false;
    m_entries = Fetch(read);
    SortEntries();
    return read;
}

// Leaves the members untouched. The outcome goes into `read` apart from the entries, so that an
// empty history can be told from a failed read.
std::vector<ViewHistoryEntry> CViewHistorySession::Fetch(bool& read) const
{
    CCacheGuidToActivityPtr rows;
    std::vector<ViewHistoryEntry> entries;
    if (m_kind == ViewHistoryKind::Albums) {
        read = DB_FetchViewedAlbums(&rows) != 0;
        for (const auto& [guid, pointer] : rows.Map()) {
            const auto* const album = ObjectAs<const CViewed_CT_AlbumInfo>(pointer);
            if (!album)
                continue;
            entries.push_back(EntryOf(*album));
            // Downloads stay 0 for an album, so its popularity is its views alone.
            entries.back().views = album->GetCount();
        }
    } else {
        read = DB_FetchViewedImages(&rows) != 0;
        for (const auto& [guid, pointer] : rows.Map()) {
            const auto* const file = ObjectAs<const CViewed_CT_FileInfo>(pointer);
            if (!file)
                continue;
            entries.push_back(EntryOf(*file));
            entries.back().views = file->GetViews();
            entries.back().downloads = file->GetOthers();
        }
    }
    return entries;
}

void CViewHistorySession::SetSort(int index)
{
    // An index outside the three choices changes nothing: it is neither stored nor sorted by.
    if (index < kByName || index > kLatest)
        return;
    m_sort = index;
    // Without settings the choice still works, but lasts only as long as this session.
    if (m_settings != nullptr)
        m_settings->SetDWORD(SortSetting(m_kind), static_cast<std::uint32_t>(index), false);
    SortEntries();
}

// Albums compare without regard to case, files byte by byte: "apple" comes before "Zoo" among
// albums but after it among files, as "Z" has the lower code.
bool CViewHistorySession::NameBefore(const std::string& a, const std::string& b) const
{
    return m_kind == ViewHistoryKind::Albums ? LessIgnoringCase(a, b) : a < b;
}

void CViewHistorySession::SortEntries()
{
    const auto popularity = [](const ViewHistoryEntry& entry) { return entry.views + entry.downloads; };
    // The sort is stable, so entries that compare equal keep the order they had before, including
    // the one left by an earlier choice. By popularity, 3 views and 4 downloads (7) go ahead of 6
    // views.
    std::stable_sort(m_entries.begin(), m_entries.end(), [&](const ViewHistoryEntry& a, const ViewHistoryEntry& b) {
        switch (m_sort) {
        case kByName:
            return NameBefore(a.name, b.name);
        case kMostPopular:
            return popularity(a) > popularity(b);
        default:
            // Dates are compared as text, so latest first depends on the stored form sorting in
            // time order.
            return a.latestDate > b.latestDate;
        }
    });
}

// Reads the database on each call and keeps nothing, so the list reflects the rows and the online
// states of that moment.
std::vector<ViewHistoryViewer> CViewHistorySession::Viewers(const std::string& contentGuid) const
{
    CCacheGuidToActivityPtr rows;
    if (contentGuid.empty())
        return {};
    if (m_kind == ViewHistoryKind::Albums)
        (void)DB_FetchAlbumViewers(contentGuid, &rows);
    else
        (void)DB_FetchImageViewers(contentGuid, &rows);
    std::vector<ViewHistoryViewer> viewers;
    for (const auto& [guid, pointer] : rows.Map()) {
        const auto* const row = ObjectAs<const CViewer_CT_ContactBaseInfo>(pointer);
        if (!row)
            continue;
        // The map's key is the contact's Guid, used both as the viewer's identity and for the
        // online check.
        viewers.push_back({guid, GetActivityClientDisplayName(row), row->GetLastDate(), row->GetViews(),
                           row->GetOthers(), IsContactOnline(guid)});
    }
    std::stable_sort(viewers.begin(), viewers.end(), [&](const ViewHistoryViewer& a, const ViewHistoryViewer& b) {
        return m_sort == kLatest ? a.latestDate > b.latestDate : NameBefore(a.name, b.name);
    });
    return viewers;
}

int CViewHistorySession::CountViewers(std::size_t index)
{
    ViewHistoryEntry& entry = m_entries.at(index);
    // A negative count means not yet counted. The result is kept in the entry, 0 after a failed
    // read included, so the query runs once until Load or Refresh replaces the entry.
    if (entry.viewers < 0) {
        CCacheGuidToActivityPtr rows;
        entry.viewers = DB_FetchImageViewers(entry.contentGuid, &rows) != 0 ? static_cast<int>(rows.Map().GetCount())
                                                                             : 0;
    }
    return entry.viewers;
}

std::string CViewHistorySession::FileDate(std::size_t index) const
{
    const std::string& guid = m_entries.at(index).contentGuid;
    CT_FileInfo file;
    // The record must carry the Guid asked for; otherwise its date is not used.
    if (!DB_GetFileInfo(guid, &file) || file.FileGUID.GetValue() != guid)
        return {};
    return file.Date.GetValue();
}

bool CViewHistorySession::Clear()
{
    // An empty list returns before the question is asked.
    if (m_entries.empty() || !AskYes({IDS_HISTORY_DELETE, {}, "HistoryDeleteConfirm", PromptKind::Question}))
        return false;
    m_entries.clear();
    // Albums lose only their views; a file loses every row.
    if (m_kind == ViewHistoryKind::Albums)
        (void)DB_ClearAlbumViewHistory();
    else
        (void)DB_ClearImageActivity();
    return true;
}

std::optional<std::size_t> CViewHistorySession::Refresh(const std::string& contentGuid)
{
    // The notice's row is already stored: the content's counts are read
    // again (its rows alone, through its viewers) rather than shown from the
    // ones the list was filled with.
    CCacheGuidToActivityPtr rows;
    const bool albums = m_kind == ViewHistoryKind::Albums;
    // With no Guid or a failed read the shown list stays as it was.
    if (contentGuid.empty() ||
        (albums ? DB_FetchAlbumViewers(contentGuid, &rows) : DB_FetchImageViewers(contentGuid, &rows)) == 0)
        return std::nullopt;
    std::optional<ViewHistoryEntry> fresh;
    int views = 0;
    int others = 0;
    for (const auto& [guid, pointer] : rows.Map()) {
        const auto* const viewer = ObjectAs<const CViewer_CT_ContactBaseInfo>(pointer);
        // Albums without a name, viewer or viewer's name are not listed.
        if (!viewer ||
            (albums && (viewer->ContentName.GetValue().empty() || viewer->ClientName.GetValue().empty())))
            continue;
        views += viewer->GetViews();
        others += viewer->GetOthers();
        // The columns come from the row with the latest date, while the counts add up over all the
        // rows accepted: contacts with 2 and 3 views give 5. On equal dates the earlier row read
        // stays.
        if (!fresh || viewer->GetLastDate() > fresh->latestDate)
            fresh = EntryOf(*viewer);
    }
    if (!fresh)
        return std::nullopt;
    // Every album row counts as a view.
    fresh->views = albums ? views + others : views;
    fresh->downloads = albums ? 0 : others;
    // Filled in here, so CountViewers needs no query of its own for this entry.
    fresh->viewers = static_cast<int>(rows.Map().GetCount());
    const auto shown = std::find_if(m_entries.begin(), m_entries.end(), [&contentGuid](const ViewHistoryEntry& entry) {
        return entry.contentGuid == contentGuid;
    });
    // A new entry goes to the end whatever the sort, which keeps the indices of the others
    // unchanged.
    if (shown == m_entries.end()) {
        m_entries.push_back(std::move(*fresh));
        return m_entries.size() - 1;
    }
    *shown = std::move(*fresh);
    return static_cast<std::size_t>(shown - m_entries.begin());
}

std::string CViewHistorySession::CountsText(int views, int downloads) const
{
    std::string text;
    // The kind is tested first, so albums give an empty text without loading the string. The
    // temporary strings behind c_str() live until the call has returned.
    if (m_kind == ViewHistoryKind::Albums ||
        !LoadFormatString(text, IDS_HISTORY_COUNTS, std::to_string(views).c_str(), std::to_string(downloads).c_str()))
        return {};
    return text;
}

std::string CViewHistorySession::DetailsRating(const ViewHistoryEntry& entry) const
{
    return LoadStringResource(entry.wasAdult ? IDS_TIP_ADULT : IDS_TIP_GENERAL).value_or(std::string());
}

std::string CViewHistorySession::DetailsFileInfo(const ViewHistoryEntry& entry) const
{
    return FormatMediaInfoLine(entry.contentType, entry.resX, entry.resY, FormatBitrate(Unsigned(entry.bitrate)),
                               FormatDuration(Unsigned(entry.runningTime)));
}
