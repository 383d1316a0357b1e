#include "imaging/watermarks/WatermarkManager.h"

#include "core/BaseCollection.h"
#include "core/LiveObject.h"
#include "database/LiveDBObjects.h"
#include "database/Tables.h"
#include "database/WatermarkEditorFrontEnd.h"
#include "imaging/watermarks/WatermarkFilter.h"

#include <algorithm>
#include <memory>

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

int CWatermarkManager::AddLocked(const WatermarkInfo& info)
{
    if (info.IsDefault())
        return 0;
    const bool duplicate = std::any_of(m_list.begin(), m_list.end(), [&](const WatermarkInfo& e) {
        return !e.IsRemoved() && (e.guid == info.guid || e.name == info.name);
    });
    if (duplicate)
        return 0;
    m_list.push_back(info);
    if (m_list.back().order == -1)
        m_list.back().order = m_nextOrder++;
    return 1;
}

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
            if (info.order >= m_nextOrder)
                m_nextOrder = info.order + 1;
        }
        object->Release();
    }
    std::sort(m_list.begin(), m_list.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    return 1;
}

void CWatermarkManager::ApplyWatermark(const std::string& guid, Bitmap32& picture) const
{
    CWatermarkFilter(guid).ApplyInPlace(picture);
}
