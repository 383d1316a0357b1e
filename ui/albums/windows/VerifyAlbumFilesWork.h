#pragma once

class PPL_Thread;

// The work of the progress dialog that checks an album's picked files
// (CGenericProgressDlg): its user value is the std::vector<std::string> of
// FileGUIDs, which it shortens in place (VerifyAlbumFileList). Without a list
// it cancels. With failures it shows their count and waits for OK; else the
// dialog closes by itself. Deletes its thread object when it ends.
void VerifyAlbumFiles(PPL_Thread* self, void* state);
