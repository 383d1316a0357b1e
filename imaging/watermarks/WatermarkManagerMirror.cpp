#include "imaging/watermarks/WatermarkManagerMirror.h"

#include "core/text/Guid.h"
#include "core/text/TextFormat.h"
#include "imaging/watermarks/WatermarkEditorRunner.h"
#include "imaging/watermarks/WatermarkManager.h"

#include <algorithm>
#include <string>

namespace {

// Removed entries carry no GUID: they neither show nor hold their name.
bool IsLive(const WatermarkInfo& entry)
{
    return !entry.guid.empty();
}

} // namespace

CWatermarkManagerMirror::CWatermarkManagerMirror(IWatermarkEditorRunner& runner) : m_runner(runner)
{
    CWatermarkManagerMirror::Load();
}

void CWatermarkManagerMirror::Load()
{
    const CWatermarkManager& manager = GetWatermarkManager();
    m_entries.clear();
    const unsigned count = manager.GetCount();
    for (unsigned index = 0; index < count; ++index) {
        WatermarkInfo entry;
        manager.GetAt(index, &entry);
        if (!entry.IsDefault())
            m_entries.push_back(entry);
    }
}

void CWatermarkManagerMirror::GetAt(unsigned index, WatermarkInfo* out) const
{
    if (index < m_entries.size())
        *out = m_entries[index];
}

bool CWatermarkManagerMirror::RunUntilNameFree(WatermarkInfo start, const WatermarkInfo* except,
                                               WatermarkInfo* result)
{
    for (;;) {
        if (!m_runner.RunEditor(start, result))
            return false;
        const bool clash = std::any_of(m_entries.begin(), m_entries.end(), [&](const WatermarkInfo& e) {
            return &e != except && IsLive(e) && e.name == result->name;
        });
        if (!clash)
            return true;
        if (!m_runner.AskRename())
            return false;
        // The editor opens again on everything the user typed.
        start = *result;
    }
}

bool CWatermarkManagerMirror::AddNew(WatermarkInfo* out)
{
    WatermarkInfo result;
    if (!RunUntilNameFree(WatermarkInfo(), nullptr, &result)) {
        out->Reset();
        return false;
    }
    if (result.guid.empty())
        result.guid = CreateGuidString();
    result.MarkNew();
    result.order = -1;
    m_entries.push_back(result);
    *out = result;
    return true;
}

bool CWatermarkManagerMirror::Edit(unsigned index)
{
    if (index >= m_entries.size() || !IsLive(m_entries[index]))
        return false;
    WatermarkInfo result;
    if (!RunUntilNameFree(m_entries[index], &m_entries[index], &result))
        return false;
    WatermarkInfo& entry = m_entries[index];
    if (!result.SameExceptIdentity(entry) && !result.guid.empty()) {
        // The stored GUID stays the one the manager knows (empty for an
        // entry added in this run), whatever the editor set: a later edit or
        // removal must still reach the manager's definition.
        result.storedGuid = entry.storedGuid;
        result.order = entry.order;
        entry = result;
    }
    return true;
}

bool CWatermarkManagerMirror::EditMatching(const WatermarkInfo& w)
{
    const auto found = std::find(m_entries.begin(), m_entries.end(), w);
    if (found == m_entries.end())
        return false;
    return Edit(static_cast<unsigned>(found - m_entries.begin()));
}

bool CWatermarkManagerMirror::Duplicate(unsigned index)
{
    if (index >= m_entries.size())
        return false;
    std::vector<std::string> names;
    names.reserve(m_entries.size());
    for (const WatermarkInfo& e : m_entries)
        names.push_back(e.name);
    WatermarkInfo copy = m_entries[index];
    copy.guid = CreateGuidString();
    copy.storedGuid.clear();
    copy.order = -1;
    MakeCopyName(m_entries[index].name, names, copy.name);
    m_entries.push_back(std::move(copy));
    return true;
}

void CWatermarkManagerMirror::Remove(unsigned index)
{
    if (index >= m_entries.size() || !IsLive(m_entries[index]))
        return;
    WatermarkInfo& entry = m_entries[index];
    if (entry.storedGuid.empty())
        entry.MarkRemoved(); // never reached the manager: nothing there to remove
    else
        entry.guid.clear(); // removed under the manager's GUID
}

void CWatermarkManagerMirror::Commit()
{
    CWatermarkManager& manager = GetWatermarkManager();
    // Removals first: a new definition may take the name of one deleted in
    // the same run, and the manager refuses names its live entries hold.
    for (const WatermarkInfo& entry : m_entries)
        if (entry.IsRemoved())
            manager.ReplaceByGuid(entry.storedGuid, entry);
    for (WatermarkInfo& entry : m_entries) {
        if (entry.IsNew()) {
            (void)manager.Add(entry);
        } else if (entry.IsChanged()) {
            WatermarkInfo held;
            if (manager.FindByGuid(entry.storedGuid, &held)->IsDefault()) {
                WatermarkInfo added = entry;
                added.MarkNew();
                (void)manager.Add(added);
            } else {
                manager.ReplaceByGuid(entry.storedGuid, entry);
            }
        }
    }
    for (WatermarkInfo& entry : m_entries)
        entry.MarkStored();
    manager.Save();
}
