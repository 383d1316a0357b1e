/*
 * ConvertOldDatabaseFiles opens the old database and a new CLiveDB in a work folder, copies one
 * into the other through CDBCvter and puts the finished file in place by a rename. ConvertInto
 * does the database work and SyncPath the flushing. Both report failure as false, so the && chain
 * stops at the first step that fails.
 */
#include "database/conversion/OldDatabaseConversion.h"

#include "database/conversion/DBCvter.h"
#include "database/tables/LiveDB.h"
#include "database/conversion/LiveDB15.h"
#include "platform/DebugSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

// close stands first in the last && so that it runs even when fsync failed. The flags let the same
// code open a plain file or, with O_DIRECTORY, a folder, whose sync makes the rename itself
// durable.
bool SyncPath(const std::filesystem::path& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool ConvertInto(const std::string& oldFolder, const std::filesystem::path& work, IConvertProgress* progress)
{
    CLiveDB15 source;
    source.SetFolder(oldFolder);
    if (!source.Open())
        return false;
    CLiveDB target;
    target.SetFolder(work.string());
    if (!target.CreateSchema() || !target.OpenForUse())
        return false;
    CDBCvter converter(source, target);
    const bool converted =
        target.BeginTransaction() && converter.Convert(progress) && target.GetConnection().CommitAll();
    // Runs after success and failure alike, so the database is closed before the caller syncs and
    // renames its file.
    target.Close();
    return converted;
}

} // namespace

// Inside newFolder, so the rename stays within one filesystem; rename cannot move a file across
// two.
std::string ConversionWorkFolder(const std::string& newFolder)
{
    return (std::filesystem::path(newFolder) / ".QORV_20.converting").string();
}

bool ConvertOldDatabaseFiles(const std::string& oldFolder, const std::string& newFolder, IConvertProgress* progress)
{
    const std::filesystem::path folder(newFolder);
    const std::filesystem::path work(ConversionWorkFolder(newFolder));
    const std::filesystem::path target = folder / "QORV_20.DB";
    std::error_code error;
    // Leftovers of a try that was cut short go first, also of one that was
    // cut short after its file was in place.
    std::filesystem::remove_all(work, error);
    if (error || std::filesystem::exists(target, error) || !OldDatabaseFilesExist(oldFolder) ||
        !std::filesystem::create_directories(work, error))
        return false;

    const std::filesystem::path built = work / "QORV_20.DB";
    const bool done = ConvertInto(oldFolder, work, progress) && SyncPath(built, O_RDONLY) &&
                      ::rename(built.c_str(), target.c_str()) == 0 && SyncPath(folder, O_RDONLY | O_DIRECTORY);
    if (!done)
        platform::OutputDebugString("ConvertOldDatabaseFiles: the conversion of " + oldFolder + " failed\n");
    // Clears the work folder after either outcome; an error here does not change the result.
    std::filesystem::remove_all(work, error);
    return done;
}
