#pragma once

class CT_FileInfo;

// Stores a changed FileInfo row where everything that shows the file sees it:
// the row, and the AlbumLastUpdateDate of every album that holds the file
// set to now, as one command waited for alone; then the file's live objects
// take the record, the own albums' objects the stamp, every collection that
// holds either is told, and the online contacts hear "AlbumUpdate". False,
// with nothing else changed or told, when the row could not be written. Not
// on the database thread.
bool CommitFileInfo(const CT_FileInfo& record);
