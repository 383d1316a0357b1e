#pragma once

#include "imaging/LiveThumbObject.h"

#include <memory>
#include <string>
#include <vector>

// What a search view learned of one hit: its relevance (the views start it
// at -1000.0 and sort on it) and the texts that matched.
struct SearchMatchInfo {
    double relevance = -1000.0;
    std::vector<std::string> texts;
};

// The live object of one search hit: a thumbnail of the file found, with
// the match details the search view attaches.
class CSearchResultObject : public CLiveThumbObject {
public:
    explicit CSearchResultObject(const char* key) : CLiveThumbObject(key) {}

    // Deletes only the match details; the file record and the picture stay.
    void FreeRecord() override { m_matchInfo.reset(); }

    // Takes over the details; details attached before are freed.
    void SetMatchInfo(std::unique_ptr<SearchMatchInfo> info) { m_matchInfo = std::move(info); }
    SearchMatchInfo* GetResultInfo() const { return m_matchInfo.get(); }

private:
    std::unique_ptr<SearchMatchInfo> m_matchInfo;
};
