#pragma once

#include <string>
#include <vector>

class CDriveKinds;
class CLiveOption;
class PPL_Thread;
class QWidget;

// The copy question of the file pickers and the file select browser before
// they hand files on: asked only when one of the files lies on a drive whose
// files may go away. Yes copies those files below "CopiesRootDirectory" under
// a progress dialog ("Copying Files...") and puts the copies' GUIDs in their
// places in the list; No hands the files on as they are. True to go on; false
// when the dialog should stay open (any other answer, or the copy stopped).
bool ConfirmRemovableCopy(std::vector<std::string>& files, CLiveOption& settings, const CDriveKinds& drives,
                          QWidget* parent);

// What the copy's progress dialog runs on its thread.
struct RemovableCopyJob {
    std::vector<std::string>* files = nullptr;
    std::string copiesRoot;
    const CDriveKinds* drives = nullptr;
    bool copied = false;  // set once the copy ran to its end
};
// The progress dialog's work: its user value is a RemovableCopyJob. Deletes
// its thread object when it ends.
void CopyRemovableFilesWork(PPL_Thread* self, void* state);
