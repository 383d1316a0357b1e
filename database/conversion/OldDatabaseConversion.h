#pragma once

#include <string>

class IConvertProgress;

// Converts the previous version's database in oldFolder into the main
// database "QORV_20.DB" of newFolder, all or nothing: the new file is built
// in a temporary folder inside newFolder, in one transaction, flushed to
// disk and then renamed into place (and the folder flushed), so a kill or a
// failure never leaves a partial "QORV_20.DB". Leftovers of an interrupted
// try are removed first; the old folder is only read, so a new try starts
// over. False when newFolder holds "QORV_20.DB" already, when oldFolder is
// no old database, and when any step fails. progress may be null.
[[nodiscard]] bool ConvertOldDatabaseFiles(const std::string& oldFolder, const std::string& newFolder,
                                           IConvertProgress* progress);

// The temporary folder of a conversion into newFolder.
std::string ConversionWorkFolder(const std::string& newFolder);
