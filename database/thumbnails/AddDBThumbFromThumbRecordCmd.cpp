/*
 * Writes a thumbnail in two steps, the row first and the bytes second, because the blob is bound
 * to a row found by its FileGUID.
 */
#include "database/thumbnails/AddDBThumbFromThumbRecordCmd.h"

#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"

CAddDBThumbFromThumbRecordCmd::CAddDBThumbFromThumbRecordCmd(const CT_FileGUIDToThumbnail* record,
                                                             const void* bytes, int length)
    : CLiveCmd(kNoCullKey), m_record(record), m_bytes(bytes), m_length(length)
{
}

int CAddDBThumbFromThumbRecordCmd::Execute()
{
    CLiveThumbDB* const thumbs = GetLiveThumbDB();
    // The tests run left to right, so the record is dereferenced only after its null check.
    if (!m_record || !m_bytes || m_length <= 0 || !thumbs || !thumbs->Insert(*m_record))
        return 0;
    const bool stored = thumbs->SetBlob(m_bytes, m_length, *m_record, &m_record->Thumbnail, &m_record->FileGUID,
                                        m_record->FileGUID.GetValue());
    return stored && thumbs->CountWrite() ? 1 : 0;
}
