#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The version information of one of the program's own files: the fixed part
// (52 bytes as the version resource lays it out) and the twelve standard
// strings. Linux programs carry no version resource, so the information is
// the build's own constants, given for the running program's file.
class CVersionInfoReader {
public:
    struct FixedFileInfo {
        std::uint32_t signature = 0;
        std::uint32_t structVersion = 0;
        std::uint32_t fileVersionMS = 0;
        std::uint32_t fileVersionLS = 0;
        std::uint32_t productVersionMS = 0;
        std::uint32_t productVersionLS = 0;
        std::uint32_t fileFlagsMask = 0;
        std::uint32_t fileFlags = 0;
        std::uint32_t fileOS = 0;
        std::uint32_t fileType = 0;
        std::uint32_t fileSubtype = 0;
        std::uint32_t fileDateMS = 0;
        std::uint32_t fileDateLS = 0;
    };
    static_assert(sizeof(FixedFileInfo) == 52);

    // The strings in the order they are read.
    static constexpr const char* kStringNames[12] = {
        "CompanyName",      "FileDescription", "FileVersion",    "InternalName",
        "LegalCopyright",   "OriginalFileName", "ProductName",   "ProductVersion",
        "Comments",         "LegalTrademarks", "PrivateBuild",   "SpecialBuild"};

    using Translation = std::pair<std::uint16_t, std::uint16_t>;  // language, code page

    virtual ~CVersionInfoReader() = default;
    virtual void Reset();

    // False (and everything reset) for a file without version information.
    [[nodiscard]] bool Read(const std::string& path);
    std::string GetProductName() const { return m_strings[6]; }
    std::string GetCompanyName() const { return m_strings[0]; }
    const std::string& GetString(std::size_t index) const { return m_strings.at(index); }
    const FixedFileInfo& GetFixedInfo() const { return m_fixed; }

    // The translation to read: the user's language, then the same primary
    // language, then neutral, then English, else the first.
    static std::size_t ChooseTranslation(const std::vector<Translation>& translations, std::uint16_t userLanguage);

private:
    FixedFileInfo m_fixed;
    std::array<std::string, 12> m_strings;
};
