/*
 * Asks whether files on removable drives should be copied to local storage and runs the copy
 * behind a modal progress dialog. OfferLocalCopies keeps a LocalCopyJob on its stack and passes it
 * as the dialog's user value; CopyRemovableFilesWork stores its result there and signals the end
 * through the progress flags. The job is read again only after RunModal has returned.
 */
#include "ui/albums/windows/LocalCopyWork.h"

#include "app/services/StringResource.h"
#include "core/settings/LiveOption.h"
#include "core/settings/Prompt.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "core/threads/PPL_Thread.h"
#include "imaging/windows/ModalRunner.h"
#include "ui/albums/AlbumFileTransfer.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/GenericProgressDlg.h"
#include "ui/controls/GenericProgressState.h"

#include <QString>

void CopyRemovableFilesWork(PPL_Thread* self, void* state)
{
    GenericProgressState& progress = *static_cast<GenericProgressState*>(state);
    auto* const job = static_cast<LocalCopyJob*>(progress.userValue);
    if (!job || !job->files || !job->drives) {
        // cancel is set ahead of done, so a dialog that reacts to done finds it already there.
        progress.cancel = 1;
        progress.done = 1;
        delete self;
        return;
    }
    job->result = CopyRemovableFilesToLocal(
        *job->files, job->copiesRoot, *job->drives, [&] { return progress.cancel.load() != 0; },
        [&](int index, int count) { progress.ShowStep(IDS_COPYING_FILE_N, index, count); });
    // Without this flag a job whose work never got this far would pass its untouched result off as
    // an outcome.
    job->ran = true;
    if (job->result.cancelled) {
        // Also when the copies folder could not be made: nothing was copied.
        progress.cancel = 1;
        progress.done = 1;
    } else if (job->result.failed > 0) {
        // done stays unset on this path, so the message can be read. With 2 failures out of 5 the
        // bar jumps to its end, the text carries 2, and the caller still gets true.
        progress.position = progress.maximum.load();
        std::string text;
        if (LoadFormatString(text, IDS_LOCAL_COPIES_FAILED, job->result.failed))
            progress.SetStatusText(text);
        progress.showOk = 1;
    } else {
        progress.done = 1;
    }
    delete self;
}

bool OfferLocalCopies(std::vector<std::string>& files, CLiveOption& settings, const CDriveKinds& drives,
                      QWidget* parent)
{
    if (!HasFilesOnRemovableDrives(files, drives))
        return true;
    const int answer = AskImageCopy(settings);
    if (answer == kPromptCancel)
        return false;
    // True means "go on", not "copied": here the list keeps its original GUIDs.
    if (answer != kPromptYes)
        return true;
    LocalCopyJob job;
    job.files = &files;
    job.drives = &drives;
    (void)settings.GetStdString("CopiesRootDirectory", job.copiesRoot);
    CGenericProgressDlg dialog(CopyRemovableFilesWork, &job, QString::fromStdString(StringFromResource(IDS_COPYING_FILES)),
                               IDB_ALBUM_BANNER, parent);
    (void)RunModal(dialog);
    // The work decides: a Cancel pressed once the copies were stored came too
    // late, and the copies stand in the list for their files.
    return job.ran && !job.result.cancelled;
}
