/*
 * Walks a collection with one cursor and runs commands on the item taken from it. Attach makes the
 * cursor and Move steps it, but neither loads an item: TakeCursorItem must follow, and until then
 * the commands after a Move still work on the earlier item. Commands that need a record return
 * false without one. Rotation is written to the database, while play, chat and comment are passed
 * to the host.
 */
#include "ui/account/viewers/ImageViewerModel.h"

#include "core/live/BaseCollection.h"
#include "core/live/LiveCollection.h"
#include "core/live/LockPolicy.h"
#include "core/settings/LiveOption.h"
#include "core/text/ColourMath.h"
#include "core/text/TextFormat.h"
#include "database/albums/AlbumManager.h"
#include "database/dispatch/DbCall.h"
#include "database/files/FileRecordCmds.h"
#include "database/files/LiveFileObject.h"
#include "database/people/BlockedContacts.h"
#include "database/tables/ContentType.h"
#include "database/tables/Tables.h"
#include "netcore/requests/OnlineStatus.h"
#include "ui/account/viewers/ImageViewerHost.h"
#include "ui/account/viewers/ViewerMenuChoice.h"
#include "ui/albums/AlbumFunctions.h"

CImageViewerModel::CImageViewerModel(IImageViewerHost& host) : m_host(host) {}

CImageViewerModel::~CImageViewerModel()
{
    Detach();
}

void CImageViewerModel::Attach(CBaseCollection* collection, int itemId)
{
    // Done even when the same collection comes again, so the old cursor is deleted before its
    // pointer is overwritten.
    Detach();
    if (collection == nullptr)
        return;
    m_collection = collection;
    // On failure the collection stays attached without a cursor: moves return false and the
    // current item id reads 0.
    if (!m_collection->CreateCursor(itemId, &m_cursor))
        m_cursor = nullptr;
}

void CImageViewerModel::Detach()
{
    // The cursor is deleted through the collection that made it, so this must come before
    // m_collection is cleared.
    if (m_collection != nullptr && m_cursor != nullptr)
        m_collection->DeleteCursor(m_cursor);
    m_cursor = nullptr;
    m_collection = nullptr;
    m_item.Reset();
    m_record = nullptr;
    m_localPath.clear();
}

int CImageViewerModel::GetCurrentItemId() const
{
    int id = 0;
    if (m_cursor == nullptr || !m_cursor->GetId(&id))
        return 0;
    return id;
}

bool CImageViewerModel::HasPrevious() const
{
    return m_cursor != nullptr && m_cursor->HasPrev();
}

bool CImageViewerModel::HasNext() const
{
    return m_cursor != nullptr && m_cursor->HasNext();
}

bool CImageViewerModel::Move(ViewerAction where)
{
    if (m_cursor == nullptr)
        return false;
    switch (where) {
    // First needs a previous item and Last a next one, so on the first of three items First
    // returns false instead of counting as a move.
    case ViewerAction::First: return HasPrevious() && m_cursor->MoveFirst();
    case ViewerAction::Previous: return HasPrevious() && m_cursor->MovePrev();
    case ViewerAction::Next: return HasNext() && m_cursor->MoveNext();
    case ViewerAction::Last: return HasNext() && m_cursor->MoveLast();
    default: return false;
    }
}

bool CImageViewerModel::TakeCursorItem()
{
    // The old item, record and path go first, so a failure below can't leave parts of two items
    // mixed. The path stays empty until SetLocalPath is called for the new item.
    m_item.Reset();
    m_record = nullptr;
    m_localPath.clear();
    CLiveObject* object = nullptr;
    if (m_cursor == nullptr || !m_cursor->GetObject(&object) || object == nullptr)
        return false;
    m_item.Attach(object);
    // An object of another type, or a file object without a record, is let go again, so a held
    // item always comes with a record.
    const auto* const file = dynamic_cast<const CLiveFileObject*>(object);
    m_record = file != nullptr ? file->GetFileRecord() : nullptr;
    if (m_record == nullptr)
        m_item.Reset();
    return m_record != nullptr;
}

bool CImageViewerModel::IsLocal() const
{
    return m_record != nullptr && m_record->IsLocalFile.GetValue() != 0;
}

bool CImageViewerModel::IsPicture() const
{
    return m_record != nullptr && m_record->ContentTypeFlag.GetValue() == kContentTypePicture;
}

std::string CImageViewerModel::GetFileGuid() const
{
    return m_record != nullptr ? m_record->FileGUID.GetValue() : std::string();
}

bool CImageViewerModel::Rotate(int degrees)
{
    if (m_record == nullptr)
        return false;
    CT_FileInfo& record = *m_record;
    {
        // Angle and size change under one lock, so code taking the same lock sees them together.
        // Turning by 90 brings 270 to 0 and makes 800 x 600 into 600 x 800. The swap doesn't look
        // at the angle, so a half turn must not be passed in.
        ScopedObjectLock lock(&record);
        record.Rotation.SetValue(NormalizeAngle(record.Rotation.GetValue() + degrees));
        const int width = record.ResX.GetValue();
        record.ResX.SetValue(record.ResY.GetValue());
        record.ResY.SetValue(width);
    }
    const bool local = IsLocal();
    const std::string fileGuid = record.FileGUID.GetValue();
    AlbumTouch touch;
    // The stamp is set before the command runs; the command then uses this same object, which
    // ApplyAlbumTouch takes once the write has succeeded.
    touch.stamp = GetUtcTimestampNow();
    // The row and its albums change together, in one command waited for alone.
    const auto written = DB_Call([&record, &touch, &fileGuid, local](CLiveDB& database) {
        CUpdateFileCmd update(&record);
        const bool done = update.Execute(database) != 0;
        if (done && local)
            TouchAlbumsOfFileInPlace(database, fileGuid, touch);
        return done;
    });
    // No result from the call and a failed update both end here, before albums or contacts are
    // told of a change.
    if (!written || !*written)
        return false;
    if (local) {
        ApplyAlbumTouch(touch);
        if (touch.shared)
            CAlbumManager::NotifyContactsIfOnline();
    }
    return true;
}

std::uint32_t CImageViewerModel::ToggleShowWatermarks(CLiveOption& settings)
{
    std::uint32_t show = 1;
    (void)settings.GetDWORD("ShowWatermarks", show);
    // Any nonzero value counts as shown, so 5 turns into 0.
    show = show != 0 ? 0 : 1;
    settings.SetDWORD("ShowWatermarks", show, false);
    return show;
}

std::uint32_t CImageViewerModel::ToggleResampleQuality(CLiveOption& settings)
{
    std::uint32_t quality = 1;
    (void)settings.GetDWORD("ResampleQuality", quality);
    // Only 1 turns into 0; any other value, 5 for instance, turns into 1.
    quality = quality == 1 ? 0 : 1;
    settings.SetDWORD("ResampleQuality", quality, false);
    return quality;
}

bool CImageViewerModel::Play(bool pictureShown)
{
    if (m_record == nullptr || pictureShown)
        return false;
    m_host.PlayMediaFile(IsLocal(), m_localPath, GetFileGuid());
    return true;
}

bool CImageViewerModel::ChatWithOwner()
{
    if (m_record == nullptr)
        return false;
    const std::string owner = m_host.ResolveFileOwner(*m_record);
    if (owner.empty() || !m_host.IsKnownContact(owner))
        return false;
    // A nonzero result is the string id of the refusal to show; 0 lets the chat open. An
    // unresolved owner or a stranger has already returned above without a message.
    if (const unsigned refusal = ChatRefusal(IsChatUnavailable(), DB_IsBlockedContactCached(owner) != 0)) {
        m_host.ShowMessage(refusal);
        return false;
    }
    m_host.OpenChat(owner);
    return true;
}

bool CImageViewerModel::CommentToOwner()
{
    if (m_record == nullptr)
        return false;
    const std::string owner = m_host.ResolveFileOwner(*m_record);
    if (owner.empty() || !m_host.IsKnownContact(owner))
        return false;
    // Unlike chat, this checks neither availability nor blocking; being a known contact is enough.
    m_host.CommentOnFile(owner, GetFileGuid());
    return true;
}
