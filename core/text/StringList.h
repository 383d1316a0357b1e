#pragma once

#include <string>
#include <vector>

// An indexed list of texts. Its storage starts at 1000 empty slots and grows
// 100 at a time; elements 0 to count - 1 are the list.
class CFStringList {
public:
    CFStringList();
    virtual ~CFStringList() = default;

    // Stores the text at index count; answers 1 (the storage always exists).
    int Add(const std::string& text);
    int GetCount() const { return m_count; }
    // A copy of the element. An index inside the storage but past the count
    // gives an empty text; one outside the storage throws std::invalid_argument.
    std::string GetAt(int index) const;

private:
    static constexpr int kInitialSize = 1000;
    static constexpr int kGrowBy = 100;

    std::vector<std::string> m_storage;
    int m_count = 0;
};

// A list of 32-character GUID texts: selected files, group members and the like.
class CGuidList : public CFStringList {
};

// Appends every element of the list, in index order; returns the list's count.
int CopyGuidListToStrings(const CGuidList& list, std::vector<std::string>& out);
