#pragma once

#include "tests/support/TempHome.h"

#include <filesystem>
#include <memory>
#include <string>

class CUserSession;

namespace tulk::test {

// A real profile (its three databases, the dispatchers and a media cache
// root) in a fresh folder, with writers for the rows the search code reads.
class SearchProfile {
public:
    // The account's GUID, and the profile's own one that its albums are
    // filed under, as the program makes them: they differ.
    static constexpr const char* kClient = "C0000000000000000000000000000001";
    static constexpr const char* kLocalClient = "E0000000000000000000000000000001";
    static constexpr const char* kMachine = "D0000000000000000000000000000001";

    SearchProfile();
    ~SearchProfile();
    SearchProfile(const SearchProfile&) = delete;
    SearchProfile& operator=(const SearchProfile&) = delete;

    bool IsOpen() const { return m_session != nullptr; }
    const std::filesystem::path& Folder() const { return m_home.path(); }

    // An album of this profile and machine.
    void AddAlbum(const std::string& guid, const std::string& type, const std::string& rating,
                  const std::string& name, const std::string& description) const;
    // A file row; `path` (when not empty) becomes its local path and the
    // FileGUID is the one the path gets. Answers the FileGUID.
    std::string AddFile(std::string guid, const std::string& name, const std::string& contentType, int decodeState,
                        const std::string& date, const std::filesystem::path& path = {}, bool local = true) const;
    void Link(const std::string& albumGuid, const std::string& fileGuid) const;

private:
    TempHome m_home{false};
    std::unique_ptr<CUserSession> m_session;
};

// Writes a JPEG whose content depends on the pattern number, so that two
// patterns have different signatures and two sizes of one pattern alike ones.
void WritePatternJpeg(const std::filesystem::path& path, int pattern, int width, int height);
// The same picture's JPEG bytes.
std::string PatternJpegBytes(int pattern, int width, int height);

} // namespace tulk::test
