#pragma once

#include <string>

class CT_FileInfo;

// Stores a changed FileInfo row where everything that shows the file sees it:
// the row, and the AlbumLastUpdateDate of every album that holds the file
// set to now, as one command waited for alone; then the file's live objects
// take the record, the own albums' objects the stamp, every collection that
// holds either is told, and the online contacts hear "AlbumUpdate". False,
// with nothing else changed or told, when the row could not be written. Not
// on the database thread.
bool CommitFileInfo(const CT_FileInfo& record);

// Gives the file's row the decode state of a copy made from the file as it
// was at madeFromDate, then tells everyone as CommitFileInfo does. The row is
// read and written by one command: whatever was written to it while the copy
// was made stays, and a file whose date has moved on (edited meanwhile)
// keeps its state, so that a later pass copies the file as it is now. False
// when nothing was written.
bool CommitFileDecodeState(const std::string& fileGuid, const std::string& madeFromDate, int state);
