/*
 * Parses an INI file into sections kept in file order, plus an index from lower-cased section name
 * to position, and answers lookups from memory. Load rebuilds both containers together, and
 * GetString reaches a section through IndexOf, so the positions in the index must keep matching
 * the vector.
 */
#include "app/packages/ProfileFile.h"

#include "core/text/AsciiText.h"

#include <fstream>

namespace {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

constexpr std::size_t kSectionListBytes = 1024;

} // namespace

bool ProfileFile::Load(const std::string& path)
{
    // A file that cannot be opened returns before the clearing below, so what an earlier Load read
    // stays in place.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    m_sections.clear();
    m_indexes.clear();
    Section* current = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';')
            continue;
        if (trimmed[0] == '[') {
            const auto close = trimmed.find(']');
            const std::string name = Trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            // emplace leaves an existing entry alone, so a repeated header gets the first one's
            // position and adds no second section.
            const auto [found, added] = m_indexes.emplace(AsciiLower(name), m_sections.size());
            if (added)
                m_sections.push_back({name, {}});
            // Taken anew at each header, since push_back may move the sections and leave an older
            // pointer dangling.
            current = &m_sections[found->second];
            continue;
        }
        const auto equals = trimmed.find('=');
        if (!current || equals == std::string::npos)
            continue;
        std::string value = Trim(trimmed.substr(equals + 1));
        // The size test keeps a lone quote from counting as both ends of a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        current->values.emplace(AsciiLower(Trim(trimmed.substr(0, equals))), value);
    }
    return true;
}

std::vector<std::string> ProfileFile::SectionNames() const
{
    std::vector<std::string> names;
    // With names of 9 characters, 102 names use 1 + 102 * 10 = 1021 bytes; one more would make
    // 1031, so the list stops there.
    std::size_t used = 1; // the list's final terminator
    for (const Section& section : m_sections) {
        used += section.name.size() + 1;
        if (used > kSectionListBytes)
            break;
        names.push_back(section.name);
    }
    return names;
}

std::string ProfileFile::GetString(const std::string& section, const std::string& key, std::size_t maxLength) const
{
    const std::size_t index = IndexOf(section);
    if (index == m_sections.size())
        return {};
    const auto& values = m_sections[index].values;
    const auto value = values.find(AsciiLower(key));
    if (value == values.end())
        return {};
    return value->second.substr(0, maxLength);
}

std::size_t ProfileFile::IndexOf(const std::string& section) const
{
    const auto found = m_indexes.find(AsciiLower(section));
    return found == m_indexes.end() ? m_sections.size() : found->second;
}
