#pragma once

#include <memory>
#include <string>

// Small operations that live beside the host functions and that the panes
// and the search use around packages and pictures.

// The profile's client GUID (its first 32 characters) in one static buffer
// that every call overwrites; empty while no profile is open.
const char* GetClientGuidText();
// Ends the session's announcement of its public files (the public-album
// pass that each sign-in starts): a pass under way is asked to stop and
// waited for without a time limit, so the databases and picture plug-ins
// it reads stay until it has ended; at once when none runs.
void WaitForPublicAlbumPass();
// The end of a local search: tells the collection's view "Search complete.
// No results were found." once the database has run what was queued before
// (the notice is queued behind it; nothing waits). `keep` (the collection the
// search fills) is held until then.
void ReportNoSearchResults(const std::string& collectionKey, std::shared_ptr<const void> keep = {});
