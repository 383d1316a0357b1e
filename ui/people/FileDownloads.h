#pragma once

#include <string>
#include <vector>

// Turning a selection of contacts' files into queued downloads. Runs on the
// UI thread and waits for the database: never on its thread.

// Queues every file of the selection whose owner allows downloads; a refused
// file is told about once and skipped, the others still go. A file the
// database does not hold is queued from the session's search hits. The files are
// queued before the member is told anything, so that no notice holds them
// back. True when at least one file was passed on to be queued.
bool DownloadFiles(const std::vector<std::string>& fileGuids);
// Queues the download of a contact's file from the online contact on the
// file's machine and records it in the history; false for a local file, an
// unknown file, or an owner who is not online.
bool QueueFileDownload(const std::string& fileGuid);
