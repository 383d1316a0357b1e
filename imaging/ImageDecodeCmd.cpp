#include "imaging/ImageDecodeCmd.h"

#include "core/threads/Dispatcher.h"
#include "database/dispatch/DatabaseCmd.h"
#include "database/sqlite/DBQuery.h"
#include "database/sqlite/DirectFileOps.h"
#include "database/tables/ContentType.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "imaging/AddThumbCmd.h"
#include "imaging/LiveImageCache.h"
#include "imaging/LiveImageDecoder.h"
#include "imaging/LiveImageObject.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace {

// FileInfo.DecodeState of a file whose picture cannot be made.
constexpr int kDecodeStateFailed = 4;

// Stores that the file cannot be decoded in its row, unless the file has
// changed since its record was read: new bytes are worth another try.
class CMarkUndecodableCmd : public CDatabaseCmd {
public:
    CMarkUndecodableCmd(std::string fileGuid, std::string date)
        : m_fileGuid(std::move(fileGuid)), m_date(std::move(date))
    {
    }
    int Execute(CLiveDB& database) override
    {
        const CT_FileInfo file;
        const std::unique_ptr<CDBQuery> query = database.NewQuery();
        return query && query->Execute("UPDATE " + file.GetTableName() + " SET " + file.DecodeState.GetName() +
                                       " = " + std::to_string(kDecodeStateFailed) + " WHERE " +
                                       file.FileGUID.GetName() + " = " + QuoteSQLValue(m_fileGuid) + " AND " +
                                       file.Date.GetName() + " = " + QuoteSQLValue(m_date))
                   ? 1
                   : 0;
    }

private:
    std::string m_fileGuid;
    std::string m_date;
};

} // namespace

CImageDecodeCmd::CImageDecodeCmd(std::string requesterKey, CLiveThumbObject* thumb, CBaseCollection* collection,
                                 Dispatcher* database, CLiveImageCache* cache,
                                 const CLiveImageDescriptor& descriptor)
    : CLiveCmd(std::move(requesterKey)), m_thumb(thumb), m_collection(collection), m_database(database),
      m_cache(cache), m_descriptor(descriptor)
{
}

int CImageDecodeCmd::Execute()
{
    if (!m_thumb || !m_thumb->GetFileRecord() || !m_cache)
        return 0;
    // Another view's request for the same variant may have run meanwhile.
    if (CLiveImageObject* const cached = m_cache->Lookup(m_descriptor)) {
        m_thumb->ShowImage(cached, m_collection);
        return 1;
    }
    std::string path;
    if (!DB_GetFilePathOfRecord(m_thumb->GetFileRecord(), path))
        return 0;
    int width = 0;
    int height = 0;
    m_descriptor.GetRequestedSize(width, height);
    std::unique_ptr<CLiveImageObject> image =
        CLiveImageDecoder().DecodeToJpeg(path, m_descriptor.GetTransformGuid(), width, height, 0,
                                         m_descriptor.GetQuality(), m_descriptor.GetRotation(), 0);
    if (!image) {
        MarkUndecodable(path);
        return 0;
    }
    m_descriptor.SetImageSize(image->GetWidth(), image->GetHeight());
    image->SetGuidText(m_thumb->GetFileRecord()->FileGUID.GetValue());
    CLiveImageObject* const cached = m_cache->Add(m_descriptor, std::move(image));
    m_thumb->ShowImage(cached, m_collection);
    // The cache keeps the image until the session ends, after the database
    // dispatcher's final drain: the storing command may point at it.
    if (m_database) // one refused is freed: the file is decoded again in the next session
        (void)m_database->PostTail(std::make_unique<CAddThumbCmd>(m_thumb.get(), cached));
    return 1;
}

void CImageDecodeCmd::MarkUndecodable(const std::string& path)
{
    // A file that is not there (a disk not mounted now) may come back as it
    // was: only one that is there and does not decode is marked.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return;
    CT_FileInfo* const record = m_thumb->GetFileRecord();
    // The column of a film or a song holds its streaming copy's state, which
    // decides whether contacts see it; its picture comes from a plug-in.
    const std::string type = record->ContentTypeFlag.GetValue();
    if (type == kContentTypeAudio || type == kContentTypeVideo)
        return;
    // The views draw the record: it shows as failed at once and is not
    // asked for again; the row keeps it for the next session.
    record->DecodeState.SetValue(kDecodeStateFailed);
    if (m_database) // one refused leaves the row as it was: the next session tries once more
        (void)m_database->PostTail(
            std::make_unique<CMarkUndecodableCmd>(record->FileGUID.GetValue(), record->Date.GetValue()));
    m_thumb->TellChanged(m_collection);
}
