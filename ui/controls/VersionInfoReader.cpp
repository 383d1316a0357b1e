/*
 * Fills a version record from constants compiled into the program, and only when the requested
 * path resolves to the running executable. Read clears the previous result, checks the path, sets
 * the fixed numbers, then picks one string table and copies its texts into the slots ordered by
 * kStringNames.
 */
#include "ui/controls/VersionInfoReader.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace {

// The language the strings are chosen for: the program ships English texts.
constexpr std::uint16_t kUserLanguage = 0x0409;

// What the build writes into its files' version information: one string
// table per translation.
struct BuildStrings {
    CVersionInfoReader::Translation translation;
    std::map<std::string, std::string> strings;
};

const std::vector<BuildStrings>& BuildVersion()
{
    static const std::vector<BuildStrings> tables{{{0x0409, 0x04B0}, {
        {"CompanyName", "the Project Tulk developers"},
        {"FileDescription", "Project Tulk"},
        {"FileVersion", "2.0.0.0"},
        {"InternalName", "projecttulk"},
        {"LegalCopyright", "Project Tulk"},
        {"OriginalFileName", "projecttulk"},
        {"ProductName", "Project Tulk"},
        {"ProductVersion", "2.0.0.0"},
    }}};
    return tables;
}

bool IsOwnProgram(const std::string& path)
{
    std::error_code error;
    // Resolving both sides makes relative paths and symbolic links to the executable compare
    // equal; a path that does not exist sets error instead of throwing.
    const auto file = std::filesystem::canonical(path, error);
    if (error)
        return false;
    const auto self = std::filesystem::canonical("/proc/self/exe", error);
    return !error && file == self;
}

} // namespace

void CVersionInfoReader::Reset()
{
    m_fixed = FixedFileInfo{};
    for (std::string& text : m_strings)
        text.clear();
}

std::size_t CVersionInfoReader::ChooseTranslation(const std::vector<Translation>& translations,
                                                  std::uint16_t userLanguage)
{
    const auto find = [&](auto matches) -> std::size_t {
        for (std::size_t i = 0; i < translations.size(); ++i) {
            if (matches(translations[i].first))
                return i;
        }
        // The list's size stands for no match.
        return translations.size();
    };
    const auto low = [](std::uint16_t language) { return language & 0xFF; };
    // Array order is the priority. The low byte holds the primary language: for user 0x0409 and a
    // list of 0x0407, 0x0809, the exact search fails and the second returns index 1.
    const std::size_t choices[] = {
        find([&](std::uint16_t l) { return l == userLanguage; }),
        find([&](std::uint16_t l) { return low(l) == low(userLanguage); }),
        find([&](std::uint16_t l) { return l == 0 || low(l) == 0; }),
        find([&](std::uint16_t l) { return l == 9 || low(l) == 9; }),
    };
    for (const std::size_t choice : choices) {
        if (choice < translations.size())
            return choice;
    }
    // An empty list also gives 0, so callers must check for that before indexing, as Read does.
    return 0;
}

bool CVersionInfoReader::Read(const std::string& path)
{
    Reset();
    if (!IsOwnProgram(path))
        return false;
    const std::vector<BuildStrings>& tables = BuildVersion();
    m_fixed.signature = 0xFEEF04BD;
    m_fixed.structVersion = 0x00010000;
    // The high word is the major number and the low word the minor, so this is 2.0; the LS halves
    // stay 0 from Reset.
    m_fixed.fileVersionMS = m_fixed.productVersionMS = 0x00020000;
    m_fixed.fileFlagsMask = 0x3F;
    m_fixed.fileOS = 0x00040004;
    m_fixed.fileType = 1;
    if (tables.empty())
        return true;
    std::vector<Translation> translations;
    for (const BuildStrings& table : tables)
        translations.push_back(table.translation);
    const BuildStrings& chosen = tables[ChooseTranslation(translations, kUserLanguage)];
    for (std::size_t i = 0; i < m_strings.size(); ++i) {
        // Names missing from the table, such as Comments, leave their slots empty.
        if (const auto found = chosen.strings.find(kStringNames[i]); found != chosen.strings.end())
            m_strings[i] = found->second;
    }
    return true;
}
