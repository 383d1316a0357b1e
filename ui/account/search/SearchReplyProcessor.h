#pragma once

#include "core/text/GuidKeyLess.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class CSearchAlbums;
class CT_FileInfo;
namespace csm {
class SearchResult;
}

// What the handling of one search reply reads of the session.
struct SearchReplySettings {
    std::string clientGuid; // this member: own files are not listed
    bool showAdult = false; // "ShowAdultContent"
};

// Turns one "PublicSearchResponse" into hits of its search album: drops the
// results the member must not or need not see (one table of filters),
// enters each announcing member once as a contact in memory, and adds the
// rest in one change of the album. Lives for one reply.
class CSearchReplyProcessor {
public:
    CSearchReplyProcessor(CSearchAlbums& albums, std::string collectionKey, SearchReplySettings settings);

    // The number of hits added: 0 when every result was dropped or the
    // album was removed meanwhile (then nothing is touched), so the album
    // shows "No results were found" rather than staying blank.
    int ProcessReply(const std::vector<std::unique_ptr<csm::SearchResult>>& results);

    // Whether the filters drop the result, given the source of a find-alike
    // search (empty for a text search); the first copy of a file counts.
    bool Drops(const csm::SearchResult& result, const std::string& sourceKey);

private:
    void EnterPeer(const csm::SearchResult& result);

    CSearchAlbums& m_albums;
    std::string m_key;
    SearchReplySettings m_settings;
    std::set<std::string, GuidKeyLess> m_peersSeen;
    std::set<std::string, GuidKeyLess> m_filesSeen;
};
