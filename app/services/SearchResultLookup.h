#pragma once

#include <string>

class CT_FileInfo;

// What the media player, the downloads and their filing ask of the
// session's search: the record of a contact's file when the database holds
// none (or none with an owner) but a search hit does. The application makes
// the session's search current (CurrentInstance) while it lives; the
// transfer manager stops before it goes.
class ISearchResultLookup {
public:
    virtual ~ISearchResultLookup() = default;
    // The first search album's hit of the file copied into `record`; false
    // when no album holds it. Safe from any thread: the albums and the hit's
    // record guard themselves.
    virtual bool FindSearchResultRecord(const std::string& fileGuid, CT_FileInfo& record) const = 0;
};
