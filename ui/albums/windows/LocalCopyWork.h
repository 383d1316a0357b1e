#pragma once

#include "ui/albums/AlbumFileTransfer.h"

#include <string>
#include <vector>

class CDriveKinds;
class CLiveOption;
class PPL_Thread;
class QWidget;

// What the local copy's progress dialog works on: the caller's FileGUIDs,
// whose copied files get their copies' GUIDs in place, and what it did.
struct LocalCopyJob {
    std::vector<std::string>* files = nullptr;
    std::string copiesRoot;
    const CDriveKinds* drives = nullptr;
    LocalCopyResult result;
    bool ran = false; // the result is the work's
};

// The work of the progress dialog that copies files of loose drives into
// local storage (CGenericProgressDlg): its user value is a LocalCopyJob.
// Without a job, or stopped, it cancels. With failed copies it shows their
// count and waits for OK; else the dialog closes by itself. Deletes its
// thread object when it ends.
void CopyRemovableFilesWork(PPL_Thread* self, void* state);

// Before the picked files join an album: when some lie on loose drives, the
// member is asked (or "DoImageCopy" answers) and, on Yes, they are copied
// under the progress dialog "Copying Files...", their places in the list
// taking the copies' GUIDs. False when the member cancelled the question or
// the copy: the caller goes no further.
bool OfferLocalCopies(std::vector<std::string>& files, CLiveOption& settings, const CDriveKinds& drives,
                      QWidget* parent);
