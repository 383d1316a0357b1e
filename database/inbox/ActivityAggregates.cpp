/*
 * Folds Activity rows that share a key into one record, keeping the last row's columns, the latest
 * date and the counts.
 */
#include "database/inbox/ActivityAggregates.h"

void CActivityAggregate::TakeRow(const CT_Activity& row, bool isNew)
{
    row.CopyTo(*this);
    const std::string date = row.Date.GetValue();
    if (isNew) {
        m_latestDate = date;
        // Counts rest at -1, so they must be set to 0 before CountRow; otherwise the first row
        // would bring them to 0, not 1.
        StartCounts();
    } else if (date > m_latestDate) {
        m_latestDate = date;
    }
    CountRow(row);
}

void CViewed_CT_AlbumInfo::CountRow(const CT_Activity& /*row*/)
{
    ++m_count;
}

void CActionCountAggregate::StartCounts()
{
    m_views = 0;
    m_others = 0;
}

void CActionCountAggregate::CountRow(const CT_Activity& row)
{
    if (row.Action.GetValue() == kActivityActionView)
        ++m_views;
    else
        ++m_others;
}

CCacheGuidToActivityPtr::~CCacheGuidToActivityPtr()
{
    CCacheGuidToActivityPtr::RemoveAll();
}

void CCacheGuidToActivityPtr::RemoveAll()
{
    DeleteObjects();
}
