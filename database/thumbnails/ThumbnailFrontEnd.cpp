#include "database/thumbnails/ThumbnailFrontEnd.h"

#include "database/thumbnails/AddDBThumbFromThumbRecordCmd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/thumbnails/ThumbnailCmds.h"

bool DB_AddDBThumbFromThumbRecord(const CT_FileGUIDToThumbnail* record, const void* bytes, int length)
{
    CAddDBThumbFromThumbRecordCmd command(record, bytes, length);
    return RunDbCommandNow(command);
}

bool DB_GetDBThumbFromFileGuid(const std::string& fileGuid, const void** bytes, int* length)
{
    if (!bytes || !length)
        return false;
    *bytes = nullptr;
    *length = 0;
    CGetDBThumbFromFileGuidCmd command(fileGuid, bytes, length);
    return RunDbCommandNow(command) && *bytes && *length > 0;
}
