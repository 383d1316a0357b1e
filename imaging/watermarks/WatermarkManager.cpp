/*
 * Keeps the watermark list in step with its database rows and with the settings and albums that
 * refer to watermarks by GUID. Edits change only the list; Save later walks it and inserts,
 * replaces or deletes rows according to each entry's state. The mutex covers the list and the next
 * order number, and is not held during database or album host calls. References are moved or
 * cleared before the row they name is deleted. Albums either name their own watermarks or follow
 * the three defaults in the settings.
 */
#include "imaging/watermarks/WatermarkManager.h"

#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/live/LiveObject.h"
#include "core/text/StringTable.h"
#include "core/text/TitleStringIds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/tables/LiveDBObjects.h"
#include "database/people/PeopleFunctions.h"
#include "database/tables/Tables.h"
#include "database/watermarks/WatermarkEditorFrontEnd.h"
#include "imaging/watermarks/WatermarkAlbumHost.h"
#include "imaging/watermarks/WatermarkFilter.h"

#include <algorithm>
#include <array>
#include <memory>

// The static is built on the first call, and the language makes that safe when several threads
// arrive at once.
CWatermarkManager& GetWatermarkManager()
{
    static CWatermarkManager manager;
    return manager;
}

unsigned CWatermarkManager::GetCount() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<unsigned>(m_list.size());
}

// Returns out so that calls can be chained. Since Add refuses reset records, Save can take one as
// the end of the list.
WatermarkInfo* CWatermarkManager::GetAt(unsigned index, WatermarkInfo* out) const
{
    const std::lock_guard lock(m_mutex);
    *out = index < m_list.size() ? m_list[index] : WatermarkInfo();
    return out;
}

WatermarkInfo* CWatermarkManager::FindByGuid(const std::string& guid, WatermarkInfo* out) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_list.begin(), m_list.end(), [&](const auto& e) { return e.guid == guid; });
    *out = found != m_list.end() ? *found : WatermarkInfo();
    return out;
}

int CWatermarkManager::Add(const WatermarkInfo& info)
{
    const std::lock_guard lock(m_mutex);
    return AddLocked(info);
}

// The caller must hold m_mutex. It is not recursive, so Load, which already holds it, has to come
// here and not through Add.
int CWatermarkManager::AddLocked(const WatermarkInfo& info)
{
    if (info.IsDefault())
        return 0;
    // An entry marked removed still carries its name until the save, but is skipped here, so the
    // name can be used again at once.
    const bool duplicate = std::any_of(m_list.begin(), m_list.end(), [&](const WatermarkInfo& e) {
        return !e.IsRemoved() && (e.guid == info.guid || e.name == info.name);
    });
    if (duplicate)
        return 0;
    m_list.push_back(info);
    // The number goes to the list's copy; the caller's record keeps its -1.
    if (m_list.back().order == -1)
        m_list.back().order = m_nextOrder++;
    return 1;
}

// The entry keeps its place in the order, but its stored GUID comes from info. An edit must
// therefore carry the old stored GUID beside its new GUID, or Save will not see it as changed.
// Names are not checked for duplicates here.
void CWatermarkManager::ReplaceByGuid(const std::string& guid, const WatermarkInfo& info)
{
    const std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_list.begin(), m_list.end(), [&](const auto& e) { return e.guid == guid; });
    if (found == m_list.end())
        return;
    const std::int32_t order = found->order;
    *found = info;
    found->order = order;
}

std::int32_t CWatermarkManager::GetNextOrder() const
{
    const std::lock_guard lock(m_mutex);
    return m_nextOrder;
}

int CWatermarkManager::Load()
{
    const std::unique_ptr<CSelfManagedCollection> rows(CSelfManagedCollection::Create("Watermarks"));
    // Fetched before the lock is taken and the list cleared, so a failed read leaves the old list
    // whole and picture threads do not wait for the database.
    if (DB_FetchWatermarks(rows.get()) == 0)
        return 0;
    std::vector<CLiveObject*> objects;
    rows->GetObjects(objects);
    const std::lock_guard lock(m_mutex);
    m_list.clear();
    for (CLiveObject* object : objects) {
        const auto* watermark = dynamic_cast<CLiveWatermarkObject*>(object);
        if (const CT_Watermark* record = watermark ? watermark->GetTableRecord() : nullptr) {
            WatermarkInfo info;
            info.FromRecord(*record);
            AddLocked(info);
            // Keeps the next number above every order read: rows with 0, 2 and 5 leave it at 6 or
            // higher. It is not set back on a reload.
            if (info.order >= m_nextOrder)
                m_nextOrder = info.order + 1;
        }
        // Runs for objects that held no watermark too. It must follow FromRecord, because the
        // record belongs to the object.
        object->Release();
    }
    std::sort(m_list.begin(), m_list.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    return 1;
}

void CWatermarkManager::ApplyWatermark(const std::string& guid, Bitmap32& picture) const
{
    CWatermarkFilter(guid).ApplyInPlace(picture);
}

namespace {

// Small, medium, large: Columns, SizeIndex and the GUID arrays use the same indexes, so a change
// of order here must be made there as well.
constexpr std::array<const char*, 3> kDefaultOptions{"DefaultSmallWatermark", "DefaultMediumWatermark",
                                                     "DefaultLargeWatermark"};

// Holds a reference that a lookup gave the caller.
CLiveObjectPtr<CLiveAlbumObject> Adopt(CLiveAlbumObject* album)
{
    CLiveObjectPtr<CLiveAlbumObject> held;
    held.Attach(album);
    return held;
}

IWatermarkAlbumHost* Host()
{
    return CurrentInstance<IWatermarkAlbumHost>::Get();
}

// Without a host the result is empty, the same as having no default watermark.
std::string ReadDefault(std::size_t size)
{
    std::string guid;
    if (IWatermarkAlbumHost* host = Host())
        (void)host->Options().GetStdString(kDefaultOptions[size], guid);
    return guid;
}

void WriteDefault(std::size_t size, const std::string& guid)
{
    if (IWatermarkAlbumHost* host = Host())
        host->Options().SetString(kDefaultOptions[size], guid, true);
}

// The pointers lead into the album's record, so the caller must keep the album object held while
// using them.
std::array<CGUIDField*, 3> Columns(CT_AlbumInfo& album)
{
    return {&album.AlbumWatermarkGUIDSmall, &album.AlbumWatermarkGUIDMedium, &album.AlbumWatermarkGUIDLarge};
}

// Any value other than 0 and 1, negative ones included, counts as large.
std::size_t SizeIndex(int size)
{
    return size == 0 ? 0 : size == 1 ? 1 : 2;
}

// The album's GUIDs by the rule that one marker column makes all three
// follow the defaults; false when the album or its record is missing.
bool AlbumGuids(const std::string& albumGuid, std::array<std::string, 3>& guids)
{
    IWatermarkAlbumHost* host = Host();
    if (!host)
        return false;
    // Held until the function returns, since the record and its columns are read through this
    // object.
    const CLiveObjectPtr<CLiveAlbumObject> album = Adopt(host->FindAlbum(albumGuid));
    CT_AlbumInfo* record = album ? album->GetTableRecord() : nullptr;
    if (!record)
        return false;
    const std::array<CGUIDField*, 3> columns = Columns(*record);
    // With the marker in the small column and a GUID in the medium one, that GUID is ignored and
    // all three come from the settings.
    const bool followsDefaults = std::any_of(columns.begin(), columns.end(), [](const CGUIDField* c) {
        return c->GetValue() == CWatermarkManager::kDefaultMarker;
    });
    for (std::size_t i = 0; i < guids.size(); ++i)
        guids[i] = followsDefaults ? ReadDefault(i) : columns[i]->GetValue();
    return true;
}

} // namespace

// The index moves on only past entries that stay. In A, B, C with B marked removed, deleting B at
// index 1 brings C to index 1, which is read next. The walk ends at the reset record GetAt gives
// past the end.
void CWatermarkManager::Save()
{
    // The walk works on copies: the database calls run without the lock.
    for (unsigned index = 0;;) {
        WatermarkInfo entry;
        GetAt(index, &entry);
        if (entry.IsDefault())
            return;
        int stored = 0;
        if (entry.IsNew()) {
            stored = StoreRow(entry);
        } else if (entry.IsChanged()) {
            stored = StoreChanged(entry);
        } else if (entry.IsRemoved()) {
            // An entry whose row could not go stays marked for the next save.
            if (RemoveEntry(entry) == 0)
                ++index;
            continue;
        }
        if (stored != 0) {
            const std::lock_guard lock(m_mutex);
            // The list may have changed while the database worked. Only an entry still equal to
            // the saved copy is marked stored; one edited meanwhile keeps its state and is not
            // taken for saved.
            if (index < m_list.size() && m_list[index] == entry)
                m_list[index].MarkStored();
        }
        ++index;
    }
}

int CWatermarkManager::StoreRow(const WatermarkInfo& entry)
{
    // An unchanged entry already has its row and a removed one has no GUID, so neither may be
    // inserted.
    if (!entry.IsNew() && !entry.IsChanged())
        return 0;
    CT_Watermark row;
    entry.ToRecord(&row);
    return DB_AddRecord(&row);
}

int CWatermarkManager::StoreChanged(const WatermarkInfo& entry)
{
    if (!entry.IsChanged())
        return 0;
    // The new row first: should the insert fail, the references still name
    // a row that exists, and pictures keep their watermark. The insert
    // answers only whether it ran, so the rows under the new GUID are
    // counted before and after.
    const CT_Watermark table;
    const int before = DB_CountDBMatches(&table, &table.WatermarkGUID, entry.guid);
    // The tests run in this order: a failed first count stops before the insert, and the second
    // count must have grown. From 0 to 1 goes on; 0 and still 0 returns with the old row and its
    // references untouched.
    if (before < 0 || StoreRow(entry) == 0
        || DB_CountDBMatches(&table, &table.WatermarkGUID, entry.guid) <= before)
        return 0;
    MoveReferences(entry.storedGuid, entry.guid);
    return DB_DeleteWatermark(entry.storedGuid);
}

int CWatermarkManager::DeleteStoredGuid(const std::string& guid)
{
    // References are cleared before the row goes, so no album or default is left naming a deleted
    // watermark.
    MoveReferences(guid, std::string());
    return DB_DeleteWatermark(guid);
}

int CWatermarkManager::RemoveEntry(const WatermarkInfo& entry)
{
    const int deleted = DeleteStoredGuid(entry.storedGuid);
    // The entry leaves the list only after its row is gone, so a failed delete can be tried again.
    // It is looked up by its whole value because the list may have shifted without the lock.
    if (deleted != 0) {
        const std::lock_guard lock(m_mutex);
        const auto found = std::find(m_list.begin(), m_list.end(), entry);
        if (found != m_list.end())
            m_list.erase(found);
    }
    return deleted;
}

void CWatermarkManager::MoveReferences(const std::string& from, const std::string& to)
{
    // An empty GUID would match each column that names no watermark and give those albums the new
    // one.
    if (from.empty())
        return;
    IWatermarkAlbumHost* host = Host();
    if (!host)
        return;
    // Remembers which sizes had their default moved. An album that follows the defaults keeps its
    // marker text, yet its watermark has changed.
    std::array<bool, 3> movedDefault{};
    for (std::size_t i = 0; i < movedDefault.size(); ++i)
        if (ReadDefault(i) == from) {
            WriteDefault(i, to);
            movedDefault[i] = true;
        }
    std::vector<CLiveAlbumObject*> albums;
    host->GetAlbums(albums);
    for (CLiveAlbumObject* album : albums) {
        // Takes over the reference from GetAlbums, so it is given back at the end of each pass,
        // also when the album is skipped.
        const CLiveObjectPtr<CLiveAlbumObject> held = Adopt(album);
        CT_AlbumInfo* record = album ? album->GetTableRecord() : nullptr;
        if (!record)
            continue;
        bool changed = false;
        const std::array<CGUIDField*, 3> columns = Columns(*record);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string value = columns[i]->GetValue();
            if (value == from) {
                columns[i]->SetValue(to);
                changed = true;
            } else if (value == kDefaultMarker && movedDefault[i]) {
                // The column stays as it is, but the album is still stored: if the small default
                // moved, an album with the marker in its small column now shows another watermark.
                changed = true;
            }
        }
        if (changed)
            host->UpdateAlbum(album, 1);
    }
    // Told once, after the loop has stored the albums, and not once for each album.
    if (!albums.empty())
        host->NotifyContactsIfOnline();
}

void CWatermarkManager::GetDefaultSmallGuid(std::string* out) const
{
    *out = ReadDefault(0);
}

void CWatermarkManager::GetDefaultMediumGuid(std::string* out) const
{
    *out = ReadDefault(1);
}

void CWatermarkManager::GetDefaultLargeGuid(std::string* out) const
{
    *out = ReadDefault(2);
}

// Albums that follow the defaults pick this up at their next lookup, because the settings are read
// each time.
void CWatermarkManager::SetDefaultSmallGuid(const std::string& guid)
{
    WriteDefault(0, guid);
}

void CWatermarkManager::SetDefaultMediumGuid(const std::string& guid)
{
    WriteDefault(1, guid);
}

void CWatermarkManager::SetDefaultLargeGuid(const std::string& guid)
{
    WriteDefault(2, guid);
}

void CWatermarkManager::GetAlbumWatermarkGuid(const std::string& albumGuid, int size, std::string* out) const
{
    // All three are worked out even for one size, since a marker in any column decides for the
    // others.
    std::array<std::string, 3> guids;
    if (AlbumGuids(albumGuid, guids))
        *out = guids[SizeIndex(size)];
}

void CWatermarkManager::GetAlbumWatermarkGuids(const std::string& albumGuid, std::string* small,
                                               std::string* medium, std::string* large) const
{
    std::array<std::string, 3> guids;
    if (!AlbumGuids(albumGuid, guids))
        return;
    *small = guids[0];
    *medium = guids[1];
    *large = guids[2];
}

void CWatermarkManager::SetAlbumWatermarks(const std::string& albumGuid, const std::string& small,
                                           const std::string& medium, const std::string& large)
{
    IWatermarkAlbumHost* host = Host();
    if (!host)
        return;
    const CLiveObjectPtr<CLiveAlbumObject> album = Adopt(host->FindAlbum(albumGuid));
    CT_AlbumInfo* record = album ? album->GetTableRecord() : nullptr;
    if (!record)
        return;
    // Passing kDefaultMarker for one size is enough to make the album follow the defaults for all
    // three.
    record->AlbumWatermarkGUIDSmall.SetValue(small);
    record->AlbumWatermarkGUIDMedium.SetValue(medium);
    record->AlbumWatermarkGUIDLarge.SetValue(large);
    host->UpdateAlbum(album.get(), 3);
}

void CWatermarkManager::AddSamples()
{
    const struct {
        char digit;
        unsigned name;
        unsigned text;
    } samples[] = {{'1', IDS_SAMPLE_WATERMARK_1, IDS_SAMPLE_WATERMARK_TEXT_1},
                   {'2', IDS_SAMPLE_WATERMARK_2, IDS_SAMPLE_WATERMARK_TEXT_2},
                   {'3', IDS_SAMPLE_WATERMARK_3, IDS_SAMPLE_WATERMARK_TEXT_3}};
    for (const auto& sample : samples) {
        WatermarkInfo info;
        // The GUID is the digit repeated 32 times, the same on every run, so a sample already in
        // the list is recognised even after it was renamed.
        const std::string guid(32, sample.digit);
        // When nothing is found, the lookup also leaves info reset, ready for the defaults.
        if (!FindByGuid(guid, &info)->IsDefault())
            continue;
        info.SetNewDefaults();
        // The stored GUID stays empty, so the sample counts as new and the next Save inserts its
        // row.
        info.guid = guid;
        info.name = LoadStringResource(sample.name).value_or("");
        info.text = LoadStringResource(sample.text).value_or("");
        // Offsets and scales add up to the far edge: 0.15 + 0.7 + 0.15 = 1 across, 0.95 + 0.05 = 1
        // down.
        info.widthScale = 0.7;
        info.heightScale = 0.05;
        info.xOffset = 0.15;
        info.yOffset = 0.95;
        Add(info);
    }
}
