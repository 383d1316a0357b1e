/*
 * Keeps one temporary folder for the process and writes named files into it for checks that need a
 * real path.
 */
#include "fuzz/bodies/modules/FuzzFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string g_folder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

} // namespace

const std::string& FuzzFolder()
{
    // Runs once; a failure is not tried again, and the folder name then stays empty, which
    // WriteFuzzFile tests.
    static const bool made = [] {
        char folder[] = "/tmp/tulk-fuzz-files-XXXXXX";
        if (!mkdtemp(folder))
            return false;
        g_folder = folder;
        (void)std::atexit(&RemoveFolder);
        return true;
    }();
    (void)made;
    return g_folder;
}

std::string WriteFuzzFile(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    if (FuzzFolder().empty())
        return {};
    const std::string path = FuzzFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the stream, so a late write error still shows in good().
    out.close();
    return out.good() ? path : std::string();
}
