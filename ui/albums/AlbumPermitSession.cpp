/*
 * Holds the edits to one album's permissions between reading and writing. Load copies the name,
 * visibility and access list out of the album; Commit looks the album up again and writes first
 * its visibility, then its list. Until Commit, nothing changes in the album itself.
 */
#include "ui/albums/AlbumPermitSession.h"

#include "core/text/TextFormat.h"
#include "database/albums/AlbumCmds.h"
#include "database/dispatch/DbCall.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDBObjects.h"
#include "database/tables/Tables.h"
#include "ui/albums/AlbumAccess.h"
#include "ui/albums/AlbumPermits.h"
#include "ui/albums/OwnAlbum.h"

bool CAlbumPermitSession::Load()
{
    const COwnAlbum album(m_albumGuid);
    const CT_AlbumInfo* const record = album.record();
    if (record == nullptr)
        return false;
    m_albumName = record->AlbumName.GetValue();
    m_visibility = VisibilityOf(*record);
    CPrivateAccessSelection current;
    (void)LoadAlbumPermits(m_albumGuid, current); // an unreadable list shows as empty
    m_access.Load(current);
    return true;
}

bool CAlbumPermitSession::Commit()
{
    const COwnAlbum album(m_albumGuid);
    CT_AlbumInfo* const record = album.record();
    if (record == nullptr)
        return false;
    const std::string kind = record->AlbumTypeFlag.GetValue();
    const std::string stamp = record->AlbumLastUpdateDate.GetValue();
    // The two flags are offline and private; Public passes false for both.
    SetAlbumTypeFlag(record, m_visibility == AlbumVisibility::Offline, m_visibility == AlbumVisibility::Private);
    record->AlbumLastUpdateDate.SetValue(GetUtcTimestampNow());
    const bool written = DB_Call([record](CLiveDB& database) {
                             CUpdateAlbumInfoCmd write(record);
                             return write.Execute(database) != 0;
                         }).value_or(false);
    // The record was changed in memory before the write, so both fields must be put back when the
    // command fails or gives no result.
    if (!written) {
        record->AlbumTypeFlag.SetValue(kind);
        record->AlbumLastUpdateDate.SetValue(stamp);
        return false;
    }
    // The list comes last because SaveAlbumPermits reads the album's kind from the database to
    // decide whether to write any rows.
    const CPrivateAccessSelection chosen = m_access.Result();
    // Told first, so that only those without a row yet hear of it.
    NotifyNewAlbumPermits(m_albumGuid, chosen);
    (void)SaveAlbumPermits(m_albumGuid, chosen);
    return true;
}
