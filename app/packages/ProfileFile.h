#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// An INI file read the way the system's profile-string functions read one:
// section and key names compare without regard to case, the first of equal
// sections and keys counts, blanks around names and values are dropped and
// so is one pair of enclosing quotes (" or ') around a value.
class ProfileFile {
public:
    // False when the file cannot be read; an empty file has no sections.
    [[nodiscard]] bool Load(const std::string& path);

    // The section names in file order, as many whole names as the
    // profile functions' 1024-byte name list holds.
    std::vector<std::string> SectionNames() const;
    // The value, cut to maxLength characters; empty when the key is missing.
    std::string GetString(const std::string& section, const std::string& key, std::size_t maxLength) const;

private:
    struct Section {
        std::string name;
        std::map<std::string, std::string> values; // lower-cased key -> value
    };
    // The section's index, or the number of sections when there is none.
    std::size_t IndexOf(const std::string& section) const;

    std::vector<Section> m_sections;
    // The lower-cased names' indexes: a file may hold any number of
    // sections, and each is looked up while the file loads.
    std::unordered_map<std::string, std::size_t> m_indexes;
};
