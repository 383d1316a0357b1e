/*
 * Runs each thumbnail command from the stack and waits for it, so the commands can hold plain
 * pointers to the caller's data.
 */
#include "database/thumbnails/ThumbnailFrontEnd.h"

#include "database/thumbnails/AddDBThumbFromThumbRecordCmd.h"
#include "database/dispatch/DBDispatch.h"
#include "database/thumbnails/ThumbnailCmds.h"

bool DB_AddDBThumbFromThumbRecord(const CT_FileGUIDToThumbnail* record, const void* bytes, int length)
{
    CAddDBThumbFromThumbRecordCmd command(record, bytes, length);
    return RunDbCommandNow(command);
}

bool DB_GetDBThumbFromFileGuid(const std::string& fileGuid, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    CGetDBThumbFromFileGuidCmd command(fileGuid, &bytes);
    // A file without a thumbnail also runs to the end, so the bytes decide.
    return RunDbCommandNow(command) && !bytes.empty();
}
