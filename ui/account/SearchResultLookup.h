#pragma once

#include <string>

class CT_FileInfo;

// What the media player asks of the session's search: the record of a
// contact's file it is to play, when the database holds none with an owner
// but a search hit does. The application makes the session's search current
// (CurrentInstance) while it lives.
class ISearchResultLookup {
public:
    virtual ~ISearchResultLookup() = default;
    // The first search album's hit of the file copied into `record`; false
    // when no album holds it.
    virtual bool FindSearchResultRecord(const std::string& fileGuid, CT_FileInfo& record) const = 0;
};
