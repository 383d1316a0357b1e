/*
 * Offers to copy files from removable drives before the caller uses them, and does so under a
 * progress dialog. ConfirmRemovableCopy lets the caller go on when there is nothing to copy, when
 * the answer is No, or when the copy ran to its end; the work reports that through the job's
 * copied flag.
 */
#include "ui/albums/windows/RemovableCopy.h"

#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "core/threads/PPL_Thread.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/GenericProgressDlg.h"

#include <QString>

namespace {

constexpr int kBannerBitmap = 16045;

} // namespace

void CopyRemovableFilesWork(PPL_Thread* self, void* state)
{
    GenericProgressState& progress = *static_cast<GenericProgressState*>(state);
    auto* const job = static_cast<RemovableCopyJob*>(progress.userValue);
    if (job && job->files && job->drives) {
        const LocalCopyResult result = CopyRemovableFilesToLocal(
            *job->files, job->copiesRoot, *job->drives, [&progress] { return progress.cancel.load() != 0; },
            [&progress](int index, int count) {
                progress.maximum = count;
                // Turns a zero-based index into a position: index 3 with count 4 gives 4, a full
                // bar.
                progress.position = index + 1;
            });
        // Only a cancelled result counts against the job; single failed files are not looked at
        // here.
        job->copied = !result.cancelled;
    }
    // A missing or incomplete job and a cancelled copy all end as a cancel, set before done.
    if (!job || !job->copied)
        progress.cancel = 1;
    progress.done = 1;
    delete self;
}

bool ConfirmRemovableCopy(std::vector<std::string>& files, CLiveOption& settings, const CDriveKinds& drives,
                          QWidget* parent)
{
    if (!HasFilesOnRemovableDrives(files, drives))
        return true;
    const int answer = AskImageCopy(settings);
    if (answer == kPromptNo)
        return true;
    // Unlike No, any answer other than Yes stops the caller.
    if (answer != kPromptYes)
        return false;
    RemovableCopyJob job;
    job.files = &files;
    job.drives = &drives;
    (void)settings.GetStdString("CopiesRootDirectory", job.copiesRoot);
    CGenericProgressDlg progress(&CopyRemovableFilesWork, &job,
                                 QString::fromStdString(LoadStringResource(IDS_COPYING_FILES).value_or("")),
                                 kBannerBitmap, parent);
    return RunModal(progress) == IDOK && job.copied;
}
